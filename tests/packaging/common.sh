# Shared by the packaging checks (sourced, not run): reporting, and the
# comparison of a library's exports with the expected list.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
step() { echo "-- $*"; }

# The exported names in the file $1 (one a line) are exactly those in
# $KELRMA_EXPORTS; $2 names the library in messages. Writes into $work.
check_export_list() {
    local actual=$1 library=$2 missing unexpected
    grep -v '^$' "$KELRMA_EXPORTS" | sort -u >"$work/expected"
    [ -s "$actual" ] || fail "found no exported symbols in $library"
    missing=$(comm -23 "$work/expected" "$actual")
    unexpected=$(comm -13 "$work/expected" "$actual")
    [ -z "$missing" ] || echo "missing exports:"$'\n'"$missing" >&2
    [ -z "$unexpected" ] || echo "unexpected exports:"$'\n'"$unexpected" >&2
    [ -z "$missing$unexpected" ] || fail "$library does not export exactly the symbols in $KELRMA_EXPORTS"
    step "$(wc -l <"$actual") exports, as expected"
}

# The exported names in the file $1 (demangled, one a line) are all in the
# kelrma namespace, and every function that the headers $3... mark
# KELRMA_BATCH_API is among them; $2 names the library in messages. Writes
# into $work.
check_array_exports() {
    local actual=$1 library=$2 outside missing name
    shift 2
    [ -s "$actual" ] || fail "found no exported symbols in $library"
    outside=$(grep -v '^kelrma::' "$actual" || true)
    [ -z "$outside" ] || fail "$library exports names outside the kelrma namespace:"$'\n'"$outside"
    grep -hv '^[[:space:]]*#' "$@" | tr '\n' ' ' | grep -o 'KELRMA_BATCH_API [^(;]*(' |
        sed -E 's/.*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*)\($/\1/' | sort -u >"$work/declared"
    [ -s "$work/declared" ] || fail "no KELRMA_BATCH_API function declared in $*"
    missing=""
    while read -r name; do
        grep -q "^kelrma::$name(" "$actual" || missing+="kelrma::$name"$'\n'
    done <"$work/declared"
    [ -z "$missing" ] || fail "$library does not export:"$'\n'"$missing"
    step "$(wc -l <"$actual") exports, all kelrma::, every declared function among them"
}
