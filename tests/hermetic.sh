#!/bin/sh
# Runs a command with a fresh temporary HOME and XDG_CONFIG_HOME, so that no test reads or
# writes a real settings directory. The directory is removed afterwards.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/hg-test.XXXXXX") || exit 1
mkdir -p "$tmp/home" "$tmp/config"
HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" HG_TEST_TMP="$tmp" "$@"
rc=$?
rm -rf "$tmp"
exit $rc
