#!/usr/bin/env bash
# --version of both programs reports the project's version; the desktop program answers its
# arguments before it looks for a display, and refuses any argument it does not know.
# Usage: test_version.sh VERSION ORVALIS_CLI [ORVALIS]
set -uo pipefail
version=$1
cli=$2
gui=${3:-}
failures=0
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Run without any display, so a program that tried to open a window would fail at once.
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }

# CASE: ARGUMENTS -> EXIT STATUS, what stdout is (exactly) or what stderr starts with.
check() {
    local program=$1 status=$2 out=$3 err=$4
    shift 4
    local got_out got_err got_status
    got_out=$(nodisplay "$program" "$@" 2>"$errors")
    got_status=$?
    got_err=$(cat "$errors")
    local name
    name="$(basename "$program") $*"
    [ "$got_status" = "$status" ] || fail "$name: exit status $got_status, expected $status"
    [ "$got_out" = "$out" ] || fail "$name: printed '$got_out', expected '$out'"
    [[ $got_err == "$err"* ]] || fail "$name: stderr '$got_err', expected it to start '$err'"
}

check "$cli" 0 "orvalis-cli $version" "" --version
if [ -n "$gui" ]; then
    check "$gui" 0 "orvalis $version" "" --version
    nodisplay "$gui" --help | grep -q '^usage: orvalis' || fail "orvalis --help prints no usage line"
    check "$gui" 2 "" "orvalis: unexpected argument '--bogus'
usage: orvalis" --bogus
    check "$gui" 2 "" "orvalis: unexpected argument 'run'
usage: orvalis" run
    check "$gui" 2 "" "orvalis: unexpected argument 'extra'
usage: orvalis" --version extra
fi
((failures == 0)) || exit 1
echo "versions reported: $version"
