#!/usr/bin/env bash
# Runs the bundled samples: a program on the run-time started with a
# run-time switch group, mkassoc writing its association file into a
# temporary directory, and cvthdr converting a small C header.
set -euo pipefail
bin=$(cd "$1" && pwd)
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
