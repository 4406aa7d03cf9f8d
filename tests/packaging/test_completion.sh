#!/usr/bin/env bash
# The bash completion of orvalis-cli against the program's own help texts: every subcommand and
# every option of `orvalis-cli COMMAND --help` is offered (and nothing the program does not
# take), the words of an option written as "--opt a|b|c" are offered as its values, and the
# calculation folder is completed with folders.
# Usage: test_completion.sh ORVALIS_CLI COMPLETION_SCRIPT
set -uo pipefail
cli=$1
# shellcheck source=/dev/null
source "$2" || exit 1
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# What the completion offers for the command line `orvalis-cli WORD...`, the last word being
# the one completed; one per line, sorted.
offered() {
    COMP_WORDS=(orvalis-cli "$@")
    COMP_CWORD=$#
    COMP_LINE="orvalis-cli $*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _orvalis_cli orvalis-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort -u
}

# The options a help text names ("--emin E", "[--json]", "--a --b --c"), sorted.
options_in() {
    grep -oE -- '(^|[[:space:][])--[a-z][a-z0-9-]*' | sed -E 's/^[[:space:][]+//' | sort -u
}

expect_same() {  # WHAT EXPECTED OFFERED
    if [ "$2" != "$3" ]; then
        fail "$1"
        diff <(echo "$2") <(echo "$3") | sed -n 's/^</  missing:/p; s/^>/  not in the help:/p'
    fi
}

main_help=$("$cli" --help) || fail "orvalis-cli --help exits non-zero"
commands=$(awk '/^Commands:/ { on = 1; next } on && NF == 0 { exit } on { print $1 }' \
    <<<"$main_help" | sort -u)
[ -n "$commands" ] || fail "orvalis-cli --help lists no commands"

expect_same "orvalis-cli <TAB>: the commands and options of 'orvalis-cli --help'" \
    "$( (echo "$commands"; options_in <<<"$main_help") | sort -u)" "$(offered '')"

for cmd in $commands; do
    help=$("$cli" "$cmd" --help) || fail "orvalis-cli $cmd --help exits non-zero"
    # --help is taken by every command, whether or not its text lists it.
    expect_same "orvalis-cli $cmd --<TAB>: the options of 'orvalis-cli $cmd --help'" \
        "$( (options_in <<<"$help"; echo --help) | sort -u)" "$(offered "$cmd" --)"
    # "--dos total|elemental|orbital": the words after the option, in both spellings.
    while read -r option words; do
        [ -n "$option" ] || continue
        expected=$(tr '|' '\n' <<<"$words" | sort -u)
        expect_same "orvalis-cli $cmd $option <TAB>" "$expected" "$(offered "$cmd" "$option" '')"
        expect_same "orvalis-cli $cmd $option=<TAB>" "$expected" "$(offered "$cmd" "$option" '=')"
        first=$(head -n1 <<<"$expected")
        expect_same "orvalis-cli $cmd $option=${first:0:2}<TAB>" \
            "$(grep "^${first:0:2}" <<<"$expected")" \
            "$(offered "$cmd" "$option" '=' "${first:0:2}")"
    done < <(grep -oE -- '--[a-z][a-z0-9-]* [a-z0-9]+(\|[a-z0-9]+)+' <<<"$help")
done

# Calculation folders are folders: a file of the same start is not offered.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/calc one" "$work/calc2"
touch "$work/calc.txt"
cd "$work" || exit 1
for cmd in info plot csv; do
    grep -qx "$cmd" <<<"$commands" || continue
    expect_same "orvalis-cli $cmd ca<TAB>: the folders only" \
        "$(printf '%s\n' 'calc one' calc2)" "$(offered "$cmd" ca)"
done
# A number has nothing to complete, and no option is offered in its place.
expect_same "orvalis-cli plot --emin <TAB>" "" "$(offered plot --emin '')"

if ((failures)); then
    echo "$failures failed check(s): bring packaging/orvalis-cli.bash in line with the help texts"
    exit 1
fi
echo "completion matches the help of: $(echo $commands)"
