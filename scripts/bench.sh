#!/usr/bin/env bash
# Builds the Linux target and runs the benchmark programs; they print
# figures only.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/linux-i386 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/linux-i386 --target extfh_write_benchmark cvthdr_benchmark
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
build/linux-i386/bin/extfh_write_benchmark "$dir" 100
mkdir "$dir/cvthdr"
build/linux-i386/bin/cvthdr_benchmark "$dir/cvthdr" 7
