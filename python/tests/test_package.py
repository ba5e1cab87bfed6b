# SPDX-License-Identifier: MIT
"""The package as users get it: its version is dorvane.h's, its public functions carry type hints
and documented exceptions, and an installed package loads the library that it carries."""
import inspect
import os
import re

import pytest

import dorvane

TESTS = os.path.dirname(os.path.abspath(__file__))
SOURCE_PACKAGE = os.path.normpath(os.path.join(TESTS, os.pardir, "dorvane"))
INSTALLED = bool(os.environ.get("DORVANE_TEST_INSTALLED"))

OPERATIONS = ["add", "subtract", "scale", "multiply", "transpose", "pivot", "triangularize", "det", "inv", "lu", "qr"]


def header_version():
    with open(os.path.join(TESTS, os.pardir, os.pardir, "include", "dorvane.h"), encoding="utf-8") as file:
        text = file.read()
    return ".".join(re.search(r"^#define DORVANE_VERSION_%s +(\d+)$" % part, text, re.M).group(1)
                    for part in ("MAJOR", "MINOR", "PATCH"))


def test_version_is_the_headers():
    assert dorvane.__version__ == header_version()


def public_callables():
    functions = [getattr(dorvane, name) for name in OPERATIONS + ["load", "unpack_lu"]]
    methods = [getattr(dorvane.Library, name) for name in OPERATIONS + ["call", "__init__"]]
    return functions + methods


@pytest.mark.parametrize("function", public_callables(), ids=lambda f: f.__qualname__)
def test_public_functions_have_type_hints(function):
    signature = inspect.signature(function)
    missing = [name for name, parameter in signature.parameters.items()
               if name != "self" and parameter.annotation is inspect.Parameter.empty]
    assert not missing, "parameters without a type hint: %s" % missing
    assert signature.return_annotation is not inspect.Signature.empty


@pytest.mark.parametrize("name", OPERATIONS)
def test_operations_document_their_exceptions(name):
    # Every exception a docstring names exists, and each operation names at least the
    # ValueError for inputs that are not matrices and one status exception.
    doc = getattr(dorvane, name).__doc__
    named = set(re.findall(r"\b([A-Z][A-Za-z]*Error)\b", doc))
    assert "ValueError" in named and "OSError" in named
    assert named & {"ZeroDivisorError", "ZeroLeadingError", "ShapeMismatchError", "BadArgumentError",
                    "NoMemoryError"}
    for error in named - {"ValueError", "OSError"}:
        assert issubclass(getattr(dorvane, error), dorvane.MatrixError)


def test_module_states_the_exactness_promise():
    assert "bit for bit" in dorvane.__doc__ and "fused multiply-add" in dorvane.__doc__


@pytest.mark.skipif(not INSTALLED, reason="DORVANE_TEST_INSTALLED is not set: the source package is under test")
def test_installed_package_carries_and_loads_its_library(monkeypatch):
    here = os.path.dirname(os.path.abspath(dorvane.__file__))
    assert os.path.normpath(here) != SOURCE_PACKAGE, "the source package was imported, not the installed one"
    for name in ("py.typed", "LICENSE", "_bundled.py"):
        assert os.path.isfile(os.path.join(here, name)), name
    from dorvane import _bundled
    assert _bundled.VERSION == header_version()
    monkeypatch.delenv("DORVANE_LIBRARY", raising=False)
    library = dorvane.Library()
    assert library.path == os.path.join(here, _bundled.LIBRARY)
    assert library.det([[0, 2], [3, 0]]) == -6.0
