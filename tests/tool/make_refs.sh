#!/usr/bin/env bash
# Regenerates the reference images of the preview tool's tests from
# cases.txt, after a change that is meant to change them:
#   tests/tool/make_refs.sh build/default/tools/kelrma
# Look at the new images before committing them.
set -euo pipefail
tool=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$here/ref"
while read -r name rest; do
    case $name in ''|'#'*) continue ;; esac
    read -r -a args <<<"${rest//@data\//$here/data/}"
    "$tool" "${args[@]}" --quiet -o "$here/ref/$name"
    echo "ref/$name"
done <"$here/cases.txt"
