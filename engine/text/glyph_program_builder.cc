#include "text/glyph_program_builder.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "fontscaler/font.h"
#include "text/annotation_fitting.h"
#include "text/client_array.h"
#include "text/right_to_left_order.h"
#include "text/text_run.h"

namespace mtext::cts {
namespace {

constexpr float kLargest = 3.4028235e38f;
constexpr int32_t kNestedRunKind = 4;

bool isObjectKind(int32_t kind) { return kind == 5 || kind == 6; }
bool isGlyphKind(int32_t kind) { return kind >= 1 && kind <= 3; }

// A first-in first-out list of records in client memory.
template <typename T>
class ClientQueue {
 public:
  explicit ClientQueue(Client* client) : m_array(client) {}

  [[nodiscard]] bool push(const T& value) {
    if (m_head == m_count) m_head = m_count = 0;
    if (m_count == m_capacity) {
      int64_t capacity = std::max<int64_t>(8, int64_t(m_capacity) * 2);
      if (capacity > INT32_MAX || !m_array.resize(capacity)) return false;
      m_capacity = int32_t(capacity);
    }
    m_array[m_count++] = value;
    return true;
  }
  bool empty() const { return m_head == m_count; }
  const T& front() const { return m_array[m_head]; }
  T pop() { return m_array[m_head++]; }

 private:
  ClientArray<T> m_array;
  int32_t m_head = 0;
  int32_t m_count = 0;
  int32_t m_capacity = 0;
};

// The place of one item in visual order, waiting to be encoded.
struct QueuedPosition {
  int32_t item;
  float x;
  float y;
};

// A cluster without extent, reported just before the next one that has
// one; it encodes its `items` queued positions.
struct DeferredCluster {
  int32_t items;
  float x;
  uint32_t startBoundary;
  uint32_t endBoundary;
};

// The cluster the walk is gathering.
struct OpenCluster {
  int32_t items = 0;
  float minX = kLargest;
  float maxX = -kLargest;
  uint32_t startBoundary = 0;
  float firstX = 0.0f;  // where its first item was placed
};

struct Pen {
  float x = 0.0f;
  float y = 0.0f;
};

class ProgramBuilder {
 public:
  ProgramBuilder(TextRun* run, GlyphProgram* program, int32_t itemCount)
      : m_run(run),
        m_client(TextRun::client(run)),
        m_program(program),
        m_itemCount(itemCount),
        m_positions(m_client),
        m_deferred(m_client) {
    GlyphPlayState::reset(&m_emitted);
    GlyphPlayState::reset(&m_wanted);
  }

  void walk(int32_t start, int32_t end, Pen* pen, const int32_t* order, const uint8_t* marks,
            int32_t reordered);
  void finish();

 private:
  bool failed() const { return m_status != 0; }
  void fail(int32_t code) { setError(&m_status, code); }
  void pushOp(uint8_t op);
  void pushArg(ProgramWord word);
  // Grow the op bytes to hold `needed` and the spare one, or the argument
  // words by at least one; false after recording the failure.
  [[gnu::noinline]] bool growOps(int32_t needed);
  [[gnu::noinline]] bool growArgs();
  void trimToSize();
  // Moves `block`, of `capacity` elements, to one of `count` elements;
  // false, both unchanged, when the client refuses.
  template <typename T>
  bool reallocateBlock(T*& block, int32_t& capacity, int32_t count);
  void pushGlyph(uint32_t glyph, bool reports);
  void pushNested(GlyphProgram* nested);
  void pushAnnotation(const PlacedAnnotation& annotation, const Pen& pen);
  void syncInt(int32_t wanted, int32_t* emitted, uint8_t op);
  void syncFloat(float wanted, float* emitted, uint8_t op);
  void syncItemState(int32_t item);
  void syncCluster();
  void reportWaitingCluster();
  void moveTo(float tx, float ty);
  void emitCluster(int32_t items, float startX, float splitX, float endX, uint32_t startBoundary,
                   uint32_t endBoundary);
  void emitItem(const QueuedPosition& p);
  float sharedEdge(float minX);
  void emitDeferred(float x);
  bool defer(int32_t items, float x, uint32_t startBoundary, uint32_t endBoundary);
  void closeCluster(OpenCluster* c, uint32_t endBoundary);
  bool splitLigature(int32_t item, float x, float left, float right, OpenCluster* c);

  TextRun* m_run;
  Client* m_client;
  GlyphProgram* m_program;
  int32_t m_status = 0;
  GlyphPlayState m_emitted;
  GlyphPlayState m_wanted;
  bool m_pendingReport = false;
  bool m_clusterOpen = false;
  int32_t m_opCount = 0;
  int32_t m_opCapacity = 0;
  int32_t m_argCount = 0;
  int32_t m_argCapacity = 0;
  int32_t m_itemCount;
  int32_t m_itemsDone = 0;
  ClientQueue<QueuedPosition> m_positions;
  ClientQueue<DeferredCluster> m_deferred;
};

// Growth from the bytes per item so far, in 64 bits and capped.
int32_t estimate(int32_t itemCount, int64_t perItem, int32_t itemsDone, int64_t floor) {
  int64_t cap = itemsDone != 0 ? int64_t(itemCount) * perItem / (10 * int64_t(itemsDone)) + floor
                               : floor;
  return int32_t(std::min<int64_t>(cap, INT32_MAX / 16));
}

// Every op keeps one byte spare, so that a program cut short by a failed
// growth can still be ended with kOpEnd.
void ProgramBuilder::pushOp(uint8_t op) {
  if (failed()) return;
  int32_t needed = m_opCount + 1 + (m_pendingReport ? 1 : 0);
  if (needed + 1 > m_opCapacity && !growOps(needed)) return;
  if (m_pendingReport) {
    m_program->ops[m_opCount++] = kOpReportCluster;
    m_pendingReport = false;
  }
  m_program->ops[m_opCount++] = op;
}

// The capacity after `capacity`: `first` for the first block, else the
// estimate by rate but at least half as much again, so that a line whose
// rate rises late grows a few times rather than once every few ops. The
// program gives back what it does not hold when it is done (trimToSize),
// so room to spare costs only while the line is built.
int32_t nextCapacity(int32_t capacity, int64_t first, int32_t estimated) {
  const int64_t cap = capacity == 0 ? first : std::max<int64_t>(estimated, int64_t(capacity) + capacity / 2);
  return int32_t(std::min<int64_t>(cap, INT32_MAX / 16));
}

// Out of line, apart from the pushes that call them once in many ops. The
// first blocks hold what most lines take: three op bytes and one argument
// word an item.
bool ProgramBuilder::growOps(int32_t needed) {
  int32_t cap = nextCapacity(m_opCapacity, 3 * int64_t(m_itemCount) + 8,
                             estimate(m_itemCount, 11 * int64_t(m_opCount) - 88, m_itemsDone, 8));
  if (cap <= needed + 4) cap = needed + 5;
  if (reallocateBlock(m_program->ops, m_opCapacity, cap)) return true;
  fail(kProgramOpsFailed);
  return false;
}

bool ProgramBuilder::growArgs() {
  int32_t cap = nextCapacity(m_argCapacity, int64_t(m_itemCount) + 4,
                             estimate(m_itemCount, 11 * int64_t(m_argCount) - 44, m_itemsDone, 4));
  if (cap <= m_argCount + 5) cap = m_argCount + 6;
  if (reallocateBlock(m_program->args, m_argCapacity, cap)) return true;
  fail(kProgramArgsFailed);
  return false;
}

template <typename T>
bool ProgramBuilder::reallocateBlock(T*& block, int32_t& capacity, int32_t count) {
  void* moved = m_client->reallocate(m_client, block, size_t(count) * sizeof(T));
  if (moved == nullptr) return false;
  block = static_cast<T*>(moved);
  capacity = count;
  return true;
}

void ProgramBuilder::pushArg(ProgramWord word) {
  if (failed()) return;
  if (m_argCount >= m_argCapacity && !growArgs()) return;
  m_program->args[m_argCount++] = word;
}

void ProgramBuilder::pushGlyph(uint32_t glyph, bool reports) {
  if (!reports) {
    pushOp(kOpPlaceGlyph);
  } else if (glyph < kShortGlyphCount) {
    pushOp(uint8_t(kOpFirstShortGlyph + glyph));
    return;
  } else {
    pushOp(kOpReportAndPlaceGlyph);
  }
  pushOp(uint8_t(glyph >> 8));
  pushOp(uint8_t(glyph));
}

// The nested program goes to this one, or is released when its op is lost.
void ProgramBuilder::pushNested(GlyphProgram* nested) {
  pushArg(reinterpret_cast<ProgramWord>(nested));
  pushOp(kOpNestedProgram);
  if (failed()) GlyphProgram::destroy(m_client, nested);
}

// The program of an annotation placed before the next item, drawn from the
// pen moved by its offsets, with no rotation and no client values of its own.
void ProgramBuilder::pushAnnotation(const PlacedAnnotation& a, const Pen& pen) {
  int32_t scratch = 0;
  GlyphProgram* nested = buildLineProgram(a.text, a.start, a.end, a.end, nullptr, &scratch);
  if (nested == nullptr) return;
  syncInt(m_wanted.charsPerGlyph, &m_emitted.charsPerGlyph, kOpCharsPerGlyph);
  syncInt(0, &m_emitted.rotation, kOpRotation);
  if (m_emitted.clientPointer != nullptr) {
    pushArg(reinterpret_cast<ProgramWord>(nullptr));
    pushOp(kOpClientPointer);
    m_emitted.clientPointer = nullptr;
  }
  syncInt(0, &m_emitted.clientValue, kOpClientValue);
  moveTo(pen.x + a.xOffset, pen.y + a.yOffset);
  reportWaitingCluster();
  pushNested(nested);
}

void ProgramBuilder::syncInt(int32_t wanted, int32_t* emitted, uint8_t op) {
  if (wanted == *emitted) return;
  pushArg(wordOfInt(wanted));
  pushOp(op);
  *emitted = wanted;
}

void ProgramBuilder::syncFloat(float wanted, float* emitted, uint8_t op) {
  if (wanted == *emitted) return;
  pushArg(wordOfFloat(wanted));
  pushOp(op);
  *emitted = wanted;
}

// charsPerGlyph, rotation, client pointer and client value of an item.
void ProgramBuilder::syncItemState(int32_t item) {
  syncInt(m_wanted.charsPerGlyph, &m_emitted.charsPerGlyph, kOpCharsPerGlyph);
  syncInt(TextRun::itemLevel(m_run, item), &m_emitted.rotation, kOpRotation);
  void* pointer = TextRun::itemUserData(m_run, item);
  if (pointer != m_emitted.clientPointer) {
    pushArg(reinterpret_cast<ProgramWord>(pointer));
    pushOp(kOpClientPointer);
    m_emitted.clientPointer = pointer;
  }
  syncInt(TextRun::itemUserValue(m_run, item), &m_emitted.clientValue, kOpClientValue);
}

// Makes the waiting cluster the one the next report gives, and the
// emitted state what the player holds after that report.
void ProgramBuilder::syncCluster() {
  GlyphPlayState& w = m_wanted;
  GlyphPlayState& e = m_emitted;
  syncFloat(w.clusterStartX, &e.clusterStartX, kOpClusterStartX);
  syncInt(w.clusterStartIndex, &e.clusterStartIndex, kOpClusterStartIndex);
  syncFloat(w.clusterSplitX, &e.clusterSplitX, kOpClusterSplitX);
  syncFloat(w.clusterEndX, &e.clusterEndX, kOpClusterEndX);
  syncInt(w.charIndex, &e.charIndex, kOpCharIndex);
  syncInt(w.clusterTag, &e.clusterTag, kOpClusterTag);
  if (w.clusterStartFlag != e.clusterStartFlag) {
    pushOp(w.clusterStartFlag != 0 ? kOpClusterStartOn : kOpClusterStartOff);
  }
  if (w.clusterEndFlag != e.clusterEndFlag) {
    pushOp(w.clusterEndFlag != 0 ? kOpClusterEndOn : kOpClusterEndOff);
  }
  e.clusterStartFlag = e.clusterEndFlag = w.clusterEndFlag;
  e.clusterStartX = e.clusterSplitX = e.clusterEndX;
  e.clusterStartIndex = e.charIndex;
}

// Before an object, a nested program or the end: the waiting cluster is
// reported by an op 26 in front of the next op.
void ProgramBuilder::reportWaitingCluster() {
  if (!m_clusterOpen) return;
  syncCluster();
  m_clusterOpen = false;
  m_pendingReport = true;
}

void ProgramBuilder::moveTo(float tx, float ty) {
  GlyphPlayState& e = m_emitted;
  if (tx != e.penX) {
    float d = tx - e.penX;
    if (m_wanted.clusterEndX == e.clusterEndX + d &&
        m_wanted.clusterSplitX == (2.0f * e.clusterSplitX + d) * 0.5f) {
      if (d == e.stretchRepeat) {
        pushOp(kOpStretchRepeat);
      } else {
        pushArg(wordOfFloat(d));
        pushOp(kOpStretch);
        e.stretchRepeat = d;
      }
      e.clusterEndX += d;
      e.clusterSplitX = (2.0f * e.clusterSplitX + d) * 0.5f;
    } else {
      if (d == e.shiftUndo) {
        pushOp(kOpShiftUndo);
      } else {
        pushArg(wordOfFloat(d));
        pushOp(kOpShift);
        e.shiftUndo = -d;
      }
      e.clusterEndX = (2.0f * e.clusterEndX + d) * 0.5f;
    }
    e.penX = tx;
  }
  if (ty != e.penY) {
    float dy = ty - e.penY;
    if (dy == e.riseUndo) {
      pushOp(kOpRiseUndo);
    } else {
      pushArg(wordOfFloat(dy));
      pushOp(kOpRise);
      e.riseUndo = -dy;
    }
    e.penY = ty;
  }
}

void ProgramBuilder::emitItem(const QueuedPosition& p) {
  int32_t i = p.item;
  int32_t kind = TextRun::itemKind(m_run, i);
  if (isGlyphKind(kind)) {
    const Font* font = static_cast<const Font*>(TextRun::itemFont(m_run, i));
    float size = TextRun::itemScale(m_run, i);
    uint32_t glyph = uint32_t(TextRun::itemCode(m_run, i)) & 0xFFFF;
    if (font != m_emitted.font) {
      pushArg(reinterpret_cast<ProgramWord>(font));
      pushOp(kOpFont);
      m_emitted.font = font;
    }
    syncFloat(size, &m_emitted.size, kOpSize);
    syncItemState(i);
    float advance = 0.0f;
    float offset = 0.0f;
    glyphAdvanceAndOffset(font, glyph, m_emitted.rotation, &advance, &offset);
    const float unitsPerEm = float(Font::unitsPerEm(font));
    moveTo(p.x - scaledUnits(offset, size, unitsPerEm), p.y);
    bool reports = m_clusterOpen || m_pendingReport;
    if (m_clusterOpen) syncCluster();
    m_clusterOpen = false;
    m_pendingReport = false;
    pushGlyph(glyph, reports);
    float a = scaledUnits(advance, size, unitsPerEm);
    m_emitted.clusterSplitX = m_emitted.penX + a * 0.5f;
    m_emitted.penX += a;
    m_emitted.clusterEndX = m_emitted.penX;
    m_emitted.charIndex += m_emitted.charsPerGlyph;
    return;
  }
  GlyphProgram* nested = nullptr;
  if (kind == kNestedRunKind) {
    TextRun* run = TextRun::nestedRun(m_run, i);
    if (run == nullptr) return;
    uint32_t record[8];
    TextRun::itemRecord32(m_run, i, record);
    int32_t scratch = 0;
    int32_t n = TextRun::itemCount(run);
    nested = buildLineProgram(run, 0, n, n, record, &scratch);
    if (nested == nullptr) return;
  } else if (!isObjectKind(kind)) {
    return;  // unshaped characters and empty items take no op
  }
  syncItemState(i);
  moveTo(p.x, p.y);
  reportWaitingCluster();
  if (nested != nullptr) {
    pushNested(nested);
  } else {
    pushArg(wordOfInt(TextRun::itemCode(m_run, i)));
    pushOp(kOpObject);
  }
}

void ProgramBuilder::emitCluster(int32_t items, float startX, float splitX, float endX,
                                 uint32_t startBoundary, uint32_t endBoundary) {
  m_wanted.charsPerGlyph = boundaryTag(endBoundary) - boundaryTag(startBoundary);
  for (int32_t k = 0; k < items && !m_positions.empty(); ++k) emitItem(m_positions.pop());
  reportWaitingCluster();
  m_wanted.clusterStartX = startX;
  m_wanted.clusterStartIndex = boundaryTag(startBoundary);
  m_wanted.clusterStartFlag = boundaryBit30(startBoundary);
  m_wanted.clusterSplitX = splitX;
  m_wanted.clusterEndX = endX;
  m_wanted.charIndex = boundaryTag(endBoundary);
  m_wanted.clusterEndFlag = boundaryBit30(endBoundary);
  m_wanted.clusterTag = 0;
  m_clusterOpen = true;
}

// The edge a cluster starting at minX shares with the one waiting.
float ProgramBuilder::sharedEdge(float minX) {
  if (!m_clusterOpen) return minX;
  m_wanted.clusterEndX = (minX + m_wanted.clusterEndX) * 0.5f;
  return m_wanted.clusterEndX;
}

void ProgramBuilder::emitDeferred(float x) {
  while (!m_deferred.empty()) {
    DeferredCluster d = m_deferred.pop();
    emitCluster(d.items, x, x, x, d.startBoundary, d.endBoundary);
  }
}

bool ProgramBuilder::defer(int32_t items, float x, uint32_t startBoundary, uint32_t endBoundary) {
  if (m_deferred.push({items, x, startBoundary, endBoundary})) return true;
  TextRun::setError(m_run, kProgramDeferredFailed);
  return false;
}

// A cluster of inline objects or nested runs only has no extent of its own
// (minX is still above maxX): it is reported like an empty one rather than
// with edges at the float range.
void ProgramBuilder::closeCluster(OpenCluster* c, uint32_t endBoundary) {
  if (c->minX >= c->maxX) {
    if (c->minX > c->maxX) c->minX = c->firstX;
    // A dropped cluster still gives its positions back.
    if (!defer(c->items, c->minX, c->startBoundary, endBoundary)) {
      for (int32_t k = 0; k < c->items && !m_positions.empty(); ++k) m_positions.pop();
    }
  } else {
    float split = (c->minX + c->maxX) * 0.5f;
    float edge = sharedEdge(c->minX);
    if (!m_deferred.empty()) emitDeferred(edge);
    emitCluster(c->items, edge, split, c->maxX, c->startBoundary, endBoundary);
  }
  *c = OpenCluster();
}

// One cluster per character of a ligature item, divided at the font's
// carets or evenly; the last goes on as the cluster that holds the glyph.
bool ProgramBuilder::splitLigature(int32_t item, float x, float left, float right,
                                   OpenCluster* c) {
  const int32_t* list = TextRun::itemMergedList(m_run, item);
  int32_t n = list[0];
  int32_t m = list[1 + 2 * n];
  for (int32_t j = 0; j < n; ++j) m += list[1 + 2 * j];
  ClientArray<int32_t> fontCarets(m_client);
  ClientArray<float> carets(m_client);
  int32_t caretCount = 0;
  if (m >= 2) {
    if (!fontCarets.allocate(m - 1) || !carets.allocate(m - 1)) {
      TextRun::setError(m_run, kProgramCaretsFailed);
      return false;
    }
    const Font* font = static_cast<const Font*>(TextRun::itemFont(m_run, item));
    int32_t status = 0;
    int32_t given = font == nullptr ? 0
                                    : font->ligatureCarets(&status, uint32_t(TextRun::itemCode(
                                                                         m_run, item)),
                                                           fontCarets.get(), m - 1);
    if (status != 0) {
      TextRun::setError(m_run, status);
      return false;
    }
    float styleValue = 0.0f;
    float itemValue = 0.0f;
    TextRun::itemExtra(m_run, item, &styleValue, &itemValue);
    bool useFont = given == m - 1 && Font::unitsPerEm(font) != 0;
    float size = TextRun::itemScale(m_run, item);
    for (int32_t k = 1; k < m; ++k) {
      carets[k - 1] =
          useFont ? x + scaledFontUnits(float(fontCarets[k - 1]), size, font)
                  : (x - styleValue) + (styleValue + itemValue) * float(k) / float(m);
    }
    caretCount = m - 1;
  }
  float t = std::min(c->minX, left);
  int32_t next = 0;
  for (int32_t j = 0; j < n; ++j) {
    uint32_t boundary = uint32_t(list[2 + 2 * j]);
    float d = t;
    if (list[1 + 2 * j] != 0) d = next < caretCount ? carets[next++] : right;
    if (d == t) {
      if (!defer(0, t, c->startBoundary, boundary)) return false;
    } else {
      float edge = sharedEdge(t);
      emitDeferred(edge);
      emitCluster(0, edge, (t + d) * 0.5f, d, c->startBoundary, boundary);
    }
    c->startBoundary = boundary;
    t = d;
  }
  c->minX = t;
  c->maxX = right;
  return true;
}

void ProgramBuilder::walk(int32_t start, int32_t end, Pen* pen, const int32_t* order,
                          const uint8_t* marks, int32_t reordered) {
  int32_t n = end - start;
  auto visual = [&](int32_t k) { return reordered != 0 ? order[k] : k; };
  OpenCluster c;
  for (int32_t k = 0; k < n; ++k) {
    int32_t i = start + visual(k);
    PlacedAnnotation annotation{};
    if (placedAnnotationAt(m_run, i, &annotation)) pushAnnotation(annotation, *pen);
    float spaceBefore = TextRun::itemSpaceBefore(m_run, i);
    float xOffset = TextRun::itemXOffset(m_run, i);
    float spaceAfter = TextRun::itemSpaceAfter(m_run, i);
    float x = pen->x + spaceBefore + xOffset;
    float y = pen->y + TextRun::itemYOffset(m_run, i) + TextRun::itemBaselineShift(m_run, i);
    if (!m_positions.push({i, x, y})) {
      TextRun::setError(m_run, kProgramPositionFailed);
      return;
    }
    if (c.items++ == 0) {
      c.startBoundary = TextRun::boundaryValue(m_run, i);
      c.firstX = x;
    }
    float styleValue = 0.0f;
    float itemValue = 0.0f;
    TextRun::itemExtra(m_run, i, &styleValue, &itemValue);
    float left = pen->x + xOffset - styleValue;
    float right = x + itemValue + spaceAfter;
    pen->x = ((spaceBefore + pen->x) + TextRun::itemAdvance(m_run, i)) + spaceAfter;
    pen->y += TextRun::itemAcrossAdvance(m_run, i);
    int32_t kind = TextRun::itemKind(m_run, i);
    if (kind != kNestedRunKind && !isObjectKind(kind)) {
      if (TextRun::itemMergedCount(m_run, i) > 0) {
        if (!splitLigature(i, x, left, right, &c)) return;
      } else {
        c.minX = std::min(c.minX, left);
        c.maxX = std::max(c.maxX, right);
      }
    }
    ++m_itemsDone;
    if (k + 1 == n) {
      closeCluster(&c, TextRun::boundaryValue(m_run, end));
    } else {
      int32_t nextItem = start + visual(k + 1);
      uint32_t b = TextRun::boundaryValue(m_run, nextItem);
      if (boundaryBit29(b) != 0 || marks[visual(k + 1)] != 0) closeCluster(&c, b);
    }
  }
  if (!m_deferred.empty()) emitDeferred(m_deferred.front().x);
}

void ProgramBuilder::finish() {
  reportWaitingCluster();
  pushOp(kOpEnd);
  if (failed()) {
    // The spare byte ends the program after the last complete op.
    if (m_program->ops != nullptr) m_program->ops[m_opCount] = kOpEnd;
    TextRun::setError(m_run, m_status);
    return;
  }
  trimToSize();
}

// The program keeps the bytes and words it holds and no more; a block the
// client cannot shrink stays as it is.
void ProgramBuilder::trimToSize() {
  if (m_opCount < m_opCapacity) (void)reallocateBlock(m_program->ops, m_opCapacity, m_opCount);
  // Arguments are allocated by the first push, so a block holds at least one.
  if (m_argCount < m_argCapacity) (void)reallocateBlock(m_program->args, m_argCapacity, m_argCount);
}

// Allocates the program record; null after kProgramRecordFailed in run.
GlyphProgram* newProgram(TextRun* run, const uint32_t* header) {
  Client* client = TextRun::client(run);
  auto* p = static_cast<GlyphProgram*>(client->allocate(client, sizeof(GlyphProgram)));
  if (p == nullptr) {
    TextRun::setError(run, kProgramRecordFailed);
    return nullptr;
  }
  *p = {header != nullptr ? header[0] : 0, header != nullptr ? header[1] : 0, nullptr, nullptr};
  return p;
}

}  // namespace

GlyphProgram* buildLineProgram(TextRun* run, int32_t start, int32_t baseFrom, int32_t end,
                               const uint32_t* lineMetrics, int32_t* reorderedOut) {
  GlyphProgram* program = newProgram(run, lineMetrics != nullptr ? lineMetrics + 6 : nullptr);
  if (program == nullptr) return nullptr;
  Pen pen;
  pen.x = lineStartAdvance(run, baseFrom, end);
  prepareLineLevels(run, start, baseFrom, end);
  Client* client = TextRun::client(run);
  int32_t n = std::max(end - start, 0);
  ClientArray<int32_t> order(client);
  ClientArray<uint8_t> marks(client);
  ClientArray<uint8_t> dir(client);
  if (n > 0 && (!order.allocate(n) || !marks.allocate(n) || !dir.allocate(n))) {
    TextRun::setError(run, kProgramOrderFailed);
    GlyphProgram::destroy(client, program);
    return nullptr;
  }
  int32_t reordered = orderRightToLeftLine(run, start, end, order.get(), marks.get(), dir.get());
  if (reorderedOut != nullptr) *reorderedOut = reordered;
  ProgramBuilder builder(run, program, n);
  builder.walk(start, end, &pen, order.get(), marks.get(), reordered);
  builder.finish();
  return program;
}

}  // namespace mtext::cts
