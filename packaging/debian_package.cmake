# The Debian package of everything `cmake --install` puts into the prefix, made by CPack:
# `cmake --build build --target package` (or `make package`) writes build/orvalis_VERSION_ARCH.deb.
# Its dependencies are the runtime libraries the programs link (found by dpkg-shlibdeps), the
# fonts the figures ask for by name, and nothing needed only to build.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvalis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Orvalis maintainers <maintainers@users.noreply.c-seed-51b036ec.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "band structure and DOS figures of VASP calculations")
# The long description; CPack puts the summary above it and indents it as Debian's control file
# wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Orvalis writes the k-points along the high-symmetry path of any of the 14
Bravais lattices for a VASP band-structure run (KPOINTS and POINTS.json), and
reads the finished calculation folder to draw one figure: bands on the left,
density of states on the right, optionally coloured by species or orbital
projections; saved as PNG, PDF, EPS or SVG, numbers as CSV.

The package holds the desktop program orvalis and orvalis-cli, which does the
same without a display.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# "Times New Roman", "Arial", "Courier New" (Liberation) and the default face DejaVu Sans are
# needed by every figure; Calibri's and Cambria's stand-ins only when the user chooses them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fontconfig, fonts-liberation2, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-crosextra-carlito, fonts-crosextra-caladea")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
include(CPack)
