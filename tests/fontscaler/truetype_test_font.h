/*
 * Builds big-endian table bytes in memory and lends them to the code under test. The glyph
 * builders return 'glyf' records, which trueTypeFont joins into one table while noting where each
 * starts, then derives 'loca', 'hmtx' and 'maxp' from the same glyph list so that their counts
 * agree. The lender takes a client pointer to itself in its static callbacks, locks a span of the
 * font's table for each request and drops it again on release. Its font has to be set before the
 * first request.
 */
#pragma once

// Small TrueType fonts for the scaler tests: simple and composite glyphs,
// their metrics and the maximum profile.

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "fontscaler/font.h"
#include "fontscaler/font_stream.h"
#include "fontscaler/table_window.h"
#include "sfnt_builder.h"

namespace mtext::cts::testing {

struct Point {
  int32_t x, y;
  bool on = true;
};

// Simple glyph bytes: contours of points, plain flags and 16-bit deltas.
inline Bytes simpleGlyph(const std::vector<std::vector<Point>>& contours, const Bytes& instructions = {}) {
  // The box starts inside out so that the first point replaces all four limits; a glyph without
  // points keeps these start values.
  int32_t xMin = 32767, yMin = 32767, xMax = -32768, yMax = -32768;
  std::vector<Point> all;
  for (const auto& c : contours) all.insert(all.end(), c.begin(), c.end());
  for (const Point& p : all) {
    xMin = std::min(xMin, p.x), yMin = std::min(yMin, p.y);
    xMax = std::max(xMax, p.x), yMax = std::max(yMax, p.y);
  }
  Bytes b;
  put16(b, uint32_t(contours.size()));
  for (int32_t v : {xMin, yMin, xMax, yMax}) put16(b, uint32_t(v) & 0xFFFF);
  uint32_t end = 0;
  // The format stores the index of each contour's last point, not its size: contours of 4 and 3
  // points give 3 and 6.
  for (const auto& c : contours) put16(b, (end += uint32_t(c.size())) - 1);
  put16(b, uint32_t(instructions.size()));
  b.insert(b.end(), instructions.begin(), instructions.end());
  // Bit 0 marks a point on the curve. The short-vector, same and repeat bits stay clear, so each
  // coordinate below must take a full 16-bit delta.
  for (const Point& p : all) b.push_back(p.on ? 1 : 0);
  int32_t last = 0;
  // Deltas run on across contour borders, and negative ones wrap to two's complement: x going from
  // 10 to 4 writes 0xFFFA.
  for (const Point& p : all) put16(b, uint32_t(p.x - last) & 0xFFFF), last = p.x;
  last = 0;
  for (const Point& p : all) put16(b, uint32_t(p.y - last) & 0xFFFF), last = p.y;
  return b;
}

// One component record.
struct Component {
  uint32_t glyph;
  int32_t arg1 = 0, arg2 = 0;
  uint32_t flags = 0x0002 | 0x0001;  // offsets as words
  std::vector<int32_t> scales = {};  // 2.14 values, as the flags ask
};

// The contour count of -1, written as 0xFFFF, is what marks a composite. The box is written as
// given and not worked out from the components.
inline Bytes compositeGlyph(const std::vector<Component>& components, std::vector<int32_t> box = {0, 0, 0, 0},
                            const Bytes& instructions = {}) {
  Bytes b;
  put16(b, 0xFFFF);
  for (int32_t v : box) put16(b, uint32_t(v) & 0xFFFF);
  for (size_t i = 0; i < components.size(); ++i) {
    const Component& c = components[i];
    // 0x0020 says that another component follows, so the last one gets it only if its own flags
    // hold it. 0x0100 announces the instructions stored after the last record.
    uint32_t flags = c.flags | (i + 1 < components.size() ? 0x0020 : 0) | (instructions.empty() ? 0 : 0x0100);
    put16(b, flags);
    put16(b, c.glyph);
    // Bit 0 sets the argument width: two words here, two single bytes otherwise. Readers find the
    // next record by this bit, so the two must agree.
    if (flags & 1) {
      put16(b, uint32_t(c.arg1) & 0xFFFF);
      put16(b, uint32_t(c.arg2) & 0xFFFF);
    } else {
      b.push_back(uint8_t(c.arg1));
      b.push_back(uint8_t(c.arg2));
    }
    for (int32_t s : c.scales) put16(b, uint32_t(s) & 0xFFFF);
  }
  if (!instructions.empty()) {
    put16(b, uint32_t(instructions.size()));
    b.insert(b.end(), instructions.begin(), instructions.end());
  }
  return b;
}

// Limits for 'maxp'. Nothing here compares them with the glyphs, so a test can declare less than
// its glyphs use.
struct Profile {
  uint32_t maxPoints = 64, maxContours = 8, maxCompositePoints = 64, maxCompositeContours = 8;
  uint32_t maxTwilightPoints = 4, maxStorage = 8, maxFunctionDefs = 4, maxInstructionDefs = 0;
  uint32_t maxStackElements = 32, maxComponentElements = 4, maxComponentDepth = 2;
};

inline Bytes maxpTable(uint32_t numGlyphs, const Profile& p) {
  Bytes b;
  put32(b, 0x00010000);
  // The order is fixed by version 1.0 of the table; the 2 stands in the place of maxZones.
  for (uint32_t v : {numGlyphs, p.maxPoints, p.maxContours, p.maxCompositePoints, p.maxCompositeContours, 2u,
                     p.maxTwilightPoints, p.maxStorage, p.maxFunctionDefs, p.maxInstructionDefs, p.maxStackElements,
                     0u, p.maxComponentElements, p.maxComponentDepth}) {
    put16(b, v);
  }
  return b;
}

// Empty bytes give a glyph without an outline: its 'loca' entry equals the next one.
struct GlyphSpec {
  Bytes bytes;
  uint32_t advance = 0;
  int32_t leftBearing = 0;
};

// A TrueType font of the given glyphs; `long` picks 32-bit 'loca' offsets,
// `loca` (when not empty) replaces the computed offsets.
inline Bytes trueTypeFont(const std::vector<GlyphSpec>& glyphs, const Profile& profile, uint32_t unitsPerEm = 1024,
                          bool longLoca = false, std::vector<uint32_t> loca = {},
                          std::map<std::string, Bytes> extra = {}) {
  Bytes glyf;
  std::vector<uint32_t> offsets;
  for (const GlyphSpec& g : glyphs) {
    offsets.push_back(uint32_t(glyf.size()));
    glyf.insert(glyf.end(), g.bytes.begin(), g.bytes.end());
    // Short 'loca' entries hold half the offset, so each glyph has to start at an even one.
    if (glyf.size() % 2) glyf.push_back(0);
  }
  // One entry more than there are glyphs: the length of the last is found from it.
  offsets.push_back(uint32_t(glyf.size()));
  // Replacement offsets are in bytes too; the short form still halves them.
  if (!loca.empty()) offsets = loca;
  Bytes locaBytes;
  for (uint32_t o : offsets) longLoca ? put32(locaBytes, o) : put16(locaBytes, o / 2);
  Bytes head = headTable(unitsPerEm);
  set16(head, 50, longLoca ? 1 : 0);
  Bytes hhea(36, 0);
  set16(hhea, 0, 1);
  set16(hhea, 4, 800);
  set16(hhea, 6, uint32_t(-200) & 0xFFFF);
  // As many full metric records as glyphs, matching the 'hmtx' loop below.
  set16(hhea, 34, uint32_t(glyphs.size()));
  Bytes hmtx;
  for (const GlyphSpec& g : glyphs) put16(hmtx, g.advance), put16(hmtx, uint32_t(g.leftBearing) & 0xFFFF);
  std::map<std::string, Bytes> tables = {{"head", head},
                                         {"hhea", hhea},
                                         {"hmtx", hmtx},
                                         {"maxp", maxpTable(uint32_t(glyphs.size()), profile)},
                                         {"loca", locaBytes},
                                         {"glyf", glyf},
                                         {"cmap", cmapFormat4({})}};
  // Comes last so that a given table wins over the built one of the same tag.
  for (auto& [tag, bytes] : extra) tables[tag] = bytes;
  return buildSfnt(tables);
}

// Lends table bytes to the TrueType scaler straight from the font's windows
// and keeps what is lent, so that a test can check everything came back.
struct TableLender {
  // Borrowed: the font has to outlive the lender's open spans.
  const Font* font = nullptr;
  std::vector<std::pair<TableWindow*, TableSpan>> spans;
  bool unknownRelease = false;

  static FontTable tableOf(uint32_t tag) {
    switch (tag) {
      case makeTag('l', 'o', 'c', 'a'): return kTableLoca;
      case makeTag('m', 'a', 'x', 'p'): return kTableMaxp;
      case makeTag('c', 'v', 't', ' '): return kTableCvt;
      case makeTag('p', 'r', 'e', 'p'): return kTablePrep;
      case makeTag('g', 'l', 'y', 'f'): return kTableGlyf;
      case makeTag('f', 'p', 'g', 'm'): return kTableFpgm;
      // Any tag not listed above ends up here, not just 'hdmx'.
      default: return kTableHdmx;
    }
  }
  static const uint8_t* lend(uint32_t tag, uint32_t offset, uint32_t length, void* client) {
    auto* l = static_cast<TableLender*>(client);
    TableWindow* window = l->font->tableWindow(tableOf(tag));
    if (window == nullptr) return nullptr;
    TableSpan span;
    span.offset = offset;
    span.length = length;
    int32_t status = 0;
    window->lockSpan(&status, &span);
    // A span of another length than asked counts as a failure. It may be locked all the same, so
    // it is unlocked before null is returned.
    if (status != 0 || span.length != int64_t(length) || span.pointer == nullptr) {
      if (span.base != nullptr) window->unlockSpan(&span);
      return nullptr;
    }
    l->spans.emplace_back(window, span);
    return span.pointer;
  }
  static void giveBack(const void* pointer, void* client) {
    auto* l = static_cast<TableLender*>(client);
    for (size_t i = 0; i < l->spans.size(); ++i) {
      // The pointer is the only key. If the same address was lent twice, each release gives back
      // one entry.
      if (l->spans[i].second.pointer == pointer) {
        l->spans[i].first->unlockSpan(&l->spans[i].second);
        l->spans.erase(l->spans.begin() + long(i));
        return;
      }
    }
    // Reached for a pointer that is not on loan, such as one released twice.
    l->unknownRelease = true;
  }
};

}  // namespace mtext::cts::testing
