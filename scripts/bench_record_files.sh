#!/usr/bin/env bash
# The record-file workloads of the peer benchmark kit (relative random WRITE
# and READ, record-sequential WRITE, line-sequential WRITE; N records of 100
# bytes, lines of 80) through EXTFH, each beside the peer's own handler run
# by the kit's script, one workload after the other. Prints figures only.
#
#   scripts/bench_record_files.sh BUILD_DIR [N]     (N defaults to 1000000)
#
# The peer is GnuCOBOL 3.1.2, installed here when it is missing. Both sides
# run as processes timed the same way: one warm-up run, then REPEAT measured
# runs (BENCH_REPEAT, default 3), the median shown; a fresh directory for
# every writer run; the reader reads what its writer made (untimed).
set -euo pipefail
build=$1
n=${2:-1000000}
repeat=${BENCH_REPEAT:-3}
here=$(cd "$(dirname "$0")/.." && pwd)
kit=${PEER_BENCH:-$here/../shared/peer-bench}
program=$(cd "$build" && pwd)/bin/record_files_benchmark

if ! command -v cobc >/dev/null || [ ! -x /usr/bin/time ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q >/dev/null
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q gnucobol3 time >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seconds of one run of "$@" in directory $1.
seconds() {
  local dir=$1; shift
  local t0 t1
  t0=$(date +%s.%N)
  (cd "$dir" && "$@" >/dev/null) || { echo "failed: $*" >&2; return 1; }
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }'
}

# The median of REPEAT measured runs of our side of workload $1.
ours() {
  local wl=$1 writer="" times=() i dir
  [ "$wl" = rel-rand-read ] && writer=rel-rand-write
  dir=$work/ours-$wl
  for ((i = 0; i <= repeat; i++)); do
    rm -rf "$dir"; mkdir -p "$dir"
    [ -n "$writer" ] && (cd "$dir" && "$program" "$writer" "$n" >/dev/null)
    sync
    local t
    t=$(seconds "$dir" "$program" "$wl" "$n") || return 1
    [ "$i" -gt 0 ] && times+=("$t")  # run 0 is the warm-up
  done
  rm -rf "$dir"
  printf '%s\n' "${times[@]}" | sort -g | awk -v k=$(((repeat + 1) / 2)) 'NR == k'
}

peer() {
  local wl=$1
  if ! command -v cobc >/dev/null || [ ! -f "$kit/run-peers.sh" ]; then
    echo "-"; return
  fi
  PEERS=gnucobol WORKLOADS=$wl PEERBENCH_REPEAT=$repeat PEERBENCH_DIR=$work/peer \
    bash "$kit/run-peers.sh" "$n" 2>/dev/null | awk -v w="$wl" '$1 == w { print $3 }'
}

echo "record files through EXTFH, N=$n, median of $repeat runs (seconds)"
printf '%-15s %10s %12s %8s\n' workload ours "gnucobol" "peer/ours"
for wl in rel-rand-write rel-rand-read rs-write ls-write; do
  a=$(ours "$wl")
  b=$(peer "$wl")
  ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { if (a > 0 && b + 0 > 0) printf "%.2f", b / a; else print "-" }')
  printf '%-15s %10s %12s %8s\n' "$wl" "$a" "$b" "$ratio"
done
