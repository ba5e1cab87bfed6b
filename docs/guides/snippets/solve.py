# SPDX-License-Identifier: MIT
# Solve A x = b with the library's operations alone: x = inverse(A) * b.
import numpy as np
import dorvane

a = np.array([[2.0, 1.0, 1.0],
              [1.0, 3.0, 2.0],
              [1.0, 0.0, 0.0]])
b = np.array([[4.0], [5.0], [6.0]])  # the right-hand side, a 3-by-1 matrix
try:
    x = dorvane.multiply(dorvane.inv(a), b)
except dorvane.ZeroDivisorError:
    raise SystemExit("A is singular: no unique solution")
residual = dorvane.subtract(dorvane.multiply(a, x), b)  # the check: A x - b
for i in range(3):
    print("x[%d] = %.17g  residual %.17g" % (i, x[i, 0], residual[i, 0]))
