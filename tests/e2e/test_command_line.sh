#!/bin/sh
# The desktop program's command line and its end without a display: --help and -h print
# the usage, the options, the files and the exit codes on standard output (exit 0);
# --version the version and the build; anything else the usage on standard error (exit 2).
# Without a display to show the game on (no DISPLAY nor WAYLAND_DISPLAY, a DISPLAY naming no
# server, a server that never answers) it says so in one line and ends with exit code 1,
# instead of falling back to an invisible offscreen window; a server that answers late
# still gets the game, and a driver asked for in SDL_VIDEODRIVER is taken as asked. Skipped
# (77) without Xvfb, xdotool, xwd, convert or python3.
set -u
. "$HG_SOURCE_DIR/tests/e2e/lib.sh"
e2e_begin command-line Xvfb xdotool xwininfo xwd convert python3 timeout
e2e_built "$game"
copy_data "$tmp/run"

# run_cli EXPECTED_CODE ARGS...: runs the program in the run directory, its standard output
# in $tmp/out and standard error in $tmp/err; a hang ends it after 20 s.
run_cli() {
    _want=$1
    shift
    (cd "$tmp/run" && timeout 20 "$@") >"$tmp/out" 2>"$tmp/err"
    _rc=$?
    [ "$_rc" -eq "$_want" ] || fail "$*: exit code $_rc, not $_want ($(cat "$tmp/err"))"
}
says() {
    grep -qF -- "$2" "$tmp/$1" || fail "standard $1 lacks \"$2\": $(cat "$tmp/$1")"
}
silent() {
    [ ! -s "$tmp/$1" ] || fail "something on standard $1: $(cat "$tmp/$1")"
}

for help in --help -h; do
    run_cli 0 "$game" "$help"
    for line in "usage: hoxen-glimp [--replay FILE]" "--replay FILE" "--version" \
        "quorl008.cfg" "quorl008-best.hgr" "bgm.drm ql8_snd.dat ql8_wav.dat quorl008.wri" \
        "Exit status: 0"; do
        says out "$line"
    done
    silent err
done
run_cli 0 "$game" --version
sed -n 1p "$tmp/out" | grep -qx 'hoxen-glimp [0-9][0-9.]*' && grep -qx 'build: .*, .*' "$tmp/out" ||
    fail "--version printed: $(cat "$tmp/out")"
silent err
for args in "--bogus" "--replay" "--help more" "--version more" "stray" "--replay a b"; do
    # shellcheck disable=SC2086
    run_cli 2 "$game" $args
    says err "usage: hoxen-glimp [--replay FILE]"
    silent out
done
echo "ok: --help, -h and --version; a bad command line gives the usage and exit code 2"

# A display number no server has.
free_display() {
    _n=170
    while [ -e "/tmp/.X11-unix/X$_n" ] || [ -e "/tmp/.X$_n-lock" ]; do
        _n=$((_n + 1))
    done
    echo "$_n"
}
# no_display WHY ENV...: the program, given the environment, ends with code 1 and the one
# line "hoxen-glimp: no display: WHY".
no_display() {
    _why=$1
    shift
    run_cli 1 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" "$game"
    [ "$(cat "$tmp/err")" = "hoxen-glimp: no display: $_why" ] ||
        fail "without a display ($*): $(cat "$tmp/err")"
    silent out
}
no_display "neither DISPLAY nor WAYLAND_DISPLAY is set"
dead=$(free_display)
no_display "cannot open the X display DISPLAY=:$dead" DISPLAY=":$dead"

# Each server writes to a log of its own: the shell truncates a log in the background
# child, so a log shared with the server before could still show that one's line.
python3 "$HG_SOURCE_DIR/tests/e2e/slow_x_server.py" never >"$tmp/silent.log" 2>&1 &
slow_pid=$!
e2e_track "$slow_pid"
wait_until 10 "the silent X server to listen" grep -q '^ready [0-9]' "$tmp/silent.log"
silent=$(sed -n 's/^ready //p' "$tmp/silent.log")
no_display "the X server of DISPLAY=:$silent does not answer" DISPLAY=":$silent"
e2e_stop "$slow_pid"
[ -z "$(find "$tmp/run" -name 'quorl008.cfg*')" ] || fail "settings written without a display"
echo "ok: no display, a display with no server and a server that never answers end with 1"

# Whether process $1 has ended, or catches SIGTERM, as the game does once its display is made.
running_or_ended() {
    _status="/proc/$1/status"
    [ -r "$_status" ] || return 0
    grep -q '^State:[[:space:]]*Z' "$_status" && return 0
    _mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "$_status")
    [ $((0x${_mask:-0} & 0x4000)) -ne 0 ]
}

# A server that answers each connection a second late: the game plays on it.
start_xvfb
real=${DISPLAY#:}
python3 "$HG_SOURCE_DIR/tests/e2e/slow_x_server.py" 1 "$real" >"$tmp/late.log" 2>&1 &
slow_pid=$!
e2e_track "$slow_pid"
wait_until 10 "the slow X server to listen" grep -q '^ready [0-9]' "$tmp/late.log"
late=$(sed -n 's/^ready //p' "$tmp/late.log")
(cd "$tmp/run" && DISPLAY=":$late" SDL_AUDIODRIVER=dummy exec "$game") >"$tmp/game.log" 2>&1 &
game_pid=$!
game_window
end_with_escape
[ "$game_rc" -eq 0 ] || fail "on a server that answers late: exit code $game_rc"
e2e_stop "$slow_pid"

# A driver asked for is taken as asked: SDL's dummy driver runs the game without a window,
# and SIGTERM ends it as the close command does.
(cd "$tmp/run" && exec env -u DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$game") \
    >"$tmp/game.log" 2>&1 &
game_pid=$!
wait_until 20 "the game on SDL's dummy driver to start or end" running_or_ended "$game_pid"
kill -0 "$game_pid" 2>/dev/null || fail "SDL_VIDEODRIVER=dummy was refused: $(cat "$tmp/game.log")"
kill -TERM "$game_pid"
wait_for_exit "$game_pid" 10
game_pid=""
[ "$game_rc" -eq 0 ] || fail "SDL_VIDEODRIVER=dummy: exit code $game_rc after SIGTERM"
echo "ok: a server that answers late gets the game; SDL_VIDEODRIVER=dummy is taken as asked"
