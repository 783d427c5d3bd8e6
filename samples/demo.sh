#!/usr/bin/env bash
# Runs the bundled samples: a program on the run-time started with a
# run-time switch group, mkassoc writing its association file into a
# temporary directory, cvthdr converting a small C header, and libfront
# starting a stand-in linker (the tests' link.exe, which records what it
# receives), and qxfile writing a small indexed file, damaging its index,
# verifying, rebuilding and verifying again.
#   samples/demo.sh bin-directory stand-in-linker-directory
set -euo pipefail
bin=$(cd "$1" && pwd)
linker=$(cd "$2" && pwd)
echo '$ showargs (+K4) hello "two words" last'
"$bin/showargs" '(+K4)' hello 'two words' last
echo
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "\$ mkassoc $out 'C:\\Program Files\\TOOLS'"
"$bin/mkassoc" "$out" 'C:\Program Files\TOOLS'
echo "--- $out/QXEXPL.DAT (line ends shown as \\r)"
sed 's/\r$/\\r/' "$out/QXEXPL.DAT"
echo
cp "$(dirname "$0")/headers/sample.h" "$out/sample.h"
echo "\$ cvthdr sample.h    (in $out)"
(cd "$out" && "$bin/cvthdr" sample.h)
echo "--- sample.cpy"
cat "$out/sample.cpy"
echo
echo "\$ libfront /OUT:sample.lib one.obj \"two words.obj\"    (in $out, the stand-in link.exe on PATH)"
set +e
(cd "$out" && QX_FAKE_LINK_LOG="$out/link.log" PATH="$linker:$PATH" \
   "$bin/libfront" /OUT:sample.lib one.obj "two words.obj")
code=$?
set -e
echo "exit code $code (the linker's)"
echo "--- what link.exe received: its own path, then its argument vector"
sed 's/^[0-9]*:/  /' "$out/link.log"
echo
echo "\$ qxfile load cust.dat --keys 0:6,6:5d --length 40 --from customers.txt    (in $out)"
printf '%s\n' '000104SMITHjoiner' '000101JONESbaker' '000103BROWNsmith' '000102SMITHcarpenter' \
  >"$out/customers.txt"
(cd "$out" && "$bin/qxfile" load cust.dat --keys 0:6,6:5d --length 40 --from customers.txt)
echo '$ qxfile info cust.dat'
(cd "$out" && "$bin/qxfile" info cust.dat)
echo '$ qxfile dump cust.dat --key 1'
(cd "$out" && "$bin/qxfile" dump cust.dat --key 1)
echo "--- the index without its last node (1024 bytes), as a crash might leave it"
truncate -s -1024 "$out/cust.idx"
set +e
echo '$ qxfile verify cust.dat'
(cd "$out" && "$bin/qxfile" verify cust.dat)
echo "exit code $?"
set -e
echo '$ qxfile rebuild cust.dat'
(cd "$out" && "$bin/qxfile" rebuild cust.dat)
echo '$ qxfile verify cust.dat'
(cd "$out" && "$bin/qxfile" verify cust.dat)
echo "exit code $?"
echo '$ qxfile dump cust.dat'
(cd "$out" && "$bin/qxfile" dump cust.dat)
