# SPDX-License-Identifier: MIT
# An inverse, and what the status says when there is none.
import dorvane


def invert(name, m):
    try:
        inverse = dorvane.inv(m)
        print("%s: [%.17g %.17g; %.17g %.17g]" % (name, inverse[0, 0], inverse[0, 1], inverse[1, 0], inverse[1, 1]))
    except dorvane.ZeroDivisorError as error:
        print("%s: %s (%d), no inverse" % (name, error.name, error.status))
    except dorvane.MatrixError as error:
        print("%s: status %d" % (name, error.status))


invert("regular", [[4, 7], [2, 6]])
invert("singular", [[1, 2], [2, 4]])
