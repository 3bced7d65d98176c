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
. "$HG_SOURCE_DIR/tests/e2e/lib.sh"
e2e_begin boxes Xvfb openbox xdotool xwininfo xprop xwd convert od
e2e_built "$game" "$faults"
[ -f /usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf ] || skip "fonts-vlgothic is missing"
e2e_python PIL numpy

INK=000000 FACE=c0c0c0 GREY=404040 WHITE=ffffff NAVY=000080

# start DIR COMMAND...: runs the program in DIR in the C locale, without sound.
start() {
    LANG=C LC_ALL=C start_game "$@"
}
# The program's window whose UTF-8 name is $1. (In the C locale SDL cannot give the window a
# legacy name that xdotool could match.)
_box_called() {
    for _w in $(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null); do
        xprop -id "$_w" _NET_WM_NAME 2>/dev/null | grep -qF "= \"$1\"" && { box=$_w; return 0; }
    done
    return 1
}
# The program's visible windows.
_boxes() {
    xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | sort | tr '\n' ' '
}
# The box's screenshot shows its lines (INK PAPER TEXT triples): tests/e2e/check_box_text.py.
_box_shows() {
    set -- $(geometry "$box") "$@"
    xwd -root -silent | convert xwd:- "$artifacts/box-$wm-$_name.png" || return 1
    "$python" "$HG_SOURCE_DIR/tests/e2e/check_box_text.py" "$artifacts/box-$wm-$_name.png" "$@" \
        >"$tmp/check.log" 2>&1
}
# shoot NAME CAPTION LINE...: waits for the box called CAPTION (a sanitised build on a busy
# machine is slow to start), and until its screenshot shows its lines.
shoot() {
    _name=$1 _caption=$2
    shift 2
    box=""
    wait_until 60 "$wm $_name: a box called $_caption" _box_called "$_caption"
    wait_for_box_text "$@"
    xdotool windowfocus "$box" 2>/dev/null
}
wait_for_box_text() {
    _t=0
    until _box_shows "$@"; do
        _t=$((_t + 1))
        [ "$_t" -le 50 ] || fail "$wm $_name: $(cat "$tmp/check.log")"
        sleep 0.2
    done
}
expect_stderr() {
    grep -qxF "$1" "$tmp/game.log" || fail "$wm: standard error lacks the line: $1"
}
_box_has_focus() {
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$box" ]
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
        $GREY $FACE "File error: file bgm.drm not found" $GREY $FACE "the program will end" \
        $WHITE $NAVY ファイルエラー $INK $FACE OK
    xdotool key Return
    ends_with 1
    expect_stderr "ファイルエラー: ファイル：bgm.drm が見つかりません！ (File error: file bgm.drm not found)"
    expect_stderr "プログラムを終了します. (the program will end)"
    [ ! -e "$tmp/empty/quorl008.cfg" ] || fail "$wm: settings written without a window"

    # The frame timer fails once: Retry starts the game.
    rm -rf "$tmp/run" && copy_data "$tmp/run"
    start "$tmp/run" "$faults" --timer-fail 1
    shoot timer QUORL008 \
        $INK $FACE "タイマーの使い過ぎ。" $GREY $FACE "too many timers in use" \
        $WHITE $NAVY QUORL008 $INK $FACE Retry $INK $FACE Cancel
    xdotool key Return
    game_window
    end_with_escape
    [ "$game_rc" -eq 0 ] || fail "$wm: exit code $game_rc, not 0"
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
    game_window
    focus
    press_until d "$wm: D to row 1" client_size has_size 640x480
    focus
    press_until d "$wm: D to row 2, refused" _boxes _box_called QUORL008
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
    focus
    wait_until 10 "$wm: the game window to hand the keyboard on to its box" _box_has_focus
    xdotool key Escape
    wait_until 10 "$wm: after the message the window at row 0's 320x240" has_size 320x240
    end_with_escape
    [ "$game_rc" -eq 0 ] || fail "$wm: exit code $game_rc, not 0"
    expect_stderr "QUORL008: DirectXがｲﾝｽﾄｰﾙされていないので, (DirectX is not installed, so)"
    expect_stderr "ﾌﾙｽｸﾘｰﾝ表示できません. (full-screen display is not possible)"
    row=$(saved_row "$tmp/run/quorl008.cfg")
    [ "$row" = 0 ] || fail "$wm: the settings hold row $row, not 0"

    stop_display
done
echo "ok: the three boxes drawn legibly and answered, without and with a window manager"
