#!/usr/bin/env bash
# Installs the Debian packages that a part of the project needs, when any is
# missing. As root it runs apt-get; otherwise it prints the command to run.
#
#   scripts/deps.sh            everything: build, tests, sanitizers, fuzzing, bench
#   scripts/deps.sh gallery    only what the library and the kelrma tool need
#   scripts/deps.sh python     only what the library and the Python module need
#                              (and imageio, which the quick start writes PNGs with)
#
# A fresh machine often has another apt running (unattended upgrades at
# boot): we wait for its lock rather than fail.
set -euo pipefail

gallery=(
  cmake g++ make pkg-config
  libpng-dev libopenexr-dev libcli11-dev   # the kelrma preview tool
  libjpeg-dev                              # the tool reads JPEG
  libkissfft-dev                           # the fast (FFT) glow of the array library
  python3-imath                            # OpenEXR's CMake package looks for it
)
python=(
  cmake g++ make
  libkissfft-dev                           # the fast (FFT) glow of the array library
  python3-dev python3-numpy python3-pybind11  # the module
  python3-imageio                          # the quick start writes its PNG with it
)
all=(
  "${gallery[@]}"
  libgtest-dev libgmock-dev                # the tests
  python3                                  # seed corpora, tool test inputs
  dpkg-dev file binutils                   # packaging tests, cpack -G DEB
  libbenchmark-dev                         # the benchmarks (bench/)
  libstb-dev libnoise-dev                  # the comparison benchmarks
  clang libclang-rt-14-dev                 # fuzzing and sanitizers, the clang preset
  clang-format                             # the format check
  libmpfr-dev                              # the maths functions' accuracy test
  python3-dev python3-numpy python3-pybind11 python3-pytest  # the Python module and its tests
  python3-imageio                          # the Python example writes its PNG with it
  python3-dask python3-distributed         # kelrmashaders.dask and its cluster test
  emscripten nodejs                        # the web playground (web/, scripts/playground.sh), the wasm preset
  chromium                                 # the playground's browser tests (web/tests/)
  googletest                               # GoogleTest's sources, built for the other targets
  g++-mingw-w64-x86-64-posix wine wine64   # the windows preset and its tests
  g++-aarch64-linux-gnu libstdc++-12-dev-arm64-cross qemu-user  # the aarch64 preset and its tests
)
# npm drives the browser tests; some Node packages bring their own.
command -v npm >/dev/null 2>&1 || all+=(npm)

case "${1:-all}" in
  gallery) packages=("${gallery[@]}") ;;
  python) packages=("${python[@]}") ;;
  all) packages=("${all[@]}") ;;
  *) echo "usage: $0 [gallery|python|all]" >&2; exit 2 ;;
esac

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
lock=(-o DPkg::Lock::Timeout=600)
# apt-get update takes the lists lock, which the timeout above does not
# always cover: retry it for as long.
for attempt in $(seq 60); do
  apt-get "${lock[@]}" update -qq && break
  [ "$attempt" -eq 60 ] && exit 1
  echo "apt-get update failed (another apt running?); retrying in 10 s" >&2
  sleep 10
done
apt-get "${lock[@]}" install -y -qq "${missing[@]}"
