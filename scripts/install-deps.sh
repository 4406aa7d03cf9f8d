#!/usr/bin/env bash
# Installs the Debian packages that Orvalis needs to build, run and test.
# Only packages that are missing are installed; nothing else on the machine is changed.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config make
  # GUI toolkit
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # figure engine: drawing, text and PNG compression
  libcairo2-dev libpango1.0-dev zlib1g-dev
  # JSON and formatting
  nlohmann-json3-dev libfmt-dev
  # the symmetry of crystal structures (k-paths from a structure file)
  libsymspg-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # fuzzing and sanitizers (clang with libFuzzer)
  clang libclang-rt-dev
  # the formatting check of the test command
  clang-format
  # fonts the figure asks for by name, with metric-compatible faces
  fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea fontconfig
  # a display for tests and screenshots without a screen
  xvfb xauth imagemagick
  # the manual pages (made from the programs' --help) and the check of the desktop entry
  help2man desktop-file-utils
  # dpkg-shlibdeps, which finds the runtime libraries the Debian package depends on
  dpkg-dev
  # the model generator of the example folder
  python3
  # the Python module orvalis: pybind11, the interpreter's headers, numpy, its tests (pytest),
  # pip install from a checkout (setuptools, wheel, venv) and the example script (matplotlib)
  pybind11-dev python3-pybind11 python3-dev python3-numpy python3-pytest
  python3-setuptools python3-wheel python3-venv python3-matplotlib
  # the tests of structures given to the module as pymatgen or ASE objects, and of what
  # Load.to_pymatgen() and Load.to_dataframe() hand over to
  python3-pymatgen python3-ase python3-pandas
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every needed Debian package is already installed."
  exit 0
fi

echo "install-deps: installing missing Debian packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "install-deps: done."
