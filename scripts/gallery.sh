#!/usr/bin/env bash
# Builds the library and the kelrma tool (installing the Debian packages they
# need first; the tests and benchmarks are not built, so their packages are
# not needed) and renders the gallery of every texture, noise and glow into
# ./gallery/, then prints where its index.html is.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh gallery

cmake --preset gallery
cmake --build --preset gallery -j "$(nproc)"
build/gallery/tools/kelrma gallery gallery
