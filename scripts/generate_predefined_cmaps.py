#!/usr/bin/env python3
"""Writes data/cmaps/predefined_cmaps.inc: the 77 predefined CMaps of the
Japan1, CNS1, GB1 and Korea1 character collections that the PDF fonts carry,
compressed into the bit stream that engine/pdf/fonts/compressed_cmap.cc
expands back into CMap program text.

Usage: generate_predefined_cmaps.py CMAP_DIR OUTPUT
CMAP_DIR is the cMap folder of Debian's poppler-data (the CMap resources
published by Adobe under a BSD licence; see data/cmaps/README.md), normally
/usr/share/poppler/cMap.

The stream, read most significant bit first, is a list of commands, each
opened by a 2-bit code:
  0 end
  1 literal: 8-bit count n, then n bytes copied as they are
  2 keyword: 6-bit index into KEYWORDS; outputs a space, the word and
    1 line feed (index 0-3), 2 line feeds (4-7) or none (8 and up)
  3 mapping block: hex-destination bit, range bit, 8-bit entry count, then
    the entries (see encode_entry), each printed as one line
    "<code>[<code end>]destination".
Everything but the mapping lines is stored so that it expands byte for byte;
mapping lines expand without the spaces between their items and with hex
digits in upper case.
"""
import os
import re
import sys

KEYWORDS = [
    'beginbfchar', 'beginbfrange', 'begincidchar', 'begincidrange',
    'endbfchar', 'endbfrange', 'endcidchar', 'endcidrange',
    'begin', 'begincmap', 'begincodespacerange', 'beginnotdefrange',
    'currentdict', 'def', 'defineresource', 'dict', 'dup', 'end', 'endcmap',
    'endcodespacerange', 'endnotdefrange', 'findresource', 'pop', 'usecmap',
    '1.000', '1.001', '9.001', '10.001', '11.001', '12.000', '12.001',
    'CMapName', '(Adobe)', '(CNS1)', '(GB1)', '(Japan1)', '(Japan2)',
    '(Korea1)', '/CIDCount', '/CIDInit', '/CIDSystemInfo', '/CMap',
    '/CMapName', '/CMapVersion', '/CMapType', '/Ordering', '/ProcSet',
    '/Registry', '/Supplement', '/UIDOffset', '/WMode', '/XUID',
    'TBDd', 'TBDc', 'TBDb', 'TBDa', 'TBD9', 'TBD8', 'TBD7', 'TBD6', 'TBD5',
    'TBD4', 'TBD3', 'TBD2',
]

# The lists of names, in the order the engine searches them.
COLLECTIONS = [
    ('Japan1', ['83pv-RKSJ-H', '90ms-RKSJ-H', '90ms-RKSJ-V', '90msp-RKSJ-H',
                '90msp-RKSJ-V', '90pv-RKSJ-H', 'Add-RKSJ-H', 'Add-RKSJ-V',
                'Adobe-Japan1-UCS2', 'EUC-H', 'EUC-V', 'Ext-RKSJ-H',
                'Ext-RKSJ-V', 'H', 'UniJIS-UCS2-H', 'UniJIS-UCS2-HW-H',
                'UniJIS-UCS2-HW-V', 'UniJIS-UCS2-V', 'UniJIS-UTF16-H',
                'UniJIS-UTF16-V', 'V']),
    ('CNS1', ['Adobe-CNS1-UCS2', 'B5pc-H', 'B5pc-V', 'CNS-EUC-H', 'CNS-EUC-V',
              'ETHK-B5-H', 'ETHK-B5-V', 'ETen-B5-H', 'ETen-B5-V',
              'ETenms-B5-H', 'ETenms-B5-V', 'HKdla-B5-H', 'HKdla-B5-V',
              'HKdlb-B5-H', 'HKdlb-B5-V', 'HKgccs-B5-H', 'HKgccs-B5-V',
              'HKm314-B5-H', 'HKm314-B5-V', 'HKm471-B5-H', 'HKm471-B5-V',
              'HKscs-B5-H', 'HKscs-B5-V', 'UniCNS-UCS2-H', 'UniCNS-UCS2-V',
              'UniCNS-UTF16-H', 'UniCNS-UTF16-V']),
    ('GB1', ['Adobe-GB1-UCS2', 'GB-EUC-H', 'GB-EUC-V', 'GBK-EUC-H',
             'GBK-EUC-V', 'GBK2K-H', 'GBK2K-V', 'GBKp-EUC-H', 'GBKp-EUC-V',
             'GBT-EUC-H', 'GBT-EUC-V', 'GBpc-EUC-H', 'GBpc-EUC-V',
             'UniGB-UCS2-H', 'UniGB-UCS2-V', 'UniGB-UTF16-H', 'UniGB-UTF16-V']),
    ('Korea1', ['Adobe-Korea1-UCS2', 'KSC-EUC-H', 'KSC-EUC-V',
                'KSCms-UHC-HW-H', 'KSCms-UHC-HW-V', 'KSCms-UHC-V',
                'KSCms-UHC-H', 'KSCpc-EUC-H', 'UniKS-UCS2-H', 'UniKS-UCS2-V',
                'UniKS-UTF16-H', 'UniKS-UTF16-V']),
]

# Sections whose lines become mapping blocks: begin keyword -> end keyword.
SECTIONS = {'begincidrange': 'endcidrange', 'begincidchar': 'endcidchar',
            'beginbfrange': 'endbfrange', 'beginbfchar': 'endbfchar'}
MAPPING_LINE = re.compile(
    rb'[ \t]*<([0-9A-Fa-f]{2,8})>[ \t]*(?:<([0-9A-Fa-f]{2,8})>[ \t]*)?'
    rb'(?:(\d+)|<([0-9A-Fa-f]+)>)[ \t]*\n')
WORD_END = b' \t\r\n()<>[]{}/%'


class BitWriter:
    def __init__(self):
        self.bits = []

    def put(self, value, count):
        for i in range(count - 1, -1, -1):
            self.bits.append((value >> i) & 1)

    def tobytes(self):
        bits = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int(''.join(map(str, bits[i:i + 8])), 2)
                     for i in range(0, len(bits), 8))


class BlockState:
    """The decoder's mapping-block state, mirrored to choose the fields."""

    def __init__(self):
        self.code = 0
        self.code_length = 0
        self.code_bits = 0
        self.range_bits = 0
        self.destination = 0
        self.destination_size = 0
        self.destination_bits = 0


def width_changes(target, current, wanted):
    """Parameter changes that take a delta width from current to wanted.
    Widths only grow by powers of two or drop to 0."""
    changes = []
    if wanted < current:
        changes.append((target, 2))
        current = 0
    grow = wanted - current
    while grow > 0:
        shift = min(grow.bit_length() - 1, 4)
        changes.append((target, 3 + shift))
        grow -= 1 << shift
    return changes, wanted


def encode_entry(out, state, ranges, low, high, code_length, destination):
    """One mapping entry: destination is an int (CID) or bytes (hex)."""
    changes = []
    if code_length != state.code_length:
        changes.append(('length', code_length))
        state.code_length = code_length
    if low < state.code:
        changes.append((1, 0))
        state.code = 0
    delta = low - state.code
    if delta.bit_length() > state.code_bits or \
            delta.bit_length() + 4 < state.code_bits:
        c, state.code_bits = width_changes(1, state.code_bits, delta.bit_length())
        changes += c
    literal = isinstance(destination, bytes) and len(destination) >= 5
    if isinstance(destination, bytes):
        if len(destination) != state.destination_size:
            changes.append(('size', len(destination)))
            state.destination_size = len(destination)
        value = int.from_bytes(destination, 'big') if not literal else None
    else:
        if state.destination_size >= 5:
            changes.append(('size', 0))
            state.destination_size = 0
        value = destination
    if not literal:
        dest_delta = (value - state.destination) & 0xFFFFFFFF
        negative = dest_delta >= 0x80000000
        magnitude = (0x100000000 - dest_delta) if negative else dest_delta
        if magnitude.bit_length() > state.destination_bits or \
                magnitude.bit_length() + 4 < state.destination_bits:
            c, state.destination_bits = width_changes(
                2, state.destination_bits, magnitude.bit_length())
            changes += c
    extent = high - low
    if ranges and (extent.bit_length() > state.range_bits or
                   extent.bit_length() + 4 < state.range_bits):
        c, state.range_bits = width_changes(3, state.range_bits, extent.bit_length())
        changes += c

    out.put(1 if changes else 0, 1)
    for change in changes:
        if change[0] == 'length':
            out.put(1, 2), out.put(1, 3), out.put(change[1] - 1, 2)
        elif change[0] == 'size':
            out.put(2, 2), out.put(1, 3)
            size = change[1]
            if size in (1, 2, 4):
                out.put({1: 0, 2: 1, 4: 2}[size], 2)
            else:
                out.put(3, 2), out.put(size, 5)
        else:
            out.put(change[0], 2), out.put(change[1], 3)
    if changes:
        out.put(0, 2)
    out.put(delta, state.code_bits)
    state.code = low
    if literal:
        for byte in destination:
            out.put(byte, 8)
    else:
        out.put(magnitude, state.destination_bits)
        out.put(1 if negative else 0, 1)
        state.destination = value
    if ranges:
        out.put(extent, state.range_bits)
    state.code = high + 1
    state.destination = (state.destination + extent) & 0xFFFFFFFF


def parse_mapping(line):
    """(low, high, code length, destination, is range, hex destination) of
    a mapping line, or None when the line needs a literal."""
    match = MAPPING_LINE.fullmatch(line)
    if not match:
        return None
    low_text, high_text, cid, hex_dest = match.groups()
    if len(low_text) % 2 or (high_text and len(high_text) != len(low_text)):
        return None
    low = int(low_text, 16)
    high = int(high_text, 16) if high_text else low
    if high < low:
        return None
    if cid is not None:
        destination = int(cid)
        if destination >= 0x80000000:
            return None
    else:
        if len(hex_dest) % 2 or len(hex_dest) > 62:
            return None
        destination = bytes.fromhex(hex_dest.decode())
    return (low, high, len(low_text) // 2, destination, high_text is not None,
            cid is None)


class Encoder:
    def __init__(self):
        self.out = BitWriter()
        self.pending = bytearray()
        self.block = []  # parsed mapping lines of the open block

    def flush_literal(self):
        for start in range(0, len(self.pending), 255):
            chunk = self.pending[start:start + 255]
            self.out.put(1, 2)
            self.out.put(len(chunk), 8)
            for byte in chunk:
                self.out.put(byte, 8)
        self.pending.clear()

    def flush_block(self):
        if not self.block:
            return
        ranges, hex_destinations = self.block[0][4], self.block[0][5]
        self.out.put(3, 2)
        self.out.put(1 if hex_destinations else 0, 1)
        self.out.put(1 if ranges else 0, 1)
        self.out.put(len(self.block), 8)
        state = BlockState()
        for low, high, length, destination, _, _ in self.block:
            encode_entry(self.out, state, ranges, low, high, length, destination)
        self.block = []

    def mapping(self, entry):
        self.flush_literal()
        if self.block and (self.block[0][4:] != entry[4:] or len(self.block) == 255):
            self.flush_block()
        self.block.append(entry)

    def text(self, data):
        self.flush_block()
        position = 0
        while position < len(data):
            index = self.keyword_at(data, position)
            if index is None:
                self.pending.append(data[position])
                position += 1
                continue
            self.flush_literal()
            self.out.put(2, 2)
            self.out.put(index, 6)
            position += len(self.keyword_text(index))
        self.flush_literal()

    @staticmethod
    def keyword_text(index):
        newlines = b'\n' if index <= 3 else b'\n\n' if index <= 7 else b''
        return b' ' + KEYWORDS[index].encode() + newlines

    def keyword_at(self, data, position):
        if data[position] != 0x20:
            return None
        for index in range(len(KEYWORDS)):
            text = self.keyword_text(index)
            if not data.startswith(text, position):
                continue
            after = position + len(text)
            if index >= 8 and after < len(data) and data[after] not in WORD_END:
                continue
            return index
        return None

    def finish(self):
        self.flush_block()
        self.flush_literal()
        self.out.put(0, 2)
        return self.out.tobytes()


def compress(data):
    encoder = Encoder()
    section_end = None
    for line in data.splitlines(keepends=True):
        words = line.split()
        if section_end is None:
            encoder.text(line)
            if len(words) == 2 and words[1].decode() in SECTIONS:
                section_end = SECTIONS[words[1].decode()].encode()
            continue
        if words and words[0] == section_end:
            section_end = None
            encoder.text(line)
            continue
        entry = parse_mapping(line)
        if entry is None:
            encoder.text(line)
        else:
            encoder.mapping(entry)
    return encoder.finish()


def c_literal(data):
    """The bytes as C string literal lines (octal escapes, 3 digits)."""
    lines, current = [], ''
    for byte in data:
        if 0x20 <= byte < 0x7F and chr(byte) not in '"\\?':
            current += chr(byte)
        else:
            current += '\\%03o' % byte
        if len(current) >= 96:
            lines.append('"%s"' % current)
            current = ''
    if current or not lines:
        lines.append('"%s"' % current)
    return '\n    '.join(lines)


def find_file(cmap_dir, name):
    for folder in sorted(os.listdir(cmap_dir)):
        path = os.path.join(cmap_dir, folder, name)
        if os.path.isfile(path):
            return path
    raise SystemExit('no CMap file named ' + name)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    cmap_dir, output = sys.argv[1:]
    parts = ['// Generated by scripts/generate_predefined_cmaps.py from the CMap\n'
             '// resources of poppler-data (Adobe, BSD licence: data/cmaps/README.md).\n'
             '// Do not edit.\n']
    for collection, names in COLLECTIONS:
        rows = []
        for name in names:
            with open(find_file(cmap_dir, name), 'rb') as f:
                table = compress(f.read())
            ident = 'k%s_%d' % (collection, len(rows))
            parts.append('constexpr char %s[] =\n    %s;\n' % (ident, c_literal(table)))
            rows.append('    {"%s", %s, sizeof(%s) - 1},\n' % (name, ident, ident))
        parts.append('constexpr PredefinedCMap k%sCMaps[] = {\n%s};\n'
                     % (collection, ''.join(rows)))
    os.makedirs(os.path.dirname(output), exist_ok=True)
    with open(output, 'w') as f:
        f.write('\n'.join(parts))


if __name__ == '__main__':
    main()
