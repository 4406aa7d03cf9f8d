"""Builds and installs the Python module orvalis from a checkout with the project's CMake.

    pip install --no-build-isolation .

The native part orvalis._orvalis is built by CMake (target orvalis_python, with the GUI, the
tests and the benchmarks left out) for the interpreter running this script; the package around
it is python/orvalis. Only Debian packages are used: cmake, ninja-build, g++, pybind11-dev,
python3-dev, python3-numpy, python3-setuptools, python3-wheel and the libraries of
scripts/install-deps.sh.
"""

import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))


def project_version():
    """The one version number of Orvalis, from project(... VERSION x.y) in CMakeLists.txt."""
    with open(os.path.join(HERE, "CMakeLists.txt")) as f:
        match = re.search(r"project\(\s*Orvalis\s+VERSION\s+([0-9.]+)", f.read())
    if not match:
        sys.exit("setup.py: no project version in CMakeLists.txt")
    return match.group(1)


class CMakeBuild(build_ext):
    """Configures the project with CMake and builds only the module's target."""

    def build_extension(self, ext):
        build_dir = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        os.makedirs(build_dir, exist_ok=True)
        configure = [
            "cmake", "-S", HERE, "-B", build_dir,
            "-DCMAKE_BUILD_TYPE=Release",
            "-DORVALIS_BUILD_GUI=OFF",
            "-DORVALIS_BUILD_TESTS=OFF",
            "-DORVALIS_BUILD_BENCHMARKS=OFF",
            "-DORVALIS_BUILD_PYTHON=ON",
            "-DPython3_EXECUTABLE=" + sys.executable,
        ]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "2")
        subprocess.run(["cmake", "--build", build_dir, "--target", "orvalis_python", "-j", jobs],
                       check=True)
        built = glob.glob(os.path.join(build_dir, "python", "orvalis", "_orvalis*.so"))
        if len(built) != 1:
            sys.exit("setup.py: CMake built no single _orvalis module: " + ", ".join(built))
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    name="orvalis",
    version=project_version(),
    description="Band-structure and DOS analysis of VASP calculations: "
                "PROCAR reader, Load, k-paths and figures of Orvalis",
    license="BSD-3-Clause",
    python_requires=">=3.9",
    install_requires=["numpy"],
    packages=["orvalis"],
    package_dir={"": "python"},
    package_data={"orvalis": ["__init__.pyi", "py.typed"]},
    ext_modules=[Extension("orvalis._orvalis", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # setuptools' own build folders, apart from the CMake build/ of the checkout.
    options={"build": {"build_base": "build-pip"}, "egg_info": {"egg_base": "build-pip"}},
    zip_safe=False,
)
