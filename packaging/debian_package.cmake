# The Debian packages of what `cmake --install` puts into the prefix, made by CPack, one per
# install component: `orvalis` (the programs) and `python3-orvalis` (the Python module, when it is
# built). `make package` builds them in a folder of their own with only the installed targets;
# `cmake --build build --target package` works too and writes build/<package>_VERSION_ARCH.deb.
# Their dependencies are the runtime libraries the programs and the module link (found by
# dpkg-shlibdeps), the fonts the figures ask for by name, and nothing needed only to build.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvalis)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Orvalis maintainers <maintainers@users.noreply.c-seed-51b036ec.example>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL orvalis)
if(TARGET orvalis_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
if(CMAKE_OBJCOPY)
  set(CPACK_ORVALIS_OBJCOPY ${CMAKE_OBJCOPY})
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/remove_comment_sections.cmake)
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# "Times New Roman", "Arial", "Courier New" (Liberation) and the default face DejaVu Sans are
# needed by every figure; Calibri's and Cambria's stand-ins only when the user chooses them.
set(orvalis_fonts "fontconfig, fonts-liberation2, fonts-dejavu-core")
set(orvalis_optional_fonts "fonts-crosextra-carlito, fonts-crosextra-caladea")

set(CPACK_DEBIAN_ORVALIS_PACKAGE_NAME orvalis)
set(CPACK_DEBIAN_ORVALIS_PACKAGE_SECTION science)
# The summary, then the long description, which CPack indents as Debian's control file wants.
set(CPACK_DEBIAN_ORVALIS_DESCRIPTION
    "band structure and DOS figures of VASP calculations
Orvalis writes the k-points along the high-symmetry path of any of the 14
Bravais lattices for a VASP band-structure run (KPOINTS and POINTS.json), and
reads the finished calculation folder to draw one figure: bands on the left,
density of states on the right, optionally coloured by species or orbital
projections; saved as PNG, PDF, EPS or SVG, numbers as CSV.

The package holds the desktop program orvalis and orvalis-cli, which does the
same without a display.")
set(CPACK_DEBIAN_ORVALIS_PACKAGE_DEPENDS "${orvalis_fonts}")
set(CPACK_DEBIAN_ORVALIS_PACKAGE_RECOMMENDS "${orvalis_optional_fonts}")
set(CPACK_DEBIAN_ORVALIS_PACKAGE_SUGGESTS "bash-completion")

# The module is built for one interpreter version: its file name (_orvalis.cpython-3X-...) is
# only imported by that Python 3.X. Scripts run by dpkg compile its Python files after the
# installation and remove the compiled files before the removal, as Debian's Python packages do.
if(TARGET orvalis_python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-orvalis)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
      "band structure and DOS of VASP calculations in Python
The Python module orvalis gives scripts and notebooks the PROCAR reader, the
loaded calculation folder (bands, k-points, DOS and projections as numpy
arrays), the k-path generator for the 14 Bravais lattices and the figure and
CSV exports of the Orvalis programs, through the same core code.")
  set(python_version ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR})
  math(EXPR python_next_minor "${Python3_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${python_version}~), python3 (<< ${Python3_VERSION_MAJOR}.${python_next_minor}), python3-numpy, ${orvalis_fonts}")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "${orvalis_optional_fonts}")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-matplotlib, python3-pandas, python3-pymatgen")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
      ${CMAKE_CURRENT_LIST_DIR}/python3-orvalis/postinst
      ${CMAKE_CURRENT_LIST_DIR}/python3-orvalis/prerm)
endif()
include(CPack)
