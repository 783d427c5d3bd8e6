#!/usr/bin/env bash
# Runs the bundled samples: a program on the run-time started with a
# run-time switch group, mkassoc writing its association file into a
# temporary directory, cvthdr converting a small C header, and libfront
# starting a stand-in linker (the tests' link.exe, which records what it
# receives).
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
