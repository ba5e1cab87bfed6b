# SPDX-License-Identifier: MIT
"""dorvane for Python: dense double-precision matrix arithmetic through the library's one export.

**Exactness.** Every result is bit for bit the value of the library's documented sequence of
IEEE 754 double operations: each product, sum, quotient and square root rounded to double, no
fused multiply-add, every sum started at +0.0 and taken in ascending index order. The same inputs
give the same bits on every CPU and operating system, in 32-bit and 64-bit builds alike (only the
payload of a NaN computed from two NaNs may differ). Values that are only moved (transposes, row
exchanges) keep every bit. This module adds no arithmetic of its own: inputs are converted to
float64 by NumPy, which is exact for float64, float32 and integers up to 2**53.

The shared library (libdorvane.so on Linux, dorvane.dll on Windows, which needs a 32-bit Python
for the 32-bit build) is loaded with ctypes. Where from: the ``path`` given to :class:`Library` or
:func:`load`, else the ``DORVANE_LIBRARY`` environment variable, else the copy installed inside
this package by ``pip install``, else the platform's usual names through the system's library
search.

Matrices go in and come out as 2-D NumPy arrays of float64; inputs of another type, order or
layout are copied to C-contiguous float64 first and are never modified. A status other than
MATRIX_OK raises a subclass of :class:`MatrixError` that names it::

    import numpy as np
    import dorvane

    a = np.array([[1.0, 2.0], [3.0, 4.0]])
    dorvane.det(a)                 # -2.0
    dorvane.inv(a)                 # 2x2 array
    dorvane.inv(np.ones((2, 2)))   # raises dorvane.ZeroDivisorError (MATRIX_ZERO_DIVISOR, 2)

Exceptions: :class:`ZeroDivisorError` and :class:`ZeroLeadingError` (also ArithmeticError),
:class:`ShapeMismatchError`, :class:`BadArgumentError` and :class:`UnknownOperationError` (also
ValueError), :class:`NoMemoryError` (also MemoryError), all subclasses of :class:`MatrixError`;
a plain ValueError for an input that is not a matrix, before the library is called; OSError when
no library can be loaded.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import re
import sys
import threading
from typing import List, NamedTuple, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

__all__ = [
    "Library", "load",
    "MatrixError", "ZeroDivisorError", "ZeroLeadingError", "ShapeMismatchError", "BadArgumentError",
    "UnknownOperationError", "NoMemoryError",
    "Pivoted", "QR",
    "add", "subtract", "scale", "multiply", "transpose", "pivot", "triangularize", "det", "inv", "lu",
    "qr", "unpack_lu",
    "OK", "ZERO_DIVISOR", "ZERO_LEADING", "SHAPE_MISMATCH", "BAD_ARGUMENT", "UNKNOWN_OPERATION", "NO_MEMORY",
    "__version__",
]

OK = 0
ZERO_DIVISOR = 2
ZERO_LEADING = 4
SHAPE_MISMATCH = 8
BAD_ARGUMENT = 12
UNKNOWN_OPERATION = 16
NO_MEMORY = 24

Matrix = npt.NDArray[np.float64]
"""What every function returns: a C-contiguous 2-D float64 array of its own."""
MatrixLike = npt.ArrayLike
"""What every function takes: anything that NumPy turns into a 2-D float64 array."""


def _source_version() -> str:
    """The version in dorvane.h, for the package used from the source tree (not installed)."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "include", "dorvane.h")
    try:
        with open(header, encoding="utf-8") as file:
            text = file.read()
    except OSError:
        return "unknown"
    parts = [re.search(r"^#define DORVANE_VERSION_%s +(\d+)" % part, text, re.M) for part in ("MAJOR", "MINOR", "PATCH")]
    return ".".join(part.group(1) for part in parts) if all(parts) else "unknown"


try:
    # Written by the package's build (setup.py): the version of dorvane.h and the library's name.
    from . import _bundled
    __version__: str = _bundled.VERSION
    _BUNDLED_NAME: Optional[str] = _bundled.LIBRARY
except ImportError:
    __version__ = _source_version()
    _BUNDLED_NAME = None


class MatrixError(Exception):
    """A status other than MATRIX_OK. ``status`` is the number, ``name`` its MATRIX_ name,
    ``meaning`` a sentence, and ``operation`` the operation of the call (its character, or the
    integer given to :meth:`Library.call`)."""

    status: Optional[int] = None
    name: str = "MATRIX_?"
    meaning: str = "not a status of the library"

    def __init__(self, operation: Union[str, int], status: Optional[int] = None) -> None:
        if status is not None:
            self.status = status
        self.operation = operation
        super().__init__("%s (%s) from %r: %s" % (self.name, self.status, operation, self.meaning))


class ZeroDivisorError(MatrixError, ArithmeticError):
    """MATRIX_ZERO_DIVISOR (2): a diagonal element to divide by is exactly zero (inv, lu)."""
    status, name, meaning = ZERO_DIVISOR, "MATRIX_ZERO_DIVISOR", "a diagonal element to divide by is exactly zero"


class ZeroLeadingError(MatrixError, ArithmeticError):
    """MATRIX_ZERO_LEADING (4): element (0, 0) of the operand of lu is exactly zero."""
    status, name, meaning = ZERO_LEADING, "MATRIX_ZERO_LEADING", "element (0, 0) of the operand is exactly zero"


class ShapeMismatchError(MatrixError, ValueError):
    """MATRIX_SHAPE_MISMATCH (8): the dimensions do not fit the operation."""
    status, name, meaning = SHAPE_MISMATCH, "MATRIX_SHAPE_MISMATCH", "the dimensions do not fit the operation"


class BadArgumentError(MatrixError, ValueError):
    """MATRIX_BAD_ARGUMENT (12): a dimension that must not be 0 is 0 (or, through
    :meth:`Library.call`, a required matrix is missing)."""
    status, name, meaning = (BAD_ARGUMENT, "MATRIX_BAD_ARGUMENT",
                             "a required matrix is missing or a required dimension is 0")


class UnknownOperationError(MatrixError, ValueError):
    """MATRIX_UNKNOWN_OPERATION (16): no operation has this character (only through
    :meth:`Library.call`, since the functions name their operations)."""
    status, name, meaning = UNKNOWN_OPERATION, "MATRIX_UNKNOWN_OPERATION", "no operation has this character"


class NoMemoryError(MatrixError, MemoryError):
    """MATRIX_NO_MEMORY (24): the library could not obtain a scratch buffer from the heap."""
    status, name, meaning = NO_MEMORY, "MATRIX_NO_MEMORY", "a scratch buffer could not be obtained"


_ERRORS = {cls.status: cls for cls in (ZeroDivisorError, ZeroLeadingError, ShapeMismatchError, BadArgumentError,
                                       UnknownOperationError, NoMemoryError)}


class Pivoted(NamedTuple):
    """Rows of a square matrix after pivoting or elimination, the companion after the same row
    operations (None when no companion was given) and the number of row exchanges."""
    matrix: Matrix
    companion: Optional[Matrix]
    swaps: int


class QR(NamedTuple):
    """The Householder reduction m = q @ r: q is m-by-m, r is m-by-n."""
    q: Matrix
    r: Matrix


_DOUBLE_P = ctypes.POINTER(ctypes.c_double)
_UINT32_MAX = 0xFFFFFFFF


def _default_names() -> List[str]:
    if sys.platform == "win32" or sys.platform == "cygwin":
        names = ["dorvane.dll", "libdorvane.dll"]
    elif sys.platform == "darwin":
        names = ["libdorvane.0.dylib", "libdorvane.dylib"]
    else:
        names = ["libdorvane.so.0", "libdorvane.so"]
    # A copy beside this package comes first (the one that pip installed, under the name its
    # build recorded), then the system's search (on Windows from Python 3.8 on: the program's
    # folder and the system folders, not PATH).
    here = os.path.dirname(os.path.abspath(__file__))
    beside = ([_BUNDLED_NAME] if _BUNDLED_NAME else []) + names
    candidates: List[str] = []
    for name in beside:
        path = os.path.join(here, name)
        if os.path.exists(path) and path not in candidates:
            candidates.append(path)
    candidates += names
    found = ctypes.util.find_library("dorvane")
    if found and found not in candidates:
        candidates.append(found)
    return candidates


def _as_matrix(x: MatrixLike, what: str) -> Matrix:
    """A C-contiguous float64 2-D array with the values of x (x itself when it already is one)."""
    array = np.ascontiguousarray(x, dtype=np.float64)
    if array.ndim != 2:
        raise ValueError("%s must be a 2-D array, not %d-D" % (what, array.ndim))
    if array.shape[0] > _UINT32_MAX or array.shape[1] > _UINT32_MAX:
        raise ValueError("%s has a dimension that does not fit 32 bits: %r" % (what, array.shape))
    return array


_SPARE = ctypes.c_double(0.0)


def _pointer(array: Optional[Matrix]):
    if array is None:
        return None
    if array.size == 0:
        # Matrices without elements still need a non-null buffer (a 0-by-0 inverse, a companion
        # without columns); nothing is read from it or written to it.
        return ctypes.cast(ctypes.pointer(_SPARE), _DOUBLE_P)
    return array.ctypes.data_as(_DOUBLE_P)


def _dims(array: Optional[Matrix]):
    return (0, 0) if array is None else array.shape


class Library:
    """The loaded shared library. ``path`` overrides ``DORVANE_LIBRARY`` and the usual names.

    Raises OSError when no library can be loaded; the message lists every file tried."""

    path: str

    def __init__(self, path: Union[str, "os.PathLike[str]", None] = None) -> None:
        if path is None:
            path = os.environ.get("DORVANE_LIBRARY") or None
        candidates = [os.fspath(path)] if path is not None else _default_names()
        failures = []
        for candidate in candidates:
            try:
                self._dll = ctypes.CDLL(candidate)
                break
            except OSError as error:
                failures.append("%s: %s" % (candidate, error))
        else:
            hint = ""
            if sys.platform == "win32":
                # dorvane.dll comes in both widths; a process loads only the DLL of its own.
                if sys.maxsize > 2 ** 32:
                    hint = (" (this Python is 64-bit: it loads only the 64-bit dorvane.dll, as in the win_amd64 "
                            "wheel or the windows-x64 archive)")
                else:
                    hint = (" (this Python is 32-bit: it loads only the 32-bit dorvane.dll, as in the win32 "
                            "wheel or the windows-x86 archive)")
            raise OSError("cannot load the dorvane library%s; set DORVANE_LIBRARY or pass its path. Tried: %s"
                          % (hint, "; ".join(failures)))
        self.path = candidates[len(failures)]
        self.function = self._dll.matrix
        self.function.restype = ctypes.c_int32
        self.function.argtypes = [ctypes.c_int32,
                                  _DOUBLE_P, ctypes.c_uint32, ctypes.c_uint32,
                                  _DOUBLE_P, ctypes.c_uint32, ctypes.c_uint32,
                                  _DOUBLE_P, _DOUBLE_P, ctypes.POINTER(ctypes.c_int32)]

    def call(self, op: Union[str, int], a: Optional[Matrix] = None, b: Optional[Matrix] = None,
             result: Optional[Matrix] = None, result2: Optional[Matrix] = None,
             swaps: Optional[ctypes.c_int32] = None) -> int:
        """One call of ``matrix`` on prepared arrays (C-contiguous float64, 2-D, or None) and
        returns the status; raises nothing for a status. ``op`` is a one-character string or the
        integer itself. ``swaps``, when given, is a ctypes.c_int32 that receives the counter.
        Outputs must have the shapes that the operation writes: the library cannot check the
        lengths of buffers."""
        a_rows, a_cols = _dims(a)
        b_rows, b_cols = _dims(b)
        return self.function(op if isinstance(op, int) else ord(op), _pointer(a), a_rows, a_cols,
                             _pointer(b), b_rows, b_cols, _pointer(result), _pointer(result2),
                             None if swaps is None else ctypes.byref(swaps))

    def _run(self, op: str, a: Optional[Matrix] = None, b: Optional[Matrix] = None, result: Optional[Matrix] = None,
             result2: Optional[Matrix] = None, swaps: Optional[ctypes.c_int32] = None) -> None:
        status = self.call(op, a, b, result, result2, swaps)
        if status != OK:
            raise _ERRORS.get(status, MatrixError)(op, status)

    def add(self, a: MatrixLike, b: MatrixLike) -> Matrix:
        """a + b, element by element; both r-by-c. Each element is one rounded IEEE sum.

        Raises BadArgumentError when r or c is 0, ShapeMismatchError when the shapes differ,
        ValueError when an input is not 2-D."""
        a, b = _as_matrix(a, "a"), _as_matrix(b, "b")
        result = np.empty(a.shape)
        self._run("+", a, b, result)
        return result

    def subtract(self, a: MatrixLike, b: MatrixLike) -> Matrix:
        """a - b, element by element; both r-by-c. Each element is one rounded IEEE difference.

        Raises BadArgumentError when r or c is 0, ShapeMismatchError when the shapes differ,
        ValueError when an input is not 2-D."""
        a, b = _as_matrix(a, "a"), _as_matrix(b, "b")
        result = np.empty(a.shape)
        self._run("-", a, b, result)
        return result

    def scale(self, m: MatrixLike, scalar: Union[float, MatrixLike]) -> Matrix:
        """scalar * m, each element multiplied once (one rounded IEEE product); scalar is a
        number or a 1-by-1 matrix.

        Raises BadArgumentError when a dimension of m is 0, ValueError when m is not 2-D or the
        scalar holds more than one value."""
        m = _as_matrix(m, "m")
        factor = np.array(scalar, dtype=np.float64)
        if factor.size != 1:
            raise ValueError("the scalar must be a number or a 1-by-1 matrix, not of shape %r" % (factor.shape,))
        factor = factor.reshape(1, 1)
        result = np.empty(m.shape)
        self._run(".", m, factor, result)
        return result

    def multiply(self, a: MatrixLike, b: MatrixLike) -> Matrix:
        """The product a (m x n) times b (n x p): each element is the sum of the rounded
        products a[i, k] * b[k, j], started at +0.0 and added in ascending k, each addition
        rounded. No fused multiply-add, on any CPU.

        Raises BadArgumentError when a dimension is 0, ShapeMismatchError when a's columns are
        not b's rows, ValueError when an input is not 2-D."""
        a, b = _as_matrix(a, "a"), _as_matrix(b, "b")
        result = np.empty((a.shape[0], b.shape[1]))
        self._run("*", a, b, result)
        return result

    def transpose(self, m: MatrixLike) -> Matrix:
        """The transpose of a square matrix; every value moves bit for bit.

        Raises BadArgumentError when m is 0-by-0, ShapeMismatchError when m is not square,
        ValueError when m is not 2-D."""
        m = _as_matrix(m, "m")
        result = np.empty((m.shape[1], m.shape[0]))
        self._run("x", m, None, result)
        return result

    def _rows(self, op: str, m: MatrixLike, companion: Optional[MatrixLike]) -> Pivoted:
        m = _as_matrix(m, "m")
        result = np.empty(m.shape)
        result2 = None
        if companion is not None:
            companion = _as_matrix(companion, "companion")
            result2 = np.empty(companion.shape)
        swaps = ctypes.c_int32(0)
        self._run(op, m, companion, result, result2, swaps)
        return Pivoted(result, result2, swaps.value)

    def pivot(self, m: MatrixLike, companion: Optional[MatrixLike] = None) -> Pivoted:
        """Partial-pivoting row exchanges of the square m (n-by-n, n may be 0), column by
        column, without elimination; the companion (n rows, any number of columns) gets the same
        exchanges. Rows move bit for bit. Returns a Pivoted.

        Raises ShapeMismatchError when m is not square or the companion has not n rows,
        NoMemoryError when the library's scratch buffer cannot be had, ValueError when an input
        is not 2-D."""
        return self._rows("v", m, companion)

    def triangularize(self, m: MatrixLike, companion: Optional[MatrixLike] = None) -> Pivoted:
        """Gaussian elimination of the square m with partial pivoting to upper-triangular form:
        for each pivot p and each row below it, the factor -(x / p), then x + pivot_row * factor
        element by element, each operation rounded. Rounding residues below the diagonal are
        left as they are. The companion gets the same row operations. Returns a Pivoted.

        Raises ShapeMismatchError when m is not square or the companion has not n rows,
        NoMemoryError when the library's scratch buffer cannot be had, ValueError when an input
        is not 2-D."""
        return self._rows("t", m, companion)

    def det(self, m: MatrixLike) -> float:
        """The determinant of a square matrix (at least 1 by 1): the product of the diagonal
        after triangularize(m), negated for an odd number of row exchanges.

        Raises BadArgumentError when m is 0-by-0, ShapeMismatchError when m is not square,
        NoMemoryError when the library's scratch buffer cannot be had, ValueError when m is not
        2-D."""
        m = _as_matrix(m, "m")
        result = np.empty((1, 1))
        self._run("d", m, None, result)
        return float(result[0, 0])

    def inv(self, m: MatrixLike) -> Matrix:
        """The inverse of a square matrix (0-by-0 gives 0-by-0): triangularize(m) with the
        identity as companion, then back substitution column by column, every operation rounded
        in the documented order.

        Raises ZeroDivisorError when a diagonal element after elimination is exactly zero (a
        singular matrix, or one that rounding made singular), ShapeMismatchError when m is not
        square, NoMemoryError when the library's scratch buffer cannot be had, ValueError when
        m is not 2-D."""
        m = _as_matrix(m, "m")
        result = np.empty(m.shape)
        self._run("i", m, None, result)
        return result

    def lu(self, m: MatrixLike) -> Matrix:
        """Doolittle factorization without pivoting, L and U packed in one matrix: unit lower L
        strictly below the diagonal, U on and above it (see unpack_lu). Uses no heap memory.

        Raises ZeroLeadingError when m[0, 0] is zero, ZeroDivisorError when a later diagonal
        element of U that must be divided by is zero, BadArgumentError when m is 0-by-0,
        ShapeMismatchError when m is not square, ValueError when m is not 2-D."""
        m = _as_matrix(m, "m")
        result = np.empty(m.shape)
        self._run("f", m, None, result)
        return result

    def qr(self, m: MatrixLike) -> QR:
        """Householder reduction of an m-by-n matrix with n <= m: QR(q (m x m), r (m x n)) with
        m = q @ r, q the explicit product of the reflectors. The diagonal of r is negative (zero
        where a column has nothing left to reduce); what lies below it is rounding residue, not
        set to zero.

        Raises ShapeMismatchError when n > m, NoMemoryError when the library's scratch buffer
        cannot be had, ValueError when m is not 2-D."""
        m = _as_matrix(m, "m")
        q = np.eye(m.shape[0])  # with no column the library reflects nothing and leaves q as it is
        r = np.empty(m.shape)
        self._run("h", m, None, q, r)
        return QR(q, r)


def unpack_lu(packed: MatrixLike) -> Tuple[Matrix, Matrix]:
    """(L, U) from the packed result of lu(): L unit lower triangular, U upper triangular. Values
    are copied, not computed.

    Raises ValueError when packed is not a square 2-D matrix."""
    packed = np.asarray(packed, dtype=np.float64)
    if packed.ndim != 2 or packed.shape[0] != packed.shape[1]:
        raise ValueError("packed must be a square 2-D array, not of shape %r" % (packed.shape,))
    return np.tril(packed, -1) + np.eye(packed.shape[0]), np.triu(packed)


_default: Optional[Library] = None
_default_lock = threading.Lock()


def load(path: Union[str, "os.PathLike[str]", None] = None) -> Library:
    """Loads the library (see Library) and makes it the one that the module's functions use.

    Raises OSError when no library can be loaded; the message lists every file tried."""
    global _default
    library = Library(path)
    with _default_lock:
        _default = library
    return library


def _library() -> Library:
    global _default
    with _default_lock:
        if _default is None:
            _default = Library()
        return _default


def add(a: MatrixLike, b: MatrixLike) -> Matrix:
    return _library().add(a, b)


def subtract(a: MatrixLike, b: MatrixLike) -> Matrix:
    return _library().subtract(a, b)


def scale(m: MatrixLike, scalar: Union[float, MatrixLike]) -> Matrix:
    return _library().scale(m, scalar)


def multiply(a: MatrixLike, b: MatrixLike) -> Matrix:
    return _library().multiply(a, b)


def transpose(m: MatrixLike) -> Matrix:
    return _library().transpose(m)


def pivot(m: MatrixLike, companion: Optional[MatrixLike] = None) -> Pivoted:
    return _library().pivot(m, companion)


def triangularize(m: MatrixLike, companion: Optional[MatrixLike] = None) -> Pivoted:
    return _library().triangularize(m, companion)


def det(m: MatrixLike) -> float:
    return _library().det(m)


def inv(m: MatrixLike) -> Matrix:
    return _library().inv(m)


def lu(m: MatrixLike) -> Matrix:
    return _library().lu(m)


def qr(m: MatrixLike) -> QR:
    return _library().qr(m)


for _name in ("add", "subtract", "scale", "multiply", "transpose", "pivot", "triangularize", "det", "inv", "lu",
              "qr"):
    globals()[_name].__doc__ = (getattr(Library, _name).__doc__
                                + "\n\nUses the library that load() chose (on first use, Library()); raises OSError"
                                  " when none can be loaded.")
del _name
