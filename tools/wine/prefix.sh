#!/bin/sh
# Makes the wine prefix $WINEPREFIX once: wineboot, then the Japanese font mapped (VL
# PGothic, Debian's fonts-vlgothic) for the fonts Windows' message boxes and dialogs use, so
# that Japanese text is not drawn as empty squares. A second caller waits for the first.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:?}"
mkdir -p "$(dirname "$WINEPREFIX")"
[ -f "$WINEPREFIX/.hg-ready" ] && exit 0
exec 9>"$WINEPREFIX.lock"
flock 9
[ -f "$WINEPREFIX/.hg-ready" ] && exit 0
# wine says where it made the prefix and that 32-bit programs cannot run; neither matters,
# unless wineboot fails: then what it said is shown. Into a file, not a pipe: the services
# wineboot starts would hold a pipe open for seconds after it has ended.
if ! wine wineboot --init >"$WINEPREFIX.wineboot" 2>&1; then
    echo "prefix.sh: wineboot could not make $WINEPREFIX:" >&2
    cat "$WINEPREFIX.wineboot" >&2
    exit 1
fi
rm -f "$WINEPREFIX.wineboot"
# wine links the user's folders (Desktop, Pictures, ...) to the HOME the prefix is made in,
# which for a test is a temporary one, gone when the next test looks: they become folders of
# the prefix, the same for every program it runs, and nothing is written into a real HOME.
for folder in "$WINEPREFIX"/drive_c/users/*/*; do
    if [ -L "$folder" ]; then
        rm "$folder" && mkdir "$folder"
    fi
done
wine regedit /S "$(winepath -w "$here/japanese-font.reg" 2>/dev/null)" >/dev/null 2>&1
wineserver -w
grep -q '"MS Shell Dlg"="VL PGothic"' "$WINEPREFIX/system.reg" || {
    echo "prefix.sh: the Japanese font could not be mapped in $WINEPREFIX" >&2
    exit 1
}
touch "$WINEPREFIX/.hg-ready"
