#!/usr/bin/env bash
# Builds everything (installing the Debian packages it needs first) and
# renders the gallery of every texture, noise and glow into ./gallery/,
# then prints where its index.html is.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

cmake --preset default
cmake --build --preset default -j "$(nproc)"
build/default/tools/kelrma gallery gallery
