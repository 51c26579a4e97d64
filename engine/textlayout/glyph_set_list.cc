/*
 * Lays out the glyph sets and clusters of one run by replaying its glyph program into callback
 * sinks, and answers questions about them through two stateless accessors. Building a list just
 * stores its source; ensureGlyphs and ensureClusters replay the program on first read, once to
 * count and once to fill, and keep the results in the list. A set is a small record of its list,
 * its index and a cached first cluster, so what it reports comes from the shared list. Accessor
 * methods must run the layout step they need before they index the list's arrays. Clusters hold
 * program text positions, which the source map converts to and from source offsets.
 */
#include "textlayout/glyph_set_list.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "fontscaler/font.h"
#include "foundation/predefined_atoms.h"
#include "foundation/struct_type.h"
#include "foundation/tuple.h"
#include "text/geometry_helpers.h"
#include "text/glyph_program.h"
#include "text/text_client.h"
#include "textlayout/font_core.h"
#include "textlayout/font_dict.h"
#include "textlayout/scaler_font_program.h"

namespace mtext::cts {
namespace {

// These seed the running minima and maxima of the cluster pass, so a value still equal to its seed
// means that nothing was recorded. They also answer for cluster edges that do not exist.
constexpr float kLowest = -3.4028235e38f;
constexpr float kHighest = 3.4028235e38f;
constexpr int32_t kNoOrientation = 4;

// One caret stop in line coordinates with y downward, so top is less than bottom. For a rotated
// cluster the text advances along y, and left and right span the line's thickness instead.
struct GlyphCluster {
  float left;
  float middle;
  float right;
  float top;
  float bottom;
  // Positions in the program's text, not source offsets. Subtract source.textStart and go through
  // sourceOffset before handing one out.
  uint32_t startPosition;
  uint32_t endPosition;
  bool rotated;
};

// Set 0 starts at glyph 0 and has no entry; the entry for set s is at index s - 1. x is the line x
// of the set's first glyph and serves as the box edge between neighbouring sets.
struct SetBoundary {
  int32_t firstGlyph;
  float x;
};

// The list record. Its arrays are vectors, so a copy of the value owns
// copies of them and every glyph slot starts zeroed.
struct GlyphSetList {
  GlyphSetListSource source;
  // Set once and not cleared here, so the arrays below are sized a single time and pointers into
  // setMatrices stay good while the list lives.
  bool glyphsLaidOut = false;
  std::vector<float> positions;  // x, y per glyph
  std::vector<uint32_t> glyphIDs;
  std::vector<int32_t> orientations;
  std::vector<SetBoundary> boundaries;  // first glyph of sets 1, 2, ...
  std::vector<const Font*> setFonts;
  // The glyph matrix of each set: the list's, scaled to the set's own size
  // where its glyphs are set smaller or larger (synthesized small capitals).
  std::vector<std::array<float, 6>> setMatrices;
  bool clustersBuilt = false;
  std::vector<GlyphCluster> clusters;
  // Diagonal matrix of the run's font size; entry 0 also scales font metrics from em units to line
  // units.
  float matrix[6] = {0, 0, 0, 0, 0, 0};

  int32_t glyphCount() const { return static_cast<int32_t>(glyphIDs.size()); }
  // At least 1: a run without glyphs still has one set, which is empty.
  int32_t setCount() const { return static_cast<int32_t>(boundaries.size()) + 1; }
  int32_t clusterCount() const { return static_cast<int32_t>(clusters.size()); }
  // Falls back to the run's default font for an index outside the table, for a null entry, and as
  // long as ensureGlyphs has not filled the table.
  const Font* setFont(int32_t s) const {
    return s >= 0 && size_t(s) < setFonts.size() && setFonts[size_t(s)] != nullptr
               ? setFonts[size_t(s)]
               : source.defaultFont;
  }
  // With 7 glyphs and boundaries at glyphs 3 and 5, the sets cover glyphs 0-2, 3-4 and 5-6: set 1
  // starts at boundaries[0] and ends before boundaries[1].
  int32_t firstGlyphOf(int32_t s) const { return s <= 0 ? 0 : boundaries[size_t(s - 1)].firstGlyph; }
  int32_t endGlyphOf(int32_t s) const {
    return s + 1 >= setCount() ? glyphCount() : boundaries[size_t(s)].firstGlyph;
  }
  void ensureGlyphs();
  void ensureClusters();
  int32_t clusterAt(float x, float y) const;
  float leadingEdge(int32_t k) const;
  int32_t sourceOffset(int32_t runPosition) const;
  int32_t runPosition(int32_t sourceOffset) const;
};

// Payload of a set Value. It copies nothing from the list, so the record stays valid when the list
// is laid out later.
struct GlyphSetRecord {
  uft::Value list;
  int32_t setIndex;
  int32_t firstCluster;  // -1 until computed
};

// Declared ahead because listOf and setOf need the descriptors, while the descriptors need the
// query functions, which need the accessors defined further down.
const uft::StructDescriptor* listDescriptor();
const uft::StructDescriptor* setDescriptor();

GlyphSetList* listOf(const uft::Value& value) {
  return uft::structPayload<GlyphSetList>(value, listDescriptor());
}
GlyphSetRecord* setOf(const uft::Value& value) {
  return uft::structPayload<GlyphSetRecord>(value, setDescriptor());
}

// A null program plays nothing, so a counting pass over it ends with zero.
void play(const ProgramHolder& program, GlyphProgramSink* sink) {
  if (program != nullptr) GlyphProgram::play(program.get(), sink);
}

// Counting pass: glyphs of the owner and the number of sets they form.
struct CountPass {
  // The sink must stay the first member in this and the other pass structs: the callbacks receive
  // a GlyphProgramSink pointer and cast it back to the whole pass.
  GlyphProgramSink sink;
  const void* owner;
  int32_t glyphs = 0;
  int32_t sets = 0;
  const Font* lastFont = nullptr;
  int32_t lastOrientation = kNoOrientation;
  float lastSize = -1;
  bool rotated = false;
};

// A program can hold glyphs of several owners, so those of others are skipped. A set ends where
// font, orientation or size changes: sizes 10, 10, 8 in one font and orientation make two sets.
// The fill pass compares the same three values.
int32_t countGlyph(GlyphProgramSink* sink, const Font* font, uint32_t, float size, int32_t,
                   void* owner, float, float, int32_t rotation) {
  auto* pass = reinterpret_cast<CountPass*>(sink);
  if (owner != pass->owner) return 0;
  ++pass->glyphs;
  const int32_t orientation = pass->rotated ? 1 : rotation;
  if (font != pass->lastFont || orientation != pass->lastOrientation || size != pass->lastSize) {
    pass->lastFont = font;
    pass->lastOrientation = orientation;
    pass->lastSize = size;
    ++pass->sets;
  }
  return 0;
}

// An object marker takes a glyph slot but leaves the last font, orientation and size alone, so it
// neither starts nor splits a set.
int32_t countMarker(GlyphProgramSink* sink, ProgramWord, int32_t, void* owner, float, float,
                    int32_t) {
  auto* pass = reinterpret_cast<CountPass*>(sink);
  if (owner == pass->owner) ++pass->glyphs;
  return 0;
}

// Glyphs inside a quarter-turned nested program count as orientation 1 whatever rotation they
// report. The earlier state is put back afterwards for the glyphs that follow in the outer
// program.
int32_t countNested(GlyphProgramSink* sink, const GlyphProgram* program, float, float,
                    int32_t rotation) {
  auto* pass = reinterpret_cast<CountPass*>(sink);
  const bool was = pass->rotated;
  if (rotation == 1) pass->rotated = true;
  GlyphProgram::play(program, sink);
  pass->rotated = was;
  return 0;
}

// Filling pass: positions (y downward), ids, orientations and set starts.
struct FillPass {
  GlyphProgramSink sink;
  GlyphSetList* list;
  int32_t glyph = 0;
  int32_t set = 0;
  const Font* lastFont = nullptr;
  int32_t lastOrientation = kNoOrientation;
  float lastSize = -1;
  float offsetX = 0;
  float offsetY = 0;
  bool rotated = false;
};

int32_t fillGlyph(GlyphProgramSink* sink, const Font* font, uint32_t id, float size, int32_t,
                  void* owner, float x, float y, int32_t rotation) {
  auto* pass = reinterpret_cast<FillPass*>(sink);
  GlyphSetList& list = *pass->list;
  if (owner != list.source.owner || pass->glyph >= list.glyphCount()) return 0;
  // Nested coordinates are relative to the nested program, so the point is turned first and then
  // moved by the nested origin; the other order would turn the origin too.
  if (pass->rotated) {
    rotateQuarterTurns(1, &x, &y);
    x += pass->offsetX;
    y += pass->offsetY;
    rotation = 1;
  }
  const size_t g = size_t(pass->glyph);
  // The program's y points up and the list's points down, hence the sign change.
  list.positions[2 * g] = x;
  list.positions[2 * g + 1] = -y;
  list.glyphIDs[g] = id;
  list.orientations[g] = rotation;
  if (font != pass->lastFont || rotation != pass->lastOrientation || size != pass->lastSize) {
    pass->lastFont = font;
    pass->lastOrientation = rotation;
    pass->lastSize = size;
    // The first set needs no boundary, so set number n is written to slot n - 1. The size checks
    // here and below keep the writes inside what the counting pass allocated.
    if (pass->set > 0 && size_t(pass->set - 1) < list.boundaries.size()) {
      list.boundaries[size_t(pass->set - 1)] = {pass->glyph, x};
    }
    if (size_t(pass->set) < list.setFonts.size()) {
      list.setFonts[size_t(pass->set)] = font;
      // The program gives the size of the item, the list the run's.
      const float scale = size > 0 && list.source.size > 0 ? size / list.source.size : 1;
      // Only the four scale entries change. With a run size of 10, an item set at size 8 gives
      // scale 0.8, so an entry of 10 becomes 8.
      std::array<float, 6>& m = list.setMatrices[size_t(pass->set)];
      for (size_t k = 0; k < 4; ++k) m[k] = list.matrix[k] * scale;
    }
    ++pass->set;
  }
  ++pass->glyph;
  return 0;
}

int32_t fillMarker(GlyphProgramSink* sink, ProgramWord, int32_t, void* owner, float, float,
                   int32_t) {
  auto* pass = reinterpret_cast<FillPass*>(sink);
  if (owner == pass->list->source.owner) ++pass->glyph;  // the slot stays (0, 0), id 0
  return 0;
}

// Only a quarter turn needs the nested origin, which fillGlyph adds to each glyph; glyphs of other
// nested programs are stored with the coordinates they come with.
int32_t fillNested(GlyphProgramSink* sink, const GlyphProgram* program, float x, float y,
                   int32_t rotation) {
  auto* pass = reinterpret_cast<FillPass*>(sink);
  if (rotation == 1) {
    pass->offsetX = x;
    pass->offsetY = y;
    pass->rotated = true;
    pass->lastOrientation = 1;
  }
  GlyphProgram::play(program, sink);
  pass->offsetX = 0;
  pass->offsetY = 0;
  pass->rotated = false;
  return 0;
}

// The first replay finds the array sizes and the second writes by index. The flag is set before
// the work, so a run without glyphs, which leaves here early with empty arrays, is not replayed on
// every read.
void GlyphSetList::ensureGlyphs() {
  if (glyphsLaidOut) return;
  glyphsLaidOut = true;
  CountPass count{{countGlyph, countMarker, countNested, nullptr}, source.owner};
  play(source.program, &count.sink);
  if (count.glyphs == 0) return;
  positions.assign(2 * size_t(count.glyphs), 0.0f);
  glyphIDs.assign(size_t(count.glyphs), 0);
  orientations.assign(size_t(count.glyphs), 0);
  if (count.sets > 1) boundaries.assign(size_t(count.sets - 1), SetBoundary{0, 0.0f});
  setFonts.assign(size_t(std::max(count.sets, 1)), nullptr);
  setMatrices.assign(size_t(std::max(count.sets, 1)),
                     std::array<float, 6>{matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]});
  FillPass fill{{fillGlyph, fillMarker, fillNested, nullptr}, this};
  play(source.program, &fill.sink);
}

// Cluster passes.
struct ClusterCountPass {
  GlyphProgramSink sink;
  GlyphSetList* list;
  // Starts equal to source.annotationContent, so that clusters at the top level of the program
  // match the list's kind until a nested program is played.
  bool inAnnotation = false;
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // as the program gives them
  std::vector<uint32_t> bounds;  // their starts and ends, sorted, on a reordered line
};

// The program end of the cluster starting at p: on a reordered line the
// next start or end after p of the line's clusters, as the cluster's own
// text ends where the text of another begins.
uint32_t clusterEnd(const std::vector<uint32_t>& bounds, uint32_t p, uint32_t q) {
  // For a cluster 3 to 9 with sorted bounds 3, 5, 7, 9 the end becomes 5. An empty cluster keeps
  // its own end, and so does every cluster when bounds is empty, as it is on a line that is not
  // reordered.
  const auto next = std::upper_bound(bounds.begin(), bounds.end(), p);
  return p == q || next == bounds.end() ? q : *next;
}

// A nested program that is not a quarter turn is taken as annotation content; a quarter-turned one
// keeps the current state, since it holds the run's own text turned on its side.
int32_t countClusterNested(GlyphProgramSink* sink, const GlyphProgram* program, float, float,
                           int32_t rotation) {
  auto* pass = reinterpret_cast<ClusterCountPass*>(sink);
  if (rotation != 1) pass->inAnnotation = true;
  GlyphProgram::play(program, sink);
  pass->inAnnotation = false;
  return 0;
}

// Half-open ranges: a cluster that merely touches the run at either end does not overlap it. An
// empty run at 5 is overlapped by a cluster 3 to 7 but not by 3 to 5 or 5 to 8.
bool overlapsRun(const GlyphSetListSource& s, uint32_t p, uint32_t q) {
  return p < s.textEnd && q > s.textStart;
}

// Ranges are collected before any is tested against the run, because on a reordered line
// clusterEnd needs the bounds of all the clusters first.
int32_t countCluster(GlyphProgramSink* sink, float, float, float, int32_t start, int32_t end,
                     int32_t, int32_t, int32_t) {
  auto* pass = reinterpret_cast<ClusterCountPass*>(sink);
  const GlyphSetListSource& s = pass->list->source;
  if (pass->inAnnotation != s.annotationContent) return 0;
  pass->ranges.emplace_back(uint32_t(start), uint32_t(end));
  if (s.reordered) {
    pass->bounds.push_back(uint32_t(start));
    pass->bounds.push_back(uint32_t(end));
  }
  return 0;
}

struct ClusterFillPass {
  GlyphProgramSink sink;
  GlyphSetList* list;
  size_t capacity;
  const std::vector<uint32_t>* bounds;
  float rightMost = kLowest;
  float leftMost = kHighest;
  float rotatedBottom = kLowest;
  float rotatedTop = kHighest;
  float nestedX = 0;
  float nestedY = 0;
  float ascentLine = 0;
  float descentLine = 0;
  const Font* lastFont = nullptr;
  int32_t lastOrientation = kNoOrientation;
  float baselineY = 0;
  bool rotated = false;
  bool inAnnotation = false;
};

// Follows the run's own glyphs to keep the baseline and the ascent and descent lines current for
// the clusters that fillCluster builds between them.
int32_t trackGlyphLine(GlyphProgramSink* sink, const Font* font, uint32_t, float size, int32_t,
                       void* owner, float, float y, int32_t rotation) {
  auto* pass = reinterpret_cast<ClusterFillPass*>(sink);
  GlyphSetList& list = *pass->list;
  if (owner != list.source.owner) return 0;
  // Clusters played before the first glyph off the zero baseline were built with baseline 0, so
  // they are moved to the real one. A glyph at y 3 takes a top of -8 to -11, the value later
  // clusters get from -8 plus the baseline of -3.
  if (pass->baselineY == 0 && -y != 0) {
    for (GlyphCluster& c : list.clusters) {
      c.top -= y;
      c.bottom -= y;
    }
  }
  pass->baselineY = -y;
  if (font != pass->lastFont || rotation != pass->lastOrientation) {
    pass->lastFont = font;
    pass->lastOrientation = rotation;
    const int32_t vertical = (rotation == 1 || rotation == 3) ? 1 : 0;
    const float upem = float(Font::unitsPerEm(font));
    if (font != nullptr && upem > 0) {
      int32_t status = 0;
      // Font units to line units, negated because y points down: a value of 800 at size 10 with
      // 1000 units per em gives -8. A null font or zero units per em keeps the previous lines.
      pass->ascentLine = -(size * float(font->baseline(&status, 4, vertical)) / upem);
      pass->descentLine = -(size * float(font->baseline(&status, 5, vertical)) / upem);
    }
  }
  return 0;
}

int32_t fillClusterNested(GlyphProgramSink* sink, const GlyphProgram* program, float x, float y,
                          int32_t rotation) {
  auto* pass = reinterpret_cast<ClusterFillPass*>(sink);
  if (rotation == 1) {
    pass->rotated = true;
  } else {
    pass->inAnnotation = true;
  }
  pass->nestedX = x;
  pass->nestedY = y;
  GlyphProgram::play(program, sink);
  pass->rotated = false;
  pass->inAnnotation = false;
  return 0;
}

// a, b and c are the left, middle and right of the cluster along its text direction. The same
// annotation and overlap tests as in the counting pass decide whether it belongs to this list.
int32_t fillCluster(GlyphProgramSink* sink, float a, float b, float c, int32_t start, int32_t end,
                    int32_t, int32_t, int32_t) {
  auto* pass = reinterpret_cast<ClusterFillPass*>(sink);
  GlyphSetList& list = *pass->list;
  const GlyphSetListSource& s = list.source;
  const uint32_t p = uint32_t(start);
  const uint32_t q = clusterEnd(*pass->bounds, p, uint32_t(end));
  if (pass->inAnnotation != s.annotationContent) return 0;
  // A cluster covering exactly the run, played after rotated ones, gives them all its horizontal
  // extent. With a = 20 and c = 30 they become left 20, middle 25, right 30, while each keeps its
  // own top and bottom.
  if (q == s.textEnd && p == s.textStart && !list.clusters.empty() && list.clusters[0].rotated) {
    for (GlyphCluster& k : list.clusters) {
      k.left = a;
      k.middle = (a + c) * 0.5f;
      k.right = c;
    }
    pass->rightMost = c;
    pass->leftMost = a;
  }
  if (!overlapsRun(s, p, q)) {
    // An empty run owns no neighbouring cluster but still needs a place on the line, so its box
    // collapses onto the adjoining edge: the right of the cluster ending there or the left of the
    // one starting there. If both exist, the one played last decides.
    if (s.textStart == s.textEnd) {
      if (q == s.textEnd) pass->leftMost = pass->rightMost = c;
      if (p == s.textEnd) pass->leftMost = pass->rightMost = a;
    }
    return 0;
  }
  if (list.clusters.size() >= pass->capacity) return 0;
  float top = pass->ascentLine + pass->baselineY;
  float bottom = pass->baselineY + pass->descentLine;
  // Annotation clusters are relative to their nested program. The origin is added to x but
  // subtracted from top and bottom, which already point down.
  if (s.annotationContent) {
    a += pass->nestedX;
    b += pass->nestedX;
    c += pass->nestedX;
    top -= pass->nestedY;
    bottom -= pass->nestedY;
  }
  if (pass->rotated) {
    const float ox = pass->nestedX;
    const float oy = pass->nestedY;
    // Half the line's thickness, laid on both sides of the nested x. Lines at -8 and 2 give 5, so
    // with the origin at 40 the cluster spans 35 to 45, while its text extent a to c becomes the
    // vertical one.
    const float h = (pass->descentLine - pass->ascentLine) * 0.5f;
    list.clusters.push_back({ox - h, ox, ox + h, -(c + oy), -(a + oy), p, q, true});
    pass->rotatedBottom = std::max(pass->rotatedBottom, -(a + oy));
    pass->rotatedTop = std::min(pass->rotatedTop, -(c + oy));
    pass->leftMost = ox - h;
    pass->rightMost = ox + h;
  } else {
    list.clusters.push_back({a, b, c, top, bottom, p, q, false});
    pass->rightMost = std::max(pass->rightMost, c);
    pass->leftMost = std::min(pass->leftMost, a);
  }
  return 0;
}

// Independent of ensureGlyphs: it replays the program itself and does not read the glyph arrays.
// Without a program it leaves the clusters empty and source.box as it was supplied.
void GlyphSetList::ensureClusters() {
  if (clustersBuilt) return;
  clustersBuilt = true;
  if (source.program == nullptr) return;
  ClusterCountPass count{{nullptr, nullptr, countClusterNested, countCluster}, this, source.annotationContent, {}, {}};
  play(source.program, &count.sink);
  std::sort(count.bounds.begin(), count.bounds.end());
  // Uses the same shortened ends as the fill pass, so the number found here is the capacity that
  // pass may fill.
  size_t owned = 0;
  for (const auto& [p, q] : count.ranges) {
    if (overlapsRun(source, p, clusterEnd(count.bounds, p, q))) ++owned;
  }
  VerticalMetrics metrics{0, 0, 0};
  // The run's own font, whether or not its glyphs were laid out first.
  if (const FontCore* core = FontCore::of(source.defaultFont)) metrics = core->metrics();
  ClusterFillPass fill{{trackGlyphLine, nullptr, fillClusterNested, fillCluster}, this, owned,
                       &count.bounds};
  // Starting lines from the default font, so clusters played before the run's first glyph, and
  // runs with no glyph at all, still get a height.
  fill.ascentLine = matrix[0] * metrics.ascent;
  fill.descentLine = matrix[0] * metrics.descent;
  fill.inAnnotation = source.annotationContent;
  clusters.reserve(owned);
  play(source.program, &fill.sink);
  float* box = source.box;
  // The box is known only after the replay, so readers of source.box must call ensureClusters
  // first. If no cluster was recorded, left and right keep their seeds, left above right.
  box[0] = fill.leftMost;
  box[2] = fill.rightMost;
  box[1] = fill.rotatedTop != kHighest ? fill.rotatedTop : fill.ascentLine + fill.baselineY;
  box[3] = fill.rotatedBottom != kLowest ? fill.rotatedBottom : fill.descentLine + fill.baselineY;
}

// A cluster that starts earlier in the text than the one before it in the list is read right to
// left, so its leading edge is its right side. Starts 5, 3 give the second cluster its right edge;
// the first cluster always uses its left.
float GlyphSetList::leadingEdge(int32_t k) const {
  if (k < 0 || k >= clusterCount()) return kLowest;
  const GlyphCluster& c = clusters[size_t(k)];
  return k > 0 && c.startPosition < clusters[size_t(k - 1)].startPosition ? c.right : c.left;
}

// Left and bottom edges belong to a cluster, right and top do not, so a point shared by two
// neighbours hits just one. A miss gives 0 left of the line origin and the cluster count
// elsewhere, so callers must allow for an index one past the end.
int32_t GlyphSetList::clusterAt(float x, float y) const {
  for (int32_t k = 0; k < clusterCount(); ++k) {
    const GlyphCluster& c = clusters[size_t(k)];
    if (c.left <= x && x < c.right && c.top < y && y <= c.bottom) return k;
  }
  return x < 0 ? 0 : clusterCount();
}

// Elements of the source map (an odd-length tuple of integers).
int32_t mapElement(const uft::Value& map, size_t i) { return uft::Tuple::at(map, i).asInt(); }

// Even elements are source lengths that the run leaves out, odd ones are lengths it keeps. With
// the map (2, 3, 4, 5, 1), run position 4 starts as 4 + 2 = 6, passes the first kept piece of 3
// and gains the gap of 4, giving 10. A position at the end of a piece moves past the gap after it.
// Without a map the offsets are equal.
int32_t GlyphSetList::sourceOffset(int32_t r) const {
  const uft::Value& map = source.sourceMap;
  if (map.isNull()) return r;
  const size_t n = uft::Tuple::length(map);
  int32_t result = r + mapElement(map, 0);
  int32_t sum = 0;
  for (size_t i = 1; i < n; i += 2) {
    sum += mapElement(map, i);
    if (sum > r || i + 1 >= n) break;
    result += mapElement(map, i + 1);
  }
  return result;
}

// The inverse walk, with sum in source units and taken in run units. With the map (2, 3, 4, 5, 1),
// offset 10 lies in the second piece, where sum is 14 and taken 8, giving 8 + 10 - 14 = 4. An
// offset inside a gap, such as 7, gives the start of the next piece, 3. Offsets past the last gap
// keep counting beyond the run.
int32_t GlyphSetList::runPosition(int32_t o) const {
  const uft::Value& map = source.sourceMap;
  if (map.isNull()) return o;
  const size_t n = uft::Tuple::length(map);
  int32_t sum = 0;
  int32_t taken = 0;
  for (size_t i = 0; 2 * i < n; ++i) {
    sum += mapElement(map, 2 * i);
    if (o <= sum) return taken;
    if (2 * i + 1 >= n) return taken + o - sum;
    const int32_t length = mapElement(map, 2 * i + 1);
    sum += length;
    taken += length;
    if (o < sum) return taken + o - sum;
  }
  return taken;
}

// The cluster holding set s's first glyph (cached in the set record).
int32_t firstClusterOfSet(GlyphSetList& list, GlyphSetRecord& set) {
  // Finding it needs both layouts, glyph positions to ask with and clusters to search. The result
  // may equal the cluster count when the glyph lies in no cluster.
  if (set.firstCluster < 0) {
    list.ensureGlyphs();
    list.ensureClusters();
    const int32_t g = list.firstGlyphOf(set.setIndex);
    const bool has = g < list.glyphCount();
    set.firstCluster = has ? list.clusterAt(list.positions[2 * size_t(g)],
                                            list.positions[2 * size_t(g) + 1])
                           : 0;
  }
  return set.firstCluster;
}

// Base cluster index of a set for per-set cluster reads.
int32_t clusterBase(GlyphSetList& list, GlyphSetRecord& set) {
  // Set 0 starts at cluster 0 without any layout, so callers cannot rely on this to build the
  // clusters.
  return set.setIndex == 0 ? 0 : firstClusterOfSet(list, set);
}

class ListAccessor final : public GlyphSetListAccessor {
 public:
  int32_t getGlyphSetCount(const uft::Value& value) const override {
    GlyphSetList* list = listOf(value);
    list->ensureGlyphs();
    return list->setCount();
  }
  uft::Value getGlyphSet(const uft::Value& value, int32_t index) const override {
    GlyphSetList* list = listOf(value);
    list->ensureGlyphs();
    // The unsigned comparison also turns away negative indices.
    if (uint32_t(index) >= uint32_t(list->setCount())) return uft::Value();
    return uft::makeStruct<GlyphSetRecord>(setDescriptor(), value, index, -1);
  }
  int32_t getClusterCount(const uft::Value& value) const override {
    GlyphSetList* list = listOf(value);
    list->ensureClusters();
    return list->clusterCount();
  }
  // An empty list answers 0 for any cluster index, before the range check.
  int32_t getTextOffsetOfCluster(const uft::Value& value, uint32_t k, float dx, float dy,
                                 bool byPoint, int32_t) const override {
    GlyphSetList* list = listOf(value);
    list->ensureClusters();
    const uint32_t n = uint32_t(list->clusterCount());
    if (n == 0) return 0;
    if (k > n) return -1;
    uint32_t position;
    if (k == n) {
      position = list->clusters[n - 1].endPosition;
    } else {
      const GlyphCluster& c = list->clusters[k];
      position = c.startPosition;
      // dx and dy are distances from the leading edge and the bottom, as getClusterAtPoint gives
      // them. A rotated cluster is read upward from its bottom, so -dy is compared with half its
      // height. Upright with left 10 and middle 13, a dx of 4 exceeds 3 and selects the end.
      const bool past = c.rotated ? -dy > (c.bottom - c.top) * 0.5f : dx > c.middle - c.left;
      if (byPoint && past) position = c.endPosition;
    }
    return list->sourceOffset(int32_t(position - list->source.textStart));
  }
  // Only an exact cluster start writes *dx and *dy; otherwise they keep the caller's values. An
  // offset inside a cluster gives the last cluster in list order that starts before it.
  int32_t getClusterOfTextOffset(const uft::Value& value, uint32_t offset, float* dx,
                                 float* dy) const override {
    GlyphSetList* list = listOf(value);
    list->ensureClusters();
    const uint32_t t = uint32_t(list->runPosition(int32_t(offset))) + list->source.textStart;
    if (t > list->source.textEnd || list->clusters.empty()) return -1;
    int32_t last = -1;
    bool endsThere = false;
    for (int32_t k = 0; k < list->clusterCount(); ++k) {
      const GlyphCluster& c = list->clusters[size_t(k)];
      if (c.startPosition == t) {
        *dx = 0;
        *dy = 0;
        return k;
      }
      if (c.startPosition < t) last = k;
      // Remembered rather than returned at once, because a later cluster may start at the same
      // position and then takes precedence over the end.
      if (c.endPosition == t) endsThere = true;
    }
    // With clusters 0 to 2 and 2 to 4, offset 4 starts no cluster but ends one, so the answer is
    // 2, the count, while offset 3 answers 1.
    if (endsThere && last >= 0 && list->clusters[size_t(last)].startPosition <= 1000000) {
      return list->clusterCount();
    }
    return last;
  }
};

class SetAccessor final : public GlyphSetAccessor {
 public:
  // Set 0 passes the list's answer through. Other sets subtract their first cluster, and a cluster
  // before the set becomes -1; one after the set is not cut off.
  int32_t getClusterOfTextOffset(const uft::Value& value, uint32_t offset, float* dx,
                                 float* dy) const override {
    GlyphSetRecord& set = *setOf(value);
    const int32_t k = kListAccessor.getClusterOfTextOffset(set.list, offset, dx, dy);
    if (set.setIndex == 0 || k < 0) return k;
    const int32_t relative = k - firstClusterOfSet(*listOf(set.list), set);
    return relative < 0 ? -1 : relative;
  }
  // Searches the whole list whichever set is asked. Without glyphs it returns 0 and leaves *dx and
  // *dy untouched.
  int32_t getClusterAtPoint(const uft::Value& value, float x, float y, float* dx,
                            float* dy) const override {
    GlyphSetList& list = *listOf(setOf(value)->list);
    list.ensureGlyphs();
    list.ensureClusters();
    if (list.glyphCount() == 0) return 0;
    int32_t k = 0;
    for (int32_t i = 1; i < list.clusterCount(); ++i) {
      // Keeps the last cluster before the first one the point has not reached, so points beyond
      // the end give the last cluster. With leading edges 0, 10 and 20, x = 14 gives cluster 1 and
      // *dx = 4. The bottom test does the same for rotated clusters, which stack upward.
      if (x < list.leadingEdge(i) || y > list.clusters[size_t(i)].bottom) break;
      k = i;
    }
    *dx = x - list.leadingEdge(k);
    *dy = y - (list.clusters.empty() ? kHighest : list.clusters[size_t(k)].bottom);
    return k;
  }
  void getFontMetrics(const uft::Value& value, float* ascent, float* descent,
                      float* lineGap) const override {
    const GlyphSetRecord& set = *setOf(value);
    const GlyphSetList& list = *listOf(set.list);
    // Zero metrics stand if the font has no core. The line gap is capped at 0.3 em, so a gap of
    // 0.5 at size 10 is reported as 3.
    VerticalMetrics m{0, 0, 0};
    if (const FontCore* core = FontCore::of(list.setFont(set.setIndex))) m = core->metrics();
    *ascent = m.ascent * list.matrix[0];
    *descent = m.descent * list.matrix[0];
    *lineGap = std::min(m.lineGap, 0.3f) * list.matrix[0];
  }
  const float* getBoundingBox(const uft::Value& value) const override {
    static float result[4];
    const GlyphSetRecord& set = *setOf(value);
    GlyphSetList& list = *listOf(set.list);
    list.ensureGlyphs();
    list.ensureClusters();
    for (int i = 0; i < 4; ++i) result[i] = list.source.boxValid ? list.source.box[i] : 0.0f;
    const int32_t s = set.setIndex;
    // Inner edges come from the boundaries, so neighbouring sets touch: if sets 1 and 2 start at x
    // 30 and 50, set 1 spans 30 to 50. Top and bottom remain those of the whole list.
    if (!list.boundaries.empty()) {
      if (s > 0) result[0] = list.boundaries[size_t(s - 1)].x;
      if (s + 1 < list.setCount()) result[2] = list.boundaries[size_t(s)].x;
    }
    return result;
  }
  // The last set ends at the list's right edge; an earlier one ends at the leading edge of the
  // cluster that holds the next set's first glyph.
  float getEndX(const uft::Value& value) const override {
    const GlyphSetRecord& set = *setOf(value);
    GlyphSetList& list = *listOf(set.list);
    list.ensureGlyphs();
    list.ensureClusters();
    if (set.setIndex + 1 >= list.setCount()) return list.source.box[2];
    const int32_t g = list.firstGlyphOf(set.setIndex + 1);
    if (list.clusters.empty()) return kLowest;
    return list.leadingEdge(list.clusterAt(list.positions[2 * size_t(g)],
                                           list.positions[2 * size_t(g) + 1]));
  }
  float getTop(const uft::Value& value) const override {
    GlyphSetRecord& set = *setOf(value);
    GlyphSetList& list = *listOf(set.list);
    list.ensureGlyphs();
    list.ensureClusters();
    if (set.setIndex + 1 >= list.setCount()) return list.source.box[1];
    if (list.clusters.empty()) return kLowest;
    const int32_t f = firstClusterOfSet(list, set);
    // The first cluster can be one past the end when the set's first glyph hit no cluster, so the
    // index is held to the last one.
    return list.clusters[size_t(std::min(f, list.clusterCount() - 1))].top;
  }
  int32_t getStartTextOffset(const uft::Value& value) const override {
    GlyphSetRecord& set = *setOf(value);
    GlyphSetList& list = *listOf(set.list);
    const int32_t f = clusterBase(list, set);
    // Needed even after clusterBase, which builds nothing for set 0.
    list.ensureClusters();
    if (list.clusters.empty() || f > list.clusterCount()) return 0;
    const uint32_t position = f == list.clusterCount() ? list.clusters.back().endPosition
                                                       : list.clusters[size_t(f)].startPosition;
    // A cluster may begin before the run it overlaps: with the run at 5 and the cluster at 3 the
    // difference is -2, which without a map would go out as a negative offset, so it is raised to
    // 0.
    return std::max(0, list.sourceOffset(int32_t(position - list.source.textStart)));
  }
  int32_t getGlyphCount(const uft::Value& value) const override {
    const GlyphSetRecord& set = *setOf(value);
    GlyphSetList& list = *listOf(set.list);
    list.ensureGlyphs();
    return list.endGlyphOf(set.setIndex) - list.firstGlyphOf(set.setIndex);
  }
  int32_t getClusterCount(const uft::Value& value) const override {
    GlyphSetRecord& set = *setOf(value);
    GlyphSetList& list = *listOf(set.list);
    list.ensureGlyphs();
    list.ensureClusters();
    if (list.boundaries.empty()) return list.clusterCount();
    const int32_t f = firstClusterOfSet(list, set);
    if (set.setIndex + 1 >= list.setCount()) return list.clusterCount() - f;
    // A temporary record for the next set, used just to find its first cluster. First clusters 2
    // and 5 give this set 3 clusters.
    GlyphSetRecord next{set.list, set.setIndex + 1, -1};
    return firstClusterOfSet(list, next) - f;
  }
  uint32_t getGlyphID(const uft::Value& value, int32_t i) const override {
    const int32_t g = glyphIndex(value, i);
    return g < 0 ? 0 : listOf(setOf(value)->list)->glyphIDs[size_t(g)];
  }
  float getGlyphX(const uft::Value& value, int32_t i) const override {
    const int32_t g = glyphIndex(value, i);
    return g < 0 ? 0.0f : listOf(setOf(value)->list)->positions[2 * size_t(g)];
  }
  float getGlyphY(const uft::Value& value, int32_t i) const override {
    const int32_t g = glyphIndex(value, i);
    return g < 0 ? 0.0f : listOf(setOf(value)->list)->positions[2 * size_t(g) + 1];
  }
  float getClusterLeadingX(const uft::Value& value, int32_t i) const override {
    GlyphSetRecord& set = *setOf(value);
    GlyphSetList& list = *listOf(set.list);
    list.ensureClusters();
    return list.leadingEdge(clusterBase(list, set) + i);
  }
  float getClusterTop(const uft::Value& value, int32_t i) const override {
    const GlyphCluster* c = cluster(value, i);
    return c == nullptr ? kLowest : c->top;
  }
  float getClusterBottom(const uft::Value& value, int32_t i) const override {
    const GlyphCluster* c = cluster(value, i);
    return c == nullptr ? kHighest : c->bottom;
  }
  // Points into the list's storage, so the caller owns nothing. Before any set matrix exists, as
  // in a run without glyphs, the list's own matrix answers.
  const float* getGlyphMatrix(const uft::Value& value) const override {
    const GlyphSetRecord& set = *setOf(value);
    GlyphSetList& list = *listOf(set.list);
    list.ensureGlyphs();
    const size_t s = size_t(std::max(set.setIndex, 0));
    return s < list.setMatrices.size() ? list.setMatrices[s].data() : list.matrix;
  }
  quorrin::RCPtr<quorrin::fonts::FontProgram> getRenderingFont(
      const uft::Value& value) const override {
    const GlyphSetRecord& set = *setOf(value);
    const GlyphSetList& list = *listOf(set.list);
    // Matches by pointer: the face whose core wraps the very font object of the set supplies the
    // program. A list without faces, or without a match, gives null.
    const Font* font = list.setFont(set.setIndex);
    if (list.source.faces != nullptr) {
      for (const uft::Value& face : *list.source.faces) {
        const FontCore* core = ensureFontCore(face);
        if (core != nullptr && core->font() == font) return renderingProgram(face);
      }
    }
    return quorrin::RCPtr<quorrin::fonts::FontProgram>();
  }
  int32_t getOrientation(const uft::Value& value) const override {
    const GlyphSetRecord& set = *setOf(value);
    GlyphSetList& list = *listOf(set.list);
    list.ensureGlyphs();
    // The set's first slot speaks for all its glyphs, since a change of orientation starts a new
    // set.
    const int32_t g = list.firstGlyphOf(set.setIndex);
    return g < list.glyphCount() ? list.orientations[size_t(g)] : kNoOrientation;
  }

  static const ListAccessor kListAccessor;

 private:
  // The list-wide index of the set's glyph i, or -1 outside the set.
  static int32_t glyphIndex(const uft::Value& value, int32_t i) {
    const GlyphSetRecord& set = *setOf(value);
    GlyphSetList& list = *listOf(set.list);
    list.ensureGlyphs();
    // An empty list has equal first and end glyphs, so any index gives -1 and the callers never
    // touch the empty arrays.
    const int32_t g = list.firstGlyphOf(set.setIndex) + i;
    return i >= 0 && g < list.endGlyphOf(set.setIndex) ? g : -1;
  }
  static const GlyphCluster* cluster(const uft::Value& value, int32_t i) {
    GlyphSetRecord& set = *setOf(value);
    GlyphSetList& list = *listOf(set.list);
    list.ensureClusters();
    // Relative to the set's first cluster but limited only by the list, so an index past the set
    // reads clusters of the following one.
    const int32_t k = clusterBase(list, set) + i;
    return k >= 0 && k < list.clusterCount() ? &list.clusters[size_t(k)] : nullptr;
  }
};

const ListAccessor SetAccessor::kListAccessor;
const SetAccessor kSetAccessor;

// Answers the accessor atom and the struct's own atom, the latter with the raw payload. A null out
// merely asks whether the interface is there.
bool queryList(const uft::StructDescriptor*, void* payload, const uft::Value& iface, void* out) {
  if (!iface.isString()) return false;
  const uft::AtomIndex atom = iface.atomIndex();
  const void* answer = nullptr;
  if (atom == uft::atoms::k_mtext__GlyphSetList__accessor) {
    // Cast to the interface before it becomes a void pointer, because glyphSetListAccessorOf casts
    // it straight back to that type.
    answer = static_cast<const GlyphSetListAccessor*>(&SetAccessor::kListAccessor);
  } else if (atom == uft::atoms::k_mtext__RenderingGlyphSetListInternal__struct) {
    answer = payload;
  } else {
    return false;
  }
  if (out != nullptr) *static_cast<const void**>(out) = answer;
  return true;
}

bool querySet(const uft::StructDescriptor*, void* payload, const uft::Value& iface, void* out) {
  if (!iface.isString()) return false;
  const uft::AtomIndex atom = iface.atomIndex();
  const void* answer = nullptr;
  if (atom == uft::atoms::k_mtext__GlyphSet__accessor) {
    answer = static_cast<const GlyphSetAccessor*>(&kSetAccessor);
  } else if (atom == uft::atoms::k_mtext__cts__RenderingGlyphSetInternal__struct) {
    answer = payload;
  } else {
    return false;
  }
  if (out != nullptr) *static_cast<const void**>(out) = answer;
  return true;
}

// Built once on first call and returned by address from then on, so values are made and read with
// the same descriptor object.
const uft::StructDescriptor* listDescriptor() {
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor d =
        uft::StructTypeOps<GlyphSetList>::make("RenderingGlyphSetListInternal");
    d.query = queryList;
    return d;
  }();
  return &kDescriptor;
}

const uft::StructDescriptor* setDescriptor() {
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor d = uft::StructTypeOps<GlyphSetRecord>::make("RenderingGlyphSetInternal");
    d.query = querySet;
    return d;
  }();
  return &kDescriptor;
}

}  // namespace

// Takes over ownership: the program is destroyed through the heap client when the holder lets go,
// so the caller must not destroy it as well.
ProgramHolder holdProgram(GlyphProgram* program) {
  return ProgramHolder(program, [](const GlyphProgram* p) {
    GlyphProgram::destroy(heapClient(), const_cast<GlyphProgram*>(p));
  });
}

// The two scale entries are set here because both layout steps read them; a size of 12 gives 12,
// 0, 0, 12, 0, 0.
uft::Value makeGlyphSetList(GlyphSetListSource source) {
  uft::Value value = uft::makeStruct<GlyphSetList>(listDescriptor());
  GlyphSetList* list = listOf(value);
  list->matrix[0] = source.size;
  list->matrix[3] = source.size;
  list->source = std::move(source);
  return value;  // glyphs and clusters are laid out on first read
}

// False for a value that is not a list and for a list without a program, whose box was never
// computed. The start is the left of the first cluster in list order, not the box's left edge.
bool glyphSetListExtent(const uft::Value& value, float* start, float* end) {
  GlyphSetList* list = listOf(value);
  if (list == nullptr) return false;
  list->ensureClusters();
  if (!list->clustersBuilt || list->source.program == nullptr) return false;
  *start = list->clusters.empty() ? kLowest : list->clusters[0].left;
  *end = list->source.box[2];
  return true;
}

namespace {
struct MarkerPass {
  GlyphProgramSink sink;
  const void* owner;
  float x = 0;
  float offsetX = 0;
  bool rotated = false;
};

// Inside a quarter-turned program the marker's y runs against the line's x: an origin of 10 and a
// y of 2 give 8. With several markers of one owner, the last one played is kept.
int32_t markObjectX(GlyphProgramSink* sink, ProgramWord, int32_t, void* owner, float x, float y,
                    int32_t) {
  auto* pass = reinterpret_cast<MarkerPass*>(sink);
  if (owner == pass->owner) pass->x = pass->rotated ? pass->offsetX - y : x;
  return 0;
}

int32_t markNested(GlyphProgramSink* sink, const GlyphProgram* program, float x, float,
                   int32_t rotation) {
  auto* pass = reinterpret_cast<MarkerPass*>(sink);
  if (rotation == 1) {
    pass->rotated = true;
    pass->offsetX = x;
  }
  GlyphProgram::play(program, sink);
  pass->rotated = false;
  return 0;
}
}  // namespace

// Returns 0 when the owner has no marker or the program is null, the same value as a marker at the
// line origin.
float locateObjectMarker(const ProgramHolder& program, const void* owner) {
  MarkerPass pass{{nullptr, markObjectX, markNested, nullptr}, owner};
  play(program, &pass.sink);
  return pass.x;
}

}  // namespace mtext::cts

namespace mtext {

const GlyphSetListAccessor* glyphSetListAccessorOf(const uft::Value& value) {
  const void* out = nullptr;
  if (!value.query(uft::predefinedAtom(uft::atoms::k_mtext__GlyphSetList__accessor), &out)) {
    return nullptr;
  }
  return static_cast<const GlyphSetListAccessor*>(out);
}

const GlyphSetAccessor* glyphSetAccessorOf(const uft::Value& value) {
  const void* out = nullptr;
  if (!value.query(uft::predefinedAtom(uft::atoms::k_mtext__GlyphSet__accessor), &out)) {
    return nullptr;
  }
  return static_cast<const GlyphSetAccessor*>(out);
}

}  // namespace mtext
