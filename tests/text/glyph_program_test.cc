/*
 * Runs small hand-written glyph programs, byte ops with a separate list of argument words, and
 * compares what they report with expected text. LogSink formats the reports for both ways of
 * running a program: play calls its callbacks directly, and cursorLog hands the cursor's events to
 * the same callbacks, so the two logs can be compared as strings. A program is built from a
 * client's memory and has to be destroyed with that same client. The tests cover pen and cluster
 * arithmetic, stopping and absent callbacks, and the freeing of nested programs.
 */
#include "text/glyph_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "opentype_test_support.h"
#include "text_test_support.h"

namespace mtext::cts {
namespace {

using Ops = std::vector<uint8_t>;
using Words = std::vector<ProgramWord>;

// A program in the client's memory (ops and words copied).
GlyphProgram* programOf(Client* client, const Ops& ops, const Words& args) {
  auto* p = static_cast<GlyphProgram*>(client->allocate(client, sizeof(GlyphProgram)));
  p->headerA = p->headerB = 0;
  p->ops = static_cast<uint8_t*>(client->allocate(client, ops.size()));
  std::memcpy(p->ops, ops.data(), ops.size());
  p->args = nullptr;
  // Without argument words args stays null and the client is not asked for zero bytes. Nested
  // programs are stored here as bare pointers, so only the pointer is copied, not the program.
  if (!args.empty()) {
    p->args = static_cast<ProgramWord*>(client->allocate(client, args.size() * sizeof(ProgramWord)));
    std::memcpy(p->args, args.data(), args.size() * sizeof(ProgramWord));
  }
  return p;
}

// A sink that writes every report as a line; stops at report number stopAt.
struct LogSink {
  // Has to stay the first member: self turns a pointer to base back into the LogSink around it.
  GlyphProgramSink base{glyph, object, nested, cluster};
  std::ostringstream log;
  int32_t reports = 0;
  int32_t stopAt = -1;

  static LogSink* self(GlyphProgramSink* s) { return reinterpret_cast<LogSink*>(s); }
  // Reports count from 0 and each callback writes its line before calling this, so the report that
  // stops the player is still in the log: stopAt 2 leaves three lines. The default -1 never
  // matches.
  int32_t next() { return reports++ == stopAt ? 1 : 0; }
  static int32_t glyph(GlyphProgramSink* s, const Font*, uint32_t g, float size, int32_t value,
                       void*, float x, float y, int32_t rotation) {
    self(s)->log << "g" << g << "@" << x << "," << y << " s" << size << " v" << value << " r"
                 << rotation << "\n";
    return self(s)->next();
  }
  static int32_t object(GlyphProgramSink* s, ProgramWord o, int32_t, void*, float x, float y,
                        int32_t) {
    self(s)->log << "o" << o << "@" << x << "," << y << "\n";
    return self(s)->next();
  }
  static int32_t nested(GlyphProgramSink* s, const GlyphProgram*, float x, float y, int32_t) {
    self(s)->log << "n@" << x << "," << y << "\n";
    return self(s)->next();
  }
  static int32_t cluster(GlyphProgramSink* s, float startX, float splitX, float endX,
                         int32_t startIndex, int32_t charIndex, int32_t startFlag,
                         int32_t endFlag, int32_t tag) {
    self(s)->log << "c" << startX << "/" << splitX << "/" << endX << " " << startIndex << "-"
                 << charIndex << " f" << startFlag << endFlag << " t" << tag << "\n";
    return self(s)->next();
  }
};

// The same log from a cursor's events.
std::string cursorLog(const GlyphProgram* p) {
  int32_t status = 0;
  GlyphProgramCursor* c = GlyphProgramCursor::create(p, 0xF, heapClient(), &status);
  LogSink sink;
  GlyphProgramEvent e{};
  // step is asked before each next, so the loop ends without reading past the last event; the
  // extra next after the loop does that on purpose and has to give kCursorPastEnd.
  while (GlyphProgramCursor::step(c) != 0) {
    GlyphProgramCursor::next(c, &e, &status);
    GlyphProgramSink* s = &sink.base;
    switch (e.kind) {
      case kGlyphEvent:
        LogSink::glyph(s, e.glyph.font, e.glyph.glyph, e.glyph.size, e.glyph.clientValue,
                       e.glyph.clientPointer, e.glyph.x, e.glyph.y, e.glyph.rotation);
        break;
      case kObjectEvent:
        // The zeros and the null stand for parameters that LogSink::object does not log.
        LogSink::object(s, e.object.object, 0, nullptr, e.object.x, e.object.y, 0);
        break;
      case kNestedProgramEvent:
        LogSink::nested(s, e.nested.program, e.nested.x, e.nested.y, 0);
        break;
      default:
        LogSink::cluster(s, e.cluster.startX, e.cluster.splitX, e.cluster.endX,
                         e.cluster.startIndex, e.cluster.charIndex, e.cluster.startFlag,
                         e.cluster.endFlag, e.cluster.tag);
        break;
    }
  }
  EXPECT_EQ(status, 0);
  GlyphProgramCursor::next(c, &e, &status);
  EXPECT_EQ(status, kCursorPastEnd);
  GlyphProgramCursor::destroy(c);
  return sink.log.str();
}

class GlyphPrograms : public ::testing::Test {
 protected:
  // Units per em 1000; 'e' (glyph 2) advances 500, zero (glyph 7) 600.
  testing::OpenedFont font{testing::fixturePath("shaping_fixture.ttf")};
  // A fatal failure here keeps the test body from running with a null font.
  void SetUp() override { ASSERT_NE(font.font, nullptr); }
  ProgramWord fontWord() const { return reinterpret_cast<ProgramWord>(font.font); }
};

TEST_F(GlyphPrograms, PlayDerivesPenClustersAndIndices) {
  const ProgramWord f = fontWord();
  // At size 20 the advance of glyph 2 is 500 * 20 / 1000 = 10 and that of glyph 7 is 12, which
  // gives the steps in the logs below.
  const ProgramWord size = wordOfFloat(20);
  struct Case {
    const char* what;
    Ops ops;
    Words args;
    std::string log;
  };
  // Op 12 takes the next argument word as the font, 13 as the size, and 23 reads its glyph from
  // the two bytes after it. In the second case 26 closes the last cluster, from 20 to 32 with its
  // split at 26; a program without 26, such as the rise case, never reports its last cluster. The
  // stretch case gives 10 + 2 + 2 = 14, so the split is 7. Where ops set the start to -1, the
  // split stays at 5, the middle of the glyph's own advance.
  const Case kCases[] = {
      {"empty program", {0}, {}, ""},
      {"glyphs advance the pen; each later glyph reports the cluster before",
       {12, 13, 23, 0, 2, 30, 35, 26, 0},
       {f, size},
       "g2@0,0 s20 v0 r0\nc0/5/10 0-1 f10 t0\ng2@10,0 s20 v0 r0\n"
       "c10/15/20 1-2 f00 t0\ng7@20,0 s20 v0 r0\nc20/26/32 2-3 f00 t0\n"},
      {"a shift and its undo move the pen and the cluster end by halves",
       {12, 13, 23, 0, 2, 17, 18, 26, 0},
       {f, size, wordOfFloat(4)},
       "g2@0,0 s20 v0 r0\nc0/5/10 0-1 f10 t0\n"},
      {"a stretch and its repeat widen the cluster",
       {12, 13, 23, 0, 2, 19, 20, 30, 26, 0},
       {f, size, wordOfFloat(2)},
       "g2@0,0 s20 v0 r0\nc0/7/14 0-1 f10 t0\ng2@14,0 s20 v0 r0\nc14/19/24 1-2 f00 t0\n"},
      {"a rise and its undo",
       {12, 13, 21, 23, 0, 2, 22, 30, 0},
       {f, size, wordOfFloat(-3)},
       "g2@0,-3 s20 v0 r0\nc0/5/10 0-1 f10 t0\ng2@10,0 s20 v0 r0\n"},
      {"cluster values set by ops; two characters per glyph",
       {12, 13, 1, 11, 5, 6, 23, 0, 2, 26, 0},
       {f, size, wordOfInt(2), wordOfInt(9), wordOfFloat(-1)},
       "g2@0,0 s20 v0 r0\nc-1/5/10 0-2 f10 t9\n"},
      {"objects and nested programs at the pen, client value set",
       {12, 13, 16, 23, 0, 2, 24, 25, 0},
       {f, size, wordOfInt(7), 77, 0},
       "g2@0,0 s20 v7 r0\no77@10,0\nn@10,0\n"},
      {"rotation 2 places the glyph at its far edge",
       {12, 13, 14, 23, 0, 2, 0},
       {f, size, wordOfInt(2)},
       "g2@10,0 s20 v0 r2\n"},
      {"no font: glyphs without advance", {13, 23, 0, 2, 30, 0}, {size},
       "g2@0,0 s20 v0 r0\nc0/0/0 0-1 f10 t0\ng2@0,0 s20 v0 r0\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    GlyphProgram* p = programOf(heapClient(), c.ops, c.args);
    LogSink sink;
    GlyphProgram::play(p, &sink.base);
    EXPECT_EQ(sink.log.str(), c.log);
    // The cursor reads the same program after play, so this also requires that play leaves the
    // program unchanged.
    EXPECT_EQ(cursorLog(p), c.log);
    // Null entries for nested programs are skipped by destroy.
    GlyphProgram::destroy(heapClient(), p);
  }
}

TEST_F(GlyphPrograms, CallbackStopsAndMissingCallbacksKeepTheArguments) {
  // Taken in order: font, size, the object 5, a null nested program and a shift of 1.
  const Words args{fontWord(), wordOfFloat(20), 5, 0, wordOfFloat(1)};
  GlyphProgram* p = programOf(heapClient(), {12, 13, 24, 25, 17, 23, 0, 2, 30, 0}, args);
  LogSink stopping;
  stopping.stopAt = 2;
  GlyphProgram::play(p, &stopping.base);
  EXPECT_EQ(stopping.log.str(), "o5@0,0\nn@0,0\ng2@1,0 s20 v0 r0\n");
  LogSink glyphsOnly;
  // With no callback for them, ops 24 and 25 still have to consume their words. Otherwise 17 would
  // take the object's word as its shift, and the glyphs would not land at 1 and 1 + 10 = 11.
  glyphsOnly.base.object = nullptr;
  glyphsOnly.base.nestedProgram = nullptr;
  glyphsOnly.base.cluster = nullptr;
  GlyphProgram::play(p, &glyphsOnly.base);
  EXPECT_EQ(glyphsOnly.log.str(), "g2@1,0 s20 v0 r0\ng2@11,0 s20 v0 r0\n");
  GlyphProgram::destroy(heapClient(), p);
}

TEST(GlyphProgram, DestroyFreesNestedProgramsAndFailedCursors) {
  FailingClient client = makeClient();
  GlyphProgram* inner = programOf(&client.base, {25, 0}, {0});
  // The bytes 0, 5 after op 23 are a glyph number. A destroy that took that 0 for the end of the
  // program would never reach op 25, and inner would stay allocated.
  GlyphProgram* middle = programOf(&client.base, {23, 0, 5, 25, 17, 0},
                                   {reinterpret_cast<ProgramWord>(inner), 0});
  GlyphProgram* outer = programOf(&client.base, {25, 0}, {reinterpret_cast<ProgramWord>(middle)});
  // Only outer is destroyed here: it reaches middle, and through it inner, so freeing either one
  // separately would free it twice. The null entry in inner ends the descent.
  GlyphProgram::destroy(&client.base, outer);
  EXPECT_EQ(client.live, 0);

  // From here the client's allocations fail, and create has to show it both by a null cursor and
  // by the status.
  client.failAfter = 0;
  int32_t status = 0;
  EXPECT_EQ(GlyphProgramCursor::create(nullptr, 0xF, &client.base, &status), nullptr);
  EXPECT_EQ(status, kCursorFailed);
}

}  // namespace
}  // namespace mtext::cts
