#!/usr/bin/env bash
# The manual page of orvalis-cli as man shows it: the version, and for every subcommand of
# `orvalis-cli --help` its own section with its usage line and every option of its help text.
# Usage: test_manual.sh MANUAL_PAGE ORVALIS_CLI
set -uo pipefail
page=$1
cli=$2
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

text=$(MANWIDTH=120 man -l "$page" 2>/dev/null | col -b) || fail "man cannot show $page"
grep -qF "$("$cli" --version)" <<<"$text" || fail "the page does not give '$("$cli" --version)'"
commands=$("$cli" --help | awk '/^Commands:/ { on = 1; next } on && NF == 0 { exit } on { print $1 }')
# The page's part for one command: from its heading to the next heading.
for cmd in $commands; do
    part=$(awk -v c="$cmd" '$0 ~ "^   " c "$" { on = 1; next } on && /^   [a-z]+$/ { exit } on' \
        <<<"$text")
    if [ -z "$part" ]; then
        fail "no section for '$cmd'"
        continue
    fi
    help=$("$cli" "$cmd" --help)
    grep -qF "$(head -n1 <<<"$help")" <<<"$part" || fail "$cmd: usage line missing"
    for option in $(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u); do
        grep -qF -- "$option" <<<"$part" || fail "$cmd: option $option missing"
    done
done
((failures == 0)) || exit 1
echo "manual page covers: $(echo $commands)"
