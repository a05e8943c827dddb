#!/usr/bin/env bash
# Runs the libFuzzer targets: scripts/fuzz.sh TARGET|all SECONDS
#
# Builds the `fuzz` preset (clang, AddressSanitizer and UBSan), then fuzzes
# each target for SECONDS, starting from its seed corpus in
# tests/fuzz/corpus/<target>/. What the fuzzer learns goes to
# build/fuzz/corpus/<target>/ (the source tree is left alone); a crash or a
# broken property is written to build/fuzz/findings/<target>/. Copy such a
# file into tests/fuzz/regressions/<target>/ once it is fixed: the ordinary
# test run replays that folder.
#
# With "all" the targets run side by side, FUZZ_PARALLEL at a time (default:
# the number of cores, at most 5). FUZZ_FLAGS adds libFuzzer options.
set -euo pipefail
cd "$(dirname "$0")/.."

targets_all=(kit spline noise textures glow batch region fft)
if [ $# -ne 2 ]; then
  echo "usage: $0 TARGET|all SECONDS   (targets: ${targets_all[*]})" >&2
  exit 2
fi
if [ "$1" = all ]; then targets=("${targets_all[@]}"); else targets=("$1"); fi
seconds=$2

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" >/dev/null

parallel=${FUZZ_PARALLEL:-$(nproc)}
[ "$parallel" -gt 5 ] && parallel=5
out=build/fuzz/runs
mkdir -p "$out"

run_one() {
  local t=$1
  touch "$out/$t.start"
  local bin=build/fuzz/tests/fuzz/fuzz_$t
  [ -x "$bin" ] || { echo "no fuzz target $t" >&2; return 2; }
  mkdir -p "build/fuzz/corpus/$t" "build/fuzz/findings/$t"
  # -timeout: one input may take at most 20 s (a 64 x 64 glow under the
  # sanitizers takes well under one); -rss_limit_mb: the glow's buffers.
  "$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
         -artifact_prefix="build/fuzz/findings/$t/" ${FUZZ_FLAGS:-} \
         "build/fuzz/corpus/$t" "tests/fuzz/corpus/$t" >"$out/$t.log" 2>&1
}

status=0
pids=()
names=()
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 1; done
  run_one "$t" &
  pids+=($!)
  names+=("$t")
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then status=1; echo "FINDING in ${names[$i]}: see $out/${names[$i]}.log" >&2; fi
done

printf '%-10s %12s %10s  %s\n' target execs exec/s findings
for t in "${targets[@]}"; do
  log=$out/$t.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ -z "$execs" ]; then  # -fork=N: the parent's last status line has the total
    execs=$(sed -n 's/^#\([0-9]*\): cov.*/\1/p' "$log" | tail -1)
    secs=$(sed -n 's/^#[0-9]*: cov.* time: \([0-9]*\)s.*/\1/p' "$log" | tail -1)
    [ -n "$execs" ] && [ -n "$secs" ] && [ "$secs" -gt 0 ] && rate=$((execs / secs))
  fi
  found=$(find "build/fuzz/findings/$t" -type f -newer "$out/$t.start" 2>/dev/null | wc -l)
  printf '%-10s %12s %10s  %s\n' "$t" "${execs:-?}" "${rate:-?}" "$found new in build/fuzz/findings/$t"
done
exit $status
