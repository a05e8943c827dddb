#!/usr/bin/env bash
# Regenerates the small gallery images the README shows, under docs/.
#   scripts/docs-images.sh [path/to/kelrma]   (default: build/default/tools/kelrma)
set -euo pipefail
cd "$(dirname "$0")/.."
kelrma=${1:-build/default/tools/kelrma}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for name in marble rock veins-alternate; do
    "$kelrma" texture "$name" --sphere -W 160 -H 160 --quiet -o "docs/$name.png"
done
"$kelrma" scene -W 320 -H 180 -o "$tmp/scene.exr"
"$kelrma" glow "$tmp/scene.exr" --ray-regularity 1 --size 0.3 --quiet -o docs/glow.png
ls docs/*.png
