"""Where the tests of the Python module find orvalis-cli and the calculation folders.

ctest passes ORVALIS_CLI, ORVALIS_SOURCE_DIR and ORVALIS_REALDATA, and puts the built module on
PYTHONPATH (tests/python/CMakeLists.txt).
"""

import json
import os
import subprocess
import sys

import pytest

SOURCE_DIR = os.environ.get(
    "ORVALIS_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
)
REALDATA = os.environ.get("ORVALIS_REALDATA", os.path.join(SOURCE_DIR, "..", "shared", "realdata"))
EXAMPLE = os.path.join(SOURCE_DIR, "examples", "model-CsCl")
MOS2 = os.path.join(REALDATA, "MoS2")


@pytest.fixture(autouse=True)
def in_empty_folder(tmp_path, monkeypatch):
    """Every test runs in an empty working directory: no ~default.json, as for the CLI runs."""
    monkeypatch.chdir(tmp_path)


class Cli:
    """orvalis-cli as built next to the module, run in the working directory of the test."""

    def __init__(self, path):
        self.path = path

    def run(self, *args):
        return subprocess.run([self.path, *map(str, args)], capture_output=True, text=True)

    def ok(self, *args):
        r = self.run(*args)
        assert r.returncode == 0, r.stderr
        return r.stdout

    def json(self, *args):
        return json.loads(self.ok(*args, "--json"))

    def error(self, *args):
        """The one-line message orvalis-cli prints for a refused input, without "error: "."""
        r = self.run(*args)
        assert r.returncode == 1, (r.stdout, r.stderr)
        line = r.stderr.strip()
        assert line.startswith("error: ") and "\n" not in line, line
        return line[len("error: "):]


@pytest.fixture(scope="session")
def cli():
    path = os.environ.get("ORVALIS_CLI",
                          os.path.join(SOURCE_DIR, "build", "src", "cli", "orvalis-cli"))
    if not os.access(path, os.X_OK):
        pytest.fail("orvalis-cli not found at " + path + " (set ORVALIS_CLI)")
    return Cli(path)


@pytest.fixture(scope="session")
def spin_folder(tmp_path_factory):
    """A small spin-polarised calculation folder from the synthetic generator."""
    folder = tmp_path_factory.mktemp("spin") / "run"
    subprocess.run(
        [sys.executable, os.path.join(SOURCE_DIR, "scripts", "make_synthetic_procar.py"),
         str(folder), "--kpoints", "8", "--bands", "6", "--ions", "3", "--spins", "2"],
        check=True, capture_output=True)
    return str(folder)
