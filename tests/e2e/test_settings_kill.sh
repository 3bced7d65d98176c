#!/usr/bin/env bash
# Settings are never lost:
#  1. hg-run, killed with SIGKILL at random moments around its settings write at exit, always
#     leaves a 12-byte settings file holding either the old or the new settings.
#  2. A read-only current directory, as a user other than root: the settings go to the
#     settings directory and are read from there at the next start.
#  3. SIGTERM, SIGINT and SIGHUP to the real program save the settings (needs hoxen-glimp and Xvfb;
#     without them this part is skipped, and so the whole test reports 77).
set -u
. "$HG_SOURCE_DIR/tests/e2e/lib.sh"
e2e_begin settings od awk
[ -x "$hg_run" ] || fail "$hg_run was not built"

hex() {
    od -An -tx1 -v "$1" | tr -d ' \n'
}

# The settings with the sound switched: byte 0 is f_snd, 1 or 0.
switched() {
    case "$1" in
        01*) echo "00${1#01}" ;;
        00*) echo "01${1#00}" ;;
        *) echo "" ;;
    esac
}

# M held for one tick switches the sound; the run then ends and writes its settings.
printf '1 M\n2\n' >"$tmp/switch.keys"

# ---------------------------------------------------------------- 1. SIGKILL during the write
run="$tmp/run"
copy_data "$run"
cfg="$run/quorl008.cfg"
"$hg_run" --dir "$run" --ticks 3 --keys "$tmp/switch.keys" >/dev/null 2>&1 ||
    fail "a whole run of hg-run failed"
[ -f "$cfg" ] || fail "no settings file after a whole run"

# How long a whole run takes, in microseconds, so that the kills fall all over it.
start=$(date +%s%N)
for _ in 1 2 3 4 5; do
    "$hg_run" --dir "$run" --ticks 3 --keys "$tmp/switch.keys" >/dev/null 2>&1
done
span=$((($(date +%s%N) - start) / 5000))
[ "$span" -gt 0 ] || span=1000

kills=200
old_left=0
new_left=0
for i in $(seq "$kills"); do
    before=$(hex "$cfg")
    "$hg_run" --dir "$run" --ticks 3 --keys "$tmp/switch.keys" >/dev/null 2>&1 &
    pid=$!
    # Up to a fifth longer than a whole run: some runs end before the kill.
    delay=$(awk -v seed="$i" -v span="$span" 'BEGIN { srand(seed); printf "%.6f", rand() * span * 1.2 / 1e6 }')
    sleep "$delay"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    [ -f "$cfg" ] || fail "kill $i (after ${delay} s): the settings file is gone"
    bytes=$(wc -c <"$cfg" | tr -d ' ')
    [ "$bytes" -eq 12 ] || fail "kill $i (after ${delay} s): the settings file has $bytes bytes"
    after=$(hex "$cfg")
    if [ "$after" = "$before" ]; then
        old_left=$((old_left + 1))
    elif [ "$after" = "$(switched "$before")" ]; then
        new_left=$((new_left + 1))
    else
        fail "kill $i (after ${delay} s): settings $after are neither $before nor the switched ones"
    fi
done
# A kill between the temporary file's creation and its rename leaves that file behind.
inside=$(find "$run" -name 'quorl008.cfg.*' | wc -l | tr -d ' ')
echo "ok: $kills kills over runs of about $((span / 1000)) ms: $old_left left the old settings, $new_left the new, $inside fell inside a write"
[ "$old_left" -gt 0 ] && [ "$new_left" -gt 0 ] ||
    fail "the kills never fell both before and after a write"
# The next start removes what the killed writes left; they are older than it.
sleep 0.05
"$hg_run" --dir "$run" --ticks 3 --keys "$tmp/switch.keys" >/dev/null 2>&1 ||
    fail "a whole run after the kills failed"
left=$(find "$run" -name 'quorl008.cfg.*' | wc -l | tr -d ' ')
[ "$left" -eq 0 ] || fail "$left temporaries of killed writes are still there after a start"
echo "ok: the next start removed the temporaries of the killed writes"

# ---------------------------------------------------------------- 2. a read-only directory
as_other=()
if [ "$(id -u)" -eq 0 ]; then
    if command -v setpriv >/dev/null 2>&1; then
        as_other=(setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups)
    elif command -v runuser >/dev/null 2>&1; then
        as_other=(runuser -u nobody --)
    else
        fail "running as root without setpriv or runuser"
    fi
fi
ro="$tmp/ro"
settings="$tmp/settings"
copy_data "$ro"
cp "$hg_run" "$tmp/hg-run"
chmod 755 "$tmp" "$tmp/hg-run"
chmod 644 "$ro"/* "$tmp/switch.keys"
mkdir -p "$settings"
[ ${#as_other[@]} -eq 0 ] || chown nobody "$settings"
chmod 555 "$ro"

for round in 1 2; do
    (cd "$ro" && "${as_other[@]}" "$tmp/hg-run" --ticks 3 --keys "$tmp/switch.keys" \
        --settings-dir "$settings" --trace "$settings/trace.txt") >"$tmp/game.log" 2>&1 ||
        fail "round $round in a read-only directory: hg-run failed"
    [ -f "$ro/quorl008.cfg" ] && fail "round $round: a settings file in the read-only directory"
    [ -f "$settings/quorl008.cfg" ] || fail "round $round: no settings file in the settings directory"
    got=$(hex "$settings/quorl008.cfg")
    # Round 1 starts from the defaults (sound on) and switches it off; round 2 reads that
    # from the settings directory and switches it back on.
    first=$(head -n 1 "$settings/trace.txt")
    case "$round" in
        1) want="000000000000000020a35a00" start_snd="f_snd=1" ;;
        2) want="010000000000000020a35a00" start_snd="f_snd=0" ;;
    esac
    [ "$got" = "$want" ] || fail "round $round: settings $got, not $want"
    case "$first" in
        *" $start_snd "*) ;;
        *) fail "round $round: the first frame does not start with $start_snd: $first" ;;
    esac
done
echo "ok: with a read-only current directory the settings go to the settings directory and come back"

# ---------------------------------------------------------------- 2b. unreadable files
# As a user other than root: a data file that cannot be read counts as missing, and a
# settings file that cannot be read is neither read nor overwritten.
un="$tmp/unreadable"
copy_data "$un"
chmod 755 "$un"
chmod 644 "$un"/*
chmod 000 "$un/ql8_wav.dat"
# The game ends before it runs, and hg-run says so with exit code 1.
status=0
(cd "$un" && "${as_other[@]}" "$tmp/hg-run" --ticks 3) >"$tmp/game.log" 2>&1 ||
    status=$?
[ "$status" -eq 1 ] || fail "an unreadable data file: hg-run exited $status, not 1"
grep -q '^ql8_wav.dat: cannot be read$' "$tmp/game.log" ||
    fail "an unreadable data file is not named as unreadable"
grep -q 'ファイル：ql8_wav.dat が見つかりません' "$tmp/game.log" ||
    fail "an unreadable data file gives no missing-file box"
chmod 644 "$un/ql8_wav.dat"
printf '\001\000\000\000\001\000\000\000\372\105\001\000' >"$un/quorl008.cfg"
chmod 000 "$un/quorl008.cfg"
good="$tmp/good-settings"
mkdir -p "$good"
printf '\000\000\000\000\000\000\000\000\020\047\000\000' >"$good/quorl008.cfg"
[ ${#as_other[@]} -eq 0 ] || chown -R nobody "$good" "$un"
chmod 755 "$good"
(cd "$un" && "${as_other[@]}" "$tmp/hg-run" --ticks 3 --keys "$tmp/switch.keys" \
    --settings-dir "$good" --trace "$good/trace.txt") >"$tmp/game.log" 2>&1 ||
    fail "an unreadable settings file: hg-run failed"
grep -q "quorl008.cfg: cannot be read; not read, and left as it is" "$tmp/game.log" ||
    fail "an unreadable settings file is not named: $(cat "$tmp/game.log")"
case "$(head -n 1 "$good/trace.txt")" in
    *" lap_best=10000 "*) ;;
    *) fail "the readable copy's best lap was not read: $(head -n 1 "$good/trace.txt")" ;;
esac
chmod 644 "$un/quorl008.cfg"
[ "$(hex "$un/quorl008.cfg")" = "0100000001000000fa450100" ] ||
    fail "the unreadable settings file was overwritten"
echo "ok: unreadable data and settings files are refused, and the unreadable settings are kept"

# ---------------------------------------------------------------- 3. SIGTERM, SIGINT, SIGHUP
for tool in Xvfb xdotool xwd convert; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is missing"
done
e2e_built "$game"

start_xvfb
export XDG_CONFIG_HOME="$tmp/xdg"
for sig in TERM INT HUP; do
    run="$tmp/run-$sig"
    copy_data "$run"
    rm -rf "$XDG_CONFIG_HOME"
    # Sound off, row 0, a best lap of 83,450 ms: read from the settings directory, written
    # back at the end to the run directory, which has no settings file before.
    mkdir -p "$XDG_CONFIG_HOME/hoxen-glimp"
    printf '\000\000\000\000\000\000\000\000\372\105\001\000' >"$XDG_CONFIG_HOME/hoxen-glimp/quorl008.cfg"
    start_game "$run" "$game"
    game_window
    kill -"$sig" "$game_pid"
    wait_for_exit "$game_pid" 10
    game_pid=""
    [ "$game_rc" -eq 0 ] || fail "SIG$sig: exit code $game_rc"
    [ -f "$run/quorl008.cfg" ] || fail "SIG$sig: no settings file written"
    got=$(hex "$run/quorl008.cfg")
    [ "$got" = "0000000000000000fa450100" ] || fail "SIG$sig: settings $got"
done
echo "ok: SIGTERM, SIGINT and SIGHUP save the settings"
