#!/usr/bin/env bash
# Checks the Windows DLL and its ZIP archive the way a Windows host sees
# them, with the build machine's MinGW tools and Wine. Driven by ctest; one
# mode per test:
#   exports  the DLL's export table holds exactly the expected functions, and
#            libkelrma's exactly its kelrma:: functions
#   imports  the DLLs need only DLLs that come with Windows, and take no
#            inexact function of the C maths library
#   zip      cpack -G ZIP; the archive holds both DLLs, their import libraries,
#            the headers, the CMake package and the licence, and a MinGW
#            project (a host of each interface) builds against the unpacked
#            archive and runs under Wine
#
# Environment (set by tests/CMakeLists.txt): CMAKE_COMMAND, CPACK_COMMAND,
# OBJDUMP, CXXFILT, KELRMA_SOURCE_DIR, KELRMA_BUILD_DIR, KELRMA_TOOLCHAIN_FILE,
# KELRMA_EMULATOR, KELRMA_STAGE, KELRMA_DLL, KELRMA_IMPLIB, KELRMA_ARRAY_DLL,
# KELRMA_ARRAY_IMPLIB, KELRMA_VERSION, KELRMA_EXPORTS.
# shellcheck disable=SC2015
set -euo pipefail

mode=${1:?usage: check_windows.sh exports|imports|zip}

# shellcheck source=tests/packaging/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

for v in CMAKE_COMMAND CPACK_COMMAND OBJDUMP CXXFILT KELRMA_SOURCE_DIR KELRMA_BUILD_DIR \
         KELRMA_TOOLCHAIN_FILE KELRMA_EMULATOR KELRMA_STAGE KELRMA_DLL KELRMA_IMPLIB \
         KELRMA_ARRAY_DLL KELRMA_ARRAY_IMPLIB KELRMA_VERSION KELRMA_EXPORTS; do
    [ -n "${!v:-}" ] || fail "$v is not set (run this through ctest)"
done

make_work() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/kelrma-win-$mode.XXXXXX")
    trap 'rm -rf "$work"' EXIT
}

# The names in a DLL's export name table, demangled, one a line.
dll_exports() {
    "$OBJDUMP" -p "$1" |
        sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' |
        "$CXXFILT" | sort -u
}

# The DLLs a PE file imports, lower case, one a line.
dll_imports() {
    "$OBJDUMP" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u
}

check_exports() {
    local dll=$1
    dll_exports "$dll" >"$work/actual"
    check_export_list "$work/actual" "$dll"
}

# libkelrma's export table: the kelrma namespace, every function its headers
# declare.
check_array_exports_of() {
    local dll=$1
    dll_exports "$dll" >"$work/array-actual"
    check_array_exports "$work/array-actual" "$dll" "$KELRMA_SOURCE_DIR"/include/kelrma/*.h
}

# The C runtime and the kernel: what every Windows has. The MinGW runtime
# DLLs (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) must not appear. A
# second argument names one more DLL that may (ours, for a host program).
check_imports() {
    local pe=$1 also=${2:-} imports bad
    imports=$(dll_imports "$pe")
    [ -n "$imports" ] || fail "objdump found no imports in $pe"
    bad=$(grep -Ev '^(kernel32|msvcrt|ucrtbase|ntdll|advapi32|user32|api-ms-win-[a-z0-9-]+)\.dll$' \
          <<<"$imports" | grep -vxiF "${also:-/}" || true)
    [ -z "$bad" ] || fail "$pe needs DLLs that do not come with Windows:"$'\n'"$bad"
    step "$(basename "$pe") imports only $(tr '\n' ' ' <<<"$imports")"
}

# The functions a PE file imports by name, from any DLL, one a line.
imported_functions() {
    "$OBJDUMP" -p "$1" | sed -n 's/^[[:space:]]*[0-9a-f]\{1,\}[[:space:]]\{1,\}[0-9]\{1,\}[[:space:]]\{1,\}\([A-Za-z_][A-Za-z0-9_]*\)$/\1/p' | sort -u
}

# No inexact function of the C maths library, whose results differ between
# platforms (the same list as test_imports.cpp; exact ones may stay).
check_no_inexact_maths() {
    local pe=$1 names n suffix want hits
    names="acos asin atan atan2 cos sin tan sincos acosh asinh atanh cosh sinh tanh exp exp2
           exp10 expm1 log log10 log2 log1p pow pow10 cbrt hypot erf erfc lgamma lgamma_r
           tgamma gamma j0 j1 jn y0 y1 yn"
    want=$(for n in $names; do for suffix in "" f l; do echo "$n$suffix"; done; done | sort -u)
    imported_functions "$pe" >"$work/functions"
    grep -qx malloc "$work/functions" || fail "objdump listed no imported functions of $pe"
    hits=$(comm -12 "$work/functions" <(echo "$want"))
    [ -z "$hits" ] || fail "$pe imports inexact maths functions:"$'\n'"$hits"
    step "$(basename "$pe") imports no inexact maths function"
}

run_zip() {
    step "cpack -G ZIP"
    (cd "$KELRMA_BUILD_DIR" && "$CPACK_COMMAND" -G ZIP -B "$work/package") >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log" >&2; fail "cpack -G ZIP failed"; }
    local zips
    zips=("$work"/package/*.zip)
    [ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || fail "cpack made no single ZIP archive"
    mkdir "$work/unpacked"
    (cd "$work/unpacked" && "$CMAKE_COMMAND" -E tar xf "${zips[0]}") ||
        fail "cannot unpack ${zips[0]}"
    local root
    root=$(find "$work/unpacked" -mindepth 1 -maxdepth 1 -type d)
    [ -n "$root" ] && [ "$(wc -l <<<"$root")" -eq 1 ] || fail "the archive has no single top folder"
    step "$(basename "${zips[0]}") unpacked"

    local dll_name array_name f
    dll_name=$(basename "$KELRMA_DLL")
    array_name=$(basename "$KELRMA_ARRAY_DLL")
    for f in "bin/$dll_name" "lib/$KELRMA_IMPLIB" include/KELRmaShaders.h \
             include/KELRmaShadersVersion.h \
             lib/cmake/KELRmaShaders/KELRmaShadersConfig.cmake \
             lib/cmake/KELRmaShaders/KELRmaShadersConfigVersion.cmake \
             lib/cmake/KELRmaShaders/KELRmaShadersTargets.cmake \
             "bin/$array_name" "lib/$KELRMA_ARRAY_IMPLIB" include/kelrma/kelrma.h \
             share/doc/kelrmashaders/copyright; do
        [ -f "$root/$f" ] || fail "the archive lacks $f"
    done
    check_exports "$root/bin/$dll_name"
    check_imports "$root/bin/$dll_name"
    check_array_exports_of "$root/bin/$array_name"
    check_imports "$root/bin/$array_name"

    # A host project with the same toolchain finds the package in the unpacked
    # archive, builds against the import library and runs with the DLL.
    mkdir "$work/src"
    cp -r "$KELRMA_SOURCE_DIR/tests/packaging/find_package" \
        "$KELRMA_SOURCE_DIR/tests/packaging/array_main.cpp" "$work/src"
    step "configure the find_package consumers"
    local log=$work/configure.log
    "$CMAKE_COMMAND" -S "$work/src/find_package" -B "$work/build" \
        -DCMAKE_TOOLCHAIN_FILE="$KELRMA_TOOLCHAIN_FILE" -DCMAKE_FIND_ROOT_PATH="$root" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$log" 2>&1 ||
        { cat "$log" >&2; fail "the find_package consumer does not configure"; }
    grep -q "KELRmaShaders $KELRMA_VERSION from $root/" "$log" ||
        { cat "$log" >&2; fail "find_package did not find version $KELRMA_VERSION in $root"; }
    "$CMAKE_COMMAND" --build "$work/build" >"$work/build.log" 2>&1 ||
        { cat "$work/build.log" >&2; fail "the find_package consumer does not build"; }
    local exe=$work/build/consumer.exe
    [ -f "$exe" ] || fail "no consumer.exe"
    check_imports "$exe" "$dll_name"
    dll_imports "$exe" | grep -qxiF "$dll_name" || fail "consumer.exe does not import $dll_name"
    local array_exe=$work/build/array_consumer.exe
    [ -f "$array_exe" ] || fail "no array_consumer.exe"
    dll_imports "$array_exe" | grep -qxiF "$array_name" ||
        fail "array_consumer.exe does not import $array_name"
    cp "$root/bin/$dll_name" "$root/bin/$array_name" "$work/build/"
    # The build's own Wine prefix: a fresh one would take Wine's first start again.
    export WINEPREFIX=${WINEPREFIX:-$KELRMA_BUILD_DIR/wineprefix}
    step "run consumer.exe and array_consumer.exe under Wine"
    (cd "$work/build" && "$KELRMA_EMULATOR" ./consumer.exe) ||
        fail "the find_package consumer's checks failed under Wine"
    (cd "$work/build" && "$KELRMA_EMULATOR" ./array_consumer.exe) ||
        fail "the find_package array consumer's checks failed under Wine"
}

make_work
case $mode in
    exports) check_exports "$KELRMA_DLL" && check_array_exports_of "$KELRMA_ARRAY_DLL" ;;
    imports)
        check_imports "$KELRMA_DLL" && check_no_inexact_maths "$KELRMA_DLL"
        check_imports "$KELRMA_ARRAY_DLL" && check_no_inexact_maths "$KELRMA_ARRAY_DLL" ;;
    zip) run_zip ;;
    *) fail "unknown mode $mode" ;;
esac
step "passed"
