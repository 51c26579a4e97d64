/*
 * Feeds short content strings to a ContentParser and checks what the consumer holds while the
 * operators are replayed. One consumer writes the graphics state as text at painted paths and text
 * shows; the other logs operation counts and location marks when a line width is set. The tests
 * cover the state that q groups restore, the location that advances with the operations, and the
 * state copy that nested content runs in. Logs grow across runs, so a test starts from a fresh
 * consumer.
 */
#include "pdf/content/content_consumer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "../store/memory_source.h"
#include "../store/pdf_test_support.h"
#include "content_test_support.h"
#include "pdf/content/content_parser.h"
#include "runtime/block.h"
#include "runtime/app_context.h"

namespace quorrin::pdf::content {
namespace {

using store::testing::raisedCode;

// Content bytes in memory with a few ExtGState resources.
class BytesSource final : public ContentSource {
 public:
  BytesSource(AppContext& context, std::string content) : m_context(context), m_content(std::move(content)) {
    m_resources.emplace(store::testing::parseObject(
        context, "<< /ExtGState << /GS0 << /LW 4 /D [[2] 1] /CA 0.5 /RI /Perceptual /Font [5 0 R 9] >> >> >>"));
  }
  RCPtr<BlockStream> openData() override {
    // Held in a member so that the source outlives this call: the stream is built from a plain
    // reference to it.
    m_source = store::testing::memorySource(m_context, m_content);
    return RCPtr<BlockStream>::adopt(m_context, constructInBlock<BlockSourceStream>(m_context, *m_source));
  }
  [[nodiscard]] store::Object contentObject() const override { return {}; }
  [[nodiscard]] const store::OptionalObject<store::Dictionary>& resources() const override { return m_resources; }
  [[nodiscard]] const store::OptionalObject<store::Dictionary>& secondResources() const override {
    return m_resources;
  }

 private:
  AppContext& m_context;
  std::string m_content;
  RCPtr<BlockSource> m_source;
  store::OptionalObject<store::Dictionary> m_resources;
};

std::string num(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// At every painted path and text show: the state as text.
class SnapshotConsumer final : public testing::AcceptingConsumer {
 public:
  explicit SnapshotConsumer(AppContext& context) : AcceptingConsumer(context) {}
  int paintPath(RecordingReader&, int, const PathRange&, uint32_t) override { return snapshot(); }
  int showText(const uint8_t*, size_t, float*) override {
    log += (log.empty() ? "" : "; ") + std::string("Tm ") + num(textMatrix()[4]) + "," + num(textMatrix()[5]);
    return 1;
  }

  std::string log;

 private:
  // Appends one entry, "; " between entries. Until a colour is set the fill has no components, so
  // the text ends in a bare "fill"; "singular" appears when the state has no inverse matrix.
  int snapshot() {
    const GState& s = state();
    const imaging::Matrix& m = s.currentMatrix();
    std::string text = "ctm " + num(m.a) + " " + num(m.b) + " " + num(m.c) + " " + num(m.d) + " " + num(m.e) +
                       " " + num(m.f) + (s.hasInverse() ? "" : " singular") + " w " + num(s.stroke.lineWidth) +
                       " d [";
    for (uint32_t i = 0; i < s.stroke.dash.count(); ++i) text += (i ? " " : "") + num(s.stroke.dash.data()[i]);
    text += "] " + num(s.stroke.dashPhase) + " ri " + std::to_string(s.renderingIntent) + " CA " +
            num(s.strokeAlpha) + " fill";
    for (uint32_t i = 0; i < s.fillColor.count; ++i) text += " " + num(s.fillColor.components[i]);
    log += (log.empty() ? "" : "; ") + text;
    return 1;
  }
};

TEST(ContentConsumerTest, StateOperatorsApplyAndEveryGroupRestoresItsState) {
  // In the second row the later cm applies inside the earlier one: 5 x 2 + 10 = 20, hence "2 0 0 2
  // 20 20". In the last row the Q brings back leading 10, so T* moves to 0,-10 and not to 0,-20.
  const struct {
    const char* content;
    const char* log;
  } cases[] = {
      {"2 w q 3 w 0 0 m S Q 0 0 m S",
       "ctm 1 0 0 1 0 0 w 3 d [] 0 ri 1 CA 1 fill; ctm 1 0 0 1 0 0 w 2 d [] 0 ri 1 CA 1 fill"},
      {"q 2 0 0 2 10 10 cm 1 0 0 1 5 5 cm 0 0 m S Q 0 0 m S",
       "ctm 2 0 0 2 20 20 w 1 d [] 0 ri 1 CA 1 fill; ctm 1 0 0 1 0 0 w 1 d [] 0 ri 1 CA 1 fill"},
      {"[3 1] 2 d q [] 0 d 1 0 0 rg 0 0 m f Q 0 0 m f",
       "ctm 1 0 0 1 0 0 w 1 d [] 0 ri 1 CA 1 fill 1 0 0; ctm 1 0 0 1 0 0 w 1 d [3 1] 2 ri 1 CA 1 fill"},
      {"q /GS0 gs 0 0 m S Q 0 0 m S",
       "ctm 1 0 0 1 0 0 w 4 d [2] 1 ri 0 CA 0.5 fill; ctm 1 0 0 1 0 0 w 1 d [] 0 ri 1 CA 1 fill"},
      {"q 0 0 0 0 0 0 cm 0 0 m S Q 0 0 m S",
       "ctm 0 0 0 0 0 0 singular w 1 d [] 0 ri 1 CA 1 fill; ctm 1 0 0 1 0 0 w 1 d [] 0 ri 1 CA 1 fill"},
      // A q group left open ends with the content; Q without q restores nothing.
      {"Q 5 w q 6 w", ""},
      // The leading is text state: a Q restores it for the next T*.
      {"BT 10 TL q 20 TL Q T* (a) Tj ET", "Tm 0,-10"},
  };
  AppContext context;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    // Parser and consumer are new for each row, so neither state nor log carries over from the row
    // before.
    ContentParser parser(context, std::make_unique<BytesSource>(context, c.content), nullptr);
    SnapshotConsumer consumer(context);
    parser.run(consumer);
    EXPECT_EQ(consumer.log, c.log);
  }
  // A colour without components or pattern.
  ContentParser parser(context, std::make_unique<BytesSource>(context, "/CS0 cs sc"), nullptr);
  SnapshotConsumer consumer(context);
  // The parser is built outside the lambda, so code 2 has to come out of the run.
  EXPECT_EQ(raisedCode([&] { parser.run(consumer); }), 2);
}

// Logs, at each line width it is given, the operation count of its location
// and the mark under its cursor; a form runs `nested` in a copy of the state.
class LocatingConsumer final : public testing::AcceptingConsumer {
 public:
  // The 7 is the context number of the locations, the same one the marks in the test carry.
  // `nested` is not owned and must be given when the content draws a form.
  LocatingConsumer(AppContext& context, LocationMarks marks, ContentParser* nested = nullptr)
      : AcceptingConsumer(context, 7, marks), m_nested(nested) {}
  int setLineWidth(float width) override {
    // The base stores the width first, because the log after a form reads it back from the state.
    AcceptingConsumer::setLineWidth(width);
    const LocationMark* mark = currentMark();
    log += "w" + num(width) + "@" + std::to_string(location().operation) + "/" +
           (mark != nullptr ? num(mark->matrix[0]) : "-") + " ";
    return 1;
  }
  int drawFormXObject(std::string_view, const float*, const float*) override {
    runParserWithState(*m_nested);
    log += "after form w" + num(state().stroke.lineWidth) + " ";
    return 1;
  }
  std::string log;

 private:
  ContentParser* m_nested;
};

TEST(ContentConsumerTest, OperationsAdvanceTheLocationAndTheMarkCursor) {
  AppContext context;
  // Marks at operations 2 and 4 (matrix a = 2 and 4) of context 7.
  LocationMark marks[2] = {{{7, 2}, {2, 0, 0, 2, 0, 0}}, {{7, 4}, {4, 0, 0, 4, 0, 0}}};
  ContentParser parser(context, std::make_unique<BytesSource>(context, "1 w 2 w 3 w q 4 w 5 w Q"), nullptr);
  // The operations count 1 w, 2 w, 3 w, q, 4 w, 5 w, Q as 1 to 7. At operation 3 the mark at 2 is
  // passed and the cursor moves to 4; at operation 5 no mark is left, which logs as "-".
  LocatingConsumer consumer(context, LocationMarks{marks, 2});
  parser.run(consumer);
  // The cursor stays on a mark until an operation lies past it.
  EXPECT_EQ(consumer.log, "w1@1/2 w2@2/2 w3@3/4 w4@5/- w5@6/- ");
  EXPECT_EQ(consumer.location().context, 7);
  EXPECT_EQ(consumer.location().operation, 7u);
}

TEST(ContentConsumerTest, NestedContentRunsInACopyOfTheStateOfItsOwnKind) {
  AppContext context;
  ContentParser form(context, std::make_unique<BytesSource>(context, "9 w"), nullptr);
  LocatingConsumer consumer(context, LocationMarks{}, &form);
  EXPECT_EQ(consumer.state().colorSpace(false)->family, 0);
  EXPECT_EQ(consumer.state().colorSpace(true)->family, 0);
  consumer.log.clear();
  // Called outside a run, so the operation count is still 0. The form then counts its own
  // operations from 1, and its width 9 is gone once it returns.
  consumer.setLineWidth(2);
  consumer.drawFormXObject("Fm0", nullptr, nullptr);
  EXPECT_EQ(consumer.log, "w2@0/- w9@1/- after form w2 ");

  const int32_t clip[4] = {0, 0, 10, 10};
  RenderGStateFactory renderFactory(context, imaging::Matrix{}, clip);
  std::unique_ptr<GState> fresh = renderFactory.createState();
  ASSERT_NE(dynamic_cast<RenderGState*>(fresh.get()), nullptr);
  // The copy is made through a GState reference, so the cast shows that the factory keeps the
  // derived type instead of cutting the state down to its base.
  EXPECT_NE(dynamic_cast<RenderGState*>(renderFactory.copyState(*fresh).get()), nullptr);
}

}  // namespace
}  // namespace quorrin::pdf::content
