// The charset, FDSelect, glyph-name and encoding tables of CFF programs.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "fontdata/cff_charset.h"
#include "fonts/cff_font_program.h"
#include "fonts/font_stream.h"
#include "fonts/font_tables.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::fonts {
namespace {

// Identifiers 0 to 390 are the standard strings; 391 is entry 0 of the font's String INDEX.
constexpr int32_t kFirstCustomString = 391;

// A predefined charset as ranges of consecutive identifiers.
template <size_t N>
std::vector<CharsetRange> rangesOf(const uint16_t (&sids)[N]) {
  // A glyph whose identifier follows the last one extends the open range, otherwise it starts a
  // new one. Identifiers 0, 1, 5, 6 become {0, 0, 2}, {2, 5, 2} and the end mark {4, -1, 0}.
  std::vector<CharsetRange> ranges;
  for (size_t g = 0; g < N; ++g) {
    if (!ranges.empty()) {
      CharsetRange& last = ranges.back();
      if (last.firstId + last.count == sids[g]) {
        ++last.count;
        continue;
      }
    }
    ranges.push_back({static_cast<int32_t>(g), sids[g], 1});
  }
  ranges.push_back({static_cast<int32_t>(N), -1, 0});
  return ranges;
}

const CharsetRange* predefinedCharset(int64_t which) {
  // The tables are static, so the pointer handed out stays valid for as long as a font program
  // keeps it.
  static const CharsetRange isoAdobe[2] = {{0, 0, 229}, {229, -1, 0}};
  static const std::vector<CharsetRange> expert = rangesOf(kExpertCharsetSids);
  static const std::vector<CharsetRange> expertSubset = rangesOf(kExpertSubsetCharsetSids);
  if (which == 0) return isoAdobe;
  return which == 1 ? expert.data() : expertSubset.data();
}

// Callers pass the end mark as `last` to keep it out of the sort: its identifier -1 would move it
// to the front, and its count of 0 would end every scan at once. The stable sort leaves ranges
// with equal first identifiers in glyph order, so a first-match scan meets the lower glyph first.
void sortByIdentifier(CharsetRange* first, CharsetRange* last) {
  std::stable_sort(first, last, [](const CharsetRange& a, const CharsetRange& b) {
    return a.firstId < b.firstId;
  });
}

}  // namespace

void CffFontProgram::readCharset(FontStream& stream) {
  const int64_t position = m_top.charset;
  // Values 0 to 2 are charset numbers rather than positions, so nothing is read from the stream
  // for them.
  if (position >= 0 && position <= 2) {
    m_charset = predefinedCharset(position);
    return;
  }
  const int32_t n = static_cast<int32_t>(m_charStrings.count);
  const uint32_t format = stream.readBigEndian(position, 1);
  if (format > 2) raiseMalformedData();
  // Each walk hands over every range of the charset (one glyph at a time in
  // format 0); the format was checked above.
  auto walk = [&](auto&& visit) {
    (void)fontdata::readCffCharset(stream, position, m_charStrings.count,
                                   [&](uint32_t glyph, uint32_t first, uint32_t count) {
                                     visit(static_cast<int32_t>(glyph), static_cast<int32_t>(first),
                                           static_cast<int32_t>(count));
                                     return true;
                                   });
  };
  if (format == 0) {
    m_ownedCharset.allocate(context(), static_cast<size_t>(n < 1 ? 1 : n) + 1);
    CharsetRange* records = m_ownedCharset.data();
    // Charset data leaves out glyph 0, so its record is written by hand; a font without
    // charstrings still gets this one.
    records[0] = {0, 0, 1};
    int32_t largest = 0;
    bool ordered = true;
    int32_t previous = 0;
    // Records are stored by glyph while the order of identifiers is watched. Identifiers 1, 7, 3
    // for glyphs 1 to 3 give a CID count of 8 and, being out of order, are sorted to {0, 0, 1},
    // {1, 1, 1}, {3, 3, 1}, {2, 7, 1}.
    walk([&](int32_t g, int32_t id, int32_t) {
      records[g] = {g, id, 1};
      if (id < previous) ordered = false;
      previous = id;
      largest = std::max(largest, id);
    });
    int32_t used = n < 1 ? 1 : n;
    records[used] = {used, -1, 0};
    m_ownedCharset.shrink(static_cast<size_t>(used) + 1);
    m_identityCharset = false;
    // The CID count covers the largest identifier, wherever it stands.
    m_cidCount = largest + 1;
    if (!ordered) sortByIdentifier(records, records + used);
    m_charset = records;
    return;
  }
  // The ranges are walked twice: this pass counts them so that the table can be allocated to size,
  // and the second fills it.
  int32_t rangeCount = 0;
  int32_t largest = 0;
  bool identity = true;
  walk([&](int32_t g, int32_t firstId, int32_t count) {
    if (firstId != g) identity = false;
    largest = std::max(largest, firstId + count - 1);
    ++rangeCount;
  });
  if (isCidKeyed()) {
    m_cidCount = largest + 1;
    // When each range starts at its own glyph number, CID and glyph index are equal and no table
    // is needed: m_charset stays null and m_identityCharset true. A name-keyed font goes on,
    // because its glyph names are looked up through the table.
    if (identity) return;
  }
  m_identityCharset = false;
  m_ownedCharset.allocate(context(), static_cast<size_t>(rangeCount) + 1);
  CharsetRange* records = m_ownedCharset.data();
  int32_t i = 0;
  int32_t end = 1;
  bool ordered = true;
  walk([&](int32_t g, int32_t firstId, int32_t count) {
    records[i] = {g, firstId, count};
    if (i > 0 && firstId < records[i - 1].firstId) ordered = false;
    ++i;
    // Taken in walk order, which makes it the glyph after the last range; once sorted, the last
    // record need not hold the highest glyph.
    end = g + count;
  });
  records[rangeCount] = {n < 2 ? 1 : end, -1, 0};
  if (!ordered) sortByIdentifier(records, records + rangeCount);
  m_charset = records;
}

void CffFontProgram::readFdSelect(FontStream& stream) {
  if (m_top.fdSelect < 0) raiseMalformedData();
  stream.seek(m_top.fdSelect);
  uint32_t format = stream.readU8();
  const uint32_t n = m_charStrings.count;
  const int32_t fdCount = static_cast<int32_t>(m_dicts.size());
  if (format == 0) {
    m_fdSelect.allocate(context(), size_t{n} + 1);
    for (uint32_t g = 0; g < n; ++g) {
      int32_t d = static_cast<int32_t>(stream.readU8());
      // dictForGlyph indexes m_dicts with this number unchecked, so a bad one has to be refused
      // here.
      if (d >= fdCount) raiseMalformedData();
      m_fdSelect[g] = {static_cast<int32_t>(g), d};
    }
    m_fdSelect[n] = {static_cast<int32_t>(n), 0x7fffffff};
    return;
  }
  if (format != 3) raiseMalformedData();
  uint32_t ranges = stream.readU16();
  m_fdSelect.allocate(context(), size_t{ranges} + 1);
  // Each range's end is the first glyph of the next, so one value is read ahead and the last one
  // read becomes the sentinel. Starts 0, 10, 10, 20 with dictionaries 0, 1, 2 give {0, 0}, {10, 2}
  // and a sentinel at 20.
  int32_t first = static_cast<int32_t>(stream.readU16());
  size_t used = 0;
  for (uint32_t i = 0; i < ranges; ++i) {
    int32_t d = static_cast<int32_t>(stream.readU8());
    int32_t next = static_cast<int32_t>(stream.readU16());
    if (next == first) continue;  // an empty range is overwritten by the next one
    if (next < first || d >= fdCount) raiseMalformedData();
    m_fdSelect[used++] = {first, d};
    first = next;
  }
  m_fdSelect[used] = {first, 0x7fffffff};
  // Skipped empty ranges leave spare records, and dictForGlyph relies on the sentinel being the
  // last one.
  m_fdSelect.shrink(used + 1);
}

const char* CffFontProgram::stringForId(FontStream& stream, uint32_t id) {
  if (id < static_cast<uint32_t>(kFirstCustomString)) return kStandardStrings[id];
  CharstringLocation entry = cffIndexEntry(stream, m_strings, id - kFirstCustomString);
  // One byte more than the entry is copied to make room for the terminator, which then overwrites
  // it.
  auto* text = stream.copyRange(context().transientHeap(), entry.offset, entry.length + size_t{1});
  text[entry.length] = 0;
  return reinterpret_cast<const char*>(text);
}

const char* const* CffFontProgram::getGlyphNames() {
  if (isCidKeyed()) return nullptr;
  const uint32_t n = getGlyphCount();
  if (n == 0 || m_charset == nullptr) return nullptr;
  auto** names = static_cast<const char**>(context().transientHeap().alloc(n * sizeof(char*)));
  std::fill(names, names + n, nullptr);
  names[0] = ".notdef";
  FontStream stream(source());
  for (const CharsetRange* range = m_charset; range->count != 0; ++range) {
    for (int32_t k = 0; k < range->count; ++k) {
      int64_t g = int64_t{range->firstGlyph} + k;
      // A range may run past the font's glyphs, as when a 100-glyph font uses the 229-glyph
      // predefined charset. Only the inner loop ends, because ranges sorted by identifier may
      // still hold lower glyphs further on.
      if (g >= n) break;
      names[g] = stringForId(stream, static_cast<uint32_t>(range->firstId + k));
    }
  }
  // Glyphs that no range reaches read ".notdef".
  for (uint32_t g = 0; g < n; ++g) {
    if (names[g] == nullptr) names[g] = ".notdef";
  }
  return names;
}

const char* const* CffFontProgram::getBuiltinEncoding() {
  if (isCidKeyed()) return nullptr;
  auto** codes = static_cast<const char**>(context().transientHeap().alloc(256 * sizeof(char*)));
  std::fill(codes, codes + 256, ".notdef");
  // Encoding values 0 and 1 are predefined tables, not positions; an identifier of 0 in them
  // leaves the code at ".notdef".
  if (m_top.encoding == 0 || m_top.encoding == 1) {
    const uint16_t* table = m_top.encoding == 0 ? kStandardEncodingSids : kExpertEncodingSids;
    for (int code = 1; code < 256; ++code) {
      if (table[code] != 0) codes[code] = kStandardStrings[table[code]];
    }
    return codes;
  }
  const char* const* names = getGlyphNames();
  const uint32_t n = names == nullptr ? 0 : getGlyphCount();
  // A code whose entry names a glyph past the name array keeps ".notdef".
  auto nameOf = [&](uint32_t glyph) { return glyph < n ? names[glyph] : ".notdef"; };
  FontStream stream(source());
  stream.seek(m_top.encoding);
  uint32_t format = stream.readU8();
  // The low seven bits select the layout, and the top bit says that a supplement follows it.
  if ((format & 0x7f) == 0) {
    uint32_t count = stream.readU8();
    // The list starts at glyph 1, since glyph 0 has no place in an encoding.
    for (uint32_t g = 1; g <= count; ++g) codes[stream.readU8()] = nameOf(g);
  } else if ((format & 0x7f) == 1) {
    uint32_t ranges = stream.readU8();
    uint32_t glyph = 1;
    for (uint32_t i = 0; i < ranges; ++i) {
      uint32_t first = stream.readU8();
      uint32_t left = stream.readU8();
      // `left` counts the codes after the first, so first 65 with left 2 covers codes 65, 66 and
      // 67. The glyph number advances even for codes beyond 255 that are dropped, which keeps
      // later ranges on the right glyphs.
      for (uint32_t k = 0; k <= left; ++k, ++glyph) {
        if (first + k <= 255) codes[first + k] = nameOf(glyph);
      }
    }
  }
  if ((format & 0x80) != 0) {
    uint32_t supplements = stream.readU8();
    for (uint32_t i = 0; i < supplements; ++i) {
      uint32_t code = stream.readU8();
      uint32_t id = stream.readU16();
      // Fetching a custom string reads elsewhere in the font, so the position is saved and
      // restored for the next supplement. A supplement replaces whatever name the code had before.
      int64_t back = stream.position();
      codes[code] = stringForId(stream, id);
      stream.seek(back);
    }
  }
  return codes;
}

uint32_t CffFontProgram::glyphForStandardCode(uint32_t code) const {
  // Codes outside 32 to 251 become identifier 0, the one for ".notdef".
  int32_t id = code >= 32 && code <= 251 ? kStandardEncodingSids[code] : 0;
  if (m_charset == nullptr) return 0;
  for (const CharsetRange* range = m_charset; range->count != 0; ++range) {
    if (range->firstId <= id && id < range->firstId + range->count) {
      // The offset into the identifiers equals the offset into the glyphs. Code 65 is 'A' with
      // identifier 34, and the range {0, 0, 229} turns that into glyph 34.
      return static_cast<uint32_t>(range->firstGlyph + id - range->firstId);
    }
  }
  return 0;
}

}  // namespace quorrin::fonts
