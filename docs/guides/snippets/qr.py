# SPDX-License-Identifier: MIT
# QR by Householder reflections, with the explicit Q (m-by-m) and R (m-by-n).
import numpy as np
import dorvane

a = np.array([[1.0, 2.0],
              [3.0, 4.0],
              [5.0, 6.0]])
q, r = dorvane.qr(a)
for i in range(3):
    print("Q row %d: %.17g %.17g %.17g" % (i, q[i, 0], q[i, 1], q[i, 2]))
for i in range(3):
    print("R row %d: %.17g %.17g" % (i, r[i, 0], r[i, 1]))
difference = dorvane.subtract(dorvane.multiply(q, r), a)  # Q R gives A back, up to rounding
print("largest |QR - A| = %.3g" % np.max(np.abs(difference)))
