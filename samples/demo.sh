#!/usr/bin/env bash
# Runs the bundled sample: a program on the run-time, started with a
# run-time switch group and a quoted argument.
set -euo pipefail
bin=$1
echo '$ showargs (+K4) hello "two words" last'
"$bin/showargs" '(+K4)' hello 'two words' last
