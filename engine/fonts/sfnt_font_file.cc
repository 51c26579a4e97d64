/*
 * Opens a TrueType or OpenType/CFF font held in a buffer and answers metric and character lookups
 * from its bytes. openFontFile() pins the buffer and runs SfntFileReader, which walks the table
 * directory, builds the glyph program and stores raw pointers to the chosen cmap subtable and the
 * horizontal metrics. The lookups read through those pointers later and rely on the checks made
 * during the open, so a file whose read failed must not be queried. Metrics are divided by the
 * units per em, and vertical values handed out have y growing downwards.
 */
#include "fonts/sfnt_font_file.h"

#include <algorithm>
#include <cstring>

#include "fontdata/truetype_glyph_points.h"
#include "foundation/buffer.h"
#include "fonts/cff_font_program.h"
#include "fonts/sfnt_font_program.h"
#include "runtime/block.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin::fonts {
namespace {

using fontdata::truetype::readU16At;

uint32_t readU32At(const uint8_t* p) { return readU16At(p) << 16 | readU16At(p + 2); }
// The narrowing cast restores the sign: 0xFFFE reads as -2.
int32_t readS16At(const uint8_t* p) { return int16_t(readU16At(p)); }

// Packs four characters in file byte order so that they compare equal to readU32At() of a tag:
// "head" gives 0x68656164. Being constexpr, it can also label switch cases.
constexpr uint32_t tag(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 |
         uint32_t(uint8_t(name[2])) << 8 | uint8_t(name[3]);
}

// Keeps a buffer Value pinned for as long as a block source reads it, so the
// bytes outlive the file that opened them when a program holds them longer.
class PinnedBuffer final : public CountedObject {
 public:
  explicit PinnedBuffer(const uft::Value& buffer) : m_buffer(buffer) { uft::Buffer::pin(m_buffer); }
  ~PinnedBuffer() override { uft::Buffer::unpin(m_buffer); }

 private:
  uft::Value m_buffer;
};

struct Table {
  const uint8_t* bytes = nullptr;
  size_t length = 0;
};

}  // namespace

// Reads the table directory and the tables of one open; every offset and
// fixed position is checked against the bytes, and a table that does not fit
// fails the open.
class SfntFileReader {
 public:
  SfntFileReader(SfntFontFile& file, AppContext& context) : m_file(file), m_context(context) {}

  bool read() {
    const uint8_t* data = m_file.m_data;
    const size_t length = m_file.m_length;
    if (length < 12) return false;
    const uint32_t version = readU32At(data);
    if (version == 0x00010000) {
      m_file.m_isTrueType = true;
    } else if (version != tag("OTTO")) {
      return false;
    }
    const uint32_t tables = readU16At(data + 4);
    // The directory is a 12-byte header and 16 bytes per table; checking it whole here lets the
    // loop read records without further tests.
    if (12 + size_t(tables) * 16 > length) return false;
    for (uint32_t i = 0; i < tables; ++i) {
      const uint8_t* record = data + 12 + size_t(i) * 16;
      const uint32_t offset = readU32At(record + 8);
      const uint32_t size = readU32At(record + 12);
      // The offset is tested first so that `length - offset` cannot wrap; adding offset and size
      // could overflow where size_t has 32 bits.
      if (offset > length || size > length - offset) return false;
      if (!readTable(readU32At(record), Table{data + offset, size})) return false;
    }
    // Tables may come in any order, so completeness and checks across tables wait until the
    // directory has been walked.
    if (m_head.bytes == nullptr || !m_cmapSeen || m_hhea.bytes == nullptr ||
        m_hmtx.bytes == nullptr || m_os2.bytes == nullptr || m_file.m_program == nullptr) {
      return false;
    }
    const uint32_t metrics = readU16At(m_hhea.bytes + 34);
    // advanceWidth() subtracts one from this count and reads 4-byte records without a check, so
    // zero or a count beyond hmtx must fail here.
    if (metrics == 0 || size_t(metrics) * 4 > m_hmtx.length) return false;
    m_file.m_numberOfHMetrics = metrics;
    m_file.m_hmtx = m_hmtx.bytes;
    if (m_file.m_cmap4 == nullptr && m_file.m_cmap12 == nullptr) return false;
    // Comes last because it divides by the units per em, which readHead() may have set after the
    // OS/2 record was met.
    return readOs2();
  }

 private:
  bool readTable(uint32_t name, const Table& table) {
    switch (name) {
      case tag("CFF "):
        return !m_file.m_isTrueType && buildProgram(table, false);
      case tag("cvt "):
      case tag("fpgm"):
      case tag("glyf"):
      case tag("loca"):
      case tag("prep"):
        // A TrueType program reads the whole file rather than one table, so the first of these
        // tags builds it and the rest have nothing to do. In an OTTO file they are ignored.
        if (!m_file.m_isTrueType || m_file.m_program != nullptr) return true;
        return buildProgram(Table{m_file.m_data, m_file.m_length}, true);
      case tag("OS/2"):
        m_os2 = table;
        return true;
      case tag("cmap"):
        m_cmapSeen = true;
        return chooseCmap(table);
      case tag("head"):
        return readHead(table);
      case tag("hhea"):
        if (table.length < 36) return false;
        m_hhea = table;
        return true;
      case tag("hmtx"):
        m_hmtx = table;
        return true;
      default:
        return true;
    }
  }

  bool buildProgram(const Table& bytes, bool trueType) {
    try {
      auto* keeper = constructInBlock<PinnedBuffer>(m_context, m_file.m_fileData);
      // The reference is adopted at once, so the pin is given back if a later construction raises.
      RCPtr<PinnedBuffer> keeperRef = RCPtr<PinnedBuffer>::adopt(m_context, keeper);
      RCPtr<BlockSource> source = newCounted<MemoryBlockSource>(
          m_context, m_context, bytes.bytes, bytes.length, keeper);
      RCPtr<FontProgram> program =
          trueType ? RCPtr<FontProgram>(newCounted<SfntFontProgram>(m_context, m_context, *source))
                   : RCPtr<FontProgram>(
                         newCounted<CffFontProgram>(m_context, m_context, *source, true));
      // A repeated CFF table replaces the earlier program, whose reference is dropped first. The
      // extra addRef() keeps the new one alive when the local RCPtr goes out of scope.
      if (m_file.m_program != nullptr) m_file.m_program->release(m_context);
      m_file.m_program = program.get();
      m_file.m_program->addRef();
      return true;
    } catch (const ErrorRecord& error) {
      passOnThreadCancel(error);
      return false;
    }
  }

  bool readHead(const Table& head) {
    // The fixed part of head is 54 bytes and carries its version and the format's magic number;
    // both must match before the other fields are used.
    if (head.length < 54 || readU32At(head.bytes) != 0x00010000 ||
        readU32At(head.bytes + 12) != 0x5F0F3CF5) {
      return false;
    }
    const uint32_t upem = readU16At(head.bytes + 18);
    if (upem == 0) return false;
    const float em = float(upem);
    m_file.m_unitsPerEm = em;
    m_file.m_bbox[0] = float(readS16At(head.bytes + 36)) / em;
    // The y values are negated and swapped so that the top edge stays the smaller one: at 1000
    // units per em, a yMax of 900 and a yMin of -200 give -0.9 here and 0.2 in m_bbox[3].
    m_file.m_bbox[1] = -float(readS16At(head.bytes + 42)) / em;
    m_file.m_bbox[2] = float(readS16At(head.bytes + 40)) / em;
    m_file.m_bbox[3] = -float(readS16At(head.bytes + 38)) / em;
    m_head = head;
    return true;
  }

  // The last record of each Unicode kind, tried (3,10), (0,4), (3,1), (0,3),
  // (0,2); the first format-4 or format-12 subtable of language 0 wins.
  bool chooseCmap(const Table& cmap) {
    if (cmap.length < 4 || readU16At(cmap.bytes) != 0) return false;
    const uint32_t records = readU16At(cmap.bytes + 2);
    if (4 + size_t(records) * 8 > cmap.length) return false;
    constexpr uint32_t kKinds[5][2] = {{3, 10}, {0, 4}, {3, 1}, {0, 3}, {0, 2}};
    const uint8_t* candidates[5] = {};
    for (uint32_t i = 0; i < records; ++i) {
      const uint8_t* record = cmap.bytes + 4 + size_t(i) * 8;
      const uint32_t offset = readU32At(record + 4);
      for (int k = 0; k < 5; ++k) {
        if (readU16At(record) == kKinds[k][0] && readU16At(record + 2) == kKinds[k][1] &&
            offset < cmap.length) {
          candidates[k] = cmap.bytes + offset;
        }
      }
    }
    for (const uint8_t* subtable : candidates) {
      // The room runs to the end of the cmap table, since the subtable's own length field has not
      // been checked yet.
      if (subtable != nullptr && takeSubtable(subtable, cmap.length - size_t(subtable - cmap.bytes))) {
        return true;
      }
    }
    return true;  // the table counts as seen; the open fails for want of a subtable
  }

  bool takeSubtable(const uint8_t* subtable, size_t room) {
    if (room < 2) return false;
    const uint32_t format = readU16At(subtable);
    if (format == 4) {
      if (room < 14 || readU16At(subtable + 4) != 0) return false;
      // A declared length past the table's end is cut to the bytes present instead of failing.
      // glyphForCodePoint() later bounds its glyph array reads by this value.
      const size_t length = std::min<size_t>(readU16At(subtable + 2), room);
      // The field holds twice the segment count. Four 2-byte arrays follow the 14-byte header and
      // 2 bytes of padding, so two segments need 16 + 16 = 32 bytes.
      const size_t segments = readU16At(subtable + 6) / 2;
      // endCode, reservedPad, startCode, idDelta, idRangeOffset.
      if (segments == 0 || 16 + segments * 8 > length) return false;
      m_file.m_cmap4 = subtable;
      m_file.m_cmapLength = length;
      return true;
    }
    if (format == 12) {
      if (room < 16 || readU32At(subtable + 8) != 0) return false;
      const size_t length = std::min<size_t>(readU32At(subtable + 4), room);
      const uint32_t groups = readU32At(subtable + 12);
      // Dividing the space avoids overflow from multiplying a large group count: 40 bytes leave 24
      // after the header, room for two 12-byte groups.
      if (length < 16 || groups > (length - 16) / 12) return false;
      m_file.m_cmap12 = subtable;
      m_file.m_cmapLength = length;
      return true;
    }
    return false;
  }

  bool readOs2() {
    const uint8_t* os2 = m_os2.bytes;
    if (m_os2.length < 78) return false;
    const float em = m_file.m_unitsPerEm;
    m_file.m_ascender = float(readS16At(os2 + 68)) / em;
    m_file.m_descender = float(readS16At(os2 + 70)) / em;
    m_file.m_lineGap = float(readS16At(os2 + 72)) / em;
    std::memcpy(m_file.m_panose, os2 + 32, 10);
    // The x-height field exists from OS/2 version 2 on, hence the longer minimum. A stored zero
    // leaves m_xHeight at its initial value.
    if (readU16At(os2) > 1) {
      if (m_os2.length < 88) return false;
      const int32_t height = readS16At(os2 + 86);
      if (height != 0) m_file.m_xHeight = float(height) / em;
    }
    return true;
  }

  SfntFontFile& m_file;
  AppContext& m_context;
  Table m_head;
  Table m_hhea;
  Table m_hmtx;
  Table m_os2;
  bool m_cmapSeen = false;
};

SfntFontFile::SfntFontFile() : m_workArea(new uint8_t[kWorkAreaBytes]) {
  std::memset(m_workArea.get() + kWorkAreaBytes - 128, 0, 128);
}

SfntFontFile::~SfntFontFile() {
  // A program handed out through FontFileRef::program() can outlive this file; its PinnedBuffer
  // then holds a separate pin on the bytes.
  if (m_program != nullptr) m_program->release(defaultAppContext());
  if (!m_fileData.isNull()) uft::Buffer::unpin(m_fileData);
}

float SfntFontFile::advanceWidth(uint32_t glyph) const {
  // Glyphs past the last record share its advance: with 3 records, glyph 10 reads record 2.
  const uint32_t index = std::min(glyph, m_numberOfHMetrics - 1);
  return float(readU16At(m_hmtx + size_t(index) * 4)) / m_unitsPerEm;
}

void SfntFontFile::verticalMetrics(float* ascent, float* descent, float* lineGap) const {
  *ascent = -m_ascender;
  *descent = -m_descender;
  *lineGap = m_lineGap;
}

void SfntFontFile::fontBBox(float box[4]) const { std::copy(m_bbox, m_bbox + 4, box); }

// Needs at least one byte, as the lead byte is read before the length is tested. The lead alone
// sets the sequence length, and a lead matching none of the shorter forms counts as four bytes. E2
// 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
uint32_t SfntFontFile::glyphForUtf8(const uint8_t* text, size_t length, size_t* consumed) const {
  const uint32_t lead = text[0];
  const size_t needed = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
  if (length < needed) {
    *consumed = length;
    // A sequence cut off by the end of the text consumes what is left and looks up a value beyond
    // the last Unicode code point, 0x10FFFF.
    return glyphForCodePoint(0xFFFFFFFF);
  }
  *consumed = needed;
  uint32_t codePoint = 0;
  switch (needed) {
    case 1:
      codePoint = lead;
      break;
    case 2:
      codePoint = (lead & 0x1F) << 6 | (text[1] & 0x3F);
      break;
    case 3:
      codePoint = (lead & 0x0F) << 12 | (text[1] & 0x3F) << 6 | (text[2] & 0x3F);
      break;
    default:
      codePoint = (lead & 0x07) << 18 | (text[1] & 0x3F) << 12 | (text[2] & 0x3F) << 6 |
                  (text[3] & 0x3F);
      break;
  }
  return glyphForCodePoint(codePoint);
}

// Returns 0, the missing glyph, when nothing maps the code point. Both searches are binary and
// rely on the subtable's entries being sorted; a format-12 subtable takes precedence.
uint32_t SfntFontFile::glyphForCodePoint(uint32_t codePoint) const {
  if (m_cmap12 != nullptr) {
    const uint8_t* groups = m_cmap12 + 16;
    const uint32_t count = readU32At(m_cmap12 + 12);
    // The last group starting at or before the code point.
    uint32_t low = 0;
    uint32_t high = count;
    while (low < high) {
      const uint32_t middle = low + (high - low) / 2;
      if (readU32At(groups + size_t(middle) * 12) <= codePoint) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    // `low` now counts the groups that start at or before the code point, so the candidate is the
    // one before it, and zero means there is none.
    if (low == 0) return 0;
    const uint8_t* group = groups + size_t(low - 1) * 12;
    if (codePoint > readU32At(group + 4)) return 0;
    // Glyphs run in step with the codes: a group from 0x41 with first glyph 10 maps 0x43 to 12.
    return readU32At(group + 8) + (codePoint - readU32At(group));
  }
  if (codePoint > 0xFFFF) return 0;
  const size_t segments = readU16At(m_cmap4 + 6) / 2;
  const uint8_t* ends = m_cmap4 + 14;
  const uint8_t* starts = ends + segments * 2 + 2;
  const uint8_t* deltas = starts + segments * 2;
  const uint8_t* rangeOffsets = deltas + segments * 2;
  // The first segment ending at or after the code point.
  size_t low = 0;
  size_t high = segments;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (readU16At(ends + middle * 2) < codePoint) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == segments) return 0;
  const uint32_t start = readU16At(starts + low * 2);
  // The search looked only at segment ends, so a code in the gap before this segment is caught
  // here.
  if (start > codePoint) return 0;
  const uint32_t delta = readU16At(deltas + low * 2);
  const uint32_t rangeOffset = readU16At(rangeOffsets + low * 2);
  // The delta is added modulo 65536, which lets it act as negative: 0xFFE3 + 0x41 wraps to 36.
  if (rangeOffset == 0) return (delta + codePoint) & 0xFFFF;
  // The range offset counts from its own slot in the array. With the slot at byte 40, an offset of
  // 4 and a code 2 past the start, the entry is at 40 + 4 + 4 = 48. This position comes from file
  // data, so it is checked before the read.
  const size_t entry = size_t(rangeOffsets + low * 2 - m_cmap4) + rangeOffset +
                       2 * size_t(codePoint - start);
  if (entry + 2 > m_cmapLength) return 0;
  const uint32_t glyph = readU16At(m_cmap4 + entry);
  // A stored 0 means missing and must not have the delta added, which would turn it into a real
  // glyph.
  return glyph == 0 ? 0 : (glyph + delta) & 0xFFFF;
}

mtext::FontFileRef openFontFile(const uft::Value& fileData) {
  AppContext& context = defaultAppContext();
  if (!uft::Buffer::isBuffer(fileData)) return mtext::FontFileRef();
  auto* file = new SfntFontFile();
  // The reference takes hold of the file before parsing, so the early return below leaves cleanup
  // to its destructor.
  mtext::FontFileRef ref(file);
  file->m_fileData = fileData;
  // Pinned before the raw address is taken, because m_data and the table pointers derived from it
  // point straight into the buffer.
  uft::Buffer::pin(file->m_fileData);
  file->m_data = uft::Buffer::data(fileData);
  file->m_length = uft::Buffer::length(fileData);
  SfntFileReader reader(*file, context);
  if (!reader.read()) return mtext::FontFileRef();
  return ref;
}

}  // namespace quorrin::fonts

namespace mtext {

// An empty reference has no file to ask, so null is passed on in place of a program.
quorrin::RCPtr<quorrin::fonts::FontProgram> FontFileRef::program() const {
  quorrin::AppContext& context = quorrin::defaultAppContext();
  return quorrin::RCPtr<quorrin::fonts::FontProgram>::share(
      context, get() != nullptr ? get()->program() : nullptr);
}

}  // namespace mtext
