/*
 * Decodes glyph programs and either plays them to callbacks, hands their events out one at a time,
 * or frees them. Both ways of playing run the same single-op interpreter, which moves the play
 * state and passes what it finds to a reporter. One reporter calls a sink and can stop the play;
 * the other fills a cursor's small queue. Positions in the op bytes and in the argument words
 * advance side by side, so whatever walks a program, freeing included, must agree on which ops
 * consume what.
 */
#include "text/glyph_program.h"

#include "fontscaler/font.h"

namespace mtext::cts {
namespace {

// The argument array carries no tags, so one wrong answer here would shift each later argument.
// Undo and repeat ops are left out because they reuse a value kept in the state.
bool takesArgument(uint8_t op) {
  return op == kOpCharsPerGlyph || (op >= kOpClusterStartX && op <= kOpShift) ||
         op == kOpStretch || op == kOpRise || op == kOpObject || op == kOpNestedProgram;
}

// These ops are followed by two glyph bytes in the op string itself, not by an argument word.
bool takesGlyphOperand(uint8_t op) { return op == kOpPlaceGlyph || op == kOpReportAndPlaceGlyph; }

// The interpreter over a program, its positions and a play state that the
// caller keeps (on the stack for a play, in the cursor for a pull).
struct Interpreter {
  const GlyphProgram* program;
  // Both positions are pointers, so a cursor resumes where its last step left off.
  int32_t* op;
  int32_t* arg;
  GlyphPlayState* s;

  ProgramWord nextArg() { return program->args[(*arg)++]; }
  uint32_t glyphOperand() {
    // High byte first: bytes 1 and 44 give glyph 300.
    uint32_t g = (uint32_t(program->ops[*op]) << 8) | program->ops[*op + 1];
    *op += 2;
    return g;
  }
};

// Reports the open cluster and rolls the state over to the next one;
// true when the reporter stops the play.
template <typename Reporter>
bool reportCluster(GlyphPlayState& s, Reporter& r) {
  // The report must come before the rollover, which overwrites the closed cluster. The next
  // cluster then starts at the old end, index and flag, so neighbours share an edge without
  // further ops.
  bool stop = r.cluster(s);
  s.clusterStartX = s.clusterEndX;
  s.clusterStartIndex = s.charIndex;
  s.clusterStartFlag = s.clusterEndFlag;
  s.clusterSplitX = s.clusterEndX;
  return stop;
}

// The glyph is reported at its offset origin, while the pen moves by the advance alone. With the
// pen at 10 and an advance of 6, the split becomes 13 and the end 16. A stop leaves the pen and
// the character index unmoved.
template <typename Reporter>
bool placeGlyph(GlyphPlayState& s, uint32_t glyph, Reporter& r) {
  float advance = 0.0f;
  float offset = 0.0f;
  glyphAdvanceAndOffset(s.font, glyph, s.rotation, &advance, &offset);
  float x = s.penX + scaledFontUnits(offset, s.size, s.font);
  if (r.glyph(s, glyph, x)) return true;
  float a = scaledFontUnits(advance, s.size, s.font);
  s.clusterSplitX = s.penX + a * 0.5f;
  s.penX = s.penX + a;
  s.clusterEndX = s.penX;
  s.charIndex += s.charsPerGlyph;
  return false;
}

enum class Step { kEnd, kStopped, kGoOn };

// Runs one op.
template <typename Reporter>
Step runOp(Interpreter& in, Reporter& r) {
  GlyphPlayState& s = *in.s;
  uint8_t code = in.program->ops[*in.op];
  // Tested before the position moves, so running again at the end gives kEnd again.
  if (code == kOpEnd) return Step::kEnd;
  ++*in.op;
  ProgramWord w = takesArgument(code) ? in.nextArg() : 0;
  bool stop = false;
  switch (code) {
    case kOpCharsPerGlyph: s.charsPerGlyph = intOfWord(w); break;
    case kOpClusterStartOn: s.clusterStartFlag = 1; break;
    case kOpClusterStartOff: s.clusterStartFlag = 0; break;
    case kOpClusterEndOn: s.clusterEndFlag = 1; break;
    case kOpClusterEndOff: s.clusterEndFlag = 0; break;
    case kOpClusterStartX: s.clusterStartX = floatOfWord(w); break;
    case kOpClusterStartIndex: s.clusterStartIndex = intOfWord(w); break;
    case kOpClusterSplitX: s.clusterSplitX = floatOfWord(w); break;
    case kOpClusterEndX: s.clusterEndX = floatOfWord(w); break;
    case kOpCharIndex: s.charIndex = intOfWord(w); break;
    case kOpClusterTag: s.clusterTag = intOfWord(w); break;
    case kOpFont: s.font = reinterpret_cast<const Font*>(w); break;
    case kOpSize: s.size = floatOfWord(w); break;
    case kOpRotation: s.rotation = intOfWord(w); break;
    case kOpClientPointer: s.clientPointer = reinterpret_cast<void*>(w); break;
    case kOpClientValue: s.clientValue = intOfWord(w); break;
    // The pen moves by the whole distance but the cluster end by half, which puts the edge in the
    // middle of the gap: from 16, a shift of 4 gives pen 20 and end 18. The builder predicts these
    // values and compares them exactly, so its arithmetic must stay the same as this.
    case kOpShift:
      s.shiftUndo = -floatOfWord(w);
      s.penX += floatOfWord(w);
      s.clusterEndX = (2.0f * s.clusterEndX + floatOfWord(w)) * 0.5f;
      break;
    case kOpShiftUndo:
      s.penX += s.shiftUndo;
      s.clusterEndX = (2.0f * s.clusterEndX + s.shiftUndo) * 0.5f;
      break;
    // Unlike a shift, this widens the cluster: from 10 to 16 with split 13, a stretch of 4 gives
    // end 20 and split 15, again the middle.
    case kOpStretch:
    case kOpStretchRepeat: {
      float a = code == kOpStretch ? floatOfWord(w) : s.stretchRepeat;
      s.penX += a;
      s.clusterEndX += a;
      s.clusterSplitX = (2.0f * s.clusterSplitX + a) * 0.5f;
      s.stretchRepeat = a;
      break;
    }
    case kOpRise:
      s.penY += floatOfWord(w);
      s.riseUndo = -floatOfWord(w);
      break;
    case kOpRiseUndo: s.penY += s.riseUndo; break;
    case kOpPlaceGlyph: stop = placeGlyph(s, in.glyphOperand(), r); break;
    case kOpObject: stop = r.object(s, w); break;
    // The nested program is reported, not entered; playing it is left to the receiver.
    case kOpNestedProgram: stop = r.nested(s, reinterpret_cast<const GlyphProgram*>(w)); break;
    case kOpReportCluster: stop = reportCluster(s, r); break;
    // Codes 27 and up land here; op 30 places glyph 2. A stop from the cluster report skips the
    // glyph.
    default: {
      uint32_t glyph = code == kOpReportAndPlaceGlyph ? in.glyphOperand()
                                                      : uint32_t(code - kOpFirstShortGlyph);
      stop = reportCluster(s, r) || placeGlyph(s, glyph, r);
      break;
    }
  }
  return stop ? Step::kStopped : Step::kGoOn;
}

// Reports to a sink's callbacks; a non-zero result stops.
struct SinkReporter {
  GlyphProgramSink* sink;

  bool glyph(const GlyphPlayState& s, uint32_t g, float x) {
    // A missing callback counts as a zero result, so the play goes on.
    return sink->glyph != nullptr && sink->glyph(sink, s.font, g, s.size, s.clientValue,
                                                 s.clientPointer, x, s.penY, s.rotation) != 0;
  }
  bool object(const GlyphPlayState& s, ProgramWord o) {
    return sink->object != nullptr &&
           sink->object(sink, o, s.clientValue, s.clientPointer, s.penX, s.penY, s.rotation) != 0;
  }
  bool nested(const GlyphPlayState& s, const GlyphProgram* p) {
    return sink->nestedProgram != nullptr &&
           sink->nestedProgram(sink, p, s.penX, s.penY, s.rotation) != 0;
  }
  bool cluster(const GlyphPlayState& s) {
    return sink->cluster != nullptr &&
           sink->cluster(sink, s.clusterStartX, s.clusterSplitX, s.clusterEndX,
                         s.clusterStartIndex, s.charIndex, s.clusterStartFlag, s.clusterEndFlag,
                         s.clusterTag) != 0;
  }
};

// Queues the events of the kinds the cursor's mask selects; never stops.
struct QueueReporter {
  GlyphProgramCursor* c;

  // Two slots are enough: an op reports at most a cluster and then a glyph, and step runs ops only
  // while the queue is empty. A mask of 9 selects glyphs and clusters.
  GlyphProgramEvent* slot(int32_t kind) {
    if ((c->mask & (1 << kind)) == 0 || c->queued >= 2) return nullptr;
    GlyphProgramEvent* e = &c->events[c->queued++];
    e->kind = kind;
    return e;
  }
  bool glyph(const GlyphPlayState& s, uint32_t g, float x) {
    if (GlyphProgramEvent* e = slot(kGlyphEvent)) {
      e->glyph = {s.font, g, s.size, s.clientValue, s.clientPointer, x, s.penY, s.rotation};
    }
    return false;
  }
  bool object(const GlyphPlayState& s, ProgramWord o) {
    if (GlyphProgramEvent* e = slot(kObjectEvent)) {
      e->object = {o, s.clientValue, s.clientPointer, s.penX, s.penY, s.rotation};
    }
    return false;
  }
  bool nested(const GlyphPlayState& s, const GlyphProgram* p) {
    if (GlyphProgramEvent* e = slot(kNestedProgramEvent)) {
      e->nested = {p, s.penX, s.penY, s.rotation};
    }
    return false;
  }
  bool cluster(const GlyphPlayState& s) {
    if (GlyphProgramEvent* e = slot(kClusterEvent)) {
      e->cluster = {s.clusterStartX,     s.clusterSplitX, s.clusterEndX,
                    s.clusterStartIndex, s.charIndex,     s.clusterStartFlag,
                    s.clusterEndFlag,    s.clusterTag};
    }
    return false;
  }
};

}  // namespace

void GlyphPlayState::reset(GlyphPlayState* state) {
  *state = GlyphPlayState{};
  // The builder starts from this same reset, so a program's first ops are differences against
  // these values.
  state->charsPerGlyph = 1;
  state->clusterStartFlag = 1;
}

void glyphAdvanceAndOffset(const Font* font, uint32_t glyph, int32_t rotation, float* advance,
                           float* offset) {
  *advance = 0.0f;
  *offset = 0.0f;
  // Without a font the glyph has no advance and the pen stays put.
  if (font == nullptr) return;
  int32_t scratch = 0;  // metric failures give 0, the player has no errors
  switch (rotation) {
    case 0:
    case 4:
      *advance = float(font->horizontalAdvance(&scratch, glyph));
      break;
    case 1:
      *advance = float(font->verticalAdvance(&scratch, glyph));
      *offset = float(font->verticalOrigin(&scratch, glyph));
      break;
    // The origin lies at the far end of the advance.
    case 2:
      *advance = float(font->horizontalAdvance(&scratch, glyph));
      *offset = *advance;
      break;
    case 3: {
      // Rotation 3 measures the origin from the other end than rotation 1: height 1000 and origin
      // 880 give 120 here, 880 there. The height is made signed first, since unsigned subtraction
      // would wrap for a larger origin.
      uint32_t height = font->verticalAdvance(&scratch, glyph);
      *advance = float(height);
      *offset = float(int32_t(height) - font->verticalOrigin(&scratch, glyph));
      break;
    }
    default:
      break;
  }
}

float scaledFontUnits(float value, float size, const Font* font) {
  // For example, 500 units at size 12 with 1000 units per em give 6.
  return scaledUnits(value, size, float(Font::unitsPerEm(font)));
}

void GlyphProgram::play(const GlyphProgram* program, GlyphProgramSink* sink) {
  if (program == nullptr || program->ops == nullptr) return;
  GlyphPlayState state;
  GlyphPlayState::reset(&state);
  int32_t op = 0;
  int32_t arg = 0;
  Interpreter in{program, &op, &arg, &state};
  SinkReporter reporter{sink};
  // Nothing but kOpEnd or a stop ends this loop.
  while (runOp(in, reporter) == Step::kGoOn) {
  }
}

void GlyphProgram::destroy(Client* client, GlyphProgram* program) {
  if (program == nullptr) return;
  // Nested programs are found by decoding the ops, so ops and arguments must both stay allocated
  // until the walk is over.
  if (program->ops != nullptr) {
    int32_t arg = 0;
    for (int32_t i = 0; program->ops[i] != kOpEnd;) {
      uint8_t op = program->ops[i++];
      // Most ops of a line place a short glyph, which takes nothing more.
      if (op >= kOpFirstShortGlyph) continue;
      // Operand bytes have to be skipped: glyph 256 has a zero low byte that would read as kOpEnd.
      if (takesGlyphOperand(op)) i += 2;
      if (!takesArgument(op)) continue;
      // Each argument is counted, whatever its op, to keep the index in step.
      ProgramWord w = program->args[arg++];
      if (op == kOpNestedProgram) destroy(client, reinterpret_cast<GlyphProgram*>(w));
    }
    client->release(client, program->ops);
  }
  if (program->args != nullptr) client->release(client, program->args);
  client->release(client, program);
}

GlyphProgramCursor* GlyphProgramCursor::create(const GlyphProgram* program, int32_t mask,
                                               Client* client, int32_t* status) {
  auto* c = static_cast<GlyphProgramCursor*>(client->allocate(client, sizeof(GlyphProgramCursor)));
  if (c == nullptr) {
    setError(status, kCursorFailed);
    return nullptr;
  }
  *c = GlyphProgramCursor{};
  c->client = client;
  // The cursor keeps the pointer without copying the program, which must outlive it.
  c->program = program;
  c->mask = mask;
  GlyphPlayState::reset(&c->state);
  c->done = program == nullptr || program->ops == nullptr ? 1 : 0;
  return c;
}

int32_t GlyphProgramCursor::step(GlyphProgramCursor* c) {
  // Queued events come first, so calling step repeatedly without next does not advance the
  // program.
  if (c->queued > 0) return 1;
  if (c->done != 0) return 0;
  Interpreter in{c->program, &c->opPosition, &c->argPosition, &c->state};
  QueueReporter reporter{c};
  for (;;) {
    if (runOp(in, reporter) == Step::kEnd) {
      c->done = 1;
      return 0;
    }
    // Ops that only move the state, and reports the mask leaves out, queue nothing and the loop
    // runs on.
    if (c->queued > 0) return 1;
  }
}

void GlyphProgramCursor::next(GlyphProgramCursor* c, GlyphProgramEvent* event, int32_t* status) {
  // Runs the program itself when the queue is empty, so a prior call to step is optional.
  if (step(c) == 0) {
    setError(status, kCursorPastEnd);
    return;
  }
  *event = c->events[0];
  // The second event moves to the front, keeping a cluster ahead of the glyph reported by the same
  // op.
  if (c->queued == 2) c->events[0] = c->events[1];
  --c->queued;
}

void GlyphProgramCursor::destroy(GlyphProgramCursor* c) {
  // Releases the cursor alone; the program stays with its owner.
  if (c != nullptr) c->client->release(c->client, c);
}

}  // namespace mtext::cts
