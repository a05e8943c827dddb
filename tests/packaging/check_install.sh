#!/usr/bin/env bash
# Checks the installed library the way a host sees it. Driven by ctest; one
# mode per test:
#   install       install the build into a fresh staging prefix, move it (an
#                 installed tree must work wherever it ends up) and check its layout
#   find-package  build and run the CMake consumers (the classic library, and
#                 the array interface beside it) against the installed tree
#   pkg-config    build and run the same consumers with pkg-config's flags
#   exports       the installed classic library exports exactly the expected
#                 symbols, and libkelrma exactly its kelrma:: functions
#   deb           build the Debian package with CPack and check its contents
# The later modes use the tree that "install" left in $KELRMA_STAGE/prefix.
#
# Environment (set by tests/CMakeLists.txt): CMAKE_COMMAND, CPACK_COMMAND, CXX,
# PKG_CONFIG, KELRMA_SOURCE_DIR, KELRMA_BUILD_DIR, KELRMA_STAGE, KELRMA_LIBDIR,
# KELRMA_INCLUDEDIR, KELRMA_BINDIR, KELRMA_VERSION, KELRMA_SOVERSION, KELRMA_EXPORTS.
# "A && B || fail" below means: fail unless both hold.
# shellcheck disable=SC2015
set -euo pipefail

mode=${1:?usage: check_install.sh install|find-package|pkg-config|exports|deb}

# shellcheck source=tests/packaging/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

for v in CMAKE_COMMAND KELRMA_SOURCE_DIR KELRMA_BUILD_DIR KELRMA_STAGE KELRMA_LIBDIR \
         KELRMA_INCLUDEDIR KELRMA_BINDIR KELRMA_VERSION KELRMA_SOVERSION; do
    [ -n "${!v:-}" ] || fail "$v is not set (run this through ctest)"
done

prefix=$KELRMA_STAGE/prefix
libdir=$prefix/$KELRMA_LIBDIR
lib=libKELRmaShaders.so
arraylib=libkelrma.so
consumers=$KELRMA_SOURCE_DIR/tests/packaging
# The array interface's public headers, as the source tree has them.
mapfile -t array_headers < <(cd "$KELRMA_SOURCE_DIR/include" && ls kelrma/*.h)

need_prefix() {
    [ -f "$prefix/.installed" ] || fail "no installed tree in $prefix: the install test did not pass"
}

# A fresh working directory outside the source and build trees, removed on
# exit, with the consumers copied into $work/src.
make_work() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/kelrma-$mode.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    mkdir "$work/src"
    cp -r "$consumers/find_package" "$consumers/pkg_config" "$consumers/array_main.cpp" "$work/src"
}

# Every library the program needs resolves, and the named ones of ours (by
# default the classic library) from the installed tree.
check_resolves_from_prefix() {
    local exe=$1 out ours=("$lib")
    shift
    if [ "${1:-}" = --ours ]; then
        IFS=' ' read -r -a ours <<<"$2"
        shift 2
    fi
    out=$(env "$@" ldd "$exe") || fail "ldd $exe failed"
    if grep -q "not found" <<<"$out"; then
        fail "$exe has unresolved libraries:"$'\n'"$out"
    fi
    local loaded one
    for one in "${ours[@]}"; do
        loaded=$(sed -n "s|^[[:space:]]*$one\.$KELRMA_SOVERSION => \(.*\) (0x.*|\1|p" <<<"$out")
        [ -n "$loaded" ] &&
            [ "$(realpath "$loaded")" = "$(realpath "$libdir/$one.$KELRMA_SOVERSION")" ] ||
            fail "$exe does not load $one.$KELRMA_SOVERSION from $libdir:"$'\n'"$out"
    done
}

run_install() {
    rm -rf "$KELRMA_STAGE"
    mkdir -p "$KELRMA_STAGE"
    local first=$KELRMA_STAGE/first

    step "cmake --install into $first"
    "$CMAKE_COMMAND" --install "$KELRMA_BUILD_DIR" --prefix "$first" >"$KELRMA_STAGE/install.log" ||
        { cat "$KELRMA_STAGE/install.log" >&2; fail "cmake --install failed"; }
    mv "$first" "$prefix"
    step "moved to $prefix"

    local f
    for f in "$KELRMA_INCLUDEDIR/KELRmaShaders.h" "$KELRMA_INCLUDEDIR/KELRmaShadersVersion.h" \
             "$KELRMA_LIBDIR/$lib.$KELRMA_VERSION" \
             "$KELRMA_LIBDIR/cmake/KELRmaShaders/KELRmaShadersConfig.cmake" \
             "$KELRMA_LIBDIR/cmake/KELRmaShaders/KELRmaShadersConfigVersion.cmake" \
             "$KELRMA_LIBDIR/cmake/KELRmaShaders/KELRmaShadersTargets.cmake" \
             "$KELRMA_LIBDIR/pkgconfig/kelrmashaders.pc" \
             "$KELRMA_LIBDIR/$arraylib.$KELRMA_VERSION" "$KELRMA_LIBDIR/pkgconfig/kelrma.pc" \
             "${array_headers[@]/#/$KELRMA_INCLUDEDIR/}" share/doc/kelrmashaders/copyright; do
        [ -f "$prefix/$f" ] || fail "not installed: $f"
    done
    local pc
    for pc in kelrmashaders kelrma; do
        grep -qx "License: BSD-3-Clause" "$prefix/$KELRMA_LIBDIR/pkgconfig/$pc.pc" ||
            fail "$pc.pc has no License: BSD-3-Clause line"
    done
    grep -qx "License: BSD-3-Clause" "$prefix/share/doc/kelrmashaders/copyright" &&
        grep -q "^ Redistribution and use in source and binary forms" \
            "$prefix/share/doc/kelrmashaders/copyright" ||
        fail "the copyright file does not carry the BSD-3-Clause licence"

    # The SONAME chain: lib.so -> lib.so.MAJOR -> lib.so.MAJOR.MINOR.PATCH.
    local one dyn
    for one in "$lib" "$arraylib"; do
        [ -L "$libdir/$one" ] && [ "$(readlink "$libdir/$one")" = "$one.$KELRMA_SOVERSION" ] ||
            fail "$one is not a link to $one.$KELRMA_SOVERSION"
        [ -L "$libdir/$one.$KELRMA_SOVERSION" ] &&
            [ "$(readlink "$libdir/$one.$KELRMA_SOVERSION")" = "$one.$KELRMA_VERSION" ] ||
            fail "$one.$KELRMA_SOVERSION is not a link to $one.$KELRMA_VERSION"
        dyn=$(readelf -d "$libdir/$one.$KELRMA_VERSION")
        grep -q "Library soname: \[$one.$KELRMA_SOVERSION\]" <<<"$dyn" ||
            fail "SONAME of the installed $one is not $one.$KELRMA_SOVERSION"
        if grep -Eq "RPATH|RUNPATH" <<<"$dyn"; then
            fail "the installed $one keeps a run path:"$'\n'"$(grep -E 'RPATH|RUNPATH' <<<"$dyn")"
        fi
    done

    # Relocatable: no installed text file names where it was installed or built.
    local hits
    hits=$(grep -rlIF -e "$first" -e "$KELRMA_BUILD_DIR" -e "$KELRMA_SOURCE_DIR" "$prefix" || true)
    [ -z "$hits" ] || fail "installed files name the install, build or source tree:"$'\n'"$hits"

    # The tool, when the build has one, runs from the moved tree.
    if [ -e "$prefix/$KELRMA_BINDIR/kelrma" ]; then
        check_resolves_from_prefix "$prefix/$KELRMA_BINDIR/kelrma"
        step "tool installed and resolves the library from the tree"
    fi

    # The components split the tree as the package layout promises.
    local comp_root=$KELRMA_STAGE/components got want
    "$CMAKE_COMMAND" --install "$KELRMA_BUILD_DIR" --prefix "$comp_root/library" \
        --component library >/dev/null
    got=$(cd "$comp_root/library" && find . ! -type d | sort)
    want=$(printf '%s\n' "./$KELRMA_LIBDIR/$arraylib.$KELRMA_SOVERSION" \
           "./$KELRMA_LIBDIR/$arraylib.$KELRMA_VERSION" "./$KELRMA_LIBDIR/$lib.$KELRMA_SOVERSION" \
           "./$KELRMA_LIBDIR/$lib.$KELRMA_VERSION" ./share/doc/kelrmashaders/copyright | sort)
    [ "$got" = "$want" ] || fail "component library holds:"$'\n'"$got"$'\n'"expected:"$'\n'"$want"
    "$CMAKE_COMMAND" --install "$KELRMA_BUILD_DIR" --prefix "$comp_root/development" \
        --component development >/dev/null
    got=$(cd "$comp_root/development" && find . ! -type d | sort)
    for f in "./$KELRMA_LIBDIR/$lib" "./$KELRMA_INCLUDEDIR/KELRmaShaders.h" \
             "./$KELRMA_LIBDIR/pkgconfig/kelrmashaders.pc" \
             "./$KELRMA_LIBDIR/cmake/KELRmaShaders/KELRmaShadersConfig.cmake" \
             "./$KELRMA_LIBDIR/$arraylib" "./$KELRMA_LIBDIR/pkgconfig/kelrma.pc" \
             "${array_headers[@]/#/./$KELRMA_INCLUDEDIR/}"; do
        grep -qxF "$f" <<<"$got" || fail "component development lacks $f"
    done
    if grep -Eq "($lib|$arraylib)\.$KELRMA_SOVERSION" <<<"$got"; then
        fail "component development holds a runtime library"
    fi
    rm -rf "$comp_root"

    touch "$prefix/.installed"
    step "installed tree is complete"
}

run_find_package() {
    need_prefix
    make_work

    step "configure the find_package consumers in $work"
    local log=$work/configure.log
    "$CMAKE_COMMAND" -S "$work/src/find_package" -B "$work/build" -DCMAKE_PREFIX_PATH="$prefix" \
        ${CXX:+-DCMAKE_CXX_COMPILER="$CXX"} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$log" 2>&1 ||
        { cat "$log" >&2; fail "the find_package consumer does not configure"; }
    grep -q "KELRmaShaders $KELRMA_VERSION from $prefix/" "$log" ||
        { cat "$log" >&2; fail "find_package did not find version $KELRMA_VERSION in $prefix"; }
    grep -q "licence BSD-3-Clause, libkelrma BSD-3-Clause" "$log" ||
        { cat "$log" >&2; fail "the CMake package does not name the licence"; }
    "$CMAKE_COMMAND" --build "$work/build" >"$work/build.log" 2>&1 ||
        { cat "$work/build.log" >&2; fail "the find_package consumers do not build"; }
    check_resolves_from_prefix "$work/build/consumer"
    "$work/build/consumer" || fail "the find_package consumer's checks failed"
    check_resolves_from_prefix "$work/build/array_consumer" --ours "$lib $arraylib"
    "$work/build/array_consumer" || fail "the find_package array consumer's checks failed"

    # A component the package does not have is refused.
    rm -rf "$work/probe-build"
    mkdir "$work/probe"
    cat >"$work/probe/CMakeLists.txt" <<'PROBE'
cmake_minimum_required(VERSION 3.16)
project(probe NONE)
find_package(KELRmaShaders 1 CONFIG QUIET COMPONENTS ${WANT})
message(STATUS "probe found=${KELRmaShaders_FOUND}")
PROBE
    local comp found
    for comp in kelrma KELRmaShaders "kelrma;KELRmaShaders" nosuch; do
        rm -rf "$work/probe-build"
        found=$("$CMAKE_COMMAND" -S "$work/probe" -B "$work/probe-build" -DWANT="$comp" \
                -DKELRmaShaders_DIR="$libdir/cmake/KELRmaShaders" |
                sed -n 's/^-- probe found=//p')
        case $comp in
            nosuch) [ "$found" != 1 ] || fail "find_package accepted the component $comp" ;;
            *) [ "$found" = 1 ] || fail "find_package refused the component $comp" ;;
        esac
    done
    rm -rf "$work/probe" "$work/probe-build"
    step "components kelrma and KELRmaShaders found, others refused"

    # SameMajorVersion: any request of our major up to our version is served,
    # anything else is refused. The probe names the package directory itself
    # (a project without languages does not search multiarch directories).
    local major=${KELRMA_VERSION%%.*} rest minor want found
    rest=${KELRMA_VERSION#*.}
    minor=${rest%%.*}
    mkdir "$work/probe"
    cat >"$work/probe/CMakeLists.txt" <<'PROBE'
cmake_minimum_required(VERSION 3.16)
project(probe NONE)
find_package(KELRmaShaders ${WANT} CONFIG QUIET)
message(STATUS "probe found=${KELRmaShaders_FOUND}")
PROBE
    for want in "$major" "$major.0" "$KELRMA_VERSION" "$((major + 1))" "$major.$((minor + 1))" \
                $([ "$major" -gt 0 ] && echo "$((major - 1))"); do
        rm -rf "$work/probe-build"
        found=$("$CMAKE_COMMAND" -S "$work/probe" -B "$work/probe-build" -DWANT="$want" \
                -DKELRmaShaders_DIR="$libdir/cmake/KELRmaShaders" |
                sed -n 's/^-- probe found=//p')
        case $want in
            "$major" | "$major.0" | "$KELRMA_VERSION")
                if [ "$found" != 1 ]; then
                    fail "find_package(KELRmaShaders $want) refused version $KELRMA_VERSION"
                fi ;;
            *)
                if [ "$found" = 1 ]; then
                    fail "find_package(KELRmaShaders $want) accepted version $KELRMA_VERSION"
                fi ;;
        esac
    done
    step "version requests are served or refused by major version"
}

run_pkg_config() {
    need_prefix
    [ -n "${PKG_CONFIG:-}" ] && command -v "$PKG_CONFIG" >/dev/null ||
        fail "pkg-config not found (scripts/deps.sh installs it)"
    make_work

    # Only the installed tree's .pc files, none of the system's.
    export PKG_CONFIG_LIBDIR=$libdir/pkgconfig
    unset PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR
    local pc v inc
    for pc in kelrmashaders kelrma; do
        "$PKG_CONFIG" --exists --print-errors "$pc" || fail "pkg-config does not find $pc"
        v=$("$PKG_CONFIG" --modversion "$pc")
        [ "$v" = "$KELRMA_VERSION" ] || fail "pkg-config reports version $v of $pc, not $KELRMA_VERSION"
        inc=$("$PKG_CONFIG" --variable=includedir "$pc")
        [ "$(cd "$inc" && pwd -P)" = "$(cd "$prefix/$KELRMA_INCLUDEDIR" && pwd -P)" ] ||
            fail "pkg-config's includedir $inc for $pc is not the installed tree's"
    done

    step "build the pkg-config consumers in $work"
    make -C "$work/src/pkg_config" PKG_CONFIG="$PKG_CONFIG" ${CXX:+CXX="$CXX"} >"$work/build.log" 2>&1 ||
        { cat "$work/build.log" >&2; fail "the pkg-config consumers do not build"; }
    check_resolves_from_prefix "$work/src/pkg_config/consumer" LD_LIBRARY_PATH="$libdir"
    LD_LIBRARY_PATH=$libdir "$work/src/pkg_config/consumer" ||
        fail "the pkg-config consumer's checks failed"
    check_resolves_from_prefix "$work/src/pkg_config/array_consumer" --ours "$lib $arraylib" \
        LD_LIBRARY_PATH="$libdir"
    LD_LIBRARY_PATH=$libdir "$work/src/pkg_config/array_consumer" ||
        fail "the pkg-config array consumer's checks failed"
}

run_exports() {
    need_prefix
    [ -n "${KELRMA_EXPORTS:-}" ] && [ -f "$KELRMA_EXPORTS" ] || fail "no list of expected exports"
    make_work
    local so=$libdir/$lib.$KELRMA_SOVERSION
    # "<address> <type> <name>"; the demangled name may contain spaces.
    nm -D --defined-only --demangle "$so" | sed -E 's/^[0-9a-fA-F]+ [A-Za-z] //' |
        sort -u >"$work/actual"
    check_export_list "$work/actual" "$so"

    local array=$libdir/$arraylib.$KELRMA_SOVERSION
    nm -D --defined-only --demangle "$array" | sed -E 's/^[0-9a-fA-F]+ [A-Za-z] //' |
        sort -u >"$work/array-actual"
    check_array_exports "$work/array-actual" "$array" "$KELRMA_SOURCE_DIR"/include/kelrma/*.h
}

run_deb() {
    need_prefix
    command -v dpkg-deb >/dev/null || fail "dpkg-deb not found"
    [ -n "${CPACK_COMMAND:-}" ] || fail "CPACK_COMMAND is not set"
    make_work
    step "cpack -G DEB into $work"
    (cd "$KELRMA_BUILD_DIR" && "$CPACK_COMMAND" -G DEB -B "$work") >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
    local debs=("$work"/*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, got: ${debs[*]}"
    local deb=${debs[0]} v depends contents shlibs
    v=$(dpkg-deb -f "$deb" Version)
    [ "$v" = "$KELRMA_VERSION" ] || fail "package version $v, not $KELRMA_VERSION"
    depends=$(dpkg-deb -f "$deb" Depends)
    local names
    names=$(awk -F '[,|]' '{ for (i = 1; i <= NF; ++i) { split($i, w, " "); print w[1] } }' <<<"$depends")
    for p in libc6 libstdc++6; do
        grep -qxF "$p" <<<"$names" || fail "Depends lacks $p: $depends"
    done
    # The package installs under /usr with the same layout as the tree.
    contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
    local f
    for f in "$KELRMA_LIBDIR/$lib" "$KELRMA_LIBDIR/$lib.$KELRMA_SOVERSION" \
             "$KELRMA_LIBDIR/$lib.$KELRMA_VERSION" "$KELRMA_INCLUDEDIR/KELRmaShaders.h" \
             "$KELRMA_INCLUDEDIR/KELRmaShadersVersion.h" "$KELRMA_LIBDIR/pkgconfig/kelrmashaders.pc" \
             "$KELRMA_LIBDIR/cmake/KELRmaShaders/KELRmaShadersConfig.cmake" \
             "$KELRMA_LIBDIR/$arraylib" "$KELRMA_LIBDIR/$arraylib.$KELRMA_SOVERSION" \
             "$KELRMA_LIBDIR/$arraylib.$KELRMA_VERSION" "$KELRMA_LIBDIR/pkgconfig/kelrma.pc" \
             "${array_headers[@]/#/$KELRMA_INCLUDEDIR/}" share/doc/kelrmashaders/copyright; do
        grep -qxF "./usr/$f" <<<"$contents" || fail "the package lacks /usr/$f"
    done
    if [ -e "$prefix/$KELRMA_BINDIR/kelrma" ]; then
        grep -qxF "./usr/$KELRMA_BINDIR/kelrma" <<<"$contents" || fail "the package lacks the tool"
    fi
    shlibs=$(dpkg-deb -I "$deb" shlibs) || fail "the package has no shlibs file"
    grep -q "^libKELRmaShaders $KELRMA_SOVERSION " <<<"$shlibs" ||
        fail "shlibs does not describe libKELRmaShaders $KELRMA_SOVERSION: $shlibs"
    grep -q "^libkelrma $KELRMA_SOVERSION " <<<"$shlibs" ||
        fail "shlibs does not describe libkelrma $KELRMA_SOVERSION: $shlibs"
    step "$(basename "$deb"): Depends: $depends"
}

case $mode in
    install) run_install ;;
    find-package) run_find_package ;;
    pkg-config) run_pkg_config ;;
    exports) run_exports ;;
    deb) run_deb ;;
    *) fail "unknown mode $mode" ;;
esac
