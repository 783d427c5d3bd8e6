#!/usr/bin/env bash
# Runs the generator fuzzer of the module's variable-format reader in the
# sanitizer build: INPUTS inputs (default 100000) in runs of 10000 with
# different seeds. Any sanitizer report ends the run with its output.
set -euo pipefail
cd "$(dirname "$0")/.."
inputs=${1:-100000}
bash scripts/setup.sh
cmake -S . -B build/linux-i386-asan -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake \
  -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON -DQX_WERROR=ON >/dev/null
cmake --build build/linux-i386-asan --target slot_reader_fuzz
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
done_inputs=0
seed=1
while [ "$done_inputs" -lt "$inputs" ]; do
  n=$((inputs - done_inputs < 10000 ? inputs - done_inputs : 10000))
  build/linux-i386-asan/bin/slot_reader_fuzz "$n" "$seed" "$dir/fuzz.dat"
  done_inputs=$((done_inputs + n))
  seed=$((seed + 1))
done
echo "fuzz_module: $done_inputs inputs, no sanitizer report"
