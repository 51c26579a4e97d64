#!/usr/bin/env python3
"""Independent lookup2 reference: prints the expected hashes used by hash_test.cc."""

M = 0xFFFFFFFF


def mix(a, b, c):
    a = (a - b - c) & M; a ^= c >> 13
    b = (b - c - a) & M; b ^= (a << 8) & M
    c = (c - a - b) & M; c ^= b >> 13
    a = (a - b - c) & M; a ^= c >> 12
    b = (b - c - a) & M; b ^= (a << 16) & M
    c = (c - a - b) & M; c ^= b >> 5
    a = (a - b - c) & M; a ^= c >> 3
    b = (b - c - a) & M; b ^= (a << 10) & M
    c = (c - a - b) & M; c ^= b >> 15
    return a, b, c


def lookup2(data, initial):
    a = b = 0x9E3779B9
    c = initial
    k = 0
    while len(data) - k >= 12:
        a = (a + int.from_bytes(data[k:k + 4], "little")) & M
        b = (b + int.from_bytes(data[k + 4:k + 8], "little")) & M
        c = (c + int.from_bytes(data[k + 8:k + 12], "little")) & M
        a, b, c = mix(a, b, c)
        k += 12
    c = (c + len(data)) & M
    tail = data[k:]
    for i, byte in enumerate(tail):
        if i < 4:
            a = (a + (byte << (8 * i))) & M
        elif i < 8:
            b = (b + (byte << (8 * (i - 4)))) & M
        else:
            c = (c + (byte << (8 * (i - 7)))) & M
    return mix(a, b, c)[2]


CASES = [
    (b"", 0),
    (b"a", 0),
    (b"abc", 0),
    (b"abcd", 0),
    (b"hello", 0),
    (b"abcdefgh", 0),
    (b"abcdefghijk", 0),
    (b"abcdefghijkl", 0),
    (b"abcdefghijklm", 0),
    (b"The quick brown fox jumps over the lazy dog", 0),
    (bytes(range(256)) * 2, 0),
    (b"\x00\x00\x00\x00", 0),
    (b"\xff" * 23, 0),
    (b"abc", 1),
    (b"abcdefghijklmnopqrstuvw", 0xDEADBEEF),
]

# Every length from 0 to 40 over one pattern that mixes bytes below and above
# 0x80 (the prefix-length table of hash_test.cc).
PATTERN = bytes((37 * i + 200) & 0xFF for i in range(40))

if __name__ == "__main__":
    for data, initial in CASES:
        print(data.hex(), hex(initial), hex(lookup2(data, initial)))
    for n in range(len(PATTERN) + 1):
        print("prefix", n, "0x%08xu" % lookup2(PATTERN[:n], 0))
