#!/usr/bin/env bash
# Writes the part of the orvalis-cli manual page that holds the help text of every subcommand,
# for help2man --include. The subcommands are those the program's own --help lists under
# "Commands:", so a new one appears in the manual without a change here.
# Usage: man-commands.sh ORVALIS_CLI OUTPUT
set -euo pipefail
cli=$1
out=$2

# The help texts are laid out for a terminal; they stay as they are (.nf), with the roff
# escapes: a backslash as \e, a hyphen as \- (so options copy as plain ASCII), and a line
# starting with "." or "'" protected by \&.
roff_text() {
    sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\([.']\)/\\\\\&\1/"
}

commands=$("$cli" --help | awk '/^Commands:/ { on = 1; next } on && NF == 0 { exit } on { print $1 }')
if [ -z "$commands" ]; then
    echo "man-commands.sh: '$cli --help' lists no commands" >&2
    exit 1
fi

{
    echo "[COMMANDS]"
    for c in $commands; do
        echo ".SS \"$c\""
        echo ".nf"
        "$cli" "$c" --help | roff_text
        echo ".fi"
    done
} >"$out.tmp"
mv "$out.tmp" "$out"
