#!/usr/bin/env bash
# Checks the includes against the layers, builds both targets and the
# sanitizer build, runs every test of each, then writes the packages and
# runs their smoke test, and ends with one line that counts the tests of
# all three runs and the smoke test.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
export WINEDEBUG=-all

passed=0
failed=0
echo "== layers"
bash scripts/check_layers.sh || failed=$((failed + 1))
run_suite() {  # name, build dir, cmake options...
  local name=$1 dir=$2
  shift 2
  echo "== $name: configure and build"
  if ! cmake -S . -B "$dir" -G Ninja -DQX_WERROR=ON "$@" >"$dir.configure.log" 2>&1; then
    cat "$dir.configure.log"; failed=$((failed + 1)); return
  fi
  if ! cmake --build "$dir"; then failed=$((failed + 1)); return; fi
  echo "== $name: tests"
  local log="$dir.ctest.log"
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" 2>&1 | tee "$log"
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then failed=$((failed + 1)); return; fi
  local bad total
  bad=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
}

mkdir -p build
run_suite linux-i386 build/linux-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite linux-i386-sanitize build/linux-i386-asan -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON
# The first Wine start creates its prefix; do it here, outside any test's time limit.
wineboot -i >/dev/null 2>&1 || true
run_suite win32 build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/win32.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The packages, unpacked outside the tree and run there: one more test.
echo "== packages: make dist and the smoke test"
if bash scripts/dist.sh && bash scripts/dist_smoke.sh; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
