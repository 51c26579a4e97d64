#!/usr/bin/env python3
"""Writes the seed inputs of the jbig2 fuzz target (made here, a few hundred
bytes each): two length bytes for the global segments, the globals, then the
page stream, each a run of embedded segments."""
import os
import random
import struct

random.seed(23)
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'seeds', 'jbig2')
os.makedirs(out, exist_ok=True)


def seg(number, kind, refs, data, page=1):
    return (struct.pack('>IB', number, kind) + bytes([len(refs) << 5]) + bytes(refs) +
            bytes([page]) + struct.pack('>I', len(data)) + data)


def page_info(w, h, flags=0, striping=0):
    return struct.pack('>IIIIBH', w, h, 0, 0, flags, striping)


def region(w, h, x=0, y=0, op=0):
    return struct.pack('>IIIIB', w, h, x, y, op)


def noise(n):
    return bytes(random.randrange(256) for _ in range(n))


PAGE = seg(0, 48, [], page_info(64, 32))
seeds = {}
seeds['generic-mmr'] = PAGE + seg(1, 38, [], region(64, 32) + b'\x01' + bytes([0x26, 0xA0, 0x4C, 0x00, 0x10, 0x01]))
seeds['generic-t0'] = PAGE + seg(1, 38, [], region(64, 32, 3, 2) + b'\x00' + bytes([3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE]) + noise(60))
seeds['generic-t1-tpgdon'] = PAGE + seg(1, 39, [], region(40, 20) + b'\x0A' + bytes([3, 0xFF]) + noise(40))
seeds['refine'] = (PAGE + seg(1, 36, [], region(32, 16) + b'\x04' + bytes([2, 0xFF]) + noise(30)) +
                   seg(2, 42, [1], region(32, 16) + b'\x02' + noise(30)) +
                   seg(3, 43, [], region(16, 8, 4, 4, 4) + b'\x00' + bytes([0xFF, 0xFF, 0xFF, 0xFF]) + noise(20)))
dictionary = struct.pack('>H', 0x0000) + bytes([3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE]) + struct.pack('>II', 4, 4) + noise(80)
text = region(64, 32) + struct.pack('>H', 0x0010) + struct.pack('>I', 6) + noise(60)
seeds['symbols-text'] = PAGE + seg(1, 0, [], dictionary) + seg(2, 6, [1], text)
table = bytes([0x15]) + struct.pack('>ii', 0, 8) + bytes([0x29, 0x53, 0x6D])
hdict = struct.pack('>H', 0x0001) + struct.pack('>II', 3, 3) + noise(40)
htext = region(64, 32) + struct.pack('>H', 0x0001) + struct.pack('>H', 0x0000) + struct.pack('>I', 3) + noise(50)
globals_ = seg(1, 53, [], table, page=0) + seg(2, 0, [], hdict, page=0)
seeds['huffman-text'] = struct.pack('>H', len(globals_)) + globals_ + PAGE + seg(3, 6, [2], htext)
pattern = bytes([0x00, 4, 4]) + struct.pack('>I', 3) + noise(30)
halftone = region(64, 32) + bytes([0x08]) + struct.pack('>IIiiHH', 8, 4, 0, 0, 0x0400, 0) + noise(40)
seeds['halftone'] = PAGE + seg(1, 16, [], pattern) + seg(2, 22, [1], halftone)
seeds['stripes'] = (seg(0, 48, [], page_info(32, 0xFFFFFFFF, 0x04, 0x8010)) +
                    seg(1, 38, [], region(32, 16) + b'\x01' + bytes([0x00, 0x10, 0x01])) +
                    seg(2, 50, [], struct.pack('>I', 15)) + seg(3, 49, [], b''))
for name, body in seeds.items():
    if name != 'huffman-text':
        body = b'\x00\x00' + body
    open(os.path.join(out, name), 'wb').write(body)
