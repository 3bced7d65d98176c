#!/bin/sh
# Runs a Windows program under wine in the project's own wine prefix: one prefix for a whole
# test run (HG_WINEPREFIX, else build/wine), made at its first use under a lock so that
# tests starting side by side make it once, with a Japanese font mapped for the message
# boxes. A test's own HOME would otherwise make a prefix of 700 MB in 10 s for every test.
#   tools/wine/run.sh PROGRAM.exe ARGUMENTS...
#   tools/wine/run.sh --prefix        prints the prefix, made if need be
#   tools/wine/run.sh --wait-server   waits until the prefix's wineserver has ended
# A prefix's windows go to the display its desktop process (explorer.exe) was started on,
# which lives as long as the wineserver: a test with a display of its own waits for the
# one before it to end first.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX="${HG_WINEPREFIX:-$here/../../build/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No .NET or Internet Explorer installer dialogs in a new prefix.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
"$here/prefix.sh"
case "${1:-}" in
    --prefix)
        echo "$WINEPREFIX"
        exit 0
        ;;
    --wait-server)
        exec wineserver -w
        ;;
esac
exec wine "$@"
