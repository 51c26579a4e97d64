#include "text/glyph_program_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "opentype_test_support.h"
#include "text/text_run.h"
#include "text_test_support.h"

namespace mtext::cts {
namespace {

using Ops = std::vector<uint8_t>;

// Glyph ids of the shaping fixture font (units per em 1000): 'e' advances
// 500, zero 600.
constexpr int32_t kE = 2;
constexpr int32_t kZero = 7;

// An item of the line: its glyph, advance and extent, x offset, and whether
// a new cluster starts at it.
struct Piece {
  int32_t glyph;
  float advance;
  float xOffset = 0;
  bool startsCluster = true;
};

class ProgramBuilding : public ::testing::Test {
 protected:
  testing::OpenedFont font{testing::fixturePath("shaping_fixture.ttf")};
  void SetUp() override { ASSERT_NE(font.font, nullptr); }

  TextRun* lineOf(const std::vector<Piece>& pieces, int32_t level = 0, Client* client = nullptr) {
    int32_t status = 0;
    TextRun* run = TextRun::create(client != nullptr ? client : heapClient(), &status, level);
    fill(run, pieces);
    return run;
  }

  void fill(TextRun* run, const std::vector<Piece>& pieces) {
    std::vector<int32_t> codes(pieces.size(), 'e');
    TextRun::appendText(run, codes.data(), 0, int32_t(codes.size()), nextUtf32, 0);
    for (size_t k = 0; k < pieces.size(); ++k) {
      int32_t i = int32_t(k);
      const Piece& p = pieces[k];
      TextRun::setItemKind(run, i, 1);
      TextRun::setItemCode(run, i, p.glyph);
      TextRun::setItemFont(run, i, font.font);
      TextRun::setItemScale(run, i, 20.0f);
      TextRun::setItemAdjust(run, i, p.xOffset, 0, p.advance, 0);
      TextRun::setItemExtra(run, i, 0, p.advance);
      TextRun::setBoundaryValue(run, i,
                                setBoundaryBit29(TextRun::boundaryValue(run, i), p.startsCluster));
    }
    int32_t n = int32_t(pieces.size());
    TextRun::setBoundaryValue(run, n, setBoundaryBit29(TextRun::boundaryValue(run, n), 1));
  }
};

Ops opsOf(const GlyphProgram* p) {
  Ops out;
  for (int32_t i = 0;;) {
    uint8_t op = p->ops[i++];
    out.push_back(op);
    if (op == kOpEnd) return out;
    if (op == kOpPlaceGlyph || op == kOpReportAndPlaceGlyph) {
      out.push_back(p->ops[i++]);
      out.push_back(p->ops[i++]);
    }
  }
}

// Glyphs and cluster reports of a play, one line each.
struct Recorder {
  GlyphProgramSink base{glyph, nullptr, nullptr, cluster};
  std::ostringstream log;
  static int32_t glyph(GlyphProgramSink* s, const Font*, uint32_t g, float, int32_t, void*,
                       float x, float y, int32_t) {
    reinterpret_cast<Recorder*>(s)->log << "g" << g << "@" << x << "," << y << "\n";
    return 0;
  }
  static int32_t cluster(GlyphProgramSink* s, float startX, float splitX, float endX,
                         int32_t startIndex, int32_t charIndex, int32_t, int32_t, int32_t) {
    reinterpret_cast<Recorder*>(s)->log << "c" << startX << "/" << splitX << "/" << endX << " "
                                        << startIndex << "-" << charIndex << "\n";
    return 0;
  }
};

std::string played(const GlyphProgram* p) {
  Recorder r;
  GlyphProgram::play(p, &r.base);
  return r.log.str();
}

TEST_F(ProgramBuilding, OneByteAGlyphAndTheEndingReport) {
  TextRun* run = lineOf({{kE, 10}, {kE, 10}, {kE, 10}});
  GlyphProgram* p = buildLineProgram(run, 0, 0, 3, nullptr, nullptr);
  ASSERT_NE(p, nullptr);
  // Font and size, the first glyph placed without a report, then op 3 once
  // (no boundary starts a word) and one byte per glyph.
  EXPECT_EQ(opsOf(p), (Ops{12, 13, 23, 0, kE, 3, 28 + kE, 28 + kE, 26, 0}));
  EXPECT_EQ(played(p), "g2@0,0\nc0/5/10 0-1\ng2@10,0\nc10/15/20 1-2\ng2@20,0\nc20/25/30 2-3\n");
  GlyphProgram::destroy(heapClient(), p);
  TextRun::destroy(run);

  run = lineOf({});
  p = buildLineProgram(run, 0, 0, 0, nullptr, nullptr);
  EXPECT_EQ(opsOf(p), (Ops{0}));
  GlyphProgram::destroy(heapClient(), p);
  TextRun::destroy(run);
}

// A client that knows the size of every block it gave out, and can be told
// to fail one reallocation or to refuse every shrink. It hands out the
// Client of a standard-layout link that points back at it.
class SizingClient {
 public:
  SizingClient() = default;
  SizingClient(const SizingClient&) = delete;
  SizingClient& operator=(const SizingClient&) = delete;

  Client* client() { return &m_link.base; }

  std::map<void*, size_t> sizes;
  int32_t reallocations = 0;      // calls to the reallocation slot so far
  int32_t failReallocation = -1;  // the call (counted from 0) that fails; -1 none
  bool refusesShrink = false;
  std::map<void*, int32_t> chainOf;  // each live block: the call that first allocated it
  std::vector<int32_t> chainOfCall;  // each reallocation: the chain it grew or shrank
  std::vector<bool> shrinkOfCall;    // each reallocation: whether it asked for less

 private:
  struct Link {
    Client base;
    SizingClient* owner;
  };
  static_assert(std::is_standard_layout_v<Link>);
  static SizingClient* of(Client* c) { return reinterpret_cast<Link*>(c)->owner; }
  static void* allocate(Client* c, size_t size) { return reallocate(c, nullptr, size); }
  static void* reallocate(Client* c, void* block, size_t size) {
    SizingClient* self = of(c);
    const int32_t call = self->reallocations++;
    const int32_t chain = block == nullptr ? call : self->chainOf[block];
    const bool shrinks = block != nullptr && size < self->sizes[block];
    self->chainOfCall.push_back(chain);
    self->shrinkOfCall.push_back(shrinks);
    if (call == self->failReallocation || (shrinks && self->refusesShrink)) return nullptr;
    void* moved = std::realloc(block, size);
    if (moved == nullptr) return nullptr;
    self->sizes.erase(block);
    self->chainOf.erase(block);
    self->sizes[moved] = size;
    self->chainOf[moved] = chain;
    return moved;
  }
  static void release(Client* c, void* block) {
    of(c)->sizes.erase(block);
    of(c)->chainOf.erase(block);
    std::free(block);
  }

  Link m_link{{allocate, reallocate, release, nullptr}, this};
};

// The argument words a program's ops read.
size_t argumentCount(const Ops& ops) {
  const std::set<uint8_t> kTakeOne = {kOpCharsPerGlyph, kOpClusterStartX, kOpClusterStartIndex,
                                      kOpClusterSplitX, kOpClusterEndX,   kOpCharIndex,
                                      kOpClusterTag,    kOpFont,          kOpSize,
                                      kOpRotation,      kOpClientPointer, kOpClientValue,
                                      kOpShift,         kOpStretch,       kOpRise,
                                      kOpObject,        kOpNestedProgram};
  size_t n = 0;
  for (size_t i = 0; i < ops.size(); ++i) {
    if (ops[i] == kOpPlaceGlyph || ops[i] == kOpReportAndPlaceGlyph) {
      i += 2;
    } else {
      n += kTakeOne.count(ops[i]);
    }
  }
  return n;
}

// However a line's ops and arguments grew while it was built, the program
// keeps blocks of just the bytes and words it holds.
TEST_F(ProgramBuilding, ProgramsKeepOnlyWhatTheyHold) {
  struct Case {
    const char* what;
    int32_t items;
    bool valuePerItem;  // a client value op and word for every glyph
  };
  const Case kCases[] = {{"one glyph", 1, false},
                         {"plain glyphs", 60, false},
                         {"a value per glyph", 60, true},
                         {"a long line with a value per glyph", 400, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    SizingClient client;
    std::vector<Piece> pieces;
    for (int32_t k = 0; k < c.items; ++k) pieces.push_back({k % 3 == 0 ? kZero : kE, 10, float(k % 2)});
    TextRun* run = lineOf(pieces, 0, client.client());
    for (int32_t k = 0; c.valuePerItem && k < c.items; ++k) TextRun::setItemUserValue(run, k, k + 1);
    GlyphProgram* p = buildLineProgram(run, 0, 0, c.items, nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(TextRun::errorCode(run), 0);
    const Ops ops = opsOf(p);
    EXPECT_EQ(client.sizes[p->ops], ops.size());
    const size_t words = argumentCount(ops);
    EXPECT_GE(words, c.valuePerItem ? size_t(c.items) : 1);
    EXPECT_EQ(client.sizes[p->args], words * sizeof(ProgramWord));
    GlyphProgram::destroy(client.client(), p);
    TextRun::destroy(run);
  }
}

// A failed growth of the ops or of the arguments ends the program after its
// last complete op with that block's error; a shrink that fails or is
// refused leaves the whole program in its larger block. Any other failed
// allocation leaves a program cut short, or none, and leaks nothing.
TEST_F(ProgramBuilding, FailedGrowthAndTrimOfTheProgramBlocks) {
  struct Case {
    const char* what;
    int32_t items;
    bool valuePerItem;
  };
  const Case kCases[] = {{"plain glyphs", 60, false}, {"a long line with a value per glyph", 400, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<Piece> pieces;
    for (int32_t k = 0; k < c.items; ++k) pieces.push_back({k % 3 == 0 ? kZero : kE, 10, float(k % 2)});
    // Builds the line on `client`, recording its reallocations from the
    // build on and failing the one numbered `failAt` among them. Calls keep
    // their count from the run's set-up, so that a block's chain (the call
    // that first allocated it) names one block however the build goes.
    auto build = [&](SizingClient* client, int32_t failAt, TextRun** run) {
      *run = lineOf(pieces, 0, client->client());
      for (int32_t k = 0; c.valuePerItem && k < c.items; ++k) TextRun::setItemUserValue(*run, k, k + 1);
      client->chainOfCall.clear();
      client->shrinkOfCall.clear();
      client->failReallocation = failAt < 0 ? -1 : client->reallocations + failAt;
      return buildLineProgram(*run, 0, 0, c.items, nullptr, nullptr);
    };
    // A build that fails nothing tells which call grows or trims which block.
    SizingClient reference;
    TextRun* run = nullptr;
    GlyphProgram* p = build(&reference, -1, &run);
    ASSERT_EQ(TextRun::errorCode(run), 0);
    const std::string whole = played(p);
    const int32_t opsChain = reference.chainOf[p->ops];
    const int32_t argsChain = reference.chainOf[p->args];
    const std::vector<int32_t> chainOfCall = reference.chainOfCall;
    const std::vector<bool> shrinkOfCall = reference.shrinkOfCall;
    GlyphProgram::destroy(reference.client(), p);
    TextRun::destroy(run);

    std::set<int32_t> codesSeen;
    int32_t trimsFailed = 0;
    for (int32_t k = 0; k < int32_t(chainOfCall.size()); ++k) {
      SCOPED_TRACE(k);
      const bool programBlock = chainOfCall[size_t(k)] == opsChain || chainOfCall[size_t(k)] == argsChain;
      SizingClient client;
      p = build(&client, k, &run);
      const int32_t code = TextRun::errorCode(run);
      codesSeen.insert(code);
      if (p != nullptr && p->ops != nullptr) {
        EXPECT_LE(opsOf(p).size(), client.sizes[p->ops]);
      }
      const std::string log = p == nullptr ? "" : played(p);
      if (programBlock && shrinkOfCall[size_t(k)]) {
        ++trimsFailed;
        EXPECT_EQ(code, 0);
        EXPECT_EQ(log, whole);
      } else if (programBlock) {
        EXPECT_EQ(code, chainOfCall[size_t(k)] == opsChain ? kProgramOpsFailed : kProgramArgsFailed);
        EXPECT_EQ(whole.compare(0, log.size(), log), 0);  // a prefix of the whole line
      } else {
        EXPECT_NE(code, 0);
        EXPECT_EQ(whole.compare(0, log.size(), log), 0);
      }
      GlyphProgram::destroy(client.client(), p);
      TextRun::destroy(run);
      EXPECT_TRUE(client.sizes.empty());
    }
    EXPECT_EQ(codesSeen.count(kProgramOpsFailed), 1u);
    EXPECT_EQ(codesSeen.count(kProgramArgsFailed), 1u);
    EXPECT_EQ(trimsFailed, 2);  // one trim of each block

    SizingClient stubborn;
    stubborn.refusesShrink = true;
    p = build(&stubborn, -1, &run);
    EXPECT_EQ(TextRun::errorCode(run), 0);
    EXPECT_EQ(played(p), whole);
    const Ops ops = opsOf(p);
    EXPECT_GT(stubborn.sizes[p->ops], ops.size());
    EXPECT_GT(stubborn.sizes[p->args], argumentCount(ops) * sizeof(ProgramWord));
    GlyphProgram::destroy(stubborn.client(), p);
    TextRun::destroy(run);
    EXPECT_TRUE(stubborn.sizes.empty());
  }
}

// Nested programs are played where they are met, from their own origin.
struct NestingRecorder : Recorder {
  NestingRecorder() { base.nestedProgram = nested; }
  static int32_t nested(GlyphProgramSink* s, const GlyphProgram* p, float x, float y, int32_t r) {
    reinterpret_cast<Recorder*>(s)->log << "n@" << x << "," << y << " r" << r << "\n";
    GlyphProgram::play(p, s);
    return 0;
  }
};

TEST_F(ProgramBuilding, PlacedAnnotationIsANestedProgramBeforeItsBase) {
  TextRun* run = lineOf({{kE, 10}, {kE, 10}, {kE, 10}});
  TextRun::setItemLevel(run, 1, 1);  // the base is set sideways; its annotation is not
  ChildRunNode* node = TextRun::addChildRun(run, 0);
  fill(node->run, {{kZero, 6}, {kZero, 6}});
  node->offset = -12;
  TextRun::setBoundaryAttachment(run, 1, 0, node->run, 0);
  TextRun::setBoundaryAttachment(run, 2, 2, node->run, 2);
  NestingRecorder unplaced;
  GlyphProgram* p = buildLineProgram(run, 0, 0, 3, nullptr, nullptr);
  GlyphProgram::play(p, &unplaced.base);
  EXPECT_EQ(unplaced.log.str().find("n@"), std::string::npos);
  GlyphProgram::destroy(heapClient(), p);
  TextRun::setAttachmentResult(run, 1, 2, 3.0f);
  p = buildLineProgram(run, 0, 0, 3, nullptr, nullptr);
  NestingRecorder r;
  GlyphProgram::play(p, &r.base);
  // The cluster before is reported first; the annotation is drawn 3 after
  // the pen at the base and 12 up, unturned, its glyphs from its own origin.
  EXPECT_EQ(r.log.str(),
            "g2@0,0\nc0/5/10 0-1\nn@13,-12 r0\ng7@0,0\nc0/3/6 0-1\ng7@6,0\nc6/9/12 1-2\n"
            "g2@10,0\nc10/15/20 1-2\ng2@20,0\nc20/25/30 2-3\n");
  GlyphProgram::destroy(heapClient(), p);
  TextRun::destroy(run);
}

TEST_F(ProgramBuilding, ClusterEdgesAndPlacements) {
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    int32_t level;
    std::string log;
  };
  const Case kCases[] = {
      {"clusters [0, 10] and [12, 20] share the edge 11",
       {{kE, 10}, {kE, 8, 2}},
       0,
       "g2@0,0\nc0/5/11 0-1\ng2@12,0\nc11/16/20 1-2\n"},
      {"an empty cluster is reported just before the next one",
       {{kE, 10}, {kE, 0}, {kE, 10}},
       0,
       "g2@0,0\nc0/5/10 0-1\ng2@10,0\nc10/10/10 1-2\ng2@10,0\nc10/15/20 2-3\n"},
      {"every item of a cluster is encoded",
       {{kE, 10}, {kZero, 12, 0, false}, {kE, 10}},
       0,
       "g2@0,0\ng7@10,0\nc0/11/22 0-2\ng2@22,0\nc22/27/32 2-3\n"},
      {"an odd paragraph level ends the line at 0",
       {{kE, 10}, {kE, 10}},
       1,
       "g2@-20,0\nc-20/-15/-10 0-1\ng2@-10,0\nc-10/-5/0 1-2\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TextRun* run = lineOf(c.pieces, c.level);
    int32_t n = TextRun::itemCount(run);
    GlyphProgram* p = buildLineProgram(run, 0, 0, n, nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(played(p), c.log);
    EXPECT_EQ(TextRun::errorCode(run), 0);
    GlyphProgram::destroy(heapClient(), p);
    TextRun::destroy(run);
  }
}

TEST_F(ProgramBuilding, LigatureSplitIntoThirds) {
  TextRun* run = lineOf({{kE, 10}, {kE, 10}, {kE, 10}});
  TextRun::mergeItemRange(run, 0, 3, kE);
  TextRun::setItemAdjust(run, 0, 0, 0, 30, 0);
  TextRun::setItemExtra(run, 0, 0, 30);
  ASSERT_EQ(TextRun::itemCount(run), 1);
  GlyphProgram* p = buildLineProgram(run, 0, 0, 1, nullptr, nullptr);
  EXPECT_EQ(played(p), "c0/5/10 0-1\nc10/15/20 1-2\ng2@0,0\nc20/25/30 2-3\n");
  GlyphProgram::destroy(heapClient(), p);
  TextRun::destroy(run);
}

// A failure at each allocation leaves a program that plays to its end, or
// none, with the error in the run and nothing leaked.
TEST_F(ProgramBuilding, AllocationFailuresLeaveWellFormedPrograms) {
  std::vector<Piece> pieces;
  for (int32_t k = 0; k < 40; ++k) pieces.push_back({k % 3 == 0 ? kZero : kE, 10, float(k % 2)});
  std::string whole;
  int32_t failures = 0;
  for (int32_t failAt = -1; failAt < 12; ++failAt) {
    SCOPED_TRACE(failAt);
    FailingClient client = makeClient();
    TextRun* run = lineOf(pieces, 0, &client.base);
    int32_t live = client.live;
    client.failAfter = failAt;
    GlyphProgram* p = buildLineProgram(run, 0, 0, 40, nullptr, nullptr);
    client.failAfter = -1;
    std::string log = p == nullptr ? "" : played(p);
    if (failAt < 0) whole = log;
    if (TextRun::errorCode(run) == 0) {
      EXPECT_EQ(log, whole);
    } else {
      ++failures;
      EXPECT_EQ(whole.compare(0, log.size(), log), 0);  // a prefix of the whole line
    }
    GlyphProgram::destroy(&client.base, p);
    EXPECT_EQ(client.live, live);
    TextRun::destroy(run);
  }
  EXPECT_GE(failures, 8);
}

}  // namespace
}  // namespace mtext::cts
