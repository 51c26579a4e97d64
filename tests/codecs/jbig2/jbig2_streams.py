#!/usr/bin/env python3
"""Writes the embedded JBIG2 streams of a PDF or a T.88 file as raw files.

Usage: jbig2_streams.py FILE OUTDIR
Prints one line per page: "<page stream file> <globals file or ->".
Usage: jbig2_streams.py --pdf PAGE GLOBALS OUT.pdf
Wraps an embedded page stream (and its globals, or -) in a one-page PDF, so
that a PDF tool can decode it too.
PDF: qpdf's JSON output gives the raw stream bytes; FlateDecode filters in
front of JBIG2Decode are undone here with zlib.
T.88 file (sequential or random-access, any number of pages): the segments
of page association 0 become the globals, each page's segments a page stream
whose page association is rewritten to 1, as a PDF would embed them.
"""
import json
import os
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'pdf', 'paint'))
from pdf_writer import pdf_bytes, stream  # noqa: E402


def filters_of(d):
    f = d.get('/Filter')
    if f is None:
        return []
    return f if isinstance(f, list) else [f]


def decode_leading(data, filters):
    for f in filters:
        if f == '/JBIG2Decode':
            break
        if f in ('/FlateDecode', '/Fl'):
            data = zlib.decompress(data)
        else:
            raise SystemExit('unsupported filter ' + f)
    return data


def be32(b, i):
    return int.from_bytes(b[i:i + 4], 'big')


def parse_header(b, pos):
    number, flags, count = be32(b, pos), b[pos + 4], b[pos + 5] >> 5
    q = pos + 6
    if count == 7:
        count = be32(b, pos + 5) & 0x1FFFFFFF
        q = pos + 9 + (count + 8) // 8
    q += count * (1 if number <= 256 else 2 if number <= 65536 else 4)
    association_size = 4 if flags & 0x40 else 1
    association = int.from_bytes(b[q:q + association_size], 'big')
    length = be32(b, q + association_size)
    return {'start': pos, 'association_at': q - pos, 'association_size': association_size,
            'association': association, 'end': q + association_size + 4, 'length': length,
            'type': flags & 0x3F}


def split_file(path, out):
    b = open(path, 'rb').read()
    flags = b[8]
    pos = 9 if flags & 2 else 13
    segments = []
    if flags & 1:  # sequential: header, data, header, data...
        while pos < len(b):
            h = parse_header(b, pos)
            if h['length'] == 0xFFFFFFFF:
                raise SystemExit('unknown data length not handled')
            h['data'] = b[h['end']:h['end'] + h['length']]
            segments.append(h)
            pos = h['end'] + h['length']
    else:  # random access: every header, then every data part in order
        while True:
            h = parse_header(b, pos)
            segments.append(h)
            pos = h['end']
            if h['type'] == 51:
                break
        for h in segments:
            h['data'] = b[pos:pos + h['length']]
            pos += h['length']
    streams = {}
    for h in segments:
        header = bytearray(b[h['start']:h['end']])
        if h['association'] != 0:
            at, size = h['association_at'], h['association_size']
            header[at:at + size] = (1).to_bytes(size, 'big')
        streams.setdefault(h['association'], bytearray()).extend(header + h['data'])
    globals_file = '-'
    if 0 in streams:
        globals_file = os.path.join(out, 'globals.jb2')
        open(globals_file, 'wb').write(streams[0])
    for page in sorted(p for p in streams if p != 0):
        page_file = os.path.join(out, 'page%d.jb2' % page)
        open(page_file, 'wb').write(streams[page])
        print(page_file, globals_file)


def page_size(b):
    pos, width, height, last_stripe = 0, 0, 0, None
    while pos + 11 <= len(b):
        h = parse_header(b, pos)
        data = b[h['end']:h['end'] + h['length']]
        if h['type'] == 48 and width == 0:
            width, height = be32(data, 0), be32(data, 4)
        elif h['type'] == 50:
            last_stripe = be32(data, 0)
        pos = h['end'] + h['length']
    if height == 0xFFFFFFFF and last_stripe is not None:
        height = last_stripe + 1
    return width, height


def write_pdf(page_path, globals_path, out):
    page = open(page_path, 'rb').read()
    width, height = page_size(page)
    content = b'q %d 0 0 %d 0 0 cm /Im0 Do Q' % (width, height)
    parms = ''
    objects = [b'<< /Type /Catalog /Pages 2 0 R >>',
               b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
               b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R '
               b'/Resources << /XObject << /Im0 5 0 R >> >> >>' % (width, height),
               stream('', content)]
    if globals_path != '-':
        parms = ' /DecodeParms << /JBIG2Globals 6 0 R >>'
    objects.append(stream('/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray '
                          '/BitsPerComponent 1 /Filter /JBIG2Decode%s' % (width, height, parms), page))
    if globals_path != '-':
        objects.append(stream('', open(globals_path, 'rb').read()))
    pdf = pdf_bytes(objects, version='1.5')
    open(out, 'wb').write(pdf)


def main():
    if sys.argv[1] == '--pdf':
        write_pdf(sys.argv[2], sys.argv[3], sys.argv[4])
        return
    pdf, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    if open(pdf, 'rb').read(4) == b'\x97JB2':
        split_file(pdf, out)
        return
    os.makedirs(out, exist_ok=True)
    prefix = os.path.join(out, 's')
    subprocess.run(['qpdf', '--json-output', '--decode-level=none', '--json-stream-data=file',
                    '--json-stream-prefix=' + prefix, pdf, os.path.join(out, 'pdf.json')],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    objects = json.load(open(os.path.join(out, 'pdf.json')))['qpdf'][1]

    def raw(key):
        s = objects[key]['stream']
        return decode_leading(open(s['datafile'], 'rb').read(), filters_of(s['dict']))

    n = 0
    for key, value in objects.items():
        if 'stream' not in value:
            continue
        d = value['stream']['dict']
        if '/JBIG2Decode' not in filters_of(d):
            continue
        parms = d.get('/DecodeParms')
        if isinstance(parms, list):
            parms = next((p for p in parms if isinstance(p, dict) and '/JBIG2Globals' in p), None)
        globals_file = '-'
        if isinstance(parms, dict) and '/JBIG2Globals' in parms:
            ref = parms['/JBIG2Globals']
            globals_file = os.path.join(out, 'globals%d.jb2' % n)
            open(globals_file, 'wb').write(raw('obj:' + ref))
        page_file = os.path.join(out, 'page%d.jb2' % n)
        open(page_file, 'wb').write(raw(key))
        print(page_file, globals_file)
        n += 1


main()
