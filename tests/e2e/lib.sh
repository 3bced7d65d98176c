# Shared by the end-to-end scripts (sourced, POSIX sh): a scratch directory cleaned up at
# exit, a virtual X display, a run directory with the four data files, held keys, and
# waiting for the game to end. A script sources this, then calls e2e_begin NAME.

# Makes the scratch directory tmp and ends the game and the display at exit, whatever
# happens. Processes started into game_pid, wm_pid and xvfb_pid are killed.
e2e_begin() {
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/hg-$1.XXXXXX") || exit 1
    xvfb_pid=""
    wm_pid=""
    game_pid=""
    trap e2e_cleanup EXIT
    trap 'exit 1' INT TERM
}

e2e_cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    chmod -R u+w "$tmp" 2>/dev/null
    rm -rf "$tmp"
}

# Reports a failure, with the game's output when there is any, and ends the script.
fail() {
    echo "FAIL: $*"
    [ -s "$tmp/game.log" ] && { echo "--- the game's output:"; cat "$tmp/game.log"; }
    exit 1
}

# Starts Xvfb on a free display (it writes the number to descriptor 3) and exports DISPLAY.
# Without -noreset the server starts afresh each time its last client leaves: a game started
# just after the one before it ended can then connect to the server being torn down, and
# its windows never reach the screen the script looks at.
start_xvfb() {
    rm -f "$tmp/display"
    Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
    xvfb_pid=$!
    _tries=0
    until [ -s "$tmp/display" ]; do
        _tries=$((_tries + 1))
        [ "$_tries" -le 100 ] || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
        sleep 0.1
    done
    DISPLAY=":$(head -n 1 "$tmp/display")"
    export DISPLAY
}

# Starts openbox on the display, as on a desktop where the window manager places windows
# and takes full screen; it is given half a second to take over the screen.
start_wm() {
    HOME="$tmp" openbox --sm-disable >"$tmp/wm.log" 2>&1 &
    wm_pid=$!
    sleep 0.5
}

# Ends the window manager, if one runs, and the display, before the next round starts a
# fresh display.
stop_display() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    wm_pid=""
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
}

# Copies the four data files from the source tree's data/ into the directory $1.
copy_data() {
    mkdir -p "$1"
    for _f in bgm.drm ql8_snd.dat ql8_wav.dat quorl008.wri; do
        cp "$HG_SOURCE_DIR/data/$_f" "$1/" || fail "data/$_f is missing"
    done
}

# Keys are polled once a tick: holds key $1 long enough for a tick to see it.
hold_key() {
    xdotool keydown "$1"
    sleep "${2:-0.15}"
    xdotool keyup "$1"
}

# Waits up to $2 seconds for process $1 to end; leaves its exit code in game_rc.
wait_for_exit() {
    _tries=0
    while kill -0 "$1" 2>/dev/null; do
        _tries=$((_tries + 1))
        [ "$_tries" -le $(($2 * 10)) ] || fail "still running $2 s after Escape"
        sleep 0.1
    done
    wait "$1"
    game_rc=$?
}

# Prints the first of python3 and /usr/bin/python3 that imports every module named; fails
# when neither does.
e2e_python() {
    for _py in python3 /usr/bin/python3; do
        command -v "$_py" >/dev/null 2>&1 || continue
        _imports=$(printf 'import %s;' "$@")
        "$_py" -c "$_imports" 2>/dev/null && { echo "$_py"; return 0; }
    done
    return 1
}
