#!/usr/bin/env bash
# Builds the Linux target and runs the benchmark programs; they print
# figures only.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/linux-i386 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/linux-i386 --target line_sequential_benchmark cvthdr_benchmark module_records_benchmark \
  record_files_benchmark
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
COBSW=-N-T build/linux-i386/bin/line_sequential_benchmark "$dir" 100
build/linux-i386/bin/module_records_benchmark "$dir" 1000000
# System calls per record (write and read counted together), counted by
# strace on separate runs of each variant.
if command -v strace >/dev/null 2>&1; then
  for mode in raw module builtin; do
    strace -f -c -o "$dir/strace.$mode" build/linux-i386/bin/module_records_benchmark "$dir" 1000000 "$mode"
    calls=$(awk '$NF == "total" {c = $4} END {print c}' "$dir/strace.$mode")
    awk -v m="$mode" -v c="$calls" 'BEGIN {printf "system calls per record (strace), %-8s %.4f (%d)\n", m, c / 2000000, c}'
  done
fi
mkdir "$dir/cvthdr"
build/linux-i386/bin/cvthdr_benchmark "$dir/cvthdr" 7
bash scripts/bench_record_files.sh build/linux-i386 "${BENCH_RECORDS:-1000000}"
