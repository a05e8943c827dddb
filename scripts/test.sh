#!/usr/bin/env bash
# The test command (CI runs it through .ci/run). In turn:
#   0. the format check (scripts/check-format.sh);
#   1. the ci build (warnings are errors) and every test;
#   2. the asan build (AddressSanitizer, UBSan with float-cast-overflow, leak
#      checks; any report fails) and every test again;
#   3. the tsan build (ThreadSanitizer) and the tests labelled concurrency;
#   4. a short run of every fuzz target (KELRMA_FUZZ_SECONDS each, default
#      20), after their seed and regression corpora were already replayed as
#      ordinary tests in 1 and 2.
# KELRMA_TEST_STAGES picks stages, e.g. KELRMA_TEST_STAGES="ci asan".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
stages=${KELRMA_TEST_STAGES:-format ci asan tsan fuzz}

stage() { echo; echo "=== $* ($(date -u +%H:%M:%S))"; }

for s in $stages; do
  case $s in
    format)
      stage "format check"
      scripts/check-format.sh
      ;;
    ci|asan|tsan)
      stage "$s build and tests"
      cmake --preset "$s"
      cmake --build --preset "$s" -j "$jobs"
      ctest --preset "$s" -j "$jobs"
      ;;
    fuzz)
      stage "fuzz smoke run"
      FUZZ_PARALLEL=$jobs scripts/fuzz.sh all "${KELRMA_FUZZ_SECONDS:-20}"
      ;;
    *) echo "unknown stage $s" >&2; exit 2 ;;
  esac
done
stage "all stages passed"
