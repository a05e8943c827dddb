#!/usr/bin/env bash
# The test command (CI runs it through .ci/run). In turn:
#   0. the format check (scripts/check-format.sh);
#   1. the ci build (warnings are errors) and every test;
#   2. the asan build (AddressSanitizer, UBSan with float-cast-overflow, leak
#      checks; any report fails) and every test again;
#   3. the tsan build (ThreadSanitizer) and the tests labelled concurrency;
#   4. a short run of every fuzz target (KELRMA_FUZZ_SECONDS each, default
#      20), after their seed and regression corpora were already replayed as
#      ordinary tests in 1 and 2;
#   5. the web playground: the wasm build, its images under Node against the
#      native kelrma, and the page in headless Chromium (web/tests/);
#   6. the other targets, each built (warnings are errors) and tested through
#      its emulator: windows (MinGW-w64, Wine), aarch64 (qemu-user), wasm
#      (Emscripten, Node) and clang (Linux x86-64 with Clang).
# KELRMA_TEST_STAGES picks stages, e.g. KELRMA_TEST_STAGES="ci asan";
# KELRMA_PLATFORMS picks the targets of stage 6, e.g. KELRMA_PLATFORMS="wasm".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
stages=${KELRMA_TEST_STAGES:-format ci asan tsan fuzz web platforms}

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
    web)
      stage "web playground: wasm build, Node and browser tests"
      # The native tool the page is checked against, from the ci build.
      cmake --preset ci
      cmake --build --preset ci -j "$jobs" --target kelrma
      # The Python module, when the ci tree builds it: the page's Python is run.
      if grep -q '^KELRMA_BUILD_PYTHON:BOOL=ON' build/ci/CMakeCache.txt; then
        cmake --build --preset ci -j "$jobs" --target _kelrmashaders
      fi
      export NODE_PATH=/usr/share/nodejs
      cmake --preset wasm
      cmake --build --preset wasm -j "$jobs"
      (cd web && npm ci --no-audit --no-fund --loglevel=error)
      site=build/wasm/web/site
      node web/tests/server.mjs
      node web/tests/node_match.mjs $site build/ci/tools/kelrma build/wasm/web/test-node
      node web/tests/browser.mjs $site build/ci/tools/kelrma build/wasm/web/test-browser \
        build/wasm/web/screenshots build/ci/src include build/ci/include
      echo "screenshots: build/wasm/web/screenshots/"
      ;;
    platforms)
      for p in ${KELRMA_PLATFORMS:-windows aarch64 wasm clang}; do
        stage "$p build and tests"
        cmake --preset "$p"
        cmake --build --preset "$p" -j "$jobs"
        ctest --preset "$p" -j "$jobs"
      done
      ;;
    *) echo "unknown stage $s" >&2; exit 2 ;;
  esac
done
stage "all stages passed"
