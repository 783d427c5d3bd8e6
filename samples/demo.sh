#!/usr/bin/env bash
# Runs the bundled samples: a program on the run-time started with a
# run-time switch group, then mkassoc writing its association file into a
# temporary directory.
set -euo pipefail
bin=$1
echo '$ showargs (+K4) hello "two words" last'
"$bin/showargs" '(+K4)' hello 'two words' last
echo
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "\$ mkassoc $out 'C:\\Program Files\\TOOLS'"
"$bin/mkassoc" "$out" 'C:\Program Files\TOOLS'
echo "--- $out/QXEXPL.DAT (line ends shown as \\r)"
sed 's/\r$/\\r/' "$out/QXEXPL.DAT"
