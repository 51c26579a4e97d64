#!/usr/bin/env python3
"""Writes zip edge cases into a folder with python's zipfile and the `zip`
tool, then prints what python's zipfile reads from each, one line per entry:
archive<TAB>name<TAB>status<TAB>sha1 (status ok, crc, encrypted, other; an
archive it cannot open prints one line with name "*" and status open-failed)."""
import hashlib
import io
import os
import struct
import subprocess
import sys
import zipfile
import zlib

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
TEXT = b"The lantern swung over the ledger.\n" * 40


def path(name):
    return os.path.join(out, name)


def write(name, entries, comment=b"", **kw):
    with zipfile.ZipFile(path(name), "w", **kw) as z:
        z.comment = comment
        for entry_name, data, method in entries:
            z.writestr(zipfile.ZipInfo(entry_name, (2020, 1, 1, 0, 0, 0)), data, method)


class Unseekable(io.RawIOBase):
    def __init__(self, f):
        self.f = f

    def writable(self):
        return True

    def write(self, b):
        return self.f.write(b)


# Stored and deflated entries, an empty file and a folder entry.
write("stored_deflated.zip", [("mimetype", b"application/epub+zip", zipfile.ZIP_STORED),
                              ("OEBPS/text.txt", TEXT, zipfile.ZIP_DEFLATED),
                              ("OEBPS/empty.txt", b"", zipfile.ZIP_DEFLATED),
                              ("OEBPS/", b"", zipfile.ZIP_STORED)])

# A long archive comment.
write("comment.zip", [("a.txt", TEXT, zipfile.ZIP_DEFLATED)],
      comment=b"a comment of the archive " * 40)

# Written to an unseekable stream: every entry has a data descriptor.
with open(path("descriptor_python.zip"), "wb") as f:
    with zipfile.ZipFile(Unseekable(f), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("a.txt", TEXT)
        z.writestr("b/c.txt", b"second entry")

# The zip tool writing to a pipe also uses data descriptors.
src = path("src")
os.makedirs(src, exist_ok=True)
with open(os.path.join(src, "one.txt"), "wb") as f:
    f.write(TEXT)
with open(os.path.join(src, "two.txt"), "wb") as f:
    f.write(b"two")
with open(path("descriptor_tool.zip"), "wb") as f:
    zip_out = subprocess.run(["zip", "-q", "-", "one.txt", "two.txt"], cwd=src,
                             stdout=subprocess.PIPE, check=True).stdout
    f.write(zip_out)

# Encrypted with the zip tool's password.
subprocess.run(["zip", "-q", "-P", "secret", path("encrypted.zip"), "one.txt"], cwd=src,
               check=True)

# A CRC changed in both headers of one entry.
write("bad_crc.zip", [("good.txt", b"fine", zipfile.ZIP_DEFLATED),
                      ("bad.txt", TEXT, zipfile.ZIP_DEFLATED)])
data = bytearray(open(path("bad_crc.zip"), "rb").read())
crc = struct.pack("<I", zlib.crc32(TEXT))
bad = struct.pack("<I", zlib.crc32(TEXT) ^ 1)
data = data.replace(crc, bad)
open(path("bad_crc.zip"), "wb").write(bytes(data))

# The central directory cut: the end record is gone.
whole = open(path("stored_deflated.zip"), "rb").read()
cd_offset = struct.unpack("<I", whole[-6:-2])[0]
open(path("truncated_directory.zip"), "wb").write(whole[:cd_offset + 30])
# The end record kept, but it promises one entry more than the directory holds.
end = whole[-22:]
more = end[:8] + struct.pack("<HH", 5, 5) + end[12:]
open(path("short_directory.zip"), "wb").write(whole[:-22] + more)

# Names that would leave the package.
write("bad_names.zip", [("../evil.txt", b"1", zipfile.ZIP_STORED),
                        ("/abs.txt", b"2", zipfile.ZIP_STORED),
                        ("a\\b.txt", b"3", zipfile.ZIP_STORED),
                        ("C:/c.txt", b"4", zipfile.ZIP_STORED),
                        ("ok/../../x.txt", b"5", zipfile.ZIP_STORED),
                        ("ok/fine..txt", b"6", zipfile.ZIP_STORED)])

# Two MiB of zeros: refused under a small entry limit.
write("zeros.zip", [("zeros.bin", bytes(2 << 20), zipfile.ZIP_DEFLATED)])
# An entry that inflates to more than its declared size.
write("lying_size.zip", [("zeros.bin", bytes(100000), zipfile.ZIP_DEFLATED)])
data = bytearray(open(path("lying_size.zip"), "rb").read())
data = data.replace(struct.pack("<I", 100000), struct.pack("<I", 1000))
open(path("lying_size.zip"), "wb").write(bytes(data))

# Last, since the limit stays changed: zip64 records, as python writes them past its limit.
zipfile.ZIP64_LIMIT = 100
with zipfile.ZipFile(path("zip64.zip"), "w", zipfile.ZIP_DEFLATED, allowZip64=True) as z:
    z.writestr("big.txt", TEXT)

for name in sorted(os.listdir(out)):
    if not name.endswith(".zip"):
        continue
    try:
        z = zipfile.ZipFile(path(name))
    except Exception:
        print(f"{name}\t*\topen-failed\t-")
        continue
    for info in z.infolist():
        try:
            content = z.read(info)
            print(f"{name}\t{info.filename}\tok\t{hashlib.sha1(content).hexdigest()}")
        except zipfile.BadZipFile as e:
            status = "crc" if "CRC" in str(e) else "other"
            print(f"{name}\t{info.filename}\t{status}\t-")
        except RuntimeError:
            print(f"{name}\t{info.filename}\tencrypted\t-")
        except Exception:
            print(f"{name}\t{info.filename}\tother\t-")
