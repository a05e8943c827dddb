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
