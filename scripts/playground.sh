#!/usr/bin/env bash
# Builds the web playground and serves it on 127.0.0.1:PORT (default 8000).
# The site is plain files (build/wasm/web/site): any static host serves it.
# Installs Debian's emscripten (and CMake, Node) first when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8000}

missing=()
for p in cmake make emscripten nodejs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them with:  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi

# Emscripten's optimiser runs under Node and needs Debian's Node modules.
export NODE_PATH=/usr/share/nodejs
cmake --preset wasm >/dev/null
cmake --build --preset wasm -j "${KELRMA_JOBS:-4}"
echo "Serving build/wasm/web/site (Ctrl-C stops):"
exec node web/server.mjs build/wasm/web/site "$port"
