// Content stream bytes through the content tokenizer and its operator
// handlers into a sink that checks its operands and consumes inline images;
// then recorded with resources (an image, a form that draws the content
// itself, a gs, marked-content properties) and replayed twice.
#include <cstddef>
#include <cstdint>

#include <memory>

#include "../../../tests/pdf/store/memory_source.h"
#include "pdf/content/content_consumer.h"
#include "pdf/content/content_parser.h"
#include "pdf/content/content_tokenizer.h"
#include "pdf/content/inline_image.h"
#include "pdf/content/path_recording_sink.h"
#include "pdf/content/program_records.h"
#include "runtime/block.h"
#include "runtime/char_class.h"
#include "runtime/input_stream.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace {

using quorrin::InputStream;
using quorrin::pdf::content::OperandView;
using quorrin::pdf::store::ObjectStack;

// Reads every operand it is given; pauses now and then so that the run is
// resumed.
class CheckingSink final : public quorrin::pdf::content::OperatorTable {
 public:
  // Counts handler results across the whole run, pauses included; next() derives the pauses from
  // it.
  int calls = 0;
  int saveState() override { return next(); }
  int restoreState() override { return next(); }
  // Reads the first and the last of the six matrix elements, so both ends of the array are
  // touched.
  int concatMatrix(const float* m) override { return use(m[0] + m[5]); }
  int setLineWidth(float v) override { return use(v); }
  int setLineCap(int32_t v) override { return use(static_cast<float>(v)); }
  int setLineJoin(int32_t v) override { return use(static_cast<float>(v)); }
  int setMiterLimit(float v) override { return use(v); }
  // Elements of other types than kReal are counted but not read as numbers. The results of use()
  // inside the loop are dropped, yet they advance the call count: with six reals from a fresh
  // sink, the phase is the seventh call and the operator pauses.
  int setDash(const OperandView& array, float phase) override {
    for (uint32_t i = 0; i < array.count(); ++i) {
      if (array.element(i).type() == quorrin::pdf::store::ObjectType::kReal) use(array.numberAt(i));
    }
    return use(phase);
  }
  int setRenderingIntent(const OperandView& n) override { return text(n); }
  int setFlatness(float v) override { return use(v); }
  int setExtGState(const OperandView& n) override { return text(n); }
  int moveTo(float x, float y) override { return use(x + y); }
  int lineTo(float x, float y) override { return use(x + y); }
  int curveTo(float, float, float, float, float, float) override { return next(); }
  int curveToV(float, float, float, float) override { return next(); }
  int curveToY(float, float, float, float) override { return next(); }
  int closePath() override { return next(); }
  int rectangle(float, float, float, float) override { return next(); }
  int paintXObject(const OperandView& n) override { return text(n); }
  // The handler itself must take the image data off the input, or the tokenizer would read it as
  // operators. It slides a three-byte window forward one byte at a time until it sees white space
  // followed by EI, then steps past all three. For "ab", a newline and "EI Q", the third window
  // matches and reading goes on at the space before Q.
  int inlineImage(const OperandView& dictionary, InputStream& input) override {
    (void)dictionary.count();
    for (;;) {
      const uint8_t* bytes;
      // With fewer than three bytes left no terminator can follow, so the error ends a loop that
      // has no other way out at the end of the input.
      if (input.getContiguous(bytes, 3) < 3) quorrin::raiseMalformedData();
      if (quorrin::isWhiteSpace(bytes[0]) && bytes[1] == 'E' && bytes[2] == 'I') {
        input.advance(3);
        return next();
      }
      input.advance(1);
    }
  }
  int paintShading(const OperandView& n) override { return text(n); }
  int clip(int32_t) override { return next(); }
  int paintPath(int32_t, int32_t) override { return next(); }
  int setColorSpace(int32_t, const OperandView& n) override { return text(n); }
  // The operands come as the stack itself, not as values, so the handler pops them: one number for
  // family 0, three for family 1, four otherwise. The newest comes off first, so the components
  // arrive in reverse order.
  int setDeviceColor(ObjectStack& operands, int32_t family, int32_t) override {
    for (int i = 0; i < (family == 0 ? 1 : family == 1 ? 3 : 4); ++i) use(operands.popNumber());
    return next();
  }
  // No component count is used, so numbers are popped until the stack is empty or a name is on
  // top. A name on top at the start means nothing is popped. The test for empty must come first,
  // as newest() needs an operand.
  int setColor(ObjectStack& operands, int32_t, int32_t) override {
    while (!operands.empty() && operands.newest().type != quorrin::pdf::store::ObjectType::kName) {
      operands.popNumber();
    }
    return next();
  }
  int beginText() override { return next(); }
  int endText() override { return next(); }
  int setCharSpacing(float v) override { return use(v); }
  int setWordSpacing(float v) override { return use(v); }
  int setHorizontalScaling(float v) override { return use(v); }
  int setLeading(float v) override { return use(v); }
  // The single & makes both operands be read even when the first call returns 0; && would skip the
  // name then. The operator counts as two calls and pauses if either one falls on a multiple of
  // seven.
  int setFont(float size, const OperandView& n) override { return use(size) & text(n); }
  int setTextRenderMode(int32_t) override { return next(); }
  int setTextRise(float v) override { return use(v); }
  int moveText(float x, float y) override { return use(x + y); }
  int moveTextSetLeading(float x, float y) override { return use(x + y); }
  int setTextMatrix(const float* m) override { return use(m[4]); }
  int nextLine() override { return next(); }
  int showText(const OperandView& s) override { return text(s); }
  int showTextArray(const OperandView& a) override {
    for (uint32_t i = 0; i < a.count(); ++i) (void)a.element(i).type();
    return next();
  }
  int nextLineShowText(const OperandView& s) override { return text(s); }
  int nextLineShowTextSpaced(const OperandView& s, float aw, float ac) override { return use(aw + ac) & text(s); }
  // Both pointers may be null, as for an operator that has a tag but no properties. Properties can
  // be a name or a dictionary, so just their type is asked for, not their text.
  int beginMarkedContent(const OperandView* tag, const OperandView* properties) override {
    if (tag != nullptr) (void)tag->text();
    if (properties != nullptr) (void)properties->type();
    return next();
  }
  int endMarkedContent() override { return next(); }

 private:
  // Returns 0, the pause, on calls 7, 14, 21 and so on, and 1 otherwise. The count is not reset by
  // a pause, so the call after one returns 1 and the resumed run can get further.
  int next() { return ++calls % 7 == 0 ? 0 : 1; }
  int use(float value) {
    // The volatile store keeps the compiler from dropping the operand reads whose result nothing
    // else uses.
    volatile float sink = value;
    (void)sink;
    return next();
  }
  int text(const OperandView& view) {
    volatile size_t length = view.text().size();
    (void)length;
    return next();
  }
};

// Content bytes in memory, with a few resources of each kind.
class BytesSource final : public quorrin::pdf::content::ContentSource {
 public:
  // The data pointer is kept, not copied, so the bytes must outlive this source. Content reaches
  // the resources by the names given here: "/Fm0 Do" names the form and "/Im0 Do" the image.
  BytesSource(quorrin::AppContext& context, const uint8_t* data, size_t size)
      : m_context(context), m_data(data), m_size(size) {
    m_resources.emplace(quorrin::pdf::store::testing::parseObject(
        context,
        "<< /XObject << /Im0 << /Subtype /Image >> /Fm0 << /Subtype /Form /BBox [0 0 1 1] /Matrix [1 0 0 1 2 2] >> >>"
        " /ExtGState << /GS0 << /LW 2 >> >> /Properties << /MC0 << /MCID 1 >> >> >>"));
  }
  // Builds a new source and stream on each call, so that every opening starts at the first byte,
  // also when a form runs the content again inside an outer run.
  quorrin::RCPtr<quorrin::BlockStream> openData() override {
    quorrin::RCPtr<quorrin::BlockSource> source =
        quorrin::pdf::store::testing::memorySource(m_context, m_data, m_size);
    return quorrin::RCPtr<quorrin::BlockStream>::adopt(
        m_context, quorrin::constructInBlock<quorrin::BlockSourceStream>(m_context, *source));
  }
  [[nodiscard]] quorrin::pdf::store::Object contentObject() const override { return {}; }
  [[nodiscard]] const quorrin::pdf::store::OptionalObject<quorrin::pdf::store::Dictionary>& resources()
      const override {
    return m_resources;
  }
  [[nodiscard]] const quorrin::pdf::store::OptionalObject<quorrin::pdf::store::Dictionary>& secondResources()
      const override {
    return m_none;
  }

 private:
  quorrin::AppContext& m_context;
  const uint8_t* m_data;
  size_t m_size;
  quorrin::pdf::store::OptionalObject<quorrin::pdf::store::Dictionary> m_resources;
  // Never filled, so there are no second resources. It is a member because secondResources()
  // returns a reference, which must not point to a temporary.
  quorrin::pdf::store::OptionalObject<quorrin::pdf::store::Dictionary> m_none;
};

// Walks every path point, text byte and image sample it is given (paths kept
// by reference are parsed again); a form runs the content again (a form that
// draws itself), up to the nesting limit.
class WalkingConsumer final : public quorrin::pdf::content::ContentConsumer {
 public:
  WalkingConsumer(const quorrin::pdf::content::GStateFactory& factory, quorrin::pdf::content::ContentParser& parser)
      : ContentConsumer(factory, 0), m_parser(parser), m_paths(factory.context()) {}
  quorrin::pdf::content::PathCache* pathCache() override { return &m_paths; }
  // Runs the same parser again while the outer run is still under way, with this consumer
  // receiving the nested calls as well. The method keeps no depth count of its own.
  int drawFormXObject(std::string_view, const float*, const float* matrix) override {
    m_sum += matrix[4];
    return runParser(m_parser);
  }
  using PathRange = quorrin::pdf::content::PathRange;
  using Reader = quorrin::pdf::content::RecordingReader;
  // Compares the horizontal edges alone: a box from 3 to 3 is visible, one from 5 to 3 is not. A
  // NaN edge makes the comparison false, so such a box is hidden too.
  int isPathBoxVisible(const float* box, bool) override { return box[0] <= box[2] ? 1 : 0; }
  int paintPath(Reader&, int, const PathRange& path, uint32_t) override {
    path.forEach([&](const quorrin::pdf::content::PathPoint& p) { m_sum += p.x + float(p.kind); });
    return 1;
  }
  int drawImageXObject(std::string_view name) override { return walk(name.data(), name.size()); }
  // Reads as many sample bytes as the length claims, so a length larger than the buffer shows up
  // as a bad read in walk().
  int drawInlineImage(const quorrin::pdf::render::ImageInfo&, const uint8_t* samples, size_t length,
                      size_t) override {
    return walk(samples, length);
  }
  int paintShading(std::string_view name) override { return walk(name.data(), name.size()); }
  int showText(const uint8_t* bytes, size_t length, float*) override { return walk(bytes, length); }
  int showTextArray(uint32_t count, const quorrin::pdf::content::TextArrayElement* elements, float*) override {
    for (uint32_t i = 0; i < count; ++i) walk(elements[i].bytes, elements[i].length);
    return 1;
  }
  int beginTextObject() override { return 1; }
  int endTextObject(Reader&) override { return 1; }

 private:
  // A length of zero returns without touching the pointer. The result is always 1, so unlike the
  // checking sink this consumer does not ask for pauses.
  int walk(const void* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) m_sum += static_cast<const uint8_t*>(bytes)[i];
    return 1;
  }
  quorrin::pdf::content::ContentParser& m_parser;
  quorrin::pdf::content::PathCache m_paths;
  // The total is never looked at; being volatile, it forces the reads that feed it to take place.
  volatile float m_sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One context serves all inputs, so what it holds carries over from one call to the next.
  static quorrin::AppContext& context = quorrin::defaultAppContext();
  // Each pass has its own try block, so malformed content that ends the first pass still reaches
  // the second. An ErrorRecord is an expected outcome; an exception of another type is not caught.
  try {
    quorrin::RCPtr<quorrin::BlockSource> source = quorrin::pdf::store::testing::memorySource(context, data, size);
    InputStream input(*source, 0);
    quorrin::TransientHeap heap(context, 1024, 256);
    ObjectStack operands(heap, 10);
    CheckingSink sink;
    // Input, operands, sink and tokenizer are all declared outside the loop, so a resumed run
    // finds the read position, the operand stack and the call count as the pause left them.
    quorrin::pdf::content::ContentTokenizer tokenizer(context, sink);
    // Paused runs resume where they stopped, as the content parser does.
    while (tokenizer.run(input, operands, 0, 0) == 0) {
    }
  } catch (const quorrin::ErrorRecord&) {
  }
  // The same bytes recorded and replayed twice.
  try {
    // The parser takes ownership of the source, which in turn only borrows the input bytes; they
    // stay valid until this function returns.
    quorrin::pdf::content::ContentParser parser(context, std::make_unique<BytesSource>(context, data, size), nullptr);
    const int32_t clip[4] = {0, 0, 612, 792};
    quorrin::pdf::content::GStateFactory factory(context, quorrin::imaging::Matrix{}, clip);
    // The parser lives through both rounds while the consumer is new in each. The second round
    // therefore starts with an empty path cache but with whatever the parser kept from the first.
    for (int round = 0; round < 2; ++round) {
      WalkingConsumer consumer(factory, parser);
      // An error in the first round is caught inside the loop, so the second still runs, on the
      // parser as the failure left it. The outer handler covers the construction of parser,
      // factory and consumer.
      try {
        parser.run(consumer);
      } catch (const quorrin::ErrorRecord&) {
      }
    }
  } catch (const quorrin::ErrorRecord&) {
  }
  return 0;
}
