#pragma once

// Helpers of the OpenType layout tests: tables built byte by byte, fonts
// opened from files, runs of glyph ids and the hb-shape oracle.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "../test_io.h"
#include "fontscaler/font.h"
#include "fontscaler/font_stream.h"
#include "text/opentype_layout.h"
#include "text/text_client.h"
#include "text/text_run.h"
#include "text_test_support.h"
#include "../fontscaler/test_support.h"

namespace mtext::cts::testing {

// Big-endian table bytes; offsets are written where the caller says.
struct TableBytes {
  std::vector<uint8_t> data;
  uint32_t size() const { return uint32_t(data.size()); }
  TableBytes& u16(uint32_t v) {
    data.push_back(uint8_t(v >> 8));
    data.push_back(uint8_t(v));
    return *this;
  }
  TableBytes& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
  TableBytes& list(std::initializer_list<uint32_t> values) {
    for (uint32_t v : values) u16(v);
    return *this;
  }
  void put16(uint32_t at, uint32_t v) {
    data[at] = uint8_t(v >> 8);
    data[at + 1] = uint8_t(v);
  }
  void put32(uint32_t at, uint32_t v) {
    put16(at, v >> 16);
    put16(at + 2, v & 0xFFFF);
  }
};

// A window over the builder's bytes (which must outlive it).
struct Window {
  TableWindow* window = nullptr;
  explicit Window(const TableBytes& bytes) {
    int32_t status = 0;
    window = TableWindow::createOverMemory(mallocClientMemory(), &status, bytes.data.data(),
                                           int64_t(bytes.data.size()), false);
  }
  ~Window() {
    if (window != nullptr) window->destroy();
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
};

// A run whose item codes are the given glyph ids.
inline TextRun* runOfGlyphs(const std::vector<int32_t>& glyphs) {
  TextRun* run = runOfCodes(std::vector<int32_t>(glyphs.size(), 'a'));
  for (size_t i = 0; i < glyphs.size(); ++i) TextRun::setItemCode(run, int32_t(i), glyphs[i]);
  return run;
}

// A lookup of hand-built subtables (flags as given).
struct HandLookup {
  uint32_t type = 0;
  std::vector<TableBytes> subtables;
  uint32_t flags = 0;
};

// A GSUB or GPOS table holding only a LookupList of the lookups; the table
// offsets of the lookups go to `lookupOffsets`.
inline TableBytes lookupListTable(const std::vector<HandLookup>& lookups, std::vector<uint32_t>* lookupOffsets) {
  TableBytes bytes;
  bytes.u32(0x00010000).list({0, 0, 10});
  bytes.u16(uint32_t(lookups.size()));
  uint32_t at = 2 + 2 * uint32_t(lookups.size());
  for (const HandLookup& lookup : lookups) {
    bytes.u16(at);
    lookupOffsets->push_back(10 + at);
    uint32_t size = 6 + 2 * uint32_t(lookup.subtables.size());
    for (const TableBytes& subtable : lookup.subtables) size += subtable.size();
    at += size;
  }
  for (const HandLookup& lookup : lookups) {
    uint32_t n = uint32_t(lookup.subtables.size());
    bytes.list({lookup.type, lookup.flags, n});
    uint32_t offset = 6 + 2 * n;
    for (const TableBytes& subtable : lookup.subtables) {
      bytes.u16(offset);
      offset += subtable.size();
    }
    for (const TableBytes& subtable : lookup.subtables) {
      bytes.data.insert(bytes.data.end(), subtable.data.begin(), subtable.data.end());
    }
  }
  return bytes;
}

// The table of the lookups (lookupListTable) and a plan that applies lookup
// 0 to a run of the glyphs (each given `advance` when non-zero). The run
// stays for the caller to read.
struct HandLayout {
  TableBytes bytes;
  TextRun* run = nullptr;
  int32_t status = 0;
  int32_t end = 0;

  HandLayout(const std::vector<HandLookup>& lookups, const std::vector<int32_t>& glyphs, uint32_t tableTag,
             BacktrackOrderPredicate backtrackOrder = nullptr, LookupFilter* filter = nullptr,
             TableWindow* gdef = nullptr, int32_t advance = 0, PairSetOrder* pairSetOrder = nullptr,
             PairClassMemo* pairClasses = nullptr) {
    std::vector<uint32_t> lookupOffsets;
    bytes = lookupListTable(lookups, &lookupOffsets);
    Window w(bytes);
    LookupPlan plan;
    int32_t feature = 0;
    plan.count = 1;
    plan.lookupOffsets = &lookupOffsets[0];
    plan.featureIndices = &feature;
    plan.pairSetOrder = pairSetOrder;
    plan.pairClasses = pairClasses;
    run = runOfGlyphs(glyphs);
    int32_t n = int32_t(glyphs.size());
    if (advance != 0) {
      for (int32_t k = 0; k < n; ++k) TextRun::setItemAdjustUnits(run, k, 0, 0, advance, 0);
    }
    end = applyLookupPlan(mallocClientMemory(), &status, run, tableTag, w.window, gdef, &plan, 0, n, 0, n, filter,
                          backtrackOrder, nullptr);
  }
  ~HandLayout() { TextRun::destroy(run); }
  HandLayout(const HandLayout&) = delete;
  HandLayout& operator=(const HandLayout&) = delete;
  std::vector<int32_t> glyphs() const { return itemCodes(run); }
};

struct OpenedFont {
  std::vector<uint8_t> bytes;
  FontStream* stream = nullptr;
  Font* font = nullptr;
  int32_t status = 0;

  explicit OpenedFont(const std::string& path) : OpenedFont(readFile(path)) {}
  explicit OpenedFont(std::vector<uint8_t> data) : bytes(std::move(data)) {
    if (bytes.empty()) return;
    stream = FontStream::create(mallocClientMemory(), &status, bytes.data(), bytes.size(), 0, nullptr);
    if (stream != nullptr && status == 0) font = Font::open(mallocClientMemory(), &status, stream, 0);
  }
  ~OpenedFont() {
    Font::close(font);
    if (stream != nullptr) stream->destroy();
  }
  OpenedFont(const OpenedFont&) = delete;
  OpenedFont& operator=(const OpenedFont&) = delete;
};

inline std::string fixturePath(const std::string& name) { return std::string(BOOKENGINE_TEST_DATA) + "/text/" + name; }

// The glyph ids of the characters of a UTF-8 string of ASCII letters.
inline std::vector<int32_t> glyphsOf(const Font* font, const std::string& text) {
  std::vector<int32_t> glyphs;
  int32_t status = 0;
  for (unsigned char c : text) glyphs.push_back(int32_t(font->glyphForChar(&status, c)));
  return glyphs;
}

// Runs a command and gives its standard output; empty when it fails.
using testio::commandOutput;

// hb-shape's glyph ids for the text with only the listed features on, or
// nothing when the tool is missing.
inline std::vector<int32_t> oracleGlyphs(const std::string& fontPath, const std::string& text,
                                         const std::string& features, const std::string& script) {
  std::string off =
      "-ccmp,-locl,-rlig,-calt,-clig,-liga,-kern,-mark,-mkmk,-curs,-dist,-rclt,-rvrn,-abvm,-blwm,-frac,-numr,-dnom,"
      "-ltra,-ltrm";
  std::string out = commandOutput("hb-shape --no-glyph-names --no-positions --no-clusters --script=" + script +
                                  " --features='" + off + "," + features + "' '" + fontPath + "' '" + text +
                                  "' 2>/dev/null");
  std::vector<int32_t> glyphs;
  int32_t value = -1;
  for (char c : out) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    } else if (value >= 0) {
      glyphs.push_back(value);
      value = -1;
    }
  }
  return glyphs;
}

// A glyph where it is drawn: its origin after every advance before it (in
// visual order) plus its own offsets, and its x advance; font units.
struct Placed {
  int32_t glyph;
  int32_t x;
  int32_t y;
  int32_t advance;
  bool operator==(const Placed& o) const {
    return glyph == o.glyph && x == o.x && y == o.y && advance == o.advance;
  }
};

inline std::ostream& operator<<(std::ostream& out, const Placed& p) {
  return out << "{" << p.glyph << " " << p.x << "," << p.y << " +" << p.advance << "}";
}

// The run's items in visual order (reversed when `rightToLeft`) with pen
// positions accumulated from the x and y advances.
inline std::vector<Placed> placements(const TextRun* run, bool rightToLeft = false) {
  std::vector<Placed> out;
  int32_t penX = 0;
  int32_t penY = 0;
  int32_t n = TextRun::itemCount(run);
  for (int32_t k = 0; k < n; ++k) {
    int32_t i = rightToLeft ? n - 1 - k : k;
    out.push_back({TextRun::itemCode(run, i), penX + TextRun::itemXOffsetUnits(run, i),
                   penY + TextRun::itemYOffsetUnits(run, i), TextRun::itemAdvanceUnits(run, i)});
    penX += TextRun::itemAdvanceUnits(run, i);
    penY += TextRun::itemAcrossAdvanceUnits(run, i);
  }
  return out;
}

// Gives every item the font's advance of its glyph and no offsets.
inline void setFontAdvances(const Font* font, TextRun* run) {
  int32_t status = 0;
  for (int32_t i = 0; i < TextRun::itemCount(run); ++i) {
    int32_t advance = int32_t(font->horizontalAdvance(&status, uint32_t(TextRun::itemCode(run, i))));
    TextRun::setItemAdjustUnits(run, i, 0, 0, advance, 0);
  }
}

// hb-shape's glyphs and positions (font units, visual order) for the text
// with only the listed features on, or nothing when the tool is missing.
// `off` lists the features to turn off besides the common defaults (a
// feature named here or in `features` applies to every glyph, so joining
// forms are left to hb-shape's own choice unless turned off).
inline std::vector<Placed> oraclePlacements(const std::string& fontPath, const std::string& text,
                                            const std::string& features, const std::string& script,
                                            const std::string& direction, const std::string& off = "") {
  std::string defaults =
      "-ccmp,-locl,-rlig,-calt,-clig,-liga,-kern,-mark,-mkmk,-curs,-dist,-rclt,-rvrn,-abvm,-blwm,-frac,-numr,-dnom,"
      "-ltra,-ltrm,-rtla,-rtlm,-mset";
  std::string out = commandOutput("hb-shape --no-glyph-names --output-format=json --script=" + script +
                                  " --direction=" + direction + " --features='" + defaults + off + "," + features +
                                  "' '" + fontPath + "' '" + text + "' 2>/dev/null");
  std::vector<Placed> placed;
  int32_t penX = 0;
  int32_t penY = 0;
  auto field = [&out](size_t from, const char* key) {
    size_t at = out.find(key, from);
    return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + std::strlen(key));
  };
  for (size_t at = out.find("{\"g\":"); at != std::string::npos; at = out.find("{\"g\":", at + 1)) {
    int32_t g = field(at, "\"g\":");
    int32_t dx = field(at, "\"dx\":");
    int32_t dy = field(at, "\"dy\":");
    int32_t ax = field(at, "\"ax\":");
    int32_t ay = field(at, "\"ay\":");
    placed.push_back({g, penX + dx, penY + dy, ax});
    penX += ax;
    penY += ay;
  }
  return placed;
}

}  // namespace mtext::cts::testing
