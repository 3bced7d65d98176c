#!/usr/bin/env bash
# The Debian package end to end: build it from the source tree in a build directory of its
# own, install it with dpkg, start the installed `hoxen-glimp` from an unrelated directory
# as a player (nobody, with a fresh HOME) under Xvfb, end it with Escape, and check that
# the settings went to ~/.config/hoxen-glimp and nothing was written into the data
# directory, nor root's settings there read. The package is removed again at the end.
set -euo pipefail

skip() {
    echo "skipped: $*"
    exit 77
}

for tool in cmake cpack dpkg dpkg-deb Xvfb xdotool setpriv timeout; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ "$(id -u)" -eq 0 ] || skip "installing with dpkg -i needs root"
if dpkg-query -W -f='${Status}' hoxen-glimp 2>/dev/null | grep -q "install ok installed"; then
    skip "hoxen-glimp is already installed on this machine; not replacing it"
fi
: "${HG_SOURCE_DIR:?HG_SOURCE_DIR must name the source tree}"

data_dir=/usr/share/hoxen-glimp
work=$(mktemp -d "${TMPDIR:-/tmp}/hg-package.XXXXXX")
player_home=$(mktemp -d /tmp/hg-player.XXXXXX)
xvfb_pid=""
game_pid=""
installed=0

cleanup() {
    if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    if [ "$installed" -eq 1 ]; then dpkg -r hoxen-glimp >/dev/null 2>&1 || true; fi
    rm -rf "$work" "$player_home"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -s "$work/game.log" ] && sed 's/^/  game: /' "$work/game.log" >&2
    exit 1
}

# ---------------------------------------------------------------- build the package
echo "== building the package"
cmake -S "$HG_SOURCE_DIR" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DHG_BUILD_SDL=ON \
    -DHG_BUILD_TESTS=OFF -DHG_BUILD_BENCH=OFF -DHG_SANITIZE=OFF >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; fail "configure"; }
cmake --build "$work/build" -j "$(nproc 2>/dev/null || echo 2)" >"$work/build.log" 2>&1 ||
    { tail -40 "$work/build.log" >&2; fail "build"; }
(cd "$work/build" && cpack -G DEB) >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
debs=("$work"/build/hoxen-glimp_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no .deb"
deb=${debs[0]}

# ---------------------------------------------------------------- what the package holds
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
field Depends | grep -q 'libsdl2-2\.0-0' || fail "Depends lacks libsdl2-2.0-0: $(field Depends)"
field Depends | grep -q 'libx11-6' || fail "Depends lacks libx11-6: $(field Depends)"
# The boxes draw their own text: no font package is needed or recommended.
[ -z "$(field Recommends)" ] || fail "Recommends: $(field Recommends)"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
app=io.github.hoxen_glimp.HoxenGlimp
for f in /usr/bin/hoxen-glimp /usr/libexec/hoxen-glimp/hoxen-glimp \
    $data_dir/bgm.drm $data_dir/ql8_snd.dat $data_dir/ql8_wav.dat $data_dir/quorl008.wri \
    /usr/share/applications/$app.desktop /usr/share/metainfo/$app.metainfo.xml \
    /usr/share/man/man6/hoxen-glimp.6.gz /usr/share/doc/hoxen-glimp/copyright \
    /usr/share/icons/hicolor/{32x32,48x48,64x64,128x128,256x256}/apps/hoxen-glimp.png; do
    grep -qx "$f" "$work/contents" || fail "the package lacks $f"
done

# ---------------------------------------------------------------- install
echo "== installing $(basename "$deb")"
installed=1
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i"; }
grep -qx "Path=$data_dir" /usr/share/applications/$app.desktop || fail "desktop Path="
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate /usr/share/applications/$app.desktop || fail "desktop entry"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net /usr/share/metainfo/$app.metainfo.xml >/dev/null ||
        fail "metainfo"
fi
if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l /usr/share/man/man6/hoxen-glimp.6.gz 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "manual page: $warnings"
fi
# Root has played once and left its settings (display row 1) in the data directory: the
# player's game must leave them alone.
printf '\001\000\000\000\001\000\000\000\040\242\132\000' >"$data_dir/quorl008.cfg"
find "$data_dir" -type f | sort >"$work/data_before"

# ---------------------------------------------------------------- play as a player
exec 3>"$work/display"
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=":$(head -1 "$work/display")"
export DISPLAY

chown nobody "$player_home"
chmod 700 "$player_home"
echo "== starting hoxen-glimp as nobody on $DISPLAY"
(cd / && exec setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups \
    env -i HOME="$player_home" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" LANG=C.UTF-8 \
    SDL_AUDIODRIVER=dummy hoxen-glimp) >"$work/game.log" 2>&1 &
game_pid=$!

window=$(timeout 30 xdotool search --sync --name "Hoxen Glimp!" | head -1) ||
    fail "no window called Hoxen Glimp! within 30 s"
xdotool search --classname "^hoxen-glimp$" | grep -qx "$window" ||
    fail "the window's class is not hoxen-glimp (the desktop entry's StartupWMClass)"
sleep 1
timeout 10 xdotool windowfocus --sync "$window" || fail "cannot give the window the focus"
# The game reads Escape as a held key once per tick: hold it for several ticks.
xdotool keydown Escape
sleep 0.3
xdotool keyup Escape

rc=0
timeout 15 tail --pid="$game_pid" -f /dev/null || fail "the game did not end after Escape"
wait "$game_pid" || rc=$?
game_pid=""
[ "$rc" -eq 0 ] || fail "the game ended with exit code $rc"

# ---------------------------------------------------------------- where the settings went
cfg=$player_home/.config/hoxen-glimp/quorl008.cfg
[ -f "$cfg" ] || fail "no settings file $cfg"
[ "$(stat -c %s "$cfg")" -eq 12 ] || fail "$cfg is $(stat -c %s "$cfg") bytes, not 12"
[ "$(stat -c %U "$cfg")" = nobody ] || fail "$cfg is not the player's"
[ "$(od -An -tu4 -j4 -N4 "$cfg" | tr -d ' ')" = 0 ] || fail "the player took root's display row"
grep -q "quorl008.cfg: belongs to another user" "$work/game.log" ||
    fail "root's settings in $data_dir were not reported as another user's"
find "$data_dir" -type f | sort | cmp -s - "$work/data_before" ||
    fail "something was written into $data_dir"

# ---------------------------------------------------------------- remove
dpkg -r hoxen-glimp >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -r"; }
installed=0
[ ! -e /usr/bin/hoxen-glimp ] || fail "/usr/bin/hoxen-glimp is left after dpkg -r"
[ ! -e "$data_dir" ] || fail "$data_dir is left after dpkg -r"
echo "package test passed"
