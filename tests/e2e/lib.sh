# Shared by the end-to-end scripts (sourced, POSIX sh). A script sources this and calls
#     e2e_begin NAME TOOL...
# first: it skips the script (exit 77) when a tool is missing, names the programs of the
# build, and makes a scratch directory that is cleaned up at exit with everything the script
# started. Then: a virtual X display, a run directory with the four data files, the game
# started in it, and waits on what the game shows (its window, a picture, a file, its end)
# instead of fixed sleeps.

# ---------------------------------------------------------------- the prelude

skip() {
    echo "skipped: $*"
    exit 77
}

# Sets build_dir, game, hg_run, faults (the programs of the build), artifacts (where
# screenshots go) and tmp (the scratch directory).
e2e_begin() {
    _name=$1
    shift
    for _tool in "$@"; do
        command -v "$_tool" >/dev/null 2>&1 || skip "$_tool is missing"
    done
    : "${HG_BUILD_DIR:?}" "${HG_SOURCE_DIR:?}"
    build_dir=$(cd "$HG_BUILD_DIR" && pwd)
    game="$build_dir/hoxen-glimp"
    hg_run="$build_dir/hg-run"
    faults="$build_dir/hg-sdl-faults"
    artifacts="$build_dir/e2e-artifacts"
    mkdir -p "$artifacts"
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/hg-$_name.XXXXXX") || exit 1
    xvfb_pid=""
    wm_pid=""
    game_pid=""
    tracked=""
    trap e2e_cleanup EXIT
    trap 'exit 1' INT TERM
}

# Skips the script unless each program named was built.
e2e_built() {
    for _exe in "$@"; do
        [ -x "$_exe" ] || skip "$_exe was not built"
    done
}

# Sets python to the first of python3 and /usr/bin/python3 that imports every module named;
# skips the script when neither does.
e2e_python() {
    for python in python3 /usr/bin/python3; do
        command -v "$python" >/dev/null 2>&1 || continue
        "$python" -c "$(printf 'import %s;' "$@")" 2>/dev/null && return 0
    done
    skip "no Python with $*"
}

# Processes of the script's own (a fake server, say) ended at exit too.
e2e_track() {
    tracked="$tracked $1"
}
# Ends a process the script started and waits until it has gone.
e2e_stop() {
    kill "$1" 2>/dev/null
    wait_until 10 "process $1 to end" _ended "$1"
    wait "$1" 2>/dev/null
}

e2e_cleanup() {
    for _pid in $tracked; do
        kill "$_pid" 2>/dev/null
    done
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

# ---------------------------------------------------------------- waiting

# wait_until SECONDS WHAT COMMAND...: runs COMMAND every tenth of a second until it
# succeeds; fails, naming WHAT, when it has not within SECONDS.
wait_until() {
    _limit=$(($1 * 10))
    _what=$2
    shift 2
    _tries=0
    until "$@"; do
        _tries=$((_tries + 1))
        [ "$_tries" -le "$_limit" ] || fail "$_what: not within $((_limit / 10)) s"
        sleep 0.1
    done
}

# wait_for_exit PID SECONDS: waits for process PID to end; leaves its exit code in game_rc.
wait_for_exit() {
    wait_until "$2" "the program to end" _ended "$1"
    wait "$1"
    game_rc=$?
}
_ended() {
    ! kill -0 "$1" 2>/dev/null
}

# ---------------------------------------------------------------- the display

# Starts Xvfb on a free display (it writes the number to descriptor 3) and exports DISPLAY.
# Without -noreset the server starts afresh each time its last client leaves: a game started
# just after the one before it ended can then connect to the server being torn down, and
# its windows never reach the screen the script looks at.
start_xvfb() {
    rm -f "$tmp/display"
    Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
    xvfb_pid=$!
    wait_until 10 "Xvfb to start ($(cat "$tmp/xvfb.log" 2>/dev/null))" test -s "$tmp/display"
    DISPLAY=":$(head -n 1 "$tmp/display")"
    export DISPLAY
}

# Starts openbox on the display, as on a desktop where the window manager places windows
# and takes full screen, and waits until it has taken over the screen.
start_wm() {
    HOME="$tmp" openbox --sm-disable >"$tmp/wm.log" 2>&1 &
    wm_pid=$!
    wait_until 10 "openbox to take the screen" _wm_running
}
_wm_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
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

# ---------------------------------------------------------------- the game

# Copies the four data files from the source tree's data/ into the directory $1.
copy_data() {
    mkdir -p "$1"
    for _f in bgm.drm ql8_snd.dat ql8_wav.dat quorl008.wri; do
        cp "$HG_SOURCE_DIR/data/$_f" "$1/" || fail "data/$_f is missing"
    done
}

# start_game DIR COMMAND...: runs COMMAND in DIR, without sound unless SDL_AUDIODRIVER is
# set, its output in $tmp/game.log; game_pid is its process.
start_game() {
    _dir=$1
    shift
    (cd "$_dir" && SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" exec "$@") >"$tmp/game.log" 2>&1 &
    game_pid=$!
}

# Waits for the game's window, "Hoxen Glimp!" (a sanitised build on a busy machine is slow to
# start), gives it the keyboard and waits until it shows a picture: from then on the game
# ticks and sees the keys. Sets win.
game_window() {
    win=""
    wait_until 60 "a window called \"Hoxen Glimp!\"" _find_game_window
    focus
    wait_until 30 "a picture in the game window" shows_picture
}
_find_game_window() {
    win=$(xdotool search --onlyvisible --name '^Hoxen Glimp!$' 2>/dev/null | head -n 1)
    [ -n "$win" ]
}

# Gives the game window the keyboard.
focus() {
    xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win" 2>/dev/null
}

# The window shows something other than black.
shows_picture() {
    _max=$(xwd -silent -id "$win" 2>/dev/null | convert xwd:- -format '%[fx:maxima]' info: 2>/dev/null)
    [ -n "$_max" ] && [ "$_max" != 0 ]
}

# Whether the area X Y W H of the screen shot $1 is, pixel for pixel, one of the frames that
# hg-run wrote into the directory $6; prints the frame's name. Needs e2e_python PIL.
shows_frame_of() {
    "$python" - "$@" <<'PY'
import pathlib, sys
from PIL import Image
x, y, w, h = (int(v) for v in sys.argv[2:6])
want = Image.open(sys.argv[1]).convert("RGB").crop((x, y, x + w, y + h)).tobytes()
for f in sorted(pathlib.Path(sys.argv[6]).glob("frame-*.png")):
    if Image.open(f).convert("RGB").tobytes() == want:
        print(f.name)
        sys.exit(0)
sys.exit(1)
PY
}

# "X Y W H" of the client area of window $1 (the game window without it) on the screen.
geometry() {
    xwininfo -id "${1:-$win}" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}
client_size() {
    xwininfo -id "$win" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}
# The client area is WxH ($1).
has_size() {
    [ "$(client_size)" = "$1" ]
}

# The game reads most keys as held, once a tick: a key pressed and let go between two of its
# ticks (on a machine too busy to run it in time) does not count. So a key is held until
# what it does shows where it can be: with_key KEY COMMAND... holds KEY while COMMAND runs
# (a wait_until, say), and end_with_escape holds Escape until the game has ended. Not D:
# held across the change of the window it brings, the window's focus coming back finds it
# down again, and the game sees a second press. press_until gives D a short press, and
# another while nothing at all has changed: a press the game never saw, not a wrong one.
with_key() {
    _key=$1
    shift
    xdotool keydown "$_key"
    "$@"
    _rc=$?
    xdotool keyup "$_key"
    return $_rc
}
# press_until KEY WHAT COMMAND...: presses KEY (a short hold) until COMMAND succeeds; a
# press is repeated only while BEFORE (a command whose output the key changes, such as
# client_size) still prints what it printed before the first press; fails, naming WHAT,
# otherwise.
press_until() {
    _key=$1 _what=$2 _before=$3
    shift 3
    _was=$($_before)
    for _try in 1 2 3 4 5; do
        hold_key "$_key" 0.15
        _t=0
        while [ "$_t" -lt 30 ]; do
            "$@" && return 0
            sleep 0.1
            _t=$((_t + 1))
        done
        [ "$($_before)" = "$_was" ] || fail "$_what: it is $($_before) instead"
    done
    fail "$_what: $_key was pressed five times and nothing changed"
}
end_with_escape() {
    focus
    with_key Escape wait_until "${1:-30}" "Escape to end the game" _ended "$game_pid"
    wait "$game_pid"
    game_rc=$?
    game_pid=""
}
# Where a key cannot be held until what it does shows, it is held for a while: $2 seconds,
# half a second unless given (less than the X server's delay before a held key repeats).
hold_key() {
    xdotool keydown "$1"
    sleep "${2:-0.5}"
    xdotool keyup "$1"
}

# The display row a settings file holds.
saved_row() {
    od -An -tu4 -j4 -N4 "$1" | tr -d ' '
}
