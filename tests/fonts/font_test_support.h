#pragma once

// Helpers of the font engine tests: font files in memory, programs over
// them, the FreeType oracle and outline comparison.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../fontscaler/test_support.h"
#include "../pdf/store/pdf_test_support.h"
#include "base/matrix.h"
#include "fonts/cff_font_program.h"
#include "fonts/font_program.h"
#include "fonts/sfnt_font_program.h"
#include "runtime/block.h"
#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::fonts::testing {

using mtext::cts::testing::readFile;

using pdf::store::testing::raisedCode;

// Runs a python script of this folder with the system python (which has
// the FreeType binding and fonttools); its output, or "" on failure.
inline std::string runScript(const std::string& script, const std::string& arguments) {
  return mtext::cts::testing::runPythonScript(
      std::string(BOOKENGINE_TEST_DATA) + "/../fonts/" + script, arguments);
}

// An outline point: coordinates and whether it lies on the curve.
struct OutlinePoint {
  double x;
  double y;
  bool on;
};
using Contour = std::vector<OutlinePoint>;
struct Outline : std::vector<Contour> {
  int snapped = 0;  // levels of composite offsets the engine rounds to its grid
};

// Glyph outlines FreeType reads unhinted at one pixel per font unit (26.6
// coordinates). Quadratic controls are raised to cubic ones. Keyed by glyph.
// With `exact`, an OpenType CFF font's charstrings are evaluated by fonttools.
inline std::vector<std::pair<int, Outline>> parseOutlines(const std::string& text);

inline std::vector<std::pair<int, Outline>> oracleOutlines(const std::string& font, int face,
                                                           int first, int count,
                                                           bool exact = false) {
  return parseOutlines(runScript("outline_oracle.py", "'" + font + "' " + std::to_string(face) +
                                                         " " + std::to_string(first) + " " +
                                                         std::to_string(count) +
                                                         (exact ? " exact" : "")));
}

// Outlines in the oracles' text format: per glyph "glyph <index> <contours>
// <snapped>", then per contour "<points> x y tag ...".
inline std::vector<std::pair<int, Outline>> parseOutlines(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::pair<int, Outline>> glyphs;
  std::string word;
  while (in >> word) {
    int glyph, contours, snapped;
    in >> glyph >> contours >> snapped;
    Outline outline;
    outline.snapped = snapped;
    for (int c = 0; c < contours; ++c) {
      int points;
      in >> points;
      std::vector<std::pair<OutlinePoint, int>> raw;
      for (int i = 0; i < points; ++i) {
        double x, y;
        int tag;
        in >> x >> y >> tag;
        raw.push_back({{x, y, tag == 1}, tag});
      }
      // Quadratic controls become cubic ones (exact degree elevation), the
      // contour starting at its first point when that is on the curve, else
      // at the second when that is, else at the midpoint of the two.
      Contour contour;
      const int n = static_cast<int>(raw.size());
      bool quadratic = false;
      for (auto& p : raw) quadratic |= p.second == 0;
      if (!quadratic || n <= 2) {
        for (auto& p : raw) contour.push_back(p.first);
      } else {
        auto pt = [&](int i) { return raw[static_cast<size_t>((i + n) % n)].first; };
        auto mid = [](OutlinePoint a, OutlinePoint b) {
          return OutlinePoint{(a.x + b.x) / 2, (a.y + b.y) / 2, true};
        };
        int walk;
        if (pt(0).on) {
          contour.push_back(pt(0));
          walk = 1;
        } else if (pt(1).on) {
          contour.push_back(pt(1));
          walk = 2;
        } else {
          contour.push_back(mid(pt(0), pt(1)));
          walk = 1;
        }
        OutlinePoint current = contour.back();
        bool consumedStart = false;
        auto curve = [&](int i) {
          OutlinePoint c = pt(i), next = pt(i + 1);
          OutlinePoint end = next.on ? next : mid(c, next);
          contour.push_back({current.x + 2 * (c.x - current.x) / 3,
                             current.y + 2 * (c.y - current.y) / 3, false});
          contour.push_back({end.x + 2 * (c.x - end.x) / 3, end.y + 2 * (c.y - end.y) / 3, false});
          contour.push_back(end);
          current = end;
          return next.on;
        };
        for (int i = walk; i < n; ++i) {
          if (pt(i).on) {
            contour.push_back(pt(i));
            current = pt(i);
          } else if (curve(i)) {
            if (i == n - 1) consumedStart = true;
            ++i;
          }
        }
        if (pt(0).on) {
          if (!consumedStart) contour.push_back(pt(0));
        } else if (!curve(0) && walk == 2) {
          contour.push_back(pt(1));
        }
      }
      outline.push_back(contour);
    }
    glyphs.push_back({glyph, outline});
  }
  return glyphs;
}

// The outline with every coordinate multiplied by `factor`.
inline Outline scaled(Outline outline, double factor) {
  for (Contour& c : outline) {
    for (OutlinePoint& p : c) {
      p.x *= factor;
      p.y *= factor;
    }
  }
  return outline;
}

// The contours of a path, mapped through `m`.
inline Outline pathOutline(const imaging::Path& path, const imaging::Matrix& m) {
  Outline outline;
  Contour contour;
  auto flush = [&] {
    if (!contour.empty()) outline.push_back(contour);
    contour.clear();
  };
  path.forEach([&](const imaging::PathPoint& p) {
    if (p.kind == imaging::kClose) {
      flush();
      return;
    }
    if (p.kind == imaging::kMoveTo) flush();
    imaging::FloatPoint q = imaging::transformPoint(m, {p.x, p.y});
    contour.push_back({q.x, q.y, p.kind != imaging::kCurve || false});
  });
  flush();
  // Curve records: only the third of each group of three is on the curve.
  for (Contour& c : outline) {
    int run = 0;
    for (OutlinePoint& p : c) {
      if (!p.on) {
        ++run;
        if (run == 3) {
          p.on = true;
          run = 0;
        }
      } else {
        run = 0;
      }
    }
  }
  return outline;
}

// Drops single-point contours and a closing point that repeats the start.
inline Outline normalised(Outline outline, double tolerance) {
  Outline out;
  for (Contour c : outline) {
    if (c.size() > 1) {
      const OutlinePoint& first = c.front();
      const OutlinePoint& last = c.back();
      if (last.on && std::fabs(last.x - first.x) <= tolerance &&
          std::fabs(last.y - first.y) <= tolerance) {
        c.pop_back();
      }
    }
    if (c.size() > 2) out.push_back(c);  // fewer points enclose nothing
  }
  return out;
}

// Empty when the outlines agree within the tolerances, else a description.
inline std::string compareOutlines(const Outline& want, const Outline& got, double xTolerance,
                                   double yTolerance) {
  Outline a = normalised(want, std::max(xTolerance, yTolerance));
  Outline b = normalised(got, std::max(xTolerance, yTolerance));
  if (a.size() != b.size()) {
    return "contours " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
  }
  for (size_t c = 0; c < a.size(); ++c) {
    if (a[c].size() != b[c].size()) {
      return "contour " + std::to_string(c) + " points " + std::to_string(a[c].size()) + " vs " +
             std::to_string(b[c].size());
    }
    for (size_t i = 0; i < a[c].size(); ++i) {
      const OutlinePoint& p = a[c][i];
      const OutlinePoint& q = b[c][i];
      if (p.on != q.on || std::fabs(p.x - q.x) > xTolerance || std::fabs(p.y - q.y) > yTolerance) {
        std::ostringstream s;
        s << "contour " << c << " point " << i << ": (" << p.x << ", " << p.y << ", " << p.on
          << ") vs (" << q.x << ", " << q.y << ", " << q.on << ")";
        return s.str();
      }
    }
  }
  return "";
}

// The font with its control value program replaced by INSTCTRL 1 (grid
// fitting off) and a jump past its end: the engine then draws every glyph
// unhinted, as the unhinted oracle does.
inline std::vector<uint8_t> withoutHinting(std::vector<uint8_t> bytes) {
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(bytes[at] << 8 | bytes[at + 1]); };
  auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  if (bytes.size() < 12) return bytes;
  const uint32_t tables = u16(4);
  for (uint32_t i = 0; i < tables && 12 + 16 * (i + 1) <= bytes.size(); ++i) {
    const size_t record = 12 + 16 * size_t{i};
    if (u32(record) != 0x70726570) continue;  // 'prep'
    const size_t offset = u32(record + 8), length = u32(record + 12);
    const uint8_t program[] = {0xB1, 1, 1, 0x8E, 0xB8, 0x7F, 0xFF, 0x1C};
    if (length >= sizeof program && offset + length <= bytes.size()) {
      std::copy(program, program + sizeof program, bytes.begin() + static_cast<long>(offset));
    }
  }
  return bytes;
}

// A test with a runtime context and font data held in memory.
class FontTest : public ::testing::Test {
 protected:
  // A memory block source over `bytes`, which the test keeps alive.
  RCPtr<BlockSource> memorySource(const std::vector<uint8_t>& bytes) {
    return pdf::store::testing::memorySource(context, bytes.data(), bytes.size());
  }
  // An sfnt or CFF program over `bytes`, which the test keeps alive; the
  // source the program reads is held in `source` until the next open.
  // Raises as the program's constructor does.
  RCPtr<SfntFontProgram> openSfnt(const std::vector<uint8_t>& bytes) {
    source = memorySource(bytes);
    return RCPtr<SfntFontProgram>::adopt(context, constructInBlock<SfntFontProgram>(context, context, *source));
  }
  RCPtr<CffFontProgram> openCff(const std::vector<uint8_t>& bytes, bool glyphSelector) {
    source = memorySource(bytes);
    return RCPtr<CffFontProgram>::adopt(
        context, constructInBlock<CffFontProgram>(context, context, *source, glyphSelector));
  }

  // The engine's outline of `glyph` drawn at `scale` device units per em (the
  // font matrix times `scale`), read back through the residual transform the
  // program answers, or, with `hintingSpace`, through its y direction alone
  // (the hinting space runs y down when the residual flips it back).
  Outline engineOutline(FontProgram& program, uint32_t glyph, float scale, bool hintingSpace = false) {
    TransientHeapMark mark(context.transientHeap());
    imaging::Path path(context.transientHeap());
    imaging::Matrix residual, matrix;
    imaging::concatMatrix(matrix, program.getFontMatrix(), imaging::Matrix{scale, 0, 0, scale, 0, 0});
    program.getGlyphOutline(path, residual, glyph, matrix);
    if (hintingSpace) return pathOutline(path, imaging::Matrix{1, 0, 0, residual.d < 0 ? -1.0f : 1.0f, 0, 0});
    return pathOutline(path, residual);
  }

  AppContext context;
  RCPtr<BlockSource> source;  // after context: released before it
};

}  // namespace quorrin::fonts::testing
