#!/usr/bin/env bash
# The Debian package end to end: build it from the source tree in a build directory of its
# own as the README does (a unity build), install it with dpkg, start the installed
# `hoxen-glimp` from an unrelated directory as a player (nobody, with a fresh HOME) under
# Xvfb, end it with Escape, and check that the settings went to ~/.config/hoxen-glimp and
# nothing was written into the data directory, nor root's settings there read; lintian
# finds no error and no warning in the package. The package is removed again at the end.
set -uo pipefail
. "$HG_SOURCE_DIR/tests/e2e/lib.sh"
e2e_begin package cmake cpack dpkg dpkg-deb lintian Xvfb xdotool xwd convert setpriv
[ "$(id -u)" -eq 0 ] || skip "installing with dpkg -i needs root"
if dpkg-query -W -f='${Status}' hoxen-glimp 2>/dev/null | grep -q "install ok installed"; then
    skip "hoxen-glimp is already installed on this machine; not replacing it"
fi

data_dir=/usr/share/games/hoxen-glimp
doc_dir=/usr/share/doc/hoxen-glimp
work="$tmp/work"
player_home=$(mktemp -d /tmp/hg-player.XXXXXX)
mkdir -p "$work"
installed=0
package_cleanup() {
    [ "$installed" -eq 1 ] && dpkg -r hoxen-glimp >/dev/null 2>&1
    rm -rf "$player_home"
    e2e_cleanup
}
trap package_cleanup EXIT

# ---------------------------------------------------------------- build the package
echo "== building the package"
cmake -S "$HG_SOURCE_DIR" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DHG_UNITY_BUILD=ON \
    -DHG_BUILD_SDL=ON -DHG_BUILD_TESTS=OFF -DHG_BUILD_BENCH=OFF -DHG_SANITIZE=OFF \
    >"$work/configure.log" 2>&1 ||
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
for f in /usr/games/hoxen-glimp /usr/libexec/hoxen-glimp/hoxen-glimp \
    $data_dir/bgm.drm $data_dir/ql8_snd.dat $data_dir/ql8_wav.dat $data_dir/quorl008.wri \
    /usr/share/applications/$app.desktop /usr/share/metainfo/$app.metainfo.xml \
    /usr/share/man/man6/hoxen-glimp.6.gz $doc_dir/copyright $doc_dir/changelog.Debian.gz \
    $doc_dir/quorl008.wri \
    /usr/share/icons/hicolor/{32x32,48x48,64x64,128x128,256x256}/apps/hoxen-glimp.png; do
    grep -qx "$f" "$work/contents" || fail "the package lacks $f"
done

# What a Debian developer would check first: no error and no warning from lintian.
echo "== lintian"
lintian --fail-on error,warning --info "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian"; }
maintainer=$(field Maintainer)
case "$maintainer" in
    *@*.invalid* | *@localhost* | "") fail "Maintainer: $maintainer" ;;
esac
field Description | awk 'length > 80 { bad = 1 } END { exit bad }' ||
    fail "a description line is over 80 columns"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/hoxen-glimp/changelog.Debian.gz |
    zcat | head -n 1 | grep -q "^hoxen-glimp ($(field Version)) " ||
    fail "the changelog's first entry is not $(field Version)"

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
start_xvfb

chown nobody "$player_home"
chmod 700 "$player_home"
echo "== starting hoxen-glimp as nobody on $DISPLAY"
(cd / && exec setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups \
    env -i HOME="$player_home" PATH=/usr/bin:/bin:/usr/games DISPLAY="$DISPLAY" LANG=C.UTF-8 \
    SDL_AUDIODRIVER=dummy hoxen-glimp) >"$tmp/game.log" 2>&1 &
game_pid=$!

game_window
xdotool search --classname "^hoxen-glimp$" | grep -qx "$win" ||
    fail "the window's class is not hoxen-glimp (the desktop entry's StartupWMClass)"
end_with_escape
[ "$game_rc" -eq 0 ] || fail "the game ended with exit code $game_rc"

# ---------------------------------------------------------------- where the settings went
cfg=$player_home/.config/hoxen-glimp/quorl008.cfg
[ -f "$cfg" ] || fail "no settings file $cfg"
[ "$(stat -c %s "$cfg")" -eq 12 ] || fail "$cfg is $(stat -c %s "$cfg") bytes, not 12"
[ "$(stat -c %U "$cfg")" = nobody ] || fail "$cfg is not the player's"
[ "$(saved_row "$cfg")" = 0 ] || fail "the player took root's display row"
grep -q "quorl008.cfg: belongs to another user" "$tmp/game.log" ||
    fail "root's settings in $data_dir were not reported as another user's"
find "$data_dir" -type f | sort | cmp -s - "$work/data_before" ||
    fail "something was written into $data_dir"

# ---------------------------------------------------------------- remove
dpkg -r hoxen-glimp >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -r"; }
installed=0
[ ! -e /usr/games/hoxen-glimp ] || fail "/usr/games/hoxen-glimp is left after dpkg -r"
[ ! -e "$doc_dir" ] || fail "$doc_dir is left after dpkg -r"
[ ! -e "$data_dir" ] || fail "$data_dir is left after dpkg -r"
echo "package test passed"
