#!/bin/sh
# Runs a Windows program under wine in the project's own wine prefix: one prefix for a whole
# test run (HG_WINEPREFIX, else build/wine), made at its first use under a lock so that
# tests starting side by side make it once, with a Japanese font mapped for the message
# boxes. A test's own HOME would otherwise make a prefix of 700 MB in 10 s for every test.
#   tools/wine/run.sh PROGRAM.exe ARGUMENTS...
#   tools/wine/run.sh --prefix        prints the prefix, made if need be
set -eu
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX="${HG_WINEPREFIX:-$here/../../build/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No .NET or Internet Explorer installer dialogs in a new prefix.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
"$here/prefix.sh"
if [ "${1:-}" = "--prefix" ]; then
    echo "$WINEPREFIX"
    exit 0
fi
exec wine "$@"
