#!/bin/sh
# The three message boxes of the real program under Xvfb, without and with a window
# manager, in the C locale: a screenshot of each, in which every line of its Japanese text,
# its English translation, its caption and its buttons must be drawn in the game's glyphs
# (tests/e2e/check_box_text.py renders them from the font); each box is answered from the
# keyboard and does what its answer says, and a box of the game window's belongs to it. The
# missing-file box comes from the game in an empty directory; the timer and no-full-screen
# boxes from hg-sdl-faults, the same game with those faults. Standard error carries each text with its translation. Screenshots go
# to $HG_BUILD_DIR/e2e-artifacts/. Skipped (77) without Xvfb, openbox, xdotool, xwininfo,
# xprop, xwd, convert, the font or a Python with PIL and numpy.
set -u

for tool in Xvfb openbox xdotool xwininfo xprop xwd convert timeout od; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is missing"; exit 77; }
done
: "${HG_BUILD_DIR:?}" "${HG_SOURCE_DIR:?}"
build_dir=$(cd "$HG_BUILD_DIR" && pwd)
game="$build_dir/hoxen-glimp"
faults="$build_dir/hg-sdl-faults"
for exe in "$game" "$faults"; do
    [ -x "$exe" ] || { echo "skipped: $exe was not built"; exit 77; }
done
[ -f /usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf ] ||
    { echo "skipped: fonts-vlgothic is missing"; exit 77; }
artifacts="$build_dir/e2e-artifacts"
mkdir -p "$artifacts"

. "$HG_SOURCE_DIR/tests/e2e/lib.sh"
e2e_begin boxes
python=$(e2e_python PIL numpy) || { echo "skipped: no Python with PIL and numpy"; exit 77; }

INK=000000 FACE=c0c0c0 GREY=404040 WHITE=ffffff NAVY=000080

# start DIR COMMAND...: runs the program in DIR in the C locale, without sound.
start() {
    _dir=$1
    shift
    (cd "$_dir" && LANG=C LC_ALL=C SDL_AUDIODRIVER=dummy exec "$@") >"$tmp/game.log" 2>&1 &
    game_pid=$!
}
# The program's window whose UTF-8 name is $1, within 60 s (a sanitised build on a busy
# machine is slow to start). (In the C locale SDL cannot give the window a legacy name that
# xdotool could match.)
find_box() {
    for _t in $(seq 300); do
        for _w in $(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null); do
            xprop -id "$_w" _NET_WM_NAME 2>/dev/null | grep -qF "= \"$1\"" && { echo "$_w"; return; }
        done
        sleep 0.2
    done
}
# shoot NAME CAPTION LINE...: waits for the box called CAPTION, takes its screenshot and
# checks its lines (INK PAPER TEXT triples).
shoot() {
    _name=$1 _caption=$2
    shift 2
    box=$(find_box "$_caption")
    [ -n "$box" ] || fail "$wm $_name: no box called $_caption within 60 s"
    sleep 0.5
    set -- $(xwininfo -id "$box" | awk '/Absolute upper-left X/ { x = $4 }
        /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 }
        END { print x, y, w, h }') "$@"
    xwd -root -silent | convert xwd:- "$artifacts/box-$wm-$_name.png" || fail "screenshot"
    "$python" "$HG_SOURCE_DIR/tests/e2e/check_box_text.py" "$artifacts/box-$wm-$_name.png" "$@" \
        >"$tmp/check.log" 2>&1 || fail "$wm $_name: $(cat "$tmp/check.log")"
    xdotool windowfocus "$box" 2>/dev/null
}
expect_stderr() {
    grep -qxF "$1" "$tmp/game.log" || fail "$wm: standard error lacks the line: $1"
}
ends_with() {
    wait_for_exit "$game_pid" 10
    game_pid=""
    [ "$game_rc" -eq "$1" ] || fail "$wm: exit code $game_rc, not $1"
}

for wm in bare openbox; do
    start_xvfb
    [ "$wm" = openbox ] && start_wm

    # A missing file, before any window; OK ends the program.
    rm -rf "$tmp/empty" && mkdir -p "$tmp/empty"
    start "$tmp/empty" "$game"
    shoot missing-file ファイルエラー \
        $INK $FACE "ファイル：bgm.drm が見つかりません！" $INK $FACE "プログラムを終了します." \
        $GREY $FACE "file bgm.drm not found" $GREY $FACE "the program will end" \
        $WHITE $NAVY ファイルエラー $INK $FACE OK
    xdotool key Return
    ends_with 1
    expect_stderr "ファイルエラー: ファイル：bgm.drm が見つかりません！ (file bgm.drm not found)"
    expect_stderr "プログラムを終了します. (the program will end)"
    [ ! -e "$tmp/empty/quorl008.cfg" ] || fail "$wm: settings written without a window"

    # The frame timer fails once: Retry starts the game.
    rm -rf "$tmp/run" && copy_data "$tmp/run"
    start "$tmp/run" "$faults" --timer-fail 1
    shoot timer QUORL008 \
        $INK $FACE "タイマーの使い過ぎ。" $GREY $FACE "too many timers in use" \
        $WHITE $NAVY QUORL008 $INK $FACE Retry $INK $FACE Cancel
    xdotool key Return
    win=$(timeout 20 xdotool search --sync --name '^Hoxen Glimp!$' 2>/dev/null | head -n 1)
    xdotool windowfocus "$win" 2>/dev/null
    sleep 1
    hold_key Escape 0.2
    ends_with 0
    expect_stderr "QUORL008: タイマーの使い過ぎ。 (too many timers in use)"

    # It fails for good: Cancel ends the program, with the settings saved.
    rm -rf "$tmp/run" && copy_data "$tmp/run"
    start "$tmp/run" "$faults" --timer-fail 1000
    shoot timer-cancel QUORL008 $INK $FACE "タイマーの使い過ぎ。"
    xdotool key Escape
    ends_with 0
    [ -f "$tmp/run/quorl008.cfg" ] || fail "$wm: Cancel saved no settings"

    # No full screen: D twice brings the message, and the game goes on in row 0.
    rm -rf "$tmp/run" && copy_data "$tmp/run"
    start "$tmp/run" "$faults" --no-fullscreen
    win=$(timeout 20 xdotool search --sync --name '^Hoxen Glimp!$' 2>/dev/null | head -n 1)
    [ -n "$win" ] || fail "$wm: no game window"
    sleep 1
    for _i in 1 2; do
        xdotool windowfocus "$win" 2>/dev/null
        hold_key d
        sleep 0.4
    done
    shoot no-full-screen QUORL008 \
        $INK $FACE "DirectXがｲﾝｽﾄｰﾙされていないので," $INK $FACE "ﾌﾙｽｸﾘｰﾝ表示できません." \
        $GREY $FACE "DirectX is not installed, so" \
        $GREY $FACE "full-screen display is not possible" \
        $WHITE $NAVY QUORL008 $INK $FACE Retry $INK $FACE Cancel
    # The box belongs to the game window, which hands the keyboard on to the box when it
    # takes it (as a click on it does).
    owner=$(xprop -id "$box" WM_TRANSIENT_FOR | awk '{ print $NF }')
    case "$owner" in
        0x*) [ "$((owner))" = "$win" ] || fail "$wm: the box belongs to $owner, not the game window" ;;
        *) fail "$wm: the box belongs to no window" ;;
    esac
    xdotool windowfocus "$win" 2>/dev/null
    sleep 0.3
    xdotool key Escape
    sleep 0.5
    size=$(xwininfo -id "$win" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
    [ "$size" = 320x240 ] || fail "$wm: after the message the window is $size, not row 0's"
    xdotool windowfocus "$win" 2>/dev/null
    hold_key Escape 0.2
    ends_with 0
    expect_stderr "QUORL008: DirectXがｲﾝｽﾄｰﾙされていないので, (DirectX is not installed, so)"
    expect_stderr "ﾌﾙｽｸﾘｰﾝ表示できません. (full-screen display is not possible)"
    row=$(od -An -tu4 -j4 -N4 "$tmp/run/quorl008.cfg" | tr -d ' ')
    [ "$row" = 0 ] || fail "$wm: the settings hold row $row, not 0"

    stop_display
done
echo "ok: the three boxes drawn legibly and answered, without and with a window manager"
