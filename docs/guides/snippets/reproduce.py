# SPDX-License-Identifier: MIT
# The same result on every machine: inputs given exactly, results compared by their bits.
import struct

import numpy as np
import dorvane


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def fingerprint(values):
    """FNV-1a over the bit patterns, each taken from its lowest byte up."""
    digest = 0xcbf29ce484222325
    for value in values:
        for byte in struct.pack("<d", value):
            digest = ((digest ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return digest


a = np.array([[4, 1, 2, 3],
              [1, 5, 1, 2],
              [2, 1, 6, 1],
              [3, 2, 1, 7]], dtype=np.float64)
inverse = dorvane.inv(a)
print("inverse[0][0] = %.17g, bits %016x" % (inverse[0, 0], bits(inverse[0, 0])))
print("fingerprint of the inverse: %016x" % fingerprint(inverse.ravel()))
