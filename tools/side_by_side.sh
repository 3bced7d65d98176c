# Sourced by tools/dev.sh and tools/compare_targets.sh (bash).
#   side_by_side COMMAND [ARG...] -- ITEM...
# Runs COMMAND ARG... ITEM for every ITEM at once, each one's output (standard output and
# error) kept and printed whole, in the order of the items, when all have ended. Fails if any
# of them did.
side_by_side() {
    local command=() items=() pids=() logs i status=0
    while [ "$1" != -- ]; do
        command+=("$1")
        shift
    done
    shift
    items=("$@")
    logs=$(mktemp -d)
    for i in "${!items[@]}"; do
        "${command[@]}" "${items[i]}" >"$logs/$i" 2>&1 &
        pids[i]=$!
    done
    for i in "${!items[@]}"; do
        wait "${pids[i]}" || status=1
        cat "$logs/$i"
    done
    rm -rf "$logs"
    return "$status"
}
