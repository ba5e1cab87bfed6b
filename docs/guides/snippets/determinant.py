# SPDX-License-Identifier: MIT
# A determinant: elimination with partial pivoting, then the product of the diagonal.
import numpy as np
import dorvane

a = [[2, -1, 0],
     [-1, 2, -1],
     [0, -1, 2]]
print("det(a) = %.17g" % dorvane.det(a))
print("det(singular) = %.17g" % dorvane.det([[1, 2], [2, 4]]))
# A 0-by-0 matrix has no determinant here: MATRIX_BAD_ARGUMENT.
try:
    dorvane.det(np.empty((0, 0)))
except dorvane.BadArgumentError as error:
    print("0-by-0: status %d" % error.status)
