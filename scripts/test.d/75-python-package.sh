#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Python package as users install it, offline: in a fresh virtual environment (with the
# system's site packages, for Debian's NumPy and pytest), `pip wheel ./python` must give a wheel
# that holds the library, and `pip install ./python` a package that loads its own copy of the
# library without DORVANE_LIBRARY. The Python tests then run against the installed package from
# a directory where the source package cannot be imported.
set -euo pipefail
. scripts/packages.sh
ensure_packages cmake g++ make python3 python3-numpy python3-pytest python3-venv python3-pip \
  python3-setuptools python3-wheel
python=${DORVANE_PYTHON:-/usr/bin/python3}
root=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DORVANE_LIBRARY
export DORVANE_JOBS PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_ROOT_USER_ACTION=ignore

"$python" -m venv --system-site-packages "$work/venv"
venv_python="$work/venv/bin/python"

"$venv_python" -m pip wheel --no-build-isolation --no-deps -w "$work/wheels" ./python
"$venv_python" - "$work/wheels" "$root/include/dorvane.h" <<'CHECK'
import glob, re, sys, zipfile
wheels = glob.glob(sys.argv[1] + "/dorvane-*.whl")
assert len(wheels) == 1, wheels
header = open(sys.argv[2]).read()
version = ".".join(re.search(r"^#define DORVANE_VERSION_%s +(\d+)$" % p, header, re.M).group(1)
                   for p in ("MAJOR", "MINOR", "PATCH"))
with zipfile.ZipFile(wheels[0]) as wheel:
    names = set(wheel.namelist())
    bundled = wheel.read("dorvane/_bundled.py").decode()
    metadata = wheel.read("dorvane-%s.dist-info/METADATA" % version).decode()
library = re.search(r"^LIBRARY = '(.*)'$", bundled, re.M).group(1)
for name in ("dorvane/__init__.py", "dorvane/py.typed", "dorvane/LICENSE", "dorvane/" + library):
    assert name in names, "the wheel lacks " + name
assert "VERSION = %r" % version in bundled
assert re.search(r"^Version: %s$" % re.escape(version), metadata, re.M), metadata
assert re.search(r"^License: MIT$", metadata, re.M)
assert "-py3-none-" in wheels[0], wheels[0]
print("wheel %s: %s, version %s" % (wheels[0].rsplit("/", 1)[1], library, version))
CHECK

"$venv_python" -m pip install --no-build-isolation ./python
cd "$work"
DORVANE_TEST_INSTALLED=1 "$venv_python" -m pytest -p no:cacheprovider -q "$root/python/tests"
"$venv_python" -c 'import dorvane; print("installed dorvane", dorvane.__version__, "det", dorvane.det([[0, 2], [3, 0]]), "from", dorvane.load().path)'
