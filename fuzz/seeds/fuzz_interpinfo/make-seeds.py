#!/usr/bin/env python3
"""Writes the seeds of fuzz_interpinfo into this folder.

A seed is the target's run byte (bit 0 gzip, bit 1 version 4.2 with "sl"
values, bit 2 loop interpolation, bits 3 to 7 the movie's 1 + 8 k frames)
followed by key blocks as a scene holds them after "INTERPINFO": tracks of
two keys and more, spline, linear and constant keys, breaks, tensions,
keys past the movie's end, several blocks in a row.
Run it again after changing it: python3 make-seeds.py
"""
import os

GZIP, V42, LOOP = 1, 2, 4


def frames(k):
    return k << 3


def block(keys, flags, sl=None):
    text = 'NUMKEYS %d\n' % len(keys)
    text += ''.join('%d \n' % f for f in keys) + ''.join('%d \n' % f for f in flags)
    if sl is not None:
        text += ''.join('%f \n' % x for x in sl)
    return text


def seed(name, run, text):
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name), 'wb') as out:
        out.write(bytes([run]) + text.encode())


seed('spline-tension', V42 | frames(3), block([0, 6, 12, 20], [1, 1, 9, 1], [1.0, 0.5, 2.0, 1.0]))
seed('two-spline-keys', V42 | frames(2), block([0, 10], [1, 1], [1.0, 1.0]))
seed('two-linear-keys-loop', V42 | LOOP | frames(2), block([0, 16], [2, 2], [1.0, 1.0]))
seed('mixed-kinds-1.3', frames(4), block([0, 3, 8, 9, 15, 30], [1, 2, 4, 1, 9, 2]))
seed('loop-spline-1.3', LOOP | frames(3), block([0, 5, 10, 24], [1, 1, 1, 1]))
seed('three-blocks', V42 | frames(5),
     block([0, 4], [2, 2], [1, 1]) + block([0, 2, 7, 11, 40], [1, 4, 1, 8, 1], [0.0, 1.0, -1.0, 3.0, 1.0]) +
     block([0, 1, 2], [4, 4, 4], [1, 1, 1]))
seed('keys-past-the-end', V42 | frames(1),
     block([0, 3, 6, 9, 12, 30, 60], [1, 9, 1, 9, 2, 1, 1], [1, 0.25, 4, 1, 0, -2, 1]))
seed('gzip-spline', GZIP | V42 | frames(3), block([0, 5, 9, 14, 21], [1, 1, 2, 1, 1], [1, 1, 1, 0.5, 1]))
seed('every-frame', V42 | LOOP | frames(5),
     block(list(range(40)), [[1, 2, 4, 9][i % 4] for i in range(40)], [1 + 0.1 * (i % 5) for i in range(40)]))
