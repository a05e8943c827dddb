#!/bin/sh
# Runs a Windows program under Wine: the emulator of the windows preset, for
# ctest and anything else CMake runs for the target.
#
# The Wine prefix lives in the build tree (wineprefix/ beside the nearest
# CMakeCache.txt above the working directory) unless WINEPREFIX says
# otherwise, so no run touches the user's own prefix. It is created on first
# use, once, even when tests start in parallel. Wine's own diagnostics are
# off; the program's output and exit status are passed through.
set -eu

if [ -z "${WINEPREFIX:-}" ]; then
    dir=$(pwd -P)
    while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
    if [ "$dir" = / ]; then
        echo "wine-run.sh: no build tree above $(pwd); set WINEPREFIX" >&2
        exit 2
    fi
    WINEPREFIX=$dir/wineprefix
fi
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
# No .NET or HTML engine: nothing here needs them, and their installers would
# stall the first start.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# The prefix counts as made once the marker beside it exists: Wine writes
# system.reg early in its first start, so a test that saw only that could
# start while the first start was still under way (and fail with no output).
if [ ! -f "$WINEPREFIX.ready" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    # flock serialises the first start of parallel tests; wineserver -w waits
    # until that start has finished writing the prefix.
    flock "$WINEPREFIX.lock" sh -c '[ -f "$WINEPREFIX.ready" ] ||
        { wineboot --init >/dev/null 2>&1; wineserver -w; touch "$WINEPREFIX.ready"; } || true'
fi
exec wine "$@"
