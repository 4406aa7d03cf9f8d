#!/usr/bin/env bash
# An installed orvalis-cli draws the legend pictures of its installation's share/orvalis
# folder, while a picture in the working directory still wins, and the built-in copy stands in
# when neither has one.
# Usage: test_installed_pictures.sh ORVALIS_CLI EXAMPLE_FOLDER RESOURCES
set -uo pipefail
cli=$(realpath "$1")
example=$(realpath "$2")
resources=$(realpath "$3")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
mkdir -p "$prefix/bin" "$prefix/share/orvalis" "$prefix/work"
cp "$cli" "$prefix/bin/orvalis-cli"
cd "$prefix/work" || exit 1

plot() {  # OUTPUT: bands coloured by the example's two species, so a legend bar is drawn
    "$prefix/bin/orvalis-cli" plot "$example" --bands elemental --dpi 20 --out "$1" >/dev/null ||
        {
            echo "FAIL: orvalis-cli plot exits non-zero"
            exit 1
        }
}

plot built_in.png
# Other pictures in the installation's share folder: the triangle where a bar belongs.
for name in rg_line.png rb_line.png gb_line.png; do
    cp "$resources/rgb_triangle.png" "$prefix/share/orvalis/$name"
done
cp "$resources/rg_line.png" "$prefix/share/orvalis/rgb_triangle.png"
plot installed.png
# The working directory's own copies come before the installation's.
cp "$resources"/rgb_triangle.png "$resources"/*_line.png .
plot working_directory.png

failures=0
cmp -s built_in.png installed.png &&
    { echo "FAIL: the pictures of share/orvalis are not used"; failures=1; }
cmp -s built_in.png working_directory.png ||
    { echo "FAIL: the working directory's pictures do not come first"; failures=1; }
((failures == 0)) || exit 1
echo "legend pictures: working directory, then $prefix/share/orvalis, then built in"
