# SPDX-License-Identifier: MIT
"""Builds the dorvane Python package with the library inside it.

The metadata is in pyproject.toml. This file adds what it cannot say: the version, read from
include/dorvane.h; and a build step that compiles the shared library with CMake from the
repository around this folder (Release, no tests, no examples, no install rules) and copies it,
with the LICENSE, into the package, beside a small module _bundled.py that records the library's
file name and the version. The wheel is therefore specific to the platform (py3-none-<platform>):
the library is no Python extension, so any Python 3 of that platform can load it.

Environment: CMAKE (the cmake program, default "cmake"), DORVANE_JOBS (parallel build jobs,
default 2), DORVANE_CMAKE_ARGS (more arguments for the configuration, split on spaces).
"""
import os
import re
import shutil
import subprocess
import sys

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
HEADER = os.path.join(ROOT, "include", "dorvane.h")


def header_version():
    """(major, minor, patch) from dorvane.h, the one place the version is written."""
    if not os.path.exists(HEADER) or not os.path.exists(os.path.join(ROOT, "CMakeLists.txt")):
        sys.exit("dorvane: the package is built from the repository (%s has no include/dorvane.h and "
                 "CMakeLists.txt); run pip install ./python from the repository's root" % ROOT)
    with open(HEADER, encoding="utf-8") as file:
        text = file.read()
    numbers = []
    for part in ("MAJOR", "MINOR", "PATCH"):
        match = re.search(r"^#define DORVANE_VERSION_%s +(\d+)" % part, text, re.M)
        if not match:
            sys.exit("dorvane: no DORVANE_VERSION_%s in %s" % (part, HEADER))
        numbers.append(int(match.group(1)))
    return tuple(numbers)


VERSION = header_version()
VERSION_TEXT = "%d.%d.%d" % VERSION


def library_names():
    """The library's file names that the build may produce, the one to ship first."""
    if sys.platform in ("win32", "cygwin"):
        return ["dorvane.dll", "libdorvane.dll"]
    if sys.platform == "darwin":
        return ["libdorvane.%d.dylib" % VERSION[0], "libdorvane.dylib"]
    return ["libdorvane.so.%d" % VERSION[0], "libdorvane.so"]


class BuildWithLibrary(build_py):
    """build_py, then the library built by CMake and copied into the package."""

    def run(self):
        super().run()
        build_dir = os.path.join(os.path.abspath(self.get_finalized_command("build").build_temp), "cmake")
        cmake = os.environ.get("CMAKE", "cmake")
        jobs = os.environ.get("DORVANE_JOBS", "2")
        configure = [cmake, "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                     "-DDORVANE_BUILD_TESTS=OFF", "-DDORVANE_BUILD_EXAMPLES=OFF", "-DDORVANE_INSTALL=OFF"]
        configure += os.environ.get("DORVANE_CMAKE_ARGS", "").split()
        try:
            self.spawn(configure)
        except Exception as error:  # distutils reports a missing program as its own error type
            sys.exit("dorvane: configuring the library with CMake failed (%s); the build needs CMake 3.25 or "
                     "later and a C++17 compiler" % error)
        self.spawn([cmake, "--build", build_dir, "--config", "Release", "--target", "dorvane", "-j", jobs])

        package_dir = os.path.join(self.build_lib, "dorvane")
        for folder in (build_dir, os.path.join(build_dir, "Release")):
            found = [name for name in library_names() if os.path.exists(os.path.join(folder, name))]
            if found:
                break
        else:
            sys.exit("dorvane: the CMake build in %s produced none of %s" % (build_dir, ", ".join(library_names())))
        name = found[0]
        # The file itself, not a symbolic link: a wheel holds no links.
        shutil.copyfile(os.path.join(folder, name), os.path.join(package_dir, name))
        shutil.copymode(os.path.join(folder, name), os.path.join(package_dir, name))
        shutil.copyfile(os.path.join(ROOT, "LICENSE"), os.path.join(package_dir, "LICENSE"))
        with open(os.path.join(package_dir, "_bundled.py"), "w", encoding="utf-8") as file:
            file.write('"""Written by the package\'s build: the version of dorvane.h and the library '
                       'shipped beside this file."""\n')
            file.write("VERSION = %r\nLIBRARY = %r\n" % (VERSION_TEXT, name))
        self.announce("dorvane: %s and _bundled.py (version %s) copied into %s" % (name, VERSION_TEXT, package_dir),
                      level=2)


class BinaryDistribution(Distribution):
    """The package ships a compiled library, so its wheel is tied to a platform."""

    def has_ext_modules(self):
        return True


commands = {"build_py": BuildWithLibrary}
try:
    from wheel.bdist_wheel import bdist_wheel

    class PlatformWheel(bdist_wheel):
        """py3-none-<platform>: any Python 3, this platform's library."""

        def finalize_options(self):
            super().finalize_options()
            self.root_is_pure = False

        def get_tag(self):
            _, _, platform = super().get_tag()
            return "py3", "none", platform

    commands["bdist_wheel"] = PlatformWheel
except ImportError:  # no wheel package: pip's own builds always have it
    pass

setup(
    version=VERSION_TEXT,
    cmdclass=commands,
    distclass=BinaryDistribution,
    # Build files under the repository's build/ folder, beside the other build trees.
    options={"build": {"build_base": os.path.join(ROOT, "build", "python")}},
)
