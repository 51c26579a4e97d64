#!/usr/bin/env python3
"""Writes unicode_tables.inc, the packed character-property tables of the text
core, from the Unicode 5.1.0 character database.

Usage: generate_unicode_tables.py UCD_DIR OUTPUT

A packed range table is a sorted array of 32-bit entries: bits 0-20 the first
code point of a range, bits 21-31 its values; the ranges cover the whole code
space and a sentinel entry at 0x110000 ends the array.
"""
import os
import sys

from ucd_tables import lines, windows

N = 0x110000

GC = {'Cc': 9, 'Cf': 10, 'Cn': 11, 'Co': 12, 'Cs': 13, 'Ll': 17, 'Lm': 18, 'Lo': 19,
      'Lt': 20, 'Lu': 21, 'Mc': 25, 'Me': 26, 'Mn': 27, 'Nd': 33, 'Nl': 34, 'No': 35,
      'Pc': 41, 'Pd': 42, 'Pe': 43, 'Pf': 44, 'Pi': 45, 'Po': 46, 'Ps': 47, 'Sc': 49,
      'Sk': 50, 'Sm': 51, 'So': 52, 'Zl': 57, 'Zp': 58, 'Zs': 59}
SB = {'ATerm': 0, 'Close': 1, 'CR': 2, 'Extend': 3, 'Format': 4, 'OLetter': 5, 'LF': 6,
      'Lower': 7, 'Numeric': 8, 'SContinue': 9, 'Sep': 10, 'Sp': 11, 'STerm': 12,
      'Upper': 13, 'Other': 14}
GB = {'Other': 0, 'CR': 1, 'LF': 2, 'Control': 3, 'Extend': 4, 'L': 5, 'V': 6, 'T': 7,
      'LV': 8, 'LVT': 8, 'Prepend': 10, 'SpacingMark': 11}
SCRIPTS_50 = ('Arab Armn Bali Beng Bopo Brai Bugi Buhd Cans Cher Copt Cprt Cyrl Deva Dsrt '
              'Ethi Geor Glag Goth Grek Gujr Guru Hang Hani Hano Hebr Hira Hrkt Ital Kana '
              'Khar Khmr Knda Laoo Latn Limb Linb Mlym Mong Mymr Nkoo Ogam Orya Osma Phag '
              'Phnx Runr Shaw Sinh Sylo Syrc Tagb Tale Talu Taml Telu Tfng Tglg Thaa Thai '
              'Tibt Ugar Xpeo Xsux Yiii').split()
SCRIPTS_51 = 'Cari Cham Kali Lepc Lyci Lydi Olck Rjng Saur Sund Vaii'.split()
LB = ('OP CL QU GL NS EX SY IS PR PO NU AL ID IN HY BA BB B2 ZW CM WJ H2 H3 JL JV JT '
      'CB BK CR LF NL SP AI SA SG XX').split()
WB = {'ExtendNumLet': 0, 'Format': 1, 'Katakana': 2, 'ALetter': 3, 'MidLetter': 4,
      'MidNum': 5, 'Numeric': 6, 'Other': 7, 'CR': 8, 'LF': 9, 'Extend': 10,
      'MidNumLet': 11, 'Newline': 12}
BIDI = 'AL AN B BN CS EN ES ET L LRE LRO NSM ON PDF R RLE RLO S WS'.split()
JT = {'U': 0, 'C': 1, 'T': 2, 'D': 3, 'L': 4, 'R': 5}

VIRAMAS = [0x094D, 0x09CD, 0x0A4D, 0x0ACD, 0x0B4D, 0x0BCD, 0x0C4D, 0x0CCD, 0x0D4D,
           0x0DCA, 0x1039, 0x17D2, 0x10A3F]
SPACING_VIRAMA = 0x1B44
# Consonant letters that a virama of the same script joins into a conjunct.
CONSONANT_RANGES = [(0x0915, 0x0939), (0x0958, 0x095F), (0x0995, 0x09B9), (0x09DC, 0x09DF),
                    (0x0A15, 0x0A39), (0x0A59, 0x0A5E), (0x0A95, 0x0AB9), (0x0B15, 0x0B39),
                    (0x0B5C, 0x0B5F), (0x0B95, 0x0BB9), (0x0C15, 0x0C39), (0x0C95, 0x0CB9),
                    (0x0CDE, 0x0CDE), (0x0D15, 0x0D39), (0x0D9A, 0x0DC6), (0x1000, 0x1021),
                    (0x1780, 0x17A2), (0x1B13, 0x1B33), (0x10A10, 0x10A33)]


def code_range(field):
    if '..' in field:
        a, b = field.split('..')
        return int(a, 16), int(b, 16)
    return int(field, 16), int(field, 16)


def range_property(ucd, name, default, mapping=None):
    values = [default] * N
    for fields in lines(os.path.join(ucd, name)):
        first, last = code_range(fields[0])
        value = fields[1] if mapping is None else mapping[fields[1]]
        values[first:last + 1] = [value] * (last - first + 1)
    return values


def unicode_data(ucd):
    """Returns (category, digit, decomposition) per code point."""
    category = ['Cn'] * N
    digit = [None] * N
    decomposition = {}
    pending = None
    for fields in lines(os.path.join(ucd, 'UnicodeData.txt')):
        cp = int(fields[0], 16)
        if fields[1].endswith(', Last>'):
            category[pending:cp + 1] = [fields[2]] * (cp + 1 - pending)
            continue
        if fields[1].endswith(', First>'):
            pending = cp
            continue
        category[cp] = fields[2]
        if fields[6]:
            digit[cp] = int(fields[6])
        if fields[5]:
            decomposition[cp] = fields[5].split()
    return category, digit, decomposition


def pack(values, candidates, forced_break=lambda cp: False):
    """Splits values into ranges. candidates(cp) gives (stored, decode) pairs for a
    range starting at cp; decode(cp) must return values[cp] over the whole range.
    The longest candidate wins."""
    entries = []
    cp = 0
    while cp < N:
        best = None
        for stored, decode in candidates(cp):
            end = cp
            while end < N and decode(end) == values[end] and (end == cp or not forced_break(end)):
                end += 1
            if best is None or end > best[1]:
                best = (stored, end)
        stored, end = best
        assert end > cp
        entries.append((cp, stored))
        cp = end
    # Alternating codes decode from the parity of the code point itself, so adjacent
    # ranges with equal stored values merge whatever their codes.
    merged = []
    for first, stored in entries:
        if merged and merged[-1][1] == stored and not forced_break(first):
            continue
        merged.append((first, stored))
    return merged


def constant(value):
    return [(value, lambda cp: value)]


def categories_table(category, digit, sentence):
    values = [(GC[category[cp]], SB[sentence[cp]]) for cp in range(N)]
    upper, lower = (21, 13), (17, 7)

    def candidates(cp):
        result = constant(values[cp])
        if values[cp] in (upper, lower):
            even_upper = (values[cp] == upper) == (cp % 2 == 0)
            if even_upper:
                result.append(((1, 15), lambda c: upper if c % 2 == 0 else lower))
            else:
                result.append(((2, 16), lambda c: lower if c % 2 == 0 else upper))
        return result

    def digit_zero(cp):
        return category[cp] == 'Nd' and digit[cp] == 0

    ranges = pack(values, candidates, digit_zero)
    return [first | sb << 21 | gc << 26 for first, (gc, sb) in ranges]


def clusters_table(scripts, grapheme):
    codes = {name: i + 1 for i, name in enumerate(SCRIPTS_50)}
    codes['Copt'] = 66
    for i, name in enumerate(SCRIPTS_51):
        codes[name] = 67 + i
    codes['Zyyy'] = codes['Zinh'] = codes['Qaai'] = codes['Zzzz'] = 126
    values = [(codes[scripts[cp]], grapheme[cp]) for cp in range(N)]
    ranges = pack(values, lambda cp: constant(values[cp]))
    return [first | script << 21 | gc << 28 for first, (script, gc) in ranges]


def grapheme_classes(ucd, category):
    grapheme = range_property(ucd, 'GraphemeBreakProperty.txt', 0, GB)
    for cp in VIRAMAS:
        grapheme[cp] = 13
    grapheme[SPACING_VIRAMA] = 12
    for first, last in CONSONANT_RANGES:
        for cp in range(first, last + 1):
            if category[cp] == 'Lo':
                grapheme[cp] = 14
    return grapheme


def breaks_table(ucd):
    line = range_property(ucd, 'LineBreak.txt', 35, {n: i for i, n in enumerate(LB)})
    line[0x00AD] = LB.index('CM')
    line[0xAC00:0xD7A4] = [LB.index('H2')] * (0xD7A4 - 0xAC00)
    word = range_property(ucd, 'WordBreakProperty.txt', 7, WB)
    values = [(word[cp], line[cp]) for cp in range(N)]
    ranges = pack(values, lambda cp: constant(values[cp]))
    return [first | wb << 21 | lb << 25 for first, (wb, lb) in ranges]


def flag_table(values, shift=21):
    return [first | value << shift for first, value in pack(values, lambda cp: constant(values[cp]))]


def joining_values(ucd, category):
    values = [0] * N
    listed = set()
    for fields in lines(os.path.join(ucd, 'ArabicShaping.txt')):
        cp = int(fields[0], 16)
        listed.add(cp)
        # Mongolian and Phags-pa letters are left non-joining.
        if 0x1800 <= cp <= 0x18AF or 0xA840 <= cp <= 0xA87F:
            continue
        values[cp] = JT[fields[2]]
    for cp in range(N):
        if cp not in listed and category[cp] in ('Mn', 'Me', 'Cf'):
            values[cp] = JT['T']
    return values


def mirroring(ucd):
    pairs = {}
    for fields in lines(os.path.join(ucd, 'BidiMirroring.txt')):
        pairs[int(fields[0], 16)] = int(fields[1], 16)
    adjacent, one_way = [], []
    for cp, mirror in sorted(pairs.items()):
        if mirror == cp + 1 and pairs.get(mirror) == cp:
            adjacent.append(cp)
        elif mirror == cp - 1 and pairs.get(mirror) == cp:
            continue
        else:
            assert cp <= 0xFFFF and mirror <= 0xFFFF
            one_way.append(cp | mirror << 16)
    return adjacent, one_way


def composition_trie(decomposition):
    def full(cp):
        fields = decomposition.get(cp)
        if not fields or fields[0].startswith('<'):
            return [cp]
        return [c for f in fields for c in full(int(f, 16))]

    sequences = {}
    for cp in sorted(decomposition):
        # A trie result has 15 bits: the precomposed characters above 0x7FFF (the
        # Hebrew presentation forms, all excluded from composition) stay out, and
        # Hangul syllables compose arithmetically.
        if cp > 0x7FFF:
            continue
        seq = full(cp)
        if len(seq) < 2:
            continue
        variants = [[]]
        for c in seq:
            alternates = [c] + ([0x0340] if c == 0x0300 else []) + ([0x0341] if c == 0x0301 else [])
            variants = [v + [a] for v in variants for a in alternates]
        for v in variants:
            sequences.setdefault(tuple(v), cp)

    root = {}
    for seq, cp in sequences.items():
        node = root
        for c in seq[:-1]:
            node = node.setdefault(c, {}).setdefault('next', {})
        node.setdefault(seq[-1], {})['result'] = cp

    words = []

    def emit(children, own):
        index = len(words)
        words.append(len(children) << 16 | own)
        words.extend([0] * len(children))
        for i, c in enumerate(sorted(children)):
            child = children[c]
            if 'next' in child:
                sub = emit(child['next'], child.get('result', 0xFFFF))
                assert sub < 0x8000
                words[index + 1 + i] = c << 16 | 0x8000 | sub
            else:
                words[index + 1 + i] = c << 16 | child['result']
        return index

    emit(root, 0xFFFF)
    return words


def write_table(out, name, table):
    end128, end256 = windows(table)
    out.write('// %d ranges and the sentinel.\n' % len(table))
    out.write('constexpr int32_t k%sEnd128 = %d;\n' % (name, end128))
    out.write('constexpr int32_t k%sEnd256 = %d;\n' % (name, end256))
    out.write('constexpr int32_t k%sEnd = %d;\n' % (name, len(table)))
    write_array(out, 'uint32_t', 'k%sTable' % name, table + [N])


def write_array(out, kind, name, values, digits=8):
    out.write('constexpr %s %s[%d] = {\n' % (kind, name, len(values)))
    for i in range(0, len(values), 6):
        out.write('    ' + ' '.join('0x%0*X,' % (digits, v) for v in values[i:i + 6]) + '\n')
    out.write('};\n\n')


def main():
    ucd, output = sys.argv[1], sys.argv[2]
    category, digit, decomposition = unicode_data(ucd)
    sentence = range_property(ucd, 'SentenceBreakProperty.txt', 'Other')
    aliases = {}
    for fields in lines(os.path.join(ucd, 'PropertyValueAliases.txt')):
        if fields[0] == 'sc':
            aliases[fields[2]] = fields[1]
    scripts = range_property(ucd, 'Scripts.txt', 'Zzzz', aliases)
    grapheme = grapheme_classes(ucd, category)
    bidi = range_property(ucd, 'DerivedBidiClass.txt', BIDI.index('L'),
                          {n: i for i, n in enumerate(BIDI)})
    east = range_property(ucd, 'EastAsianWidth.txt', 'N')
    wide = [1 if v in ('W', 'F') else 0 for v in east]
    spaces = [0] * N
    for fields in lines(os.path.join(ucd, 'PropList.txt')):
        if fields[1] == 'White_Space':
            first, last = code_range(fields[0])
            spaces[first:last + 1] = [1] * (last - first + 1)
    ignorables = [0] * N
    for fields in lines(os.path.join(ucd, 'DerivedCoreProperties.txt')):
        if fields[1] == 'Default_Ignorable_Code_Point':
            first, last = code_range(fields[0])
            ignorables[first:last + 1] = [1] * (last - first + 1)
    for fields in lines(os.path.join(ucd, 'PropList.txt')):
        if fields[1] == 'Variation_Selector':
            first, last = code_range(fields[0])
            ignorables[first:last + 1] = [3] * (last - first + 1)
    compatibility = [0] * N
    for cp, fields in decomposition.items():
        if fields[0] in ('<compat>', '<font>'):
            compatibility[cp] = 1
    adjacent, one_way = mirroring(ucd)

    with open(output, 'w') as out:
        out.write('// Generated by generate_unicode_tables.py from the Unicode 5.1.0 character\n'
                  '// database. Do not edit.\n\n')
        write_table(out, 'Categories', categories_table(category, digit, sentence))
        write_table(out, 'Clusters', clusters_table(scripts, grapheme))
        write_table(out, 'Breaks', breaks_table(ucd))
        write_table(out, 'Bidi', flag_table(bidi))
        write_table(out, 'Wide', flag_table(wide))
        write_table(out, 'Joining', flag_table(joining_values(ucd, category)))
        write_table(out, 'Spaces', flag_table(spaces))
        write_table(out, 'Ignorables', flag_table(ignorables))
        write_table(out, 'Compatibility', flag_table(compatibility))
        write_array(out, 'uint16_t', 'kMirrorPairs', adjacent, 4)
        write_array(out, 'uint32_t', 'kMirrorOneWay', one_way)
        write_array(out, 'uint32_t', 'kCompositionTrie', composition_trie(decomposition))


if __name__ == '__main__':
    main()
