# Shared by the Windows end-to-end scripts (sourced, POSIX sh, after tests/e2e/lib.sh):
# hoxen-glimp.exe started in wine (HG_WINE, tools/wine/run.sh) in the test run's one wine
# prefix, its %APPDATA%, the sound it plays captured by an ALSA file device, and pictures of
# the screen cut to the window's client area.

: "${HG_WINE:?}"
game_exe="$build_dir/hoxen-glimp.exe"

# A display of the test's own, for the prefix's wine: the wineserver of the tests before has
# ended first, so that the desktop process wine starts anew is on this display. The
# prefix's %APPDATA%\hoxen-glimp starts empty.
start_wine_display() {
    timeout 60 "$HG_WINE" --wait-server ||
        fail "the prefix's wineserver is still busy after 60 s: a Windows program runs on"
    rm -rf "$(wine_settings_dir)"
    start_xvfb
}

# The prefix's %APPDATA%\hoxen-glimp, as a Linux path.
wine_settings_dir() {
    echo "$("$HG_WINE" --prefix)/drive_c/users/$(id -un)/AppData/Roaming/hoxen-glimp"
}

# Wine plays to ALSA's default device: a file device writes every sample it gets to $1, as
# fast as they come.
capture_sound_into() {
    cat >"$HOME/.asoundrc" <<ALSA
pcm.!default {
    type file
    slave.pcm "null"
    file "$1"
    format "raw"
}
ALSA
}

# No sound device at all: ALSA has no default.
no_sound_device() {
    printf 'pcm.!default { type hw card 99 }\n' >"$HOME/.asoundrc"
}

# Starts hoxen-glimp.exe with the arguments given, in the directory $run_dir, its output in
# $tmp/game.log; game_pid is wine's process, which is the game's.
start_game() {
    (cd "$run_dir" && exec "$HG_WINE" "$game_exe" "$@") >"$tmp/game.log" 2>&1 &
    game_pid=$!
}

# Waits up to $2 seconds for a window whose name is exactly $1; prints its id.
find_window() {
    timeout "$2" xdotool search --sync --name "^$1\$" 2>/dev/null | head -n 1
}

# A picture of the whole screen into $1 (PNG).
screen_shot() {
    xwd -root -silent | convert xwd:- "$1"
}
