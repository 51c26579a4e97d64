"""What the table generators of the text core share: reading the data files of
the Unicode character database, and the ASCII and Latin-1 windows of a packed
range table.
"""


def lines(path):
    """The fields of each data line of a database file, trimmed; comments and
    blank lines dropped."""
    with open(path, encoding='utf-8') as f:
        for raw in f:
            text = raw.split('#', 1)[0].strip()
            if text:
                yield [field.strip() for field in text.split(';')]


def windows(table):
    """How many entries of a packed range table (first code point in bits
    0-20, sorted) a lookup of a code point below 128, and below 256, needs."""
    def holder(cp):
        return max(i for i, e in enumerate(table) if (e & 0x1FFFFF) <= cp)
    return holder(127) + 1, holder(255) + 1
