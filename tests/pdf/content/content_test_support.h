/*
 * Records or accepts what a content stream asks for, so that tests can check the tokenizer and the
 * consumer built on it. ContentRun turns a string into an input stream with an operand stack and
 * feeds both to a tokenizer, which calls the sink it was constructed with. RecordingSink writes
 * those calls into one text log, and its settable answer decides whether the run goes on.
 * AcceptingConsumer derives from ContentConsumer instead and answers 1 for the drawing operations.
 * Position and operands live in ContentRun, so a paused run can be resumed by calling it again.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "../store/pdf_test_support.h"
#include "pdf/content/content_consumer.h"
#include "pdf/content/content_tokenizer.h"
#include "pdf/content/operator_table.h"
#include "runtime/block.h"
#include "runtime/char_class.h"
#include "runtime/input_stream.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::content::testing {

using store::testing::memorySource;
using store::testing::parseObject;
using store::testing::raisedCode;

// An operator sink that writes every call as a line "op arg arg ...".
// Operations answer `answer` (1 goes on, 0 pauses).
class RecordingSink : public OperatorTable {
 public:
  int answer = 1;
  // Calls are joined with "; ", so "q Q" gives "q; Q". Nothing here clears the log; it grows over
  // several runs into the same sink.
  std::string log;

  int saveState() override { return put("q"); }
  int restoreState() override { return put("Q"); }
  int concatMatrix(const float* m) override { return put("cm", {m[0], m[1], m[2], m[3], m[4], m[5]}); }
  int setLineWidth(float w) override { return put("w", {w}); }
  int setLineCap(int32_t v) override { return put("J", {static_cast<float>(v)}); }
  int setLineJoin(int32_t v) override { return put("j", {static_cast<float>(v)}); }
  int setMiterLimit(float v) override { return put("M", {v}); }
  int setDash(const OperandView& array, float phase) override {
    std::string text = "d [";
    // The separator goes before each element but the first, so [3 2] 0 logs "d [3 2] 0" and an
    // empty array "d [] 1.5".
    for (uint32_t i = 0; i < array.count(); ++i) text += (i ? " " : "") + number(array.numberAt(i));
    return put(text + "] " + number(phase));
  }
  int setRenderingIntent(const OperandView& n) override { return put("ri /" + std::string(n.text())); }
  int setFlatness(float v) override { return put("i", {v}); }
  int setExtGState(const OperandView& n) override { return put("gs /" + std::string(n.text())); }
  int moveTo(float x, float y) override { return put("m", {x, y}); }
  int lineTo(float x, float y) override { return put("l", {x, y}); }
  int curveTo(float a, float b, float c, float d, float e, float f) override {
    return put("c", {a, b, c, d, e, f});
  }
  int curveToV(float a, float b, float c, float d) override { return put("v", {a, b, c, d}); }
  int curveToY(float a, float b, float c, float d) override { return put("y", {a, b, c, d}); }
  int closePath() override { return put("h"); }
  int rectangle(float a, float b, float c, float d) override { return put("re", {a, b, c, d}); }
  int paintXObject(const OperandView& n) override { return put("Do /" + std::string(n.text())); }
  // The tokenizer reads on from this input, so the operation has to leave it just behind "EI": in
  // "ID ab EI Q" the next call is then Q.
  int inlineImage(const OperandView& dictionary, InputStream& input) override {
    // Consumes the data up to white space and "EI".
    std::string data;
    for (;;) {
      const uint8_t* bytes;
      // Looks at three bytes without consuming them, so the end mark is found at any offset. Fewer
      // than three left means the data has no end mark, and raising here stops the loop.
      if (input.getContiguous(bytes, 3) < 3) raiseMalformedData();
      if (isWhiteSpace(bytes[0]) && bytes[1] == 'E' && bytes[2] == 'I') {
        input.advance(3);
        break;
      }
      data += static_cast<char>(bytes[0]);
      input.advance(1);
    }
    // The dictionary counts keys and values separately: /W 2 /H 1 /BPC 8 /CS /G counts 8 and is
    // logged as 4 entries.
    return put("BI " + std::to_string(dictionary.count() / 2) + " " + data);
  }
  int paintShading(const OperandView& n) override { return put("sh /" + std::string(n.text())); }
  int clip(int32_t evenOdd) override { return put("W", {static_cast<float>(evenOdd)}); }
  // The fill number is 0 for the nonzero rule, 1 for even-odd and 2 for no fill: S logs "paint 1
  // 2", f* logs "paint 0 1" and n logs "paint 0 2".
  int paintPath(int32_t stroke, int32_t fill) override {
    return put("paint", {static_cast<float>(stroke), static_cast<float>(fill)});
  }
  int setColorSpace(int32_t stroke, const OperandView& n) override {
    return put("cs " + std::to_string(stroke) + " /" + std::string(n.text()));
  }
  // The number of components varies, so the whole operand stack arrives and its count is logged
  // first: "0.5 g" gives "color 0 0 1: 0.5".
  int setDeviceColor(store::ObjectStack& operands, int32_t family, int32_t stroke) override {
    return put("color " + std::to_string(family) + " " + std::to_string(stroke) + " " + operandsText(operands));
  }
  int setColor(store::ObjectStack& operands, int32_t stroke, int32_t nameAllowed) override {
    return put("sc " + std::to_string(stroke) + " " + std::to_string(nameAllowed) + " " + operandsText(operands));
  }
  int beginText() override { return put("BT"); }
  int endText() override { return put("ET"); }
  int setCharSpacing(float v) override { return put("Tc", {v}); }
  int setWordSpacing(float v) override { return put("Tw", {v}); }
  // The value arrives already divided by 100: "50 Tz" logs "Tz 0.5".
  int setHorizontalScaling(float v) override { return put("Tz", {v}); }
  int setLeading(float v) override { return put("TL", {v}); }
  // The size is the first parameter, but the log keeps the order of the content: "/F1 12 Tf" logs
  // "Tf /F1 12".
  int setFont(float size, const OperandView& n) override {
    return put("Tf /" + std::string(n.text()) + " " + number(size));
  }
  int setTextRenderMode(int32_t v) override { return put("Tr", {static_cast<float>(v)}); }
  int setTextRise(float v) override { return put("Ts", {v}); }
  int moveText(float x, float y) override { return put("Td", {x, y}); }
  int moveTextSetLeading(float x, float y) override { return put("TD", {x, y}); }
  int setTextMatrix(const float* m) override { return put("Tm", {m[0], m[1], m[2], m[3], m[4], m[5]}); }
  int nextLine() override { return put("T*"); }
  int showText(const OperandView& s) override { return put("Tj (" + std::string(s.text()) + ")"); }
  int showTextArray(const OperandView& a) override { return put("TJ " + std::to_string(a.count())); }
  int nextLineShowText(const OperandView& s) override { return put("' (" + std::string(s.text()) + ")"); }
  int nextLineShowTextSpaced(const OperandView& s, float aw, float ac) override {
    return put("\" (" + std::string(s.text()) + ") " + number(aw) + " " + number(ac));
  }
  // Both pointers may be null and are then logged as "-": "/Span BMC" has no properties, and "3 /P
  // BDC" has no name as its tag. Of the properties only the type number is logged.
  int beginMarkedContent(const OperandView* tag, const OperandView* properties) override {
    std::string text = "BMC ";
    text += tag != nullptr ? "/" + std::string(tag->text()) : "-";
    text += properties != nullptr ? " type" + std::to_string(static_cast<int>(properties->type())) : " -";
    return put(text);
  }
  int endMarkedContent() override { return put("EMC"); }

  // "%g" drops trailing zeros and keeps six significant digits: 10 stays "10", while 2147483648
  // becomes "2.14748e+09". Expected logs have to be written in this form.
  static std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
  }

 private:
  // The operations return through here. The call is logged before the answer is given, so an
  // operation that pauses the run is already in the log.
  int put(const std::string& text, std::initializer_list<float> values = {}) {
    if (!log.empty()) log += "; ";
    log += text;
    for (float value : values) log += " " + number(value);
    return answer;
  }
  // Reads the stack without popping. Operands appear in content order, as in "2: 1 /P2", and types
  // other than numbers and names show as "?".
  static std::string operandsText(const store::ObjectStack& operands) {
    std::string text = std::to_string(operands.count()) + ":";
    operands.forEach([&](const store::Slot& slot) {
      if (slot.type == store::ObjectType::kInteger) text += " " + number(static_cast<float>(store::slotInteger(slot)));
      else if (slot.type == store::ObjectType::kReal) text += " " + number(store::slotReal(slot));
      else if (slot.type == store::ObjectType::kName) text += " /" + std::string(store::cellText(slot));
      else text += " ?";
    });
    return text;
  }
};

// Runs `content` through a content tokenizer into `sink`; answers the run's
// result (0 when an operation paused it).
class ContentRun {
 public:
  ContentRun(AppContext& context, std::string_view content)
      : m_content(content),
        m_source(memorySource(context, m_content)),
        m_input(*m_source, 0),
        m_heap(context, 1024, 256),
        m_operands(m_heap, 10) {}

  // Input and operands are members, so a second call goes on behind the operator that paused the
  // first one.
  int run(ContentTokenizer& tokenizer) { return tokenizer.run(m_input, m_operands, 0, 0); }
  [[nodiscard]] store::ObjectStack& operands() { return m_operands; }
  [[nodiscard]] InputStream& input() { return m_input; }

 private:
  // The order of these members matters: the source is made from the stored string, the input from
  // the source and the operand stack from the heap. Members are built in this order and destroyed
  // in reverse.
  std::string m_content;
  RCPtr<BlockSource> m_source;
  InputStream m_input;
  TransientHeap m_heap;
  store::ObjectStack m_operands;
};

// Owns the state factory of a test consumer (a base built before the
// consumer): identity base matrix, clip {0, 0, 1000, 1000}.
struct TestStateFactory {
  static constexpr int32_t kClip[4] = {0, 0, 1000, 1000};
  explicit TestStateFactory(AppContext& context) : stateFactory(context, imaging::Matrix{}, kClip) {}
  GStateFactory stateFactory;
};

// Answers every operation the base leaves to jobs with 1 (go on) and does
// nothing else: tests override only what they look at.
class AcceptingConsumer : private TestStateFactory, public ContentConsumer {
 public:
  // Bases are built in the order they are listed, so stateFactory exists when ContentConsumer
  // receives it. Swapping the two bases would pass on a factory that is not yet built.
  explicit AcceptingConsumer(AppContext& context, int32_t locationContext = 0, LocationMarks marks = {})
      : TestStateFactory(context), ContentConsumer(stateFactory, locationContext, marks) {}
  int isPathBoxVisible(const float*, bool) override { return 1; }
  int paintPath(RecordingReader&, int, const PathRange&, uint32_t) override { return 1; }
  int drawImageXObject(std::string_view) override { return 1; }
  int drawInlineImage(const render::ImageInfo&, const uint8_t*, size_t, size_t) override { return 1; }
  int paintShading(std::string_view) override { return 1; }
  // Nothing is written through the float pointer, here or in showTextArray; a test that needs a
  // value there has to override them.
  int showText(const uint8_t*, size_t, float*) override { return 1; }
  int showTextArray(uint32_t, const TextArrayElement*, float*) override { return 1; }
  int beginTextObject() override { return 1; }
  int endTextObject(RecordingReader&) override { return 1; }
};

}  // namespace quorrin::pdf::content::testing
