/*
 * Parses the bodies of codestream marker segments into header records and derives per-band
 * quantisation values from them. JP2KParseSIZ comes first, because its component count decides how
 * wide component indices are in the later segments. JP2KHeader::setComponents must then size the
 * per-component arrays, since JP2KParseSegment writes into them by index without growing them.
 * JP2KParseSegment picks a helper by marker code, and the helpers share one byte reader whose ok()
 * state reports a short body. The band functions at the end work on the finished quantisation
 * records.
 */
#include "codecs/jpeg2000/jp2k_coding_params.h"

#include <cmath>

#include "codecs/jpeg2000/jp2k_byte_reader_internal.h"

namespace quorrin::jp2k {

namespace {

using SegmentBytes = JP2KByteReader;

// An index takes one byte up to 256 components (0 to 255 fit) and two bytes from 257 on. A short
// read is left for the caller to detect through in.ok().
int32_t componentIndex(SegmentBytes& in, int32_t components) {
  return static_cast<int32_t>(components >= 257 ? in.u16() : in.u8());
}

// SPcod / SPcoc: levels, code-block size and style, transform, precincts.
bool parseCodingParams(SegmentBytes& in, bool precincts, JP2KCodingParams& p) {
  p.levels = static_cast<int32_t>(in.u8());
  // The stream stores the exponent minus 2, so a byte of 4 gives 6, a side of 64 samples.
  const int32_t xcb = static_cast<int32_t>(in.u8()) + 2;
  const int32_t ycb = static_cast<int32_t>(in.u8()) + 2;
  p.cbStyle = static_cast<uint8_t>(in.u8());
  const uint32_t transform = in.u8();
  // Each exponent may reach 10, but their sum is held to 12, or 4096 samples per code block: 10
  // and 2 pass, 10 and 3 do not. The bound on levels also keeps the precinct loop below inside ppx
  // and ppy.
  if (!in.ok() || p.levels > kJP2KMaxLevels || xcb > 10 || ycb > 10 || xcb + ycb > 12 ||
      transform > 1 || (p.cbStyle & 0xC0) != 0) {
    return false;
  }
  p.cbWidthExp = xcb;
  p.cbHeightExp = ycb;
  p.irreversible = transform == 0;
  // Every resolution is reset, not just the ones in use, so a record parsed a second time keeps no
  // precincts from the first.
  for (int32_t r = 0; r <= kJP2KMaxLevels; ++r) p.ppx[r] = p.ppy[r] = 15;
  if (precincts) {
    // There is one more resolution than there are levels, hence the inclusive bound. The low four
    // bits hold the width exponent and the high four the height: 0x78 gives ppx 8 and ppy 7.
    for (int32_t r = 0; r <= p.levels; ++r) {
      const uint32_t b = in.u8();
      p.ppx[r] = static_cast<uint8_t>(b & 0xF);
      p.ppy[r] = static_cast<uint8_t>(b >> 4);
      // Precincts below two samples at a level above 0 would give band
      // precincts of less than one sample.
      if (r > 0 && (p.ppx[r] == 0 || p.ppy[r] == 0)) return false;
    }
  }
  return in.ok();
}

// The segment carries no entry count, so it follows from the bytes left in the body. An empty list
// is refused, and bytes beyond the table's capacity are left unread.
bool parseQuant(SegmentBytes& in, JP2KQuantParams& q) {
  // Five bits of style lie below three of guard bits: 0x42 is style 2 with 2 guard bits.
  const uint32_t sq = in.u8();
  q.style = static_cast<int32_t>(sq & 0x1F);
  q.guardBits = static_cast<int32_t>(sq >> 5);
  if (!in.ok() || q.style > 2) return false;
  // One LL band plus three bands for each of 32 levels: 97 entries, the size of both arrays.
  constexpr int32_t kMax = 3 * kJP2KMaxLevels + 1;
  q.count = 0;
  if (q.style == 0) {
    while (in.left() > 0 && q.count < kMax) {
      q.exponent[q.count] = static_cast<uint16_t>(in.u8() >> 3);
      q.mantissa[q.count++] = 0;
    }
  } else {
    while (in.left() >= 2 && q.count < kMax) {
      // The exponent sits in the top 5 bits and the mantissa in the low 11: 0x6F00 gives 13 and
      // 1792.
      const uint32_t v = in.u16();
      q.exponent[q.count] = static_cast<uint16_t>(v >> 11);
      q.mantissa[q.count++] = static_cast<uint16_t>(v & 0x7FF);
      // A derived record has a single pair; bandExponent works out the other bands from it.
      if (q.style == 1) break;
    }
  }
  return q.count > 0;
}

bool parseCOD(SegmentBytes& in, JP2KHeader& h) {
  const uint32_t scod = in.u8();
  h.order.sop = (scod & 2) != 0;
  h.order.eph = (scod & 4) != 0;
  h.order.progression = static_cast<int32_t>(in.u8());
  h.order.layers = static_cast<int32_t>(in.u16());
  h.order.mct = static_cast<int32_t>(in.u8());
  if (!in.ok() || h.order.progression > 4 || h.order.layers == 0 || h.order.mct > 1) return false;
  if (!parseCodingParams(in, (scod & 1) != 0, h.cod)) return false;
  // Set last, so the flag is raised after both the general and the component-specific part have
  // passed their checks.
  h.hasCOD = true;
  return true;
}

bool parsePOC(SegmentBytes& in, int32_t components, JP2KHeader& h) {
  // Two of the six fields are component indices, so widening them to two bytes takes an entry from
  // 7 to 9 bytes. A body needs at least one whole entry; a shorter remainder after the last one is
  // ignored.
  const int32_t entrySize = components >= 257 ? 9 : 7;
  if (in.left() < entrySize) return false;
  while (in.left() >= entrySize) {
    JP2KProgressionChange c;
    c.resolutionStart = static_cast<int32_t>(in.u8());
    c.componentStart = componentIndex(in, components);
    c.layerEnd = static_cast<int32_t>(in.u16());
    c.resolutionEnd = static_cast<int32_t>(in.u8());
    c.componentEnd = componentIndex(in, components);
    // An end of 0 stands for the full index range, so componentEnd can exceed the real component
    // count and users of the entry have to bound it.
    if (c.componentEnd == 0) c.componentEnd = components >= 257 ? 16384 : 256;
    c.order = static_cast<int32_t>(in.u8());
    if (c.order > 4) return false;
    // Entries are appended, so several POC segments in one header build a single list in stream
    // order.
    h.poc.push_back(c);
  }
  return true;
}

}  // namespace

// Replaces whatever the arrays held. The -1 in roiShift tells a component without RGN from one
// whose RGN gives a shift of 0.
void JP2KHeader::setComponents(int32_t count) {
  hasCOC.assign(static_cast<size_t>(count), 0);
  coc.assign(static_cast<size_t>(count), JP2KCodingParams{});
  hasQCC.assign(static_cast<size_t>(count), 0);
  qcc.assign(static_cast<size_t>(count), JP2KQuantParams{});
  roiShift.assign(static_cast<size_t>(count), -1);
}

int32_t JP2KParseSIZ(const uint8_t* body, int32_t length, JP2KSizeParams& siz) {
  SegmentBytes in(body, length);
  in.u16();  // capabilities
  // A braced list is evaluated left to right, which ties each element to its field's place in the
  // stream.
  const uint32_t v[8] = {in.u32(), in.u32(), in.u32(), in.u32(), in.u32(), in.u32(), in.u32(), in.u32()};
  const uint32_t count = in.u16();
  if (!in.ok() || count == 0 || count > 16384) return kJP2KInvalid;
  for (uint32_t x : v) {
    // Larger values would turn negative in the int32_t fields below.
    if (x > 0x7FFFFFFF) return kJP2KInvalid;
  }
  siz.width = static_cast<int32_t>(v[0]);
  siz.height = static_cast<int32_t>(v[1]);
  siz.xOrigin = static_cast<int32_t>(v[2]);
  siz.yOrigin = static_cast<int32_t>(v[3]);
  siz.tileWidth = static_cast<int32_t>(v[4]);
  siz.tileHeight = static_cast<int32_t>(v[5]);
  siz.tileXOrigin = static_cast<int32_t>(v[6]);
  siz.tileYOrigin = static_cast<int32_t>(v[7]);
  siz.components.clear();
  for (uint32_t c = 0; c < count; ++c) {
    const uint32_t s = in.u8();
    JP2KComponentInfo info;
    // The low seven bits hold the depth minus 1 and the top bit the sign: 0x87 is a signed 8-bit
    // component.
    info.depth = static_cast<int32_t>(s & 0x7F) + 1;
    info.isSigned = (s & 0x80) != 0;
    info.dx = static_cast<int32_t>(in.u8());
    info.dy = static_cast<int32_t>(in.u8());
    if (info.depth > kJP2KMaxDepth || info.dx == 0 || info.dy == 0) return kJP2KInvalid;
    siz.components.push_back(info);
  }
  return in.ok() ? 0 : kJP2KInvalid;
}

int32_t JP2KParseSegment(uint16_t marker, const uint8_t* body, int32_t length,
                         int32_t components, JP2KHeader& h) {
  SegmentBytes in(body, length);
  bool ok = true;
  switch (marker) {
    case kJP2KCOD:
      ok = parseCOD(in, h);
      break;
    case kJP2KCOC: {
      const int32_t c = componentIndex(in, components);
      const uint32_t scoc = in.u8();
      if (!in.ok() || c >= components) return kJP2KInvalid;
      // Parsed into a local first, so a refused segment leaves the component's earlier record
      // untouched. QCC works the same way.
      JP2KCodingParams p;
      ok = parseCodingParams(in, (scoc & 1) != 0, p);
      if (ok) {
        h.coc[static_cast<size_t>(c)] = p;
        h.hasCOC[static_cast<size_t>(c)] = 1;
      }
      break;
    }
    case kJP2KQCD:
      ok = parseQuant(in, h.qcd);
      h.hasQCD = ok;
      break;
    case kJP2KQCC: {
      const int32_t c = componentIndex(in, components);
      if (!in.ok() || c >= components) return kJP2KInvalid;
      JP2KQuantParams q;
      ok = parseQuant(in, q);
      if (ok) {
        h.qcc[static_cast<size_t>(c)] = q;
        h.hasQCC[static_cast<size_t>(c)] = 1;
      }
      break;
    }
    case kJP2KRGN: {
      const int32_t c = componentIndex(in, components);
      const uint32_t style = in.u8();
      const uint32_t shift = in.u8();
      if (!in.ok() || c >= components || style != 0 || shift > 37) return kJP2KInvalid;
      h.roiShift[static_cast<size_t>(c)] = static_cast<int32_t>(shift);
      break;
    }
    case kJP2KPOC:
      ok = parsePOC(in, components, h);
      break;
    case kJP2KPPM:
    case kJP2KPPT:
      in.u8();  // Zppm / Zppt: the segments arrive in index order
      if (!in.ok()) return kJP2KInvalid;
      // The index byte is dropped and the rest appended, so packet headers split across segments
      // become one continuous run.
      h.packedHeaders.insert(h.packedHeaders.end(), in.here(), in.here() + in.left());
      h.hasPackedHeaders = true;
      break;
    default:
      break;
  }
  return ok ? 0 : kJP2KInvalid;
}

// In a derived record the bands of one level share an exponent, which falls by one per finer
// level. With 5 levels and a stored exponent of 13, bands 0 to 3 give 13, bands 4 to 6 give 12 and
// bands 13 to 15 give 9.
int32_t JP2KQuantParams::bandExponent(int32_t b, int32_t levels) const {
  if (count <= 0) return 0;
  if (style == 1) {
    const int32_t nb = b == 0 ? levels : levels - ((b - 1) / 3 + 1) + 1;
    const int32_t e = exponent[0] - levels + nb;
    return e < 0 ? 0 : e;
  }
  // Bands past the last entry reuse it, which keeps the index in range when a component has more
  // levels than the record covers.
  return exponent[b < count ? b : count - 1];
}

int32_t JP2KQuantParams::bandMantissa(int32_t b) const {
  if (style == 0 || count <= 0) return 0;
  if (style == 1) return mantissa[0];
  return mantissa[b < count ? b : count - 1];
}

int32_t JP2KBandBitPlanes(const JP2KQuantParams& q, int32_t band, int32_t levels) {
  const int32_t m = q.guardBits + q.bandExponent(band, levels) - 1;
  return m < 0 ? 0 : m;
}

// Within each group of three, the last band is HH, so bands 3, 6 and 9 get gain 2. The factor
// 0.00048828125 is 2^-11. For depth 8, band 3, exponent 10 and mantissa 1024 the step is 1.5 *
// 2^(8 + 2 - 10) = 1.5.
float JP2KBandStep(const JP2KQuantParams& q, int32_t band, int32_t levels, int32_t depth) {
  const int32_t gain = band == 0 ? 0 : ((band - 1) % 3 == 2 ? 2 : 1);
  const int32_t e = q.bandExponent(band, levels);
  const float m = static_cast<float>(q.bandMantissa(band));
  return std::ldexp(1.0f + m * 0.00048828125f, depth + gain - e);
}

}  // namespace quorrin::jp2k
