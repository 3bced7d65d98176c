# Shared by the end-to-end scripts (sourced, POSIX sh): a virtual X display, a run directory
# with the four data files, held keys, and waiting for the game to end. Each script sets
# tmp (its scratch directory) and defines fail() before using these.

# Starts Xvfb on a free display (it writes the number to descriptor 3) and exports DISPLAY.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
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
