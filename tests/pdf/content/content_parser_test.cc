#include "pdf/content/content_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../store/pdf_test_support.h"
#include "content_test_support.h"
#include "pdf/content/content_consumer.h"
#include "pdf/content/content_stream.h"
#include "pdf/content/inline_image.h"
#include "pdf/content/page_content_source.h"
#include "pdf/content/parsed_ext_gstate.h"
#include "pdf/content/path_recording_sink.h"
#include "pdf/content/program_records.h"
#include "pdf/content/state_backref_table.h"

namespace quorrin::pdf::content {
namespace {

using testing::parseObject;
using testing::raisedCode;
using testing::AcceptingConsumer;
using testing::RecordingSink;

std::string number(float value) { return RecordingSink::number(value); }

// Logs every replayed operation that the base does not handle alone.
class LogConsumer final : public AcceptingConsumer {
 public:
  explicit LogConsumer(AppContext& context) : AcceptingConsumer(context) {}
  std::string log;

  int runSaved(RecordingReader& reader) override {
    put("q");
    ContentConsumer::runSaved(reader);
    return put("Q");
  }
  int beginMarkedContent(bool hasMcid, bool figure, int32_t mcid, int32_t structParents, uintptr_t) override {
    return put("BMC " + std::to_string(hasMcid) + std::to_string(figure) + " " + std::to_string(mcid) + " " +
               std::to_string(structParents));
  }
  int endMarkedContent() override { return put("EMC"); }
  int setExtGState(const ParsedExtGState& record) override { return put("gs " + std::string(record.name())); }
  int setRenderingIntent(uint8_t intent) override { return put("ri " + std::to_string(intent)); }
  int setColorSpace(int32_t family, bool stroke, std::string_view name) override {
    return put("cs " + std::to_string(family) + std::to_string(stroke) + " " + std::string(name));
  }
  int setColor(bool stroke, uint32_t count, const float* c, std::string_view pattern) override {
    ContentConsumer::setColor(stroke, count, c, pattern);
    std::string text = "sc " + std::to_string(stroke);
    for (uint32_t i = 0; i < count; ++i) text += " " + number(c[i]);
    if (!pattern.empty()) text += " /" + std::string(pattern);
    return put(text);
  }
  int concatMatrix(const float* m) override { return put("cm " + floats(m, 6)); }
  int setLineWidth(float w) override { return put("w " + number(w)); }
  int setLineCap(uint8_t v) override { return put("J " + std::to_string(v)); }
  int setDash(const float* lengths, uint32_t count, float phase) override {
    return put("d [" + floats(lengths, count) + "] " + number(phase));
  }
  int isPathBoxVisible(const float* box, bool) override {
    lastBox = floats(box, 4);
    return 1;
  }
  int paintPath(RecordingReader&, int, const PathRange& path, uint32_t flags) override {
    std::string text = "path";
    path.forEach([&](const PathPoint& p) {
      text += " " + std::to_string(p.kind) + ":" + number(p.x) + "," + number(p.y);
    });
    char bits[32];
    std::snprintf(bits, sizeof bits, " clip%u fill%u stroke%u", (flags >> kPathClipShift) & 3,
                  (flags >> kPathFillShift) & 3, (flags & kPathStroke) ? 1u : 0u);
    return put(text + bits);
  }
  int drawFormXObject(std::string_view name, const float* bbox, const float* matrix) override {
    return put("form " + std::string(name) + " [" + floats(bbox, 4) + "] [" + floats(matrix, 6) + "]");
  }
  int drawImageXObject(std::string_view name) override { return put("image " + std::string(name)); }
  int drawInlineImage(const render::ImageInfo& info, const uint8_t* samples, size_t length, size_t rowBytes) override {
    return put("inline " + std::to_string(info.width) + "x" + std::to_string(info.height) + " " +
               std::to_string(rowBytes) + " " + std::string(reinterpret_cast<const char*>(samples), length));
  }
  // A shading named Bad raises runtime code 2.
  int paintShading(std::string_view name) override {
    if (name == "Bad") raiseMalformedData();
    return put("sh " + std::string(name));
  }
  int setFont(float size, std::string_view name) override { return put("Tf " + std::string(name) + " " + number(size)); }
  int setHorizontalScaling(float v) override { return put("Tz " + number(v)); }
  int setCharSpacing(float v) override { return put("Tc " + number(v)); }
  int setWordSpacing(float v) override { return put("Tw " + number(v)); }
  int showText(const uint8_t* bytes, size_t length, float*) override {
    return put("Tj (" + std::string(reinterpret_cast<const char*>(bytes), length) + ") at " +
               number(m_textMatrix[4]) + "," + number(m_textMatrix[5]));
  }
  int showTextArray(uint32_t count, const TextArrayElement* elements, float*) override {
    std::string text = "TJ";
    for (uint32_t i = 0; i < count; ++i) {
      text += elements[i].type == 5 ? " (" + std::string(reinterpret_cast<const char*>(elements[i].bytes),
                                                         elements[i].length) + ")"
                                    : " " + number(elements[i].number);
    }
    return put(text);
  }
  int beginTextObject() override { return put("BT"); }
  int endTextObject(RecordingReader&) override { return put("ET"); }
  bool tolerateError(const ErrorRecord& error) override {
    if (!tolerates || !isContentError(error)) return false;
    put("tolerated " + std::to_string(error.code));
    return true;
  }

  std::string lastBox;
  // Whether the consumer goes past content errors.
  bool tolerates = false;

 private:
  int put(const std::string& text) {
    if (!log.empty()) log += "; ";
    log += text;
    return 1;
  }
  static std::string floats(const float* values, uint32_t count) {
    std::string text;
    for (uint32_t i = 0; i < count; ++i) text += (i ? " " : "") + number(values[i]);
    return text;
  }
};

// Content bytes in memory that arrive in two parts: before `arrived` is set,
// reading past `available` bytes raises {"quorrin_dataio", 0}.
class TestSource final : public ContentSource {
 public:
  TestSource(AppContext& context, std::string content, std::string resources = "", std::string owner = "")
      : m_context(context), m_content(std::move(content)) {
    available = m_content.size();
    if (!resources.empty()) m_resources.emplace(parseObject(context, resources));
    m_owner = owner.empty() ? store::Object() : parseObject(context, owner);
  }
  RCPtr<BlockStream> openData() override {
    ++opened;
    return RCPtr<BlockStream>::adopt(m_context, constructInBlock<Stream>(m_context, m_context, *this));
  }
  [[nodiscard]] store::Object contentObject() const override { return m_owner; }
  [[nodiscard]] const store::OptionalObject<store::Dictionary>& resources() const override { return m_resources; }
  [[nodiscard]] const store::OptionalObject<store::Dictionary>& secondResources() const override {
    return m_resources;
  }

  size_t available = 0;
  int opened = 0;

 private:
  class Stream final : public BlockStream {
   public:
    Stream(AppContext& context, TestSource& source) : BlockStream(context), m_source(source) {}
    BlockRef nextBlock() override {
      const std::string& text = m_source.m_content;
      if (m_position >= text.size()) return BlockRef();
      if (m_position >= m_source.available) raiseError(makeError(kDataIoDomain, 0));
      size_t n = std::min<size_t>(7, std::min(text.size(), m_source.available) - m_position);
      BlockRef block = makeViewBlock(context(), reinterpret_cast<const uint8_t*>(text.data()) + m_position, n, nullptr);
      m_position += n;
      return block;
    }
    void rewind() override { m_position = 0; }
    bool atEnd() const override { return m_position >= m_source.m_content.size(); }
    size_t footprint() const override { return sizeof(*this); }

   private:
    TestSource& m_source;
    size_t m_position = 0;
  };

  AppContext& m_context;
  std::string m_content;
  store::OptionalObject<store::Dictionary> m_resources;
  store::Object m_owner;
};

// A content stream and the replay log it must give.
struct ReplayCase {
  const char* content;
  const char* log;
};

class ContentParserTest : public ::testing::Test {
 protected:
  // A consumer's log, with " / error N" when the run raised code N (-1: none).
  static std::string outcome(const LogConsumer& consumer, int code) {
    return consumer.log + (code >= 0 ? " / error " + std::to_string(code) : "");
  }

  // The replay log of `content`, with " / error N" when the run raises.
  std::string replay(std::string content, std::string resources = "", std::string owner = "") {
    ContentParser parser(context, std::make_unique<TestSource>(context, std::move(content), resources, owner),
                         nullptr);
    LogConsumer consumer(context);
    int code = raisedCode([&] { parser.run(consumer); });
    return outcome(consumer, code);
  }

  template <size_t N>
  void expectReplays(const ReplayCase (&cases)[N], const std::string& resources = "") {
    for (const ReplayCase& c : cases) {
      SCOPED_TRACE(c.content);
      EXPECT_EQ(replay(c.content, resources), c.log);
    }
  }

  AppContext context;
};

TEST_F(ContentParserTest, ReplaysTheRecordedOperators) {
  const ReplayCase cases[] = {
      {"", ""},
      {"q 1 0 0 1 5 5 cm 2 w 1 J Q", "q; cm 1 0 0 1 5 5; w 2; J 1; Q"},
      {"0 0 m 10 0 l 10 10 20 20 30 30 c h f", "path 0:0,0 1:10,0 2:10,10 2:20,20 2:30,30 3:0,0 clip2 fill0 stroke0"},
      {"1 2 3 4 re W* n", "path 0:1,2 1:4,2 1:4,6 1:1,6 3:0,0 clip1 fill2 stroke0"},
      // A second m inside a path adds a subpath; b closes first.
      {"0 0 m 1 1 l 5 5 m 6 6 l b*", "path 0:0,0 1:1,1 0:5,5 1:6,6 3:0,0 clip2 fill1 stroke1"},
      // v starts at the current point; y ends twice.
      {"0 0 m 10 10 20 20 v 1 1 2 2 y S", "path 0:0,0 2:0,0 2:10,10 2:20,20 2:1,1 2:2,2 2:2,2 clip2 fill2 stroke1"},
      // A stray l at page level is dropped by the m that starts a path.
      {"10 10 l 0 0 m 5 5 l f", "path 0:0,0 1:5,5 clip2 fill0 stroke0"},
      {"10 20 l f", "path 1:10,20 clip2 fill0 stroke0"},
      {"[3 2] 1 d [] 0 d /GS1 gs /Perceptual ri /Odd ri", "d [3 2] 1; d [] 0; gs GS1; ri 0; ri 1"},
      {"0.5 g 1 0 0 RG 0 0 0 1 k", "cs 00 ; sc 0 0.5; cs 11 ; sc 1 1 0 0; cs 20 ; sc 0 0 0 0 1"},
      {"/CS0 cs 0.1 0.2 sc /P1 scn 0.3 /P2 SCN", "cs 30 CS0; sc 0 0.1 0.2; sc 0 /P1; sc 1 0.3 /P2"},
      {"BT /F1 12 Tf 150 Tz 1 Tc 0 -14 TD T* (a) Tj 2 0 Td [(b) -5 (c)] TJ ET",
       "BT; Tf F1 12; Tz 1.5; Tc 1; Tj (a) at 0,-28; TJ (b) -5 (c); ET"},
      // A TJ array longer than a block of slots keeps its order.
      {"BT [(a) 1 (b) 2 (c) 3 (d) 4 (e) 5 (f) 6 (g) 7 (h) 8 (i) 9 (j) 10 (k) 11 (l) 12] TJ ET",
       "BT; TJ (a) 1 (b) 2 (c) 3 (d) 4 (e) 5 (f) 6 (g) 7 (h) 8 (i) 9 (j) 10 (k) 11 (l) 12; ET"},
      {"BT 1 2 (x) \" 1 0 0 1 5 5 Tm (y) ' ET", "BT; Tw 1; Tc 2; Tj (x) at 0,0; Tj (y) at 5,5; ET"},
      {"/Sh0 sh /Span BMC EMC /Figure MP", "sh Sh0; BMC 00 0 0; EMC; BMC 01 0 0; EMC"},
      {"BX foo 1 bar EX 3 w", "w 3"},
      {"BI /W 2 /H 1 /BPC 8 /CS /G ID xy EI 1 w", "inline 2x1 2 xy; w 1"},
  };
  expectReplays(cases, "<< /ExtGState << /GS1 << >> >> >>");
}

// The opcodes a content records, and its replay: one row per operator, then
// the repeats that refer back to an earlier state operation.
TEST_F(ContentParserTest, RecordsEachOperatorAsItsOpcodeAndRepeatsAsBackReferences) {
  const std::string resources =
      "<< /XObject << /Im0 << /Subtype /Image >> /Fm0 << /Subtype /Form /BBox [0 0 1 1] >> >>"
      " /ExtGState << /GS0 << /LW 1 >> /GS1 << /CA 0.5 >> >> >>";
  const struct {
    const char* content;
    const char* opcodes;
    const char* log;
  } cases[] = {
      {"q Q", "1 2", "q; Q"},
      {"/Span BMC EMC", "0 3", "BMC 00 0 0; EMC"},
      {"1 0 0 1 2 3 cm", "4", "cm 1 0 0 1 2 3"},
      {"2 w 1 J 2 j 3 M", "5 6 7 8", "w 2; J 1"},
      {"[1] 0 d 0.5 i /GS0 gs", "9 10 11", "d [1] 0; gs GS0"},
      {"0 0 m S 0 0 1 1 re n", "12 12", "path 0:0,0 clip2 fill2 stroke1; path 0:0,0 1:1,0 1:1,1 1:0,1 3:0,0 clip2 fill2 stroke0"},
      {"/Fm0 Do /Im0 Do /Sh sh", "14 15 16", "form Fm0 [0 0 1 1] [1 0 0 1 0 0]; image Im0; sh Sh"},
      {"/Saturation ri /CS0 cs", "17 18", "ri 2; cs 30 CS0"},
      {"0.5 G 1 0 0 rg 0 0 0 1 K 0.2 sc", "19 20 21 22", "cs 01 ; sc 1 0.5; cs 10 ; sc 0 1 0 0; cs 21 ; sc 1 0 0 0 1; sc 0 0.2"},
      {"BT ET", "23 25", "BT; ET"},
      // A gs that changes transparency inside a text object makes it paint
      // as a group, also when it repeats an earlier one.
      {"/GS1 gs BT /GS0 gs ET BT /GS1 gs ET", "11 23 11 25 24 37 25", "gs GS1; BT; gs GS0; ET; BT; gs GS1; ET"},
      {"1 Tc 2 Tw 50 Tz 3 TL /F1 9 Tf 1 Tr 2 Ts", "26 27 28 29 30 31 32", "Tc 1; Tw 2; Tz 0.5; Tf F1 9"},
      {"BT 1 2 Td 3 4 TD 1 0 0 1 5 6 Tm T* ET", "23 33 34 35 36 25", "BT; ET"},
      // Repeats: the first of each is entry 0, 1, ... in order of appearance.
      {"1 w 1 w 2 w 1 w", "5 37 5 37", "w 1; w 1; w 2; w 1"},
      {"/GS0 gs /GS1 gs /GS0 gs", "11 11 37", "gs GS0; gs GS1; gs GS0"},
      {"0.5 g 0.5 G 0.5 g", "19 19 37", "cs 00 ; sc 0 0.5; cs 01 ; sc 1 0.5; cs 00 ; sc 0 0.5"},
      {"[1 2] 0 d [1] 0 d [1 2] 0 d [1 2] 1 d", "9 9 37 9", "d [1 2] 0; d [1] 0; d [1 2] 0; d [1 2] 1"},
      {"/F1 9 Tf /F1 10 Tf /F1 9 Tf", "30 30 37", "Tf F1 9; Tf F1 10; Tf F1 9"},
      {"/Im0 Do /Im0 Do /Sh sh /Sh sh", "15 37 16 38", "image Im0; image Im0; sh Sh; sh Sh"},
      // A matrix is keyed on a b c d; every one keeps its own translation.
      {"1 0 0 1 5 5 cm 1 0 0 1 7 8 cm 2 0 0 2 5 5 cm", "4 37 4", "cm 1 0 0 1 5 5; cm 1 0 0 1 7 8; cm 2 0 0 2 5 5"},
      {"BT 1 0 0 1 5 5 Tm 1 0 0 1 7 8 Tm (a) Tj ET", "23 35 37 0 25", "BT; Tj (a) at 7,8; ET"},
      // Operations that are not state operations never repeat.
      {"q q 0 0 m S 0 0 m S", "1 1 12 12", "q; q; path 0:0,0 clip2 fill2 stroke1; path 0:0,0 clip2 fill2 stroke1; Q; Q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    ContentParser parser(context, std::make_unique<TestSource>(context, c.content, resources), nullptr);
    LogConsumer consumer(context);
    parser.run(consumer);
    EXPECT_EQ(consumer.log, c.log);
    std::string opcodes;
    parser.opcodes().forEach([&](uint8_t op) { opcodes += (opcodes.empty() ? "" : " ") + std::to_string(op); });
    EXPECT_EQ(opcodes, c.opcodes);
  }
}

TEST_F(ContentParserTest, RepeatedStateOperationsKeepTheirOperandsOnceAndReplayInLockstep) {
  // 300 x "1 w": one operand word.
  std::string content;
  for (int i = 0; i < 300; ++i) content += "1 w ";
  ContentParser same(context, std::make_unique<TestSource>(context, content), nullptr);
  LogConsumer sameLog(context);
  same.run(sameLog);
  EXPECT_EQ(same.wordOperands().count(), 1u);
  EXPECT_EQ(same.opcodes().count(), 300u);

  // Widths drawn from 300 values, more than the table holds, so entries are
  // evicted and taken over; the replay must name the same entries.
  content.clear();
  std::string want;
  uint32_t state = 2463534242u;
  for (int i = 0; i < 5000; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    uint32_t width = i < 300 ? uint32_t(i) : state % (i % 2 == 0 ? 300 : 40);
    content += std::to_string(width) + " w ";
    want += (want.empty() ? "w " : "; w ") + std::to_string(width);
  }
  ContentParser parser(context, std::make_unique<TestSource>(context, content), nullptr);
  for (int round = 0; round < 2; ++round) {
    LogConsumer consumer(context);
    parser.run(consumer);
    EXPECT_EQ(consumer.log, want);
  }
  uint32_t references = 0;
  parser.opcodes().forEach([&](uint8_t op) { references += op >= StateBackrefTable::kFirstOpcode; });
  EXPECT_EQ(parser.wordOperands().count() + references, 5000u);
  EXPECT_GT(references, 2500u);
}

// What a gs dictionary's keys give: "KEY=value" for each present key.
std::string extGStateFields(const ParsedExtGState& g) {
  std::string text;
  auto put = [&](ExtGStateKey key, const char* name, const std::string& value) {
    if (g.has(key)) text += std::string(text.empty() ? "" : " ") + name + "=" + value;
  };
  put(ExtGStateKey::kLW, "LW", number(g.lineWidth));
  put(ExtGStateKey::kLC, "LC", std::to_string(g.lineCap));
  put(ExtGStateKey::kLJ, "LJ", std::to_string(g.lineJoin));
  put(ExtGStateKey::kML, "ML", number(g.miterLimit));
  std::string dash = "[";
  for (uint32_t i = 0; i < g.dashCount; ++i) dash += (i ? " " : "") + number(g.dashArray[i]);
  put(ExtGStateKey::kD, "D", dash + "]" + number(g.dashPhase));
  put(ExtGStateKey::kAIS, "AIS", std::to_string(g.alphaIsShape));
  put(ExtGStateKey::kca, "ca", number(g.fillAlpha));
  put(ExtGStateKey::kCA, "CA", number(g.strokeAlpha));
  put(ExtGStateKey::kFont, "Font",
      std::to_string(g.fontRef.number) + "." + std::to_string(g.fontRef.generation) + "@" + number(g.fontSize) +
          (g.fontScope != 0 ? "" : " unscoped"));
  put(ExtGStateKey::kTK, "TK", std::to_string(g.textKnockout));
  put(ExtGStateKey::kBM, "BM", std::to_string(g.blendMode));
  put(ExtGStateKey::kOP, "OP", std::to_string(g.strokeOverprint));
  put(ExtGStateKey::kop, "op", std::to_string(g.fillOverprint));
  put(ExtGStateKey::kRI, "RI", std::to_string(g.renderingIntent));
  put(ExtGStateKey::kSMask, "SMask", "");
  return text;
}

TEST_F(ContentParserTest, ExtGStateDictionariesGiveTheirPresentKeys) {
  const struct {
    const char* dictionary;
    const char* fields;
  } cases[] = {
      {"<< >>", ""},
      {"<< /Type /ExtGState /LW 2 /LC 1 /LJ 2 /ML 4.5 >>", "LW=2 LC=1 LJ=2 ML=4.5"},
      {"<< /D [[3 1] 2] /LW null >>", "D=[3 1]2"},
      {"<< /D [[] 0] >>", "D=[]0"},
      {"<< /RI /Saturation >>", "RI=2"},
      {"<< /RI /RelativeColorimetric >>", "RI=1"},
      {"<< /RI /Foo >>", "RI=1"},
      {"<< /op false /OP true >>", "OP=1 op=0"},
      {"<< /OP true >>", "OP=1 op=1"},
      {"<< /op true >>", "op=1"},
      {"<< /BM /Multiply >>", "BM=1"},
      {"<< /BM [/Foo /Screen /Multiply] >>", "BM=2"},
      {"<< /BM /Foo >>", "BM=0"},
      {"<< /BM [] >>", "BM=0"},
      {"<< /BM /Luminosity /AIS true /ca 0.5 /CA 1 /TK false >>", "AIS=1 ca=0.5 CA=1 TK=0 BM=15"},
      {"<< /Font [7 0 R 12] >>", "Font=7.0@12"},
      {"<< /SMask /None >>", "SMask="},
      {"<< /SMask << /S /Luminosity >> /SA true /HT /Default >>", "SMask="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dictionary);
    store::Dictionary dictionary(parseObject(context, c.dictionary));
    TransientHeap heap(context, 1024, 256);
    ParsedExtGState parsed("GS0", dictionary, heap);
    EXPECT_EQ(extGStateFields(parsed), c.fields);
    EXPECT_EQ(parsed.name(), "GS0");
  }
  // Wrong types end the content; a dash pattern that cannot be drawn is
  // left out and counted.
  const std::string resources =
      "<< /ExtGState << /LW << /LW /Thick >> /Font << /Font [7 12] >> /BM << /BM 3 >> /Ca << /CA true >>"
      " /Dash << /D [[0 0] 0] /LW 3 >> /Arr [1] >> >>";
  const ReplayCase errors[] = {
      {"/LW gs", " / error 2"},  {"/Font gs", " / error 2"}, {"/BM gs", " / error 2"},
      {"/Ca gs", " / error 2"},  {"/Arr gs", " / error 2"},  {"/Missing gs", " / error 2"},
      {"/Dash gs", "gs Dash"},
  };
  expectReplays(errors, resources);
  ContentParser parser(context, std::make_unique<TestSource>(context, "/Dash gs", resources), nullptr);
  struct DashConsumer final : public AcceptingConsumer {
    using AcceptingConsumer::AcceptingConsumer;
    std::string fields;
    int setExtGState(const ParsedExtGState& g) override {
      fields = extGStateFields(g);
      return 1;
    }
  } consumer{context};
  parser.run(consumer);
  EXPECT_EQ(consumer.fields, "LW=3");
  EXPECT_EQ(parser.warningCount(ContentWarning::kBadDashArray), 1u);
}

TEST_F(ContentParserTest, OperatorsOutOfPlaceAreCountedAndPaintedAsTheyStand) {
  const struct {
    const char* content;
    const char* log;
    uint32_t outOfPlace;
    uint32_t badRenderMode;
    uint32_t badDash;
  } cases[] = {
      // An unknown operator is dropped; its error is raised after the
      // replay to a consumer that does not go past errors.
      {"q Q xyz 1 w", "q; Q; w 1 / error 2", 0, 0, 0},
      // A curve without a path: its points stand as a stray l's do.
      {"10 10 20 20 30 30 c f", "path 2:10,10 2:20,20 2:30,30 clip2 fill0 stroke0", 1, 0, 0},
      // v needs a current point: without one it is dropped.
      {"10 10 20 20 v 1 w", "w 1", 1, 0, 0},
      {"BT q 1 w Q ET 2 w", "BT; q; w 1; Q; ET; w 2", 2, 0, 0},
      {"1 w BT 0 0 m 1 1 l S ET", "w 1; BT; path 0:0,0 1:1,1 clip2 fill2 stroke1; ET", 2, 0, 0},
      {"(a) Tj", "Tj (a) at 0,0", 1, 0, 0},
      {"0 0 m BT ET", "BT; ET", 0, 0, 0},
      {"1 Tc BT 1 Tc ET", "Tc 1; BT; Tc 1; ET", 0, 0, 0},
      {"ET 1 w", "w 1", 1, 0, 0},
      {"W W n", "path clip0 fill2 stroke0", 1, 0, 0},
      // Bad values leave the state as it was; an operator with a bad operand
      // type is dropped.
      {"[3 -1] 0 d [0 0] 0 d [2] 0 d", "d [2] 0", 0, 0, 2},
      {"8 Tr -1 Tr 1 w", "w 1", 0, 2, 0},
      {"/Im0 Do", " / error 2", 0, 0, 0},
      {"BT [/a] TJ ET", "BT; ET / error 2", 0, 0, 0},
      {"1 w 5 d 3 w", "w 1; w 3 / error 2", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    ContentParser parser(context, std::make_unique<TestSource>(context, c.content), nullptr);
    LogConsumer consumer(context);
    int code = raisedCode([&] { parser.run(consumer); });
    EXPECT_EQ(outcome(consumer, code), c.log);
    EXPECT_EQ(parser.warningCount(ContentWarning::kOperatorOutOfPlace), c.outOfPlace);
    EXPECT_EQ(parser.warningCount(ContentWarning::kBadTextRenderMode), c.badRenderMode);
    EXPECT_EQ(parser.warningCount(ContentWarning::kBadDashArray), c.badDash);
  }
}

TEST_F(ContentParserTest, RestoreEndsTheTextObjectsOpenInsideItsGroup) {
  const ReplayCase cases[] = {
      {"q BT (a) Tj Q 1 w", "q; BT; Tj (a) at 0,0; ET; Q; w 1"},
      // The ET after such a Q, and an ET or Q without its opener, end nothing.
      {"q BT Q ET 1 w", "q; BT; ET; Q; w 1"},
      {"q ET 1 w Q 2 w", "q; w 1; Q; w 2"},
      {"BT Q (a) Tj ET 1 w", "BT; Tj (a) at 0,0; ET; w 1"},
      {"q BT q BT Q (b) Tj ET Q", "q; BT; q; BT; ET; Q; Tj (b) at 0,0; ET; Q"},
  };
  expectReplays(cases);
}

TEST_F(ContentParserTest, AConsumerThatGoesPastErrorsGetsTheNextOperationAtTheSameDepth) {
  const ReplayCase cases[] = {
      // An operation that raises in the consumer; the q group goes on.
      {"q 1 w /Bad sh 2 w Q 3 w", "q; w 1; tolerated 2; w 2; Q; w 3"},
      {"BT /Bad sh 1 Tc ET 2 w", "BT; tolerated 2; Tc 1; ET; w 2"},
      // Dropped operators are told after the replay, each error once.
      {"1 w xyz 2 w abc 5 d 3 w", "w 1; w 2; w 3; tolerated 2"},
      // A runaway string ends the content where it starts.
      {"1 w (open 2 w", "w 1; tolerated 2"},
  };
  for (const ReplayCase& c : cases) {
    SCOPED_TRACE(c.content);
    ContentParser parser(context, std::make_unique<TestSource>(context, c.content), nullptr);
    LogConsumer consumer(context);
    consumer.tolerates = true;
    EXPECT_EQ(outcome(consumer, raisedCode([&] { parser.run(consumer); })), c.log);
  }
}

// Groups nest as deep as the replay's budget, whatever the stack; one more
// raises runtime code 1 where it opens.
TEST_F(ContentParserTest, GroupsNestAsDeepAsTheBudget) {
  for (int32_t depth : {kMaxReplayGroupDepth, kMaxReplayGroupDepth + 1}) {
    SCOPED_TRACE(depth);
    std::string content;
    for (int32_t i = 0; i < depth; ++i) content += i % 2 == 0 ? "q " : "BT ";
    content += "1 Tc ";
    for (int32_t i = depth; i-- > 0;) content += i % 2 == 0 ? "Q " : "ET ";
    content += "2 Tc";
    const std::string log = replay(content);
    const bool within = depth <= kMaxReplayGroupDepth;
    EXPECT_EQ(log.find("Tc 1") != std::string::npos, within);
    const std::string end = within ? "Tc 2" : " / error 1";
    EXPECT_EQ(log.substr(log.size() - end.size()), end);
  }
}

// A q or BT past the budget opens no group: the first is reported, each is
// closed by a Q or ET of its own, and the groups that opened end where
// their own Q stands. A hundred thousand of them cost one error.
TEST_F(ContentParserTest, GroupsPastTheBudgetAreCountedAndClosedByTheirOwnQ) {
  constexpr int32_t kPast = 100000;
  std::string content;
  for (int32_t i = 0; i < kMaxReplayGroupDepth + kPast; ++i) content += i % 3 == 2 ? "BT " : "q ";
  content += "1 Tc ";
  for (int32_t i = 0; i < kPast; ++i) content += i % 2 == 0 ? "Q " : "ET ";
  content += "2 Tc Q 3 Tc ";
  for (int32_t i = 1; i < kMaxReplayGroupDepth; ++i) content += "Q ";
  content += "4 Tc";
  ContentParser parser(context, std::make_unique<TestSource>(context, content), nullptr);
  LogConsumer consumer(context);
  consumer.tolerates = true;
  EXPECT_EQ(raisedCode([&] { parser.run(consumer); }), -1);
  std::string opened;
  for (int32_t i = 0; i < kMaxReplayGroupDepth; ++i) opened += i % 3 == 2 ? "BT; " : "q; ";
  // The first Q after the counted ones ends the innermost opened group (a
  // q), and the last Q the outermost.
  const std::string log = consumer.log;
  const std::string next = "tolerated 1; Tc 1; Tc 2; Q; Tc 3; Q";
  ASSERT_EQ(log.substr(0, opened.size()), opened);
  EXPECT_EQ(log.substr(opened.size(), next.size()), next);
  EXPECT_EQ(log.substr(log.size() - 7), "Q; Tc 4");
}

TEST_F(ContentParserTest, AReplayAfterAnErrorRunsTheRecordingAgainAndRaisesAgain) {
  ContentParser parser(context, std::make_unique<TestSource>(context, "2 w q Q xyz 3 w"), nullptr);
  for (int round = 0; round < 2; ++round) {
    LogConsumer consumer(context);
    EXPECT_EQ(raisedCode([&] { parser.run(consumer); }), 2);
    EXPECT_EQ(consumer.log, "w 2; q; Q; w 3");
  }
  EXPECT_TRUE(parser.complete());
}

TEST_F(ContentParserTest, PathBoxesStartWithTheFirstPointWidenedByOneUnitInTheLastPlace) {
  const struct {
    const char* content;
    const char* box;
  } cases[] = {
      {"100 5 m S", "100 5 100 5"},
      {"0 0 m 200 -3 l S", "0 -3 200 0"},
      {"1 1 3 4 re f", "1 1 4 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    ContentParser parser(context, std::make_unique<TestSource>(context, c.content), nullptr);
    LogConsumer consumer(context);
    parser.run(consumer);
    EXPECT_EQ(consumer.lastBox, c.box);
  }
  // The exact widening: 100 + 100 x 2^-23; a negative first point widens
  // upwards too (-100 + 100 x 2^-23), so the box holds the point.
  EXPECT_EQ(100.0f + 100.0f * 1.1920929e-7f, 100.000015f);
  ContentParser parser(context, std::make_unique<TestSource>(context, "-100 0 m S"), nullptr);
  struct BoxConsumer final : public AcceptingConsumer {
    using AcceptingConsumer::AcceptingConsumer;
    float box[4];
    int isPathBoxVisible(const float* b, bool) override {
      std::copy(b, b + 4, box);
      return 0;
    }
  } consumer{context};
  parser.run(consumer);
  EXPECT_EQ(consumer.box[0], -100.0f);
  EXPECT_EQ(consumer.box[2], -99.999985f);
  EXPECT_LT(consumer.box[0], consumer.box[2]);
}

TEST_F(ContentParserTest, DataThatIsNotThereYetRollsBackToTheCheckpointAndResumes) {
  // The unknown operator after EX ends the content: a resumed parse must not
  // count the BX before the cut twice.
  // Repeated state operations after the cuts refer back across them.
  const std::string content =
      "2 w 0 0 m 10 10 l 0.5 g 20 20 l S q 2 w 30 30 m 40 40 l f Q BX 1 1 1 1 1 1 1 1 1 1 0.5 g 3 w EX xyz";
  std::string whole = replay(content);
  EXPECT_EQ(whole, replay("2 w 0 0 m 10 10 l 0.5 g 20 20 l S q 2 w 30 30 m 40 40 l f Q 0.5 g 3 w xyz"));
  // Cut inside the path, after the colour operator committed inside it,
  // inside the second path, and inside a BX/EX section.
  for (size_t cut : {content.find("10 10"), content.find("20 20"), content.find("40 40") + 3,
                     content.find("3 w")}) {
    SCOPED_TRACE(cut);
    auto owned = std::make_unique<TestSource>(context, content);
    TestSource& source = *owned;
    source.available = cut;
    ContentParser parser(context, std::move(owned), nullptr);
    LogConsumer first(context);
    int code = -1;
    try {
      parser.run(first);
    } catch (const ErrorRecord& error) {
      EXPECT_STREQ(error.category, kDataIoDomain);
      code = error.code;
    }
    EXPECT_EQ(code, 0);
    source.available = content.size();
    LogConsumer second(context);
    int secondCode = raisedCode([&] { parser.run(second); });
    EXPECT_EQ(outcome(second, secondCode), whole);
    EXPECT_GE(source.opened, 2);
  }
}

TEST_F(ContentParserTest, XObjectsAreLookedUpInTheResources) {
  const std::string resources =
      "<< /XObject << /Im0 << /Subtype /Image >> /Fm0 << /Subtype /Form /BBox [0 0 10 20] /Matrix [2 0 0 2 1 1] >>"
      " /Fm1 << /Subtype /Form /BBox [0 0 1 1] >> /Ps << /Subtype /PS >> /Bad << /Subtype (Form) >>"
      " /NoBox << /Subtype /Form >> /BadMatrix << /Subtype /Form /BBox [0 0 1 1] /Matrix 3 >> >> >>";
  const ReplayCase cases[] = {
      {"/Im0 Do /Fm0 Do", "image Im0; form Fm0 [0 0 10 20] [2 0 0 2 1 1]"},
      {"/Fm1 Do /Ps Do 1 w", "form Fm1 [0 0 1 1] [1 0 0 1 0 0]; w 1"},
      {"/Missing Do", " / error 2"},
      {"/Bad Do", " / error 2"},
      {"/NoBox Do", " / error 2"},
      {"/BadMatrix Do", " / error 2"},
  };
  expectReplays(cases, resources);
}

TEST_F(ContentParserTest, MarkedContentTakesItsMcidFromPropertiesAndTheOwnersStructParents) {
  const std::string resources = "<< /Properties << /MC0 << /MCID 4 >> /MC1 << /Lang (en) >> >> >>";
  EXPECT_EQ(replay("/P <</MCID 3>> BDC EMC", resources, "<< /StructParents 7 >>"), "BMC 10 3 7; EMC");
  EXPECT_EQ(replay("/P <</MCID 3>> BDC", resources, "<< >>"), "BMC 00 3 0");
  EXPECT_EQ(replay("/Figure /MC0 BDC", resources, "<< /StructParents 2 >>"), "BMC 11 4 2");
  EXPECT_EQ(replay("/P /MC1 BDC", resources, "<< /StructParents 2 >>"), "BMC 00 0 0");
  EXPECT_EQ(replay("/P /MC0 BDC", resources, "<< >>"), " / error 2");
  EXPECT_EQ(replay("/P 3 BDC", resources, "<< >>"), " / error 2");
}

TEST_F(ContentParserTest, PathsStartingPastThePointLimitAreParsedAgainWhenPainted) {
  std::string content = "0 0 m";
  for (uint64_t i = 0; i < ContentStream::kMaxRecordedPoints; ++i) content += " 1 1 l";
  content +=
      " S 5 5 m 6 6 l f 1 w 2 w 7 7 l 8 8 m 9 9 l 1 2 3 4 v h f 9 9 m 1 1 2 2 re W S 2 2 m 3 3 l S"
      " 4 4 m 5 5 l 7 7 8 8 y S 5 5 m 6 6 l 7 7 l f*";
  ContentParser parser(context, std::make_unique<TestSource>(context, content), nullptr);
  // Paths of more than 6 points are logged by count; the stroked ones are
  // invisible, so only the others are parsed again.
  struct PathConsumer final : public AcceptingConsumer {
    explicit PathConsumer(AppContext& context) : AcceptingConsumer(context), cache(context) {}
    std::vector<std::string> paths;
    PathCache cache;
    PathCache* pathCache() override { return &cache; }
    int isPathBoxVisible(const float*, bool stroke) override { return stroke ? 0 : 1; }
    int paintPath(RecordingReader&, int, const PathRange& path, uint32_t flags) override {
      std::string text = (flags & kPathByReference) ? "ref" : "kept";
      if (path.count > 6) text += " " + std::to_string(path.count);
      else path.forEach([&](const PathPoint& p) { text += " " + std::to_string(p.kind) + ":" + number(p.x); });
      paths.push_back(text);
      return 1;
    }
  } consumer{context};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    consumer.paths.clear();
    parser.run(consumer);
    const std::vector<std::string> want = {
        "kept " + std::to_string(ContentStream::kMaxRecordedPoints + 1),
        "ref 0:5 1:6",
        // m drops the stray point before it; v starts at the last point.
        "ref 0:8 1:9 2:9 2:1 2:3 3:0",
        // A clip is parsed again even when invisible; re adds a subpath.
        "ref 0:9 0:1 1:3 1:3 1:1 3:0",
        "ref",
        "ref",
        "ref 0:5 1:6 1:7",
    };
    EXPECT_EQ(consumer.paths, want);
  }
}

TEST_F(ContentParserTest, PathsPaintedByReferenceShareABoxThatCoversEachOfThem) {
  // Past the point limit one painted path in ten records a box; the others
  // widen it in place. Path i runs from (10i, 10i) to (10i + 1, 10i + 2).
  std::string content = "0 0 m";
  for (uint64_t i = 0; i < ContentStream::kMaxRecordedPoints; ++i) content += " 1 1 l";
  content += " S";
  constexpr int kPaths = 12;
  for (int i = 0; i < kPaths; ++i) {
    content += " " + std::to_string(10 * i) + " " + std::to_string(10 * i) + " m " + std::to_string(10 * i + 1) +
               " " + std::to_string(10 * i + 2) + " l S";
  }
  ContentParser parser(context, std::make_unique<TestSource>(context, content), nullptr);
  struct BoxConsumer final : public AcceptingConsumer {
    explicit BoxConsumer(AppContext& context) : AcceptingConsumer(context), cache(context) {}
    PathCache cache;
    std::array<float, 4> box{};
    std::vector<std::array<float, 4>> boxes;
    std::vector<bool> own;
    PathCache* pathCache() override { return &cache; }
    int isPathBoxVisible(const float* b, bool) override {
      std::copy(b, b + 4, box.begin());
      return 1;
    }
    int paintPath(RecordingReader&, int, const PathRange& path, uint32_t flags) override {
      if ((flags & kPathByReference) == 0) {
        EXPECT_EQ(box, (std::array<float, 4>{0, 0, 1, 1}));
        return 1;
      }
      path.forEach([&](const PathPoint& p) {
        EXPECT_TRUE(box[0] <= p.x && p.x <= box[2] && box[1] <= p.y && p.y <= box[3]) << p.x << " " << p.y;
      });
      boxes.push_back(box);
      own.push_back((flags & kPathNewBox) != 0);
      return 1;
    }
  } consumer{context};
  // The kept path is paint 0: paints 1 to 9 share the first box, 10 and 11
  // the second. The first box read also ends a run of shared ones.
  const std::vector<bool> wantOwn = {true, false, false, false, false, false, false, false, false, true, false, false};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    consumer.boxes.clear();
    consumer.own.clear();
    parser.run(consumer);
    EXPECT_EQ(consumer.own, wantOwn);
    ASSERT_EQ(consumer.boxes.size(), size_t{kPaths});
  }
  // Once recorded whole, each shared box is the union of its paths.
  for (int i = 0; i < kPaths; ++i) {
    SCOPED_TRACE(i);
    int first = i < 9 ? 0 : 9;
    int last = i < 9 ? 8 : 11;
    EXPECT_EQ(consumer.boxes[i][0], float(10 * first));
    EXPECT_EQ(consumer.boxes[i][3], float(10 * last + 2));
  }
}

// The paths painted by reference are read on from the path before, so a
// replay opens (and decodes) the content once, not once a path.
TEST_F(ContentParserTest, PathsPaintedByReferenceReadTheContentOncePerReplay) {
  std::string content = "0 0 m";
  for (uint64_t i = 0; i < ContentStream::kMaxRecordedPoints; ++i) content += " 1 1 l";
  content += " S";
  constexpr int kPaths = 30;
  for (int i = 0; i < kPaths; ++i) content += " " + std::to_string(i) + " 0 m 5 5 l f";
  auto owned = std::make_unique<TestSource>(context, content);
  TestSource& source = *owned;
  ContentParser parser(context, std::move(owned), nullptr);
  struct FirstPoints final : public AcceptingConsumer {
    explicit FirstPoints(AppContext& context) : AcceptingConsumer(context), cache(context) {}
    PathCache cache;
    std::vector<float> x;
    PathCache* pathCache() override { return &cache; }
    int paintPath(RecordingReader&, int, const PathRange& path, uint32_t flags) override {
      if ((flags & kPathByReference) != 0) x.push_back(path.first.position->x);
      return 1;
    }
  } consumer{context};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    consumer.x.clear();
    const int opened = source.opened;
    parser.run(consumer);
    ASSERT_EQ(consumer.x.size(), size_t{kPaths});
    for (int i = 0; i < kPaths; ++i) EXPECT_EQ(consumer.x[i], float(i));
    // The parse opened it when the parser was made.
    EXPECT_EQ(source.opened - opened, 1);
  }
}

TEST_F(ContentParserTest, APathCacheNeverAnswersForAnEndedParser) {
  // Two contents whose paths past the limit start at the same position, run
  // by parsers built at the same address.
  std::string prefix = "0 0 m";
  for (uint64_t i = 0; i < ContentStream::kMaxRecordedPoints; ++i) prefix += " 1 1 l";
  struct FirstPoint final : public AcceptingConsumer {
    explicit FirstPoint(AppContext& context) : AcceptingConsumer(context), cache(context) {}
    PathCache cache;
    float x = 0;
    PathCache* pathCache() override { return &cache; }
    int paintPath(RecordingReader&, int, const PathRange& path, uint32_t flags) override {
      if ((flags & kPathByReference) != 0) x = path.first.position->x;
      return 1;
    }
  } consumer{context};
  std::optional<ContentParser> parser;
  for (const char* last : {" S 5 5 m 6 6 l f", " S 7 7 m 8 8 l f"}) {
    SCOPED_TRACE(last);
    parser.emplace(context, std::make_unique<TestSource>(context, prefix + last), nullptr);
    parser->run(consumer);
    EXPECT_EQ(consumer.x, float(last[3] - '0'));
    parser.reset();
  }
}

TEST_F(ContentParserTest, GroupsNestedTooDeeplyStopTheReplay) {
  std::string content;
  for (int i = 0; i < ContentParser::kMaxGroupDepth + 1; ++i) content += "q ";
  ContentParser parser(context, std::make_unique<TestSource>(context, content), nullptr);
  LogConsumer consumer(context);
  EXPECT_EQ(raisedCode([&] { parser.run(consumer); }), kLimitExceeded);
}

// Forms drawn by forms: `draws` is how often each content draws the one
// after it, `distinct` how many contents the chain has before it comes back
// to its first (a form that draws itself when 1). Every run stops with
// runtime code 1: a content drawn inside its own run at once, a chain of
// new contents at the nesting limit, and one whose draws multiply with the
// depth once it has begun kMaxRunsInRun runs (each run that drew reaches
// the depth limit three times more).
TEST_F(ContentParserTest, FormsDrawingFormsStopAtTheirLimits) {
  struct Case {
    const char* name;
    int32_t distinct;
    int32_t draws;
    int32_t deepest;
    int64_t mostRuns;
  };
  const int32_t chain = ContentParser::kMaxNestedRuns + 8;
  const Case cases[] = {
      {"draws itself", 1, 1, 1, 2},
      {"draws itself three times", 1, 3, 1, 4},
      {"two forms drawing each other", 2, 3, 2, 16},
      {"a chain of new forms", chain, 1, ContentParser::kMaxNestedRuns, ContentParser::kMaxNestedRuns + 1},
      // Past the depth, what the outermost content's form still draws is
      // refused unentered: each of its three forms goes down once.
      {"a chain of new forms, each drawn three times", chain, 3, ContentParser::kMaxNestedRuns,
       9 * (ContentParser::kMaxNestedRuns + 1)},
      {"twenty new forms, each drawn three times", 20, 3, 20, ContentParser::kMaxRunsInRun + 3 * 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<ContentParser>> parsers;
    for (int32_t i = 0; i < c.distinct; ++i) {
      parsers.push_back(std::make_unique<ContentParser>(
          context,
          std::make_unique<TestSource>(context, "/Fm0 Do", "<< /XObject << /Fm0 << /Subtype /Form /BBox [0 0 1 1] >> >> >>"),
          nullptr));
    }
    struct Drawing final : public AcceptingConsumer {
      using AcceptingConsumer::AcceptingConsumer;
      std::vector<std::unique_ptr<ContentParser>>* parsers = nullptr;
      int32_t draws = 1;
      int32_t deepest = 0;
      int64_t runs = 0;
      int drawFormXObject(std::string_view, const float*, const float*) override {
        deepest = std::max(deepest, runDepth());
        ContentParser& next = *(*parsers)[static_cast<size_t>(runDepth()) % parsers->size()];
        for (int32_t i = 0; i < draws; ++i) {
          ++runs;
          // A drawing that fails leaves the others to be drawn, as painting does.
          raisedCode([&] { runParser(next); });
        }
        return 1;
      }
    } consumer{context};
    consumer.parsers = &parsers;
    consumer.draws = c.draws;
    consumer.runs = 1;
    raisedCode([&] { parsers[0]->run(consumer); });
    EXPECT_EQ(consumer.deepest, c.deepest);
    EXPECT_LE(consumer.runs, c.mostRuns);
    EXPECT_EQ(consumer.runDepth(), 0);
  }
}

class PageContentTest : public store::testing::StoreTestBase {};

TEST_F(PageContentTest, PageParsersJoinTheContentsAndInheritTheResources) {
  store::testing::PdfBuilder builder;
  builder.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .object(2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 /Resources << /XObject << /Im0 7 0 R >> >> >>")
      .object(3, "<< /Type /Page /Parent 2 0 R /Contents [4 0 R 5 0 R] >>")
      .object(4, "<< /Length 3 >>\nstream\nq 2\nendstream")
      .object(5, "<< /Length 13 >>\nstream\n0 w Q /Im0 Do\nendstream")
      .object(6, "<< /Type /Page /Parent 2 0 R /Contents 8 0 R /Resources 3 >>")
      .object(7, "<< /Subtype /Image /Width 1 /Height 1 /Length 0 >>\nstream\n\nendstream")
      .object(8, "<< /Length 7 >>\nstream\n/Im0 Do\nendstream");
  store::Store& store = open(builder.classic("/Root 1 0 R"));
  std::unique_ptr<ContentParser> parser = store.pages().createPageContentParser(store.pages().pageDictionary(0), this);
  EXPECT_EQ(parser->owner(), this);
  LogConsumer consumer(context);
  // The two streams join with a space between them: "2" and "0" stay apart.
  parser->run(consumer);
  EXPECT_EQ(consumer.log, "q; w 0; Q; image Im0");
  EXPECT_EQ(raisedCode([&] { (void)store.pages().createPageContentParser(store.pages().pageDictionary(1), nullptr); }), 2);
}

}  // namespace
}  // namespace quorrin::pdf::content
