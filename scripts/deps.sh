#!/usr/bin/env bash
# Installs the Debian packages the build, tests, tool and bench need, when any
# is missing. As root it runs apt-get; otherwise it prints the command to run.
set -euo pipefail

packages=(
  cmake g++ make
  pkg-config dpkg-dev file binutils       # packaging tests, cpack -G DEB
  libpng-dev libopenexr-dev libcli11-dev   # the kelrma preview tool
  libbenchmark-dev                         # the benchmarks (bench/)
  libstb-dev libnoise-dev                  # the comparison benchmarks
  clang libclang-rt-14-dev                 # fuzzing and sanitizers
  emscripten nodejs                        # the web playground (web/, scripts/playground.sh)
  chromium                                 # the playground's browser tests (web/tests/)
)
# npm drives the browser tests; some Node packages bring their own.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with:  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
