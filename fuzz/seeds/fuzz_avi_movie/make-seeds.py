#!/usr/bin/env python3
"""Writes the small AVI seeds of fuzz_avi_movie into this folder.

Each seed has a video stream of 2 or 3 tiny frames: 24 bits with an index,
8 bits with a palette walked through "rec " lists, 32 bits top-down with an
index of file offsets, 16 bits after an audio stream, and a compressed one.
Run it again after changing it: python3 make-seeds.py
"""
import os
import struct


def chunk(cid, body):
    return cid + struct.pack('<I', len(body)) + body + (b'\0' if len(body) & 1 else b'')


def lst(kind, body):
    return chunk(b'LIST', kind + body)


def strh(kind, scale, rate, length):
    return kind + b'\0' * 4 + struct.pack('<IIIIIIIIIII', 0, 0, 0, scale, rate, 0, length, 0, 0, 0, 0) + b'\0' * 4


def avi(width, height, bits, frames, palette=b'', compression=0, index='relative', records=False, audio=False):
    row = (width * bits + 31) // 32 * 4
    avih = struct.pack('<10I', 40000, 0, 0, 0x10, len(frames), 0, 2 if audio else 1, 0, width, abs(height))
    avih += b'\0' * 16
    bih = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, compression, row * abs(height), 0, 0,
                      len(palette) // 4, 0)
    streams = b''
    if audio:
        streams += lst(b'strl', chunk(b'strh', strh(b'auds', 1, 8000, 8)) + chunk(b'strf', b'\0' * 16))
    streams += lst(b'strl', chunk(b'strh', strh(b'vids', 1, 25, len(frames))) + chunk(b'strf', bih + palette))
    hdrl = lst(b'hdrl', chunk(b'avih', avih) + streams)
    vid = b'01db' if audio else b'00db'
    movi = b'movi'
    idx1 = b''
    movi_type = 12 + len(hdrl) + 8
    for frame in frames:
        chunks = chunk(b'00wb', b'ab') if audio else b''
        at = len(movi) + len(chunks) + (12 if records else 0)
        chunks += chunk(vid, frame)
        idx1 += vid + struct.pack('<III', 0x10, movi_type + at if index == 'absolute' else at, len(frame))
        movi += lst(b'rec ', chunks) if records else chunks
    body = b'AVI ' + hdrl + chunk(b'LIST', movi)
    if index != 'none':
        body += chunk(b'idx1', idx1)
    return b'RIFF' + struct.pack('<I', len(body)) + body


def picture(size, seed):
    return bytes((seed * 7 + i) % 256 for i in range(size))


seeds = {
    'rgb24-indexed.avi': avi(2, 2, 24, [picture(16, f) for f in range(3)]),
    'pal8-walked.avi': avi(3, 2, 8, [picture(8, f) for f in range(2)],
                           palette=b'\x10\x20\x30\0\x40\x50\x60\0\x70\x80\x90\0', index='none', records=True),
    'rgb32-top-down.avi': avi(2, -2, 32, [picture(16, f) for f in range(2)], index='absolute'),
    'rgb16-after-audio.avi': avi(3, 1, 16, [picture(8, f) for f in range(3)], audio=True),
    'compressed.avi': avi(2, 2, 24, [picture(5, f) for f in range(2)], compression=0x47504A4D),
}
here = os.path.dirname(os.path.abspath(__file__))
for name, data in seeds.items():
    with open(os.path.join(here, name), 'wb') as out:
        out.write(data)
