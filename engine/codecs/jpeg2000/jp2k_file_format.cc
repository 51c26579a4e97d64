/*
 * Walks the boxes of a JP2 file up to its codestream and collects the image description on the
 * way. readBoxes checks the signature box, loads the first header box into memory for
 * readHeaderBox, skips other boxes and stops with the reader on the first codestream byte.
 * readHeaderBox gives each child box a reader over that child's body and fills the object's fields
 * from it. Success in readBoxes is kJP2KBoxesDone, whereas readHeaderBox returns 0.
 */
#include "codecs/jpeg2000/jp2k_file_format.h"

#include <cmath>

#include "codecs/jpeg2000/jp2k_byte_reader_internal.h"
#include "codecs/jpeg2000/jp2k_dec_data_mgr.h"

namespace quorrin::jp2k {

namespace {

// Packs four characters big-endian, as readUInt(4) delivers them: "jp2h" becomes 0x6A703268. The
// array size of 5 includes the terminating zero, so a literal of another length does not compile.
constexpr uint32_t boxType(const char (&s)[5]) {
  return (static_cast<uint32_t>(s[0]) << 24) | (static_cast<uint32_t>(s[1]) << 16) |
         (static_cast<uint32_t>(s[2]) << 8) | static_cast<uint32_t>(s[3]);
}

constexpr uint32_t kSignature = boxType("jP  ");
constexpr uint32_t kHeader = boxType("jp2h");
constexpr uint32_t kImageHeader = boxType("ihdr");
constexpr uint32_t kColour = boxType("colr");
constexpr uint32_t kPalette = boxType("pclr");
constexpr uint32_t kMapping = boxType("cmap");
constexpr uint32_t kChannels = boxType("cdef");
constexpr uint32_t kResolution = boxType("res ");
constexpr uint32_t kCaptureResolution = boxType("resc");
constexpr uint32_t kCodestream = boxType("jp2c");

// Largest header box read into memory.
constexpr int64_t kMaxHeaderBox = 16 << 20;

using BoxBytes = JP2KByteReader;

bool readPalette(BoxBytes& in, JP2KPalette& p) {
  p.entries = static_cast<int32_t>(in.take(2));
  p.columns = static_cast<int32_t>(in.take(1));
  if (!in.ok() || p.entries < 1 || p.entries > 1024 || p.columns < 1) return false;
  p.depth.clear();
  p.isSigned.clear();
  for (int32_t c = 0; c < p.columns; ++c) {
    const uint32_t b = in.take(1);
    // The low seven bits hold the depth minus 1 and the top bit the sign, so 0x07 is an unsigned
    // 8-bit column.
    p.depth.push_back(static_cast<uint8_t>((b & 0x7F) + 1));
    p.isSigned.push_back(static_cast<uint8_t>(b >> 7));
    if (p.depth.back() > 32) return false;
  }
  p.values.clear();
  // Values are stored entry by entry: column c of entry e lies at e * columns + c. Each takes its
  // column's depth rounded up to whole bytes, so 8 bits use 1 byte and 10 bits use 2.
  for (int32_t e = 0; e < p.entries; ++e) {
    for (int32_t c = 0; c < p.columns; ++c) {
      const int32_t bytes = (p.depth[static_cast<size_t>(c)] + 7) / 8;
      p.values.push_back(static_cast<int32_t>(in.take(bytes)));
    }
  }
  return in.ok();
}

// Reads a box header: its type, and its body length (-1: to the end).
bool readBoxHeader(JP2KDecDataMgr& mgr, uint32_t& type, int64_t& bodyLength) {
  // Box lengths include the header itself, so a 32-bit length of 20 means a body of 12 bytes.
  // Length 1 announces a 64-bit length after the type, 0 means up to the end, and 2 to 7 are
  // refused as shorter than the header.
  if (mgr.ensureBytes(8) != 0) return false;
  const uint32_t lbox = mgr.readUInt(4);
  type = mgr.readUInt(4);
  if (lbox == 1) {
    if (mgr.ensureBytes(8) != 0) return false;
    const uint64_t xl = (static_cast<uint64_t>(mgr.readUInt(4)) << 32) | mgr.readUInt(4);
    // The long form has a 16-byte header, so 16 is the smallest length, giving an empty body.
    if (xl < 16 || xl > static_cast<uint64_t>(INT64_MAX)) return false;
    bodyLength = static_cast<int64_t>(xl) - 16;
  } else if (lbox == 0) {
    bodyLength = -1;
  } else {
    if (lbox < 8) return false;
    bodyLength = static_cast<int64_t>(lbox) - 8;
  }
  return true;
}

}  // namespace

int32_t JP2KFileFormat::readHeaderBox(const uint8_t* body, int64_t length) {
  BoxBytes in(body, length);
  bool sawImageHeader = false;
  while (in.left() >= 8) {
    const uint32_t lbox = in.take(4);
    const uint32_t type = in.take(4);
    int64_t size = static_cast<int64_t>(lbox) - 8;
    // A child with length 0 takes all that is left of the header box.
    if (lbox == 0) size = in.left();
    if (lbox == 1 || size < 0 || size > in.left()) return kJP2KInvalid;
    BoxBytes box(in.here(), size);
    // Moves past the whole child at once, so unknown children and bytes a branch leaves unread do
    // not disturb the next header.
    in.skip(size);
    if (type == kImageHeader) {
      // Clearing the top bit keeps the dimensions non-negative as int32_t.
      height = static_cast<int32_t>(box.take(4) & 0x7FFFFFFF);
      width = static_cast<int32_t>(box.take(4) & 0x7FFFFFFF);
      components = static_cast<int32_t>(box.take(2));
      if (!box.ok()) return kJP2KInvalid;
      sawImageHeader = true;
    } else if (type == kColour) {
      JP2KColourSpec spec;
      spec.method = static_cast<int32_t>(box.take(1));
      spec.precedence = static_cast<int32_t>(box.take(1));
      spec.approximation = static_cast<int32_t>(box.take(1));
      // Method 1 carries a 4-byte colour space number; for any other method the rest of the box is
      // kept as raw bytes. Several colour boxes add up in file order.
      if (spec.method == 1) {
        spec.enumCS = static_cast<int32_t>(box.take(4));
      } else {
        spec.icc.assign(box.here(), box.here() + box.left());
      }
      if (!box.ok()) return kJP2KInvalid;
      colourSpecs.push_back(spec);
    } else if (type == kPalette) {
      if (!readPalette(box, palette)) return kJP2KInvalid;
      hasPalette = true;
    } else if (type == kMapping) {
      // A repeated mapping box replaces the earlier one instead of extending it.
      mapping.clear();
      while (box.left() >= 4) {
        JP2KComponentMapping m;
        m.component = static_cast<int32_t>(box.take(2));
        m.type = static_cast<int32_t>(box.take(1));
        m.column = static_cast<int32_t>(box.take(1));
        mapping.push_back(m);
      }
    } else if (type == kChannels) {
      const int32_t n = static_cast<int32_t>(box.take(2));
      channelDefs.clear();
      // Testing box.ok() ends the loop soon after the data runs out, so a large count in a short
      // box does not grow the list to that count.
      for (int32_t i = 0; i < n && box.ok(); ++i) {
        JP2KChannelDef d;
        d.channel = static_cast<int32_t>(box.take(2));
        d.type = static_cast<int32_t>(box.take(2));
        d.association = static_cast<int32_t>(box.take(2));
        channelDefs.push_back(d);
      }
      // A count that the box does not hold is refused.
      if (!box.ok() || n == 0) return kJP2KInvalid;
      hasChannelDefs = true;
    } else if (type == kResolution) {
      BoxBytes inner(box.here(), box.left());
      // Each resolution record is taken as 18 bytes, an 8-byte header and a 10-byte body, and its
      // own length field is skipped. Vertical values precede horizontal ones.
      while (inner.left() >= 18) {
        inner.take(4);
        const uint32_t t = inner.take(4);
        const float vn = static_cast<float>(inner.take(2));
        const float vd = static_cast<float>(inner.take(2));
        const float hn = static_cast<float>(inner.take(2));
        const float hd = static_cast<float>(inner.take(2));
        // Exponents are signed bytes, so 0xFE means -2.
        const int32_t ve = static_cast<int8_t>(inner.take(1));
        const int32_t he = static_cast<int8_t>(inner.take(1));
        // Zero denominators are passed over before dividing. A numerator of 300 over 1 with
        // exponent 2 gives 30000.
        if (t == kCaptureResolution && vd != 0 && hd != 0) {
          resolutionY = vn / vd * static_cast<float>(std::pow(10.0, ve));
          resolutionX = hn / hd * static_cast<float>(std::pow(10.0, he));
          hasResolution = true;
        }
      }
    }
  }
  // The image header may stand anywhere among the children, but must be present.
  return sawImageHeader ? 0 : kJP2KInvalid;
}

int32_t JP2KFileFormat::readBoxes(JP2KDecDataMgr& mgr) {
  uint32_t type = 0;
  int64_t length = 0;
  if (!readBoxHeader(mgr, type, length) || type != kSignature || length != 4) return kJP2KNotJPEG2000;
  if (mgr.readUInt(4) != 0x0D0A870Au) return kJP2KNotJPEG2000;
  bool sawHeader = false;
  for (;;) {
    if (!readBoxHeader(mgr, type, length)) return kJP2KInvalid;
    if (type == kCodestream) {
      if (!sawHeader) return kJP2KInvalid;
      // A codestream that runs to the end of the file is recorded with length 0.
      codestreamLength = length < 0 ? 0 : length;
      mgr.markCodestreamStart();
      return kJP2KBoxesDone;
    }
    // A box without a length would run to the end and leave no place for the codestream.
    if (length < 0) return kJP2KInvalid;
    if (type == kHeader && !sawHeader) {
      // Checked before allocating; the bound also makes the cast to int32_t below lossless.
      if (length > kMaxHeaderBox) return kJP2KInvalid;
      JP2KVector<uint8_t> body(static_cast<size_t>(length));
      if (mgr.readBytes(body.data(), static_cast<int32_t>(length)) != length) return kJP2KInvalid;
      const int32_t r = readHeaderBox(body.data(), length);
      if (r != 0) return r;
      sawHeader = true;
      continue;
    }
    // Skips boxes of other types, and any header box after the first, by a move relative to the
    // current position.
    if (mgr.seek(0, length) < 0) return kJP2KInvalid;
  }
}

}  // namespace quorrin::jp2k
