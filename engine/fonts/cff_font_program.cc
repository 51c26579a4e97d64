/*
 * Loads a CFF font, either bare or as a table of an sfnt file, into the records that later glyph
 * lookups use. Loading follows a chain: the header leads to the INDEXes, the Top DICT in one of
 * them gives the positions of the Private DICTs, charstrings and charset, and those are read last.
 * The order matters, because the charset and FDSelect readers size their tables from the
 * charstring count, and FDSelect is also checked against the number of font DICTs. After loading,
 * the accessors turn glyph and subroutine numbers into byte locations through the stored INDEXes.
 */
#include "fonts/cff_font_program.h"

#include <algorithm>
#include <cmath>

#include "fonts/cff_dict.h"
#include "fonts/font_stream.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::fonts {
namespace {

constexpr uint32_t kTagOtto = 0x4F54544F;   // 'OTTO'
constexpr uint32_t kTagTrue = 0x74727565;   // 'true'
constexpr uint32_t kTagTyp1 = 0x74797031;   // 'typ1'
constexpr uint32_t kTagCff = 0x43464620;    // 'CFF '
// FDSelect names a dictionary with one byte, so no more than 256 can be addressed.
constexpr uint32_t kMaxFontDicts = 256;

bool isSfntVersion(uint32_t version) {
  return version == 0x00010000 || version == kTagOtto || version == kTagTrue || version == kTagTyp1;
}

}  // namespace

CffIndex readCffIndex(FontStream& stream) {
  const fontdata::CffIndexRead read = fontdata::readCffIndex(stream, stream.position(), stream.length());
  if (read.fault != fontdata::CffIndexFault::kNone) raiseMalformedData();
  // The Name, Top DICT, String and Global Subr INDEXes lie back to back, so readFont depends on
  // this seek to reach the next one.
  stream.seek(read.index.end);
  return read.index;
}

CharstringLocation cffIndexEntry(FontStream& stream, const CffIndex& index, uint32_t i) {
  const fontdata::CffIndexEntryRead read = fontdata::cffIndexEntry(stream, index, i);
  if (read.fault != fontdata::CffIndexFault::kNone) raiseMalformedData();
  return CharstringLocation{read.entry.offset, read.entry.length};
}

CffFontProgram::CffFontProgram(AppContext& context, BlockSource& source, bool glyphSelector)
    : FontProgram(context, source), m_glyphSelector(glyphSelector) {
  TransientHeapMark mark(context.transientHeap());
  FontStream stream(source);
  readFont(stream);
}

CffFontProgram::CffFontProgram(AppContext& context, BlockSource& source,
                               int32_t charstringType)
    : FontProgram(context, source), m_charstringType(charstringType) {
  // One default record gives getFontMatrix and dictForGlyph an entry 0 before the subclass has
  // filled anything in.
  m_dicts.allocate(context, 1);
}

void CffFontProgram::readFont(FontStream& stream) {
  uint32_t first = stream.readU32();
  // A bare CFF starts with its major version byte 1, so a header such as 01 00 04 01 matches none
  // of the sfnt versions; m_baseOffset then stays 0 and the same bytes are read again as the
  // header.
  if (isSfntVersion(first)) {
    uint32_t tables = stream.readU16();
    stream.skip(6);
    bool found = false;
    for (uint32_t i = 0; i < tables && !found; ++i) {
      // A table record is tag, checksum, offset and length, 16 bytes in all; just the tag and
      // offset are kept.
      uint32_t tag = stream.readU32();
      stream.skip(4);
      uint32_t offset = stream.readU32();
      stream.skip(4);
      if (tag == kTagCff) {
        m_baseOffset = offset;
        found = true;
      }
    }
    if (!found) raiseMalformedData();
  }
  stream.seek(m_baseOffset);
  stream.read(m_header, 4);
  if (m_header[0] != 1) raiseMalformedData();
  // Byte 2 of the header is its size, so a header longer than the four bytes read above is stepped
  // over.
  stream.seek(m_baseOffset + m_header[2]);
  m_names = readCffIndex(stream);
  if (m_names.count != 1) raiseMalformedData();
  m_topDicts = readCffIndex(stream);
  m_strings = readCffIndex(stream);
  m_globalSubrs = readCffIndex(stream);

  // The record must exist before the Top DICT is parsed, since the parser stores the Private DICT
  // range and the font matrix in it.
  m_dicts.allocate(context(), 1);
  if (m_topDicts.count == 0) raiseMalformedData();
  CharstringLocation top = cffIndexEntry(stream, m_topDicts, 0);
  CffDict::parse(m_top, m_dicts[0], m_baseOffset, stream, top.offset, top.length, true);

  if (isCidKeyed()) {
    readFdArray(stream);
  } else {
    // The Private DICT goes into the same record that the Top DICT filled. Its parse supplies
    // subrsPosition, so the subroutines can be read only afterwards.
    CffPrivateDict& dict = m_dicts[0];
    if (dict.privateStart < 0) raiseMalformedData();
    CffDict::parse(m_top, dict, m_baseOffset, stream, dict.privateStart,
                   dict.privateEnd - dict.privateStart, false);
    readSubrsIndex(stream, dict);
  }
  if (m_top.charStrings < 0) raiseMalformedData();
  stream.seek(m_top.charStrings);
  m_charStrings = readCffIndex(stream);
  readCharset(stream);
  if (isCidKeyed()) readFdSelect(stream);
  finishGlyphBox();
}

void CffFontProgram::readSubrsIndex(FontStream& stream, CffPrivateDict& dict) {
  // Local subroutines are optional; a negative position means the Private DICT named none.
  if (dict.subrsPosition < 0) return;
  stream.seek(dict.subrsPosition);
  dict.subrs = readCffIndex(stream);
}

void CffFontProgram::readFdArray(FontStream& stream) {
  if (m_top.fdArray < 0) raiseMalformedData();
  stream.seek(m_top.fdArray);
  m_fdArrayIndex = readCffIndex(stream);
  if (m_fdArrayIndex.count > kMaxFontDicts) raiseMalformedData();
  // The single record used for the Top DICT gives way to one per Font DICT, which is why the Top
  // DICT's matrix is kept apart in m_top.
  m_dicts.allocate(context(), m_fdArrayIndex.count);
  for (uint32_t j = 0; j < m_fdArrayIndex.count; ++j) {
    // The Top DICT's matrix has to be in place before the Font DICT is parsed; set afterwards, it
    // would overwrite a matrix the Font DICT gave.
    CffPrivateDict& dict = m_dicts[j];
    // A Font DICT without a FontMatrix of its own takes the Top DICT's.
    if (m_top.hasTopMatrix) dict.fontMatrix = m_top.topMatrix;
    CharstringLocation entry = cffIndexEntry(stream, m_fdArrayIndex, j);
    CffDict::parse(m_top, dict, m_baseOffset, stream, entry.offset, entry.length, false);
    if (dict.privateStart < 0) raiseMalformedData();
    CffDict::parse(m_top, dict, m_baseOffset, stream, dict.privateStart,
                   dict.privateEnd - dict.privateStart, false);
    readSubrsIndex(stream, dict);
  }
}

void CffFontProgram::finishGlyphBox() {
  const imaging::Matrix& m = getFontMatrix();
  const imaging::Matrix standard{0.001f, 0, 0, 0.001f, 0, 0};
  FloatRect box;
  if (!(m == standard)) {
    imaging::transformRect(box, m_top.fontBBox, m);
  } else {
    // Dividing by 1000 avoids the rounding error of 0.001f, which has no exact binary form.
    box = FloatRect{m_top.fontBBox.x0 / 1000, m_top.fontBBox.y0 / 1000, m_top.fontBBox.x1 / 1000,
                    m_top.fontBBox.y1 / 1000};
  }
  // The box is widened to cover at least -0.25 to 0.75 both ways. A FontBBox of -100, -300, 1200,
  // 900 becomes -0.25, -0.3, 1.2, 0.9, and an all-zero one yields the minimum box.
  m_glyphBox = FloatRect{std::min(box.x0, -0.25f), std::min(box.y0, -0.25f),
                         std::max(box.x1, 0.75f), std::max(box.y1, 0.75f)};
}

uint32_t CffFontProgram::getGlyphCount() const {
  // This is the highest CID found plus one, not the number of charstrings: a subset of three
  // glyphs whose highest CID is 500 reports 501.
  if (isCidKeyed()) return static_cast<uint32_t>(m_cidCount);
  return m_charStrings.count;
}

const imaging::Matrix& CffFontProgram::getFontMatrix() const {
  static const imaging::Matrix standard{0.001f, 0, 0, 0.001f, 0, 0};
  // Entry 0 speaks for the whole font, even when the Font DICTs of a CID-keyed font differ. The
  // list is empty when the FDArray has no entries.
  return m_dicts.empty() ? standard : m_dicts[0].fontMatrix;
}

size_t CffFontProgram::getMemoryFootprint() const {
  return source().footprint() + 652 + m_dicts.bytes() + m_fdSelect.bytes() +
         m_ownedCharset.bytes();
}

void CffFontProgram::setWeightVector(const float* weights) {
  m_hasWeights = weights != nullptr;
  // A non-null pointer must lead to four floats; null keeps the old values but marks them unused.
  if (weights != nullptr) std::copy(weights, weights + 4, m_weights.begin());
}

const uint8_t* CffFontProgram::readBytes(FontStream& stream, CharstringLocation location) {
  return stream.copyRange(context().transientHeap(), location.offset, location.length);
}

CharstringLocation CffFontProgram::getCharstringLocation(FontStream& stream, uint32_t glyph) {
  return cffIndexEntry(stream, m_charStrings, glyph);
}

// The index is the entry number itself, so the caller must already have added the charstring bias.
CharstringLocation CffFontProgram::getGlobalSubrLocation(FontStream& stream, uint32_t index) {
  return cffIndexEntry(stream, m_globalSubrs, index);
}

CharstringLocation CffFontProgram::getLocalSubrLocation(FontStream& stream,
                                                        const CffPrivateDict& dict,
                                                        uint32_t index) {
  return cffIndexEntry(stream, dict.subrs, index);
}

const CffPrivateDict& CffFontProgram::dictForGlyph(uint32_t glyph) const {
  if (!isCidKeyed() || m_fdSelect.empty()) return m_dicts[0];
  // The last range whose first glyph is not above the glyph; a glyph before
  // the first range takes the first range's dictionary.
  size_t chosen = 0;
  // The bound leaves out the closing sentinel. With ranges starting at 0 and 10 and a sentinel at
  // 20, glyph 15 stops on the second range, and so does a glyph past the end.
  for (size_t i = 0; i + 1 < m_fdSelect.size(); ++i) {
    if (static_cast<int64_t>(m_fdSelect[i].firstGlyph) > int64_t{glyph}) break;
    chosen = i;
  }
  return m_dicts[static_cast<size_t>(m_fdSelect[chosen].fdIndex)];
}

}  // namespace quorrin::fonts
