#!/usr/bin/env bash
# A long run of the indexed files' randomized differential test: every
# configuration with OPS operations (default 1,000,000) for each of SEEDS
# seed offsets (default 3), in the sanitizer build when it exists (BIN
# names another test program); then FUZZ damaged files and a file of
# RECORDS records (default 1,000,000).
set -euo pipefail
cd "$(dirname "$0")/.."
ops=${OPS:-1000000}
seeds=${SEEDS:-3}
bin=${BIN:-build/linux-i386-asan/bin/indexed_tests}
[ -x "$bin" ] || bin=build/linux-i386/bin/indexed_tests
for s in $(seq 1 "$seeds"); do
  QX_INDEXED_OPS=$ops QX_INDEXED_SEED=$((s * 1000)) "$bin" --gtest_filter='*IndexedDifferential*' \
    | grep -E 'differential:|FAILED|Failure' || true
done
QX_INDEXED_FUZZ=${FUZZ:-20000} "$bin" --gtest_filter='IndexedDamagedFiles*' | grep -E 'damaged|FAILED'
QX_INDEXED_RECORDS=${RECORDS:-1000000} "$bin" --gtest_filter='IndexedLargeFile*' | grep -E 'large|FAILED'
