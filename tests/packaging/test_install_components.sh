#!/usr/bin/env bash
# The install components that become the Debian packages, each installed into a prefix of its
# own as CPack does: `orvalis` holds the programs and their files, `python` the Python package
# (which imports and loads a calculation from there), every installed file belongs to one of
# them, both carry a copyright naming the licence of LICENSE and a changelog whose newest entry
# is this version, and the installed programs are hardened and look up no build folders.
# Usage: test_install_components.sh CMAKE BUILD_DIR SOURCE_DIR VERSION GUI(0|1) HARDENED(0|1)
#                                   [PYTHON EXAMPLE_FOLDER]
set -uo pipefail
cmake=$1
build=$2
source=$(realpath "$3")
version=$4
gui=$5
hardened=$6
python=${7:-}
example=${8:+$(realpath "$8")}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

install_component() {  # COMPONENT: installs it into $tmp/COMPONENT
    "$cmake" --install "$build" --component "$1" --prefix "$tmp/$1" >/dev/null ||
        fail "cmake --install --component $1 exits non-zero"
}
expect_files() {  # PREFIX FILE...: each FILE exists below PREFIX
    local prefix=$1
    shift
    for f in "$@"; do
        [[ -f $prefix/$f ]] || fail "$f is not installed by component ${prefix##*/}"
    done
}
# Everything a component installs must lie below one of the given folders of its prefix.
expect_only_below() {  # PREFIX FOLDER...
    local prefix=$1
    shift
    local pattern
    pattern=$(printf '|%s/' "$@")
    local stray
    stray=$(cd "$prefix" && find . -type f | sed 's|^\./||' | grep -Ev "^(${pattern#|})" || true)
    [[ -z $stray ]] || fail "component ${prefix##*/} installs outside its folders: $stray"
}
check_docs() {  # PREFIX PACKAGE: the package's copyright and changelog
    local doc=$1/share/doc/$2
    expect_files "$1" "share/doc/$2/copyright" "share/doc/$2/changelog.gz"
    [[ -f $doc/copyright ]] || return
    head -n 1 "$doc/copyright" |
        grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "$2: copyright is not in Debian's machine-readable format"
    grep -qx 'License: BSD-3-Clause' "$doc/copyright" || fail "$2: copyright names no licence"
    # The licence paragraph (the only indented lines), without its indentation, is LICENSE's text.
    diff <(grep '^ ' "$doc/copyright" | sed -e 's/^ //' -e 's/^\.$//') \
        <(sed -n '/^Redistribution/,$p' "$source/LICENSE") >/dev/null ||
        fail "$2: the licence text of copyright differs from LICENSE"
    [[ $(zcat "$doc/changelog.gz" | head -n 1) == "orvalis ($version) "* ]] ||
        fail "$2: the newest changelog entry is not version $version"
}
check_binary() {  # FILE: linked for an installation
    local name=${1##*/} dynamic
    dynamic=$(readelf -dW "$1")
    grep -q 'RPATH\|RUNPATH' <<<"$dynamic" && fail "$name looks up libraries in build folders"
    ((hardened)) || return
    grep -q GNU_RELRO <<<"$(readelf -lW "$1")" || fail "$name has no read-only relocations"
    grep -q BIND_NOW <<<"$dynamic" || fail "$name resolves symbols lazily"
    grep -q 'Type: *DYN' <<<"$(readelf -hW "$1")" || fail "$name is not position-independent"
    grep -q __stack_chk_fail <<<"$(readelf --dyn-syms -W "$1")" ||
        fail "$name has no stack protector"
}

# Nothing is installed outside the two components.
"$cmake" --install "$build" --component Unspecified --prefix "$tmp/Unspecified" >/dev/null
[[ -z $(find "$tmp/Unspecified" -type f 2>/dev/null) ]] ||
    fail "files outside the packages: $(cd "$tmp/Unspecified" && find . -type f)"

install_component orvalis
programs=(bin/orvalis-cli)
((gui)) && programs+=(bin/orvalis share/applications/orvalis.desktop)
expect_files "$tmp/orvalis" "${programs[@]}" share/orvalis/rgb_triangle.png \
    share/bash-completion/completions/orvalis-cli
expect_only_below "$tmp/orvalis" bin share
[[ -d $tmp/orvalis/share/doc ]] && [[ $(ls "$tmp/orvalis/share/doc") != orvalis ]] &&
    fail "component orvalis installs documentation of another package"
check_docs "$tmp/orvalis" orvalis
for program in "${programs[@]}"; do
    [[ $program == bin/* && -f $tmp/orvalis/$program ]] && check_binary "$tmp/orvalis/$program"
done

if [[ -n $python ]]; then
    install_component python
    site=$tmp/python/lib/python3/dist-packages
    expect_only_below "$tmp/python" lib/python3/dist-packages/orvalis share/doc/python3-orvalis
    check_docs "$tmp/python" python3-orvalis
    # Every file of the package's source folder is installed, and the native part next to them.
    for f in "$source"/python/orvalis/*; do
        expect_files "$tmp/python" "lib/python3/dist-packages/orvalis/${f##*/}"
    done
    module=("$site"/orvalis/_orvalis*.so)
    [[ -f ${module[0]} ]] && check_binary "${module[0]}" || fail "the native module is not installed"
    # The installed package alone, away from the checkout and the build folder, loads a folder.
    out=$(cd "$tmp" && PYTHONPATH=$site PYTHONDONTWRITEBYTECODE=1 "$python" -c \
        'import sys, orvalis; print(orvalis.__file__); print(orvalis.load(sys.argv[1]).gap)' \
        "$example" 2>&1) || fail "the installed module does not load the example: $out"
    [[ $(head -n 1 <<<"$out") == "$site/orvalis/__init__.py" ]] ||
        fail "the module imported is not the installed one: $out"
fi

((failures == 0)) || exit 1
echo "components orvalis${python:+ and python}: installed files, documents and linking as packaged"
