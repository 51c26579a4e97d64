/*
 * Maps content operator keywords to handlers and runs them against the operand stack and the sink.
 * The base tokenizer collects operands on the stack and hands words to keyword, which finds the
 * handler by binary search in a constant table. Handlers are static and keep nothing between
 * calls; what lasts is the operand stack, the input position and the BX/EX depth, all reached
 * through the tokenizer. A malformed operand raises out of the handler into keyword, where the
 * sink decides whether the operator is dropped or the error travels on. syntaxError uses the BX/EX
 * depth to choose between skipping and raising.
 */
#include "pdf/content/content_tokenizer.h"

#include <algorithm>
#include <array>

#include "runtime/char_class.h"
#include "pdf/store/decode_stream.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::content {

using store::ObjectStack;
using store::ObjectType;
using store::Slot;

// The handlers of the content operators. Handlers of operators with operands
// pop them top first (the last operand written is popped first), check them,
// call the sink and empty the operand stack; operators without operands leave
// the stack as it is.
struct ContentHandlers {
  using Handler = int (*)(ContentTokenizer&);

  static ObjectStack& operands(ContentTokenizer& reader) { return reader.stack(); }
  static OperatorTable& sink(ContentTokenizer& reader) { return *reader.m_sink; }
  static float pop(ContentTokenizer& reader) { return reader.stack().popNumber(); }
  // The sink call is written as the argument `result`, so it has finished before the stack is
  // cleared and may still read operands in place. If it raises, this clear is not reached and
  // keyword does it instead.
  static int emptied(ContentTokenizer& reader, int result) {
    reader.stack().clear();
    return result;
  }
  // The newest operand, which must be of `type`.
  static OperandView top(ContentTokenizer& reader, ObjectType type) {
    // The operand is looked at, not popped: it has to stay on the stack while the sink reads it
    // through the view.
    const Slot& slot = reader.stack().newest();
    if (slot.type != type) raiseMalformedData();
    return OperandView(slot, reader.context());
  }

  // ---- numeric operators ----
  static int lineWidth(ContentTokenizer& r) {
    float width = pop(r);
    // Checked before the sink is called, so a bad width records nothing. Zero passes.
    if (width < 0) raiseMalformedData();
    return emptied(r, sink(r).setLineWidth(width));
  }
  static int miterLimit(ContentTokenizer& r) { return emptied(r, sink(r).setMiterLimit(pop(r))); }
  static int flatness(ContentTokenizer& r) {
    float value = pop(r);
    if (value < 0) raiseMalformedData();
    return emptied(r, sink(r).setFlatness(value));
  }
  static int lineCap(ContentTokenizer& r) { return emptied(r, sink(r).setLineCap(operands(r).popInteger())); }
  static int lineJoin(ContentTokenizer& r) { return emptied(r, sink(r).setLineJoin(operands(r).popInteger())); }
  static int renderMode(ContentTokenizer& r) {
    return emptied(r, sink(r).setTextRenderMode(operands(r).popInteger()));
  }
  static int dash(ContentTokenizer& r) {
    // In `[3 2] 1 d` the phase is on top; only once it is popped is the array the newest operand.
    float phase = pop(r);
    OperandView array = top(r, ObjectType::kArray);
    return emptied(r, sink(r).setDash(array, phase));
  }
  // Pops `n` numbers into `values` in operand order.
  template <size_t n>
  static std::array<float, n> popNumbers(ContentTokenizer& r) {
    std::array<float, n> values{};
    // Counts down because the last operand is on top: `10 20 m` pops 20 into values[1], then 10
    // into values[0]. The test comes before the decrement takes effect, so the unsigned index ends
    // cleanly after 0.
    for (size_t i = n; i-- > 0;) values[i] = pop(r);
    return values;
  }
  static int moveTo(ContentTokenizer& r) {
    auto v = popNumbers<2>(r);
    return emptied(r, sink(r).moveTo(v[0], v[1]));
  }
  static int lineTo(ContentTokenizer& r) {
    auto v = popNumbers<2>(r);
    return emptied(r, sink(r).lineTo(v[0], v[1]));
  }
  static int curveTo(ContentTokenizer& r) {
    auto v = popNumbers<6>(r);
    return emptied(r, sink(r).curveTo(v[0], v[1], v[2], v[3], v[4], v[5]));
  }
  static int curveToV(ContentTokenizer& r) {
    auto v = popNumbers<4>(r);
    return emptied(r, sink(r).curveToV(v[0], v[1], v[2], v[3]));
  }
  static int curveToY(ContentTokenizer& r) {
    auto v = popNumbers<4>(r);
    return emptied(r, sink(r).curveToY(v[0], v[1], v[2], v[3]));
  }
  static int rectangle(ContentTokenizer& r) {
    auto v = popNumbers<4>(r);
    return emptied(r, sink(r).rectangle(v[0], v[1], v[2], v[3]));
  }
  static int concatMatrix(ContentTokenizer& r) {
    auto v = popNumbers<6>(r);
    // The six numbers live in this call's frame, so the sink must copy what it wants to keep.
    return emptied(r, sink(r).concatMatrix(v.data()));
  }
  static int textMatrix(ContentTokenizer& r) {
    auto v = popNumbers<6>(r);
    return emptied(r, sink(r).setTextMatrix(v.data()));
  }
  static int charSpacing(ContentTokenizer& r) { return emptied(r, sink(r).setCharSpacing(pop(r))); }
  static int wordSpacing(ContentTokenizer& r) { return emptied(r, sink(r).setWordSpacing(pop(r))); }
  static int horizontalScaling(ContentTokenizer& r) {
    float percent = pop(r);
    // The operand is a percentage and the sink takes a factor: `50 Tz` arrives as 0.5.
    return emptied(r, sink(r).setHorizontalScaling(percent == 100.0f ? 1.0f : percent / 100.0f));
  }
  static int leading(ContentTokenizer& r) { return emptied(r, sink(r).setLeading(pop(r))); }
  static int textRise(ContentTokenizer& r) { return emptied(r, sink(r).setTextRise(pop(r))); }
  static int moveText(ContentTokenizer& r) {
    auto v = popNumbers<2>(r);
    return emptied(r, sink(r).moveText(v[0], v[1]));
  }
  static int moveTextSetLeading(ContentTokenizer& r) {
    auto v = popNumbers<2>(r);
    return emptied(r, sink(r).moveTextSetLeading(v[0], v[1]));
  }
  static int font(ContentTokenizer& r) {
    float size = pop(r);
    // In `/F1 12 Tf` the name becomes the newest operand only after the size is popped.
    OperandView name = top(r, ObjectType::kName);
    return emptied(r, sink(r).setFont(size, name));
  }

  // ---- operators without operands ----
  static int saveState(ContentTokenizer& r) { return sink(r).saveState(); }
  static int restoreState(ContentTokenizer& r) { return sink(r).restoreState(); }
  static int beginText(ContentTokenizer& r) { return sink(r).beginText(); }
  static int endText(ContentTokenizer& r) { return sink(r).endText(); }
  static int endMarked(ContentTokenizer& r) { return sink(r).endMarkedContent(); }
  static int closePath(ContentTokenizer& r) { return sink(r).closePath(); }
  static int clipNonZero(ContentTokenizer& r) { return sink(r).clip(0); }
  static int clipEvenOdd(ContentTokenizer& r) { return sink(r).clip(1); }
  // `stroke` is 0 or 1; `fill` is 0 for nonzero, 1 for even-odd and 2 for no fill. So `S` is <1,
  // 2>, `B*` is <1, 1>, and `n`, which ends a path without painting it, is <0, 2>.
  template <int stroke, int fill>
  static int paint(ContentTokenizer& r) { return sink(r).paintPath(stroke, fill); }
  template <int fill>
  static int closeAndStroke(ContentTokenizer& r) {
    // Both calls are made; the painting call's answer decides the pause.
    sink(r).closePath();
    return sink(r).paintPath(1, fill);
  }
  // Takes no operands but empties the stack, unlike its neighbours here.
  static int nextLine(ContentTokenizer& r) { return emptied(r, sink(r).nextLine()); }
  // Answers 1 so that the run goes on. The operands of d0 and d1 stay on the stack until a later
  // handler empties it.
  static int ignored(ContentTokenizer&) { return 1; }
  static int beginCompatibility(ContentTokenizer& r) {
    // A count rather than a flag, so sections nest: after `BX BX EX` the depth is 1 and unknown
    // operators are still skipped.
    ++r.m_compatibilityDepth;
    return 1;
  }
  static int endCompatibility(ContentTokenizer& r) {
    --r.m_compatibilityDepth;
    return 1;
  }

  // ---- colours ----
  template <int family, int stroke>
  static int deviceColor(ContentTokenizer& r) {
    // The sink gets the stack itself and takes the components from it, since their number depends
    // on the family: 0 is gray (g, G), 1 is RGB (rg, RG) and 2 is CMYK (k, K).
    return emptied(r, sink(r).setDeviceColor(operands(r), family, stroke));
  }
  template <int stroke, int nameAllowed>
  static int color(ContentTokenizer& r) {
    // The number of components depends on the current colour space, which this class does not
    // track, so the sink reads the stack here too. Only scn and SCN set nameAllowed, as they may
    // end in a pattern name.
    return emptied(r, sink(r).setColor(operands(r), stroke, nameAllowed));
  }

  // ---- operators with a name, string or array operand ----
  template <int stroke>
  static int colorSpace(ContentTokenizer& r) {
    // The type check in top runs while the arguments are evaluated, so an operand that is not a
    // name raises before the sink is entered. The handlers below rely on the same order.
    return emptied(r, sink(r).setColorSpace(stroke, top(r, ObjectType::kName)));
  }
  static int extGState(ContentTokenizer& r) { return emptied(r, sink(r).setExtGState(top(r, ObjectType::kName))); }
  static int renderingIntent(ContentTokenizer& r) {
    return emptied(r, sink(r).setRenderingIntent(top(r, ObjectType::kName)));
  }
  static int xObject(ContentTokenizer& r) { return emptied(r, sink(r).paintXObject(top(r, ObjectType::kName))); }
  // The shading operator leaves the operand stack as it is.
  static int shading(ContentTokenizer& r) { return sink(r).paintShading(top(r, ObjectType::kName)); }
  static int showText(ContentTokenizer& r) { return emptied(r, sink(r).showText(top(r, ObjectType::kString))); }
  static int showTextArray(ContentTokenizer& r) {
    return emptied(r, sink(r).showTextArray(top(r, ObjectType::kArray)));
  }
  static int nextLineShowText(ContentTokenizer& r) {
    return emptied(r, sink(r).nextLineShowText(top(r, ObjectType::kString)));
  }
  // aw ac string ": the operand count is checked before any slot is read.
  static int nextLineShowTextSpaced(ContentTokenizer& r) {
    OperandView string = top(r, ObjectType::kString);
    // The string lies on top, so the numbers are read by depth instead of being popped. For `2 1
    // (ab) "` newest(1) is 1, the character spacing, and newest(2) is 2, the word spacing.
    const Slot& ac = r.stack().newest(1);
    const Slot& aw = r.stack().newest(2);
    auto number = [](const Slot& slot) {
      float value;
      if (!store::slotNumber(slot, value)) raiseMalformedData();
      return value;
    };
    return emptied(r, sink(r).nextLineShowTextSpaced(string, number(aw), number(ac)));
  }
  static int beginMarked(ContentTokenizer& r) {
    OperandView tag = top(r, ObjectType::kName);
    return emptied(r, sink(r).beginMarkedContent(&tag, nullptr));
  }
  // tag properties BDC: the tag is passed only when it is a name.
  static int beginMarkedWithProperties(ContentTokenizer& r) {
    const Slot& tagSlot = r.stack().newest(1);
    // The properties may be a name or a dictionary; the type is not checked here but left to the
    // sink.
    OperandView properties(r.stack().newest(), r.context());
    OperandView tag(tagSlot, r.context());
    bool named = tagSlot.type == ObjectType::kName;
    return emptied(r, sink(r).beginMarkedContent(named ? &tag : nullptr, &properties));
  }
  static int markPoint(ContentTokenizer& r) {
    OperandView tag = top(r, ObjectType::kName);
    // A marked point is passed on as an empty marked section. The answer of the begin call is
    // dropped, so a pause can be asked for only by the end call, after both halves are done.
    sink(r).beginMarkedContent(&tag, nullptr);
    r.stack().clear();
    return sink(r).endMarkedContent();
  }
  // tag properties DP: the properties operand is not passed on.
  static int markPointWithProperties(ContentTokenizer& r) {
    const Slot& tagSlot = r.stack().newest(1);
    // Stricter than BDC, which passes a null tag in this case: here the operator raises before
    // anything reaches the sink.
    if (tagSlot.type != ObjectType::kName) raiseMalformedData();
    OperandView tag(tagSlot, r.context());
    sink(r).beginMarkedContent(&tag, nullptr);
    r.stack().clear();
    return sink(r).endMarkedContent();
  }

  // ---- inline images ----
  // True when the first filter of an inline image dictionary is an ASCII
  // filter, whose data may start right after "ID".
  static bool startsWithAsciiFilter(const Slot& dictionary) {
    // The cast only satisfies the constructor of Object; nothing but a lookup is made through the
    // view.
    store::Dictionary view(store::Object(const_cast<Slot*>(&dictionary), nullptr, nullptr));
    const Slot* filter = view.lookupSlot(store::AbbreviatedName::kFilter, true);
    // Only the first filter reads the raw bytes, so `[/A85 /Fl]` is judged by /A85 alone. An empty
    // array counts as no filter.
    if (filter->type == ObjectType::kArray) {
      store::Container& elements = *store::container(*filter);
      if (elements.slots.empty()) return false;
      filter = &store::slotAtIndex(elements, 0);
      if (filter->type != ObjectType::kName) raiseMalformedData();
    } else if (filter->type == ObjectType::kNull) {
      // Without a filter the samples are raw bytes, so the caller must insist on the separator.
      return false;
    } else if (filter->type != ObjectType::kName) {
      raiseMalformedData();
    }
    return filters::isAsciiFilterName(store::cellText(*filter));
  }
  static int inlineImage(ContentTokenizer& r) {
    // The dictionary follows BI instead of preceding it, so it is read here and is then the newest
    // operand.
    r.readDictionary(true);
    OperandView dictionary = top(r, ObjectType::kDictionary);
    if (!startsWithAsciiFilter(dictionary.slot())) {
      // One white-space byte separates "ID" from binary data.
      InputStream& in = r.input();
      // Running out of data and a missing separator are both malformed. The refill comes first
      // because the cursor may be read only when a byte is there.
      if (!in.refill(false) || !isWhiteSpace(*in.cursor())) raiseMalformedData();
      // Exactly one byte is passed over: a second white-space byte may already be the first byte
      // of the image.
      in.advance(1);
    }
    // The sink reads the image data from the same input, and tokenizing resumes wherever it leaves
    // the position.
    return emptied(r, sink(r).inlineImage(dictionary, r.input()));
  }
};

namespace {

// One row of the operator table. Words match whole and case counts: `q` saves the state and `Q`
// restores it.
struct KeywordHandler {
  std::string_view word;
  ContentHandlers::Handler handler;
};

using H = ContentHandlers;

// The content operators in byte order of their keywords.
constexpr KeywordHandler kOperators[] = {
    {"\"", H::nextLineShowTextSpaced},
    {"'", H::nextLineShowText},
    {"B", H::paint<1, 0>},
    {"B*", H::paint<1, 1>},
    {"BDC", H::beginMarkedWithProperties},
    {"BI", H::inlineImage},
    {"BMC", H::beginMarked},
    {"BT", H::beginText},
    {"BX", H::beginCompatibility},
    {"CS", H::colorSpace<1>},
    {"DP", H::markPointWithProperties},
    {"Do", H::xObject},
    {"EMC", H::endMarked},
    {"ET", H::endText},
    {"EX", H::endCompatibility},
    {"F", H::paint<0, 0>},
    {"G", H::deviceColor<0, 1>},
    {"J", H::lineCap},
    {"K", H::deviceColor<2, 1>},
    {"M", H::miterLimit},
    {"MP", H::markPoint},
    {"Q", H::restoreState},
    {"RG", H::deviceColor<1, 1>},
    {"S", H::paint<1, 2>},
    {"SC", H::color<1, 0>},
    {"SCN", H::color<1, 1>},
    {"T*", H::nextLine},
    {"TD", H::moveTextSetLeading},
    {"TJ", H::showTextArray},
    {"TL", H::leading},
    {"Tc", H::charSpacing},
    {"Td", H::moveText},
    {"Tf", H::font},
    {"Tj", H::showText},
    {"Tm", H::textMatrix},
    {"Tr", H::renderMode},
    {"Ts", H::textRise},
    {"Tw", H::wordSpacing},
    {"Tz", H::horizontalScaling},
    {"W", H::clipNonZero},
    {"W*", H::clipEvenOdd},
    {"b", H::closeAndStroke<0>},
    {"b*", H::closeAndStroke<1>},
    {"c", H::curveTo},
    {"cm", H::concatMatrix},
    {"cs", H::colorSpace<0>},
    {"d", H::dash},
    {"d0", H::ignored},
    {"d1", H::ignored},
    {"f", H::paint<0, 0>},
    {"f*", H::paint<0, 1>},
    {"g", H::deviceColor<0, 0>},
    {"gs", H::extGState},
    {"h", H::closePath},
    {"i", H::flatness},
    {"j", H::lineJoin},
    {"k", H::deviceColor<2, 0>},
    {"l", H::lineTo},
    {"m", H::moveTo},
    {"n", H::paint<0, 2>},
    {"q", H::saveState},
    {"re", H::rectangle},
    {"rg", H::deviceColor<1, 0>},
    {"ri", H::renderingIntent},
    {"s", H::closeAndStroke<2>},
    {"sc", H::color<0, 0>},
    {"scn", H::color<0, 1>},
    {"sh", H::shading},
    {"v", H::curveToV},
    {"w", H::lineWidth},
    {"y", H::curveToY},
};
// An operator added or removed must change this number too, which catches a row lost by accident.
static_assert(std::size(kOperators) == 71);

// The comparison is strict, so a duplicate keyword fails as well as a misplaced one. Capitals sort
// before small letters, and a prefix before the longer word, as `B` before `B*`.
constexpr bool inByteOrder() {
  for (size_t i = 1; i < std::size(kOperators); ++i) {
    if (!(kOperators[i - 1].word < kOperators[i].word)) return false;
  }
  return true;
}
static_assert(inByteOrder(), "binary search needs the keywords in byte order");

const KeywordHandler* findOperator(std::string_view word) {
  const KeywordHandler* end = std::end(kOperators);
  const KeywordHandler* found = std::lower_bound(
      std::begin(kOperators), end, word,
      [](const KeywordHandler& entry, std::string_view key) { return entry.word < key; });
  // lower_bound gives the first entry not below the word, which need not equal it: `Bx` lands on
  // `CS` and is refused. A word above `y` lands on the end, which must not be dereferenced.
  return found != end && found->word == word ? found : nullptr;
}

}  // namespace

bool ContentTokenizer::isOperator(std::string_view word) { return findOperator(word) != nullptr; }

int ContentTokenizer::keyword(std::string_view word) {
  try {
    // Inside the try, so that errors from the handler and from the base class below are both
    // offered to the sink.
    if (const KeywordHandler* entry = findOperator(word)) return entry->handler(*this);
    return Tokenizer::keyword(word);
  } catch (const ErrorRecord& error) {
    // One bad operator costs only itself, as in the established readers.
    if (!m_sink->dropOperator(error)) throw;
    // Operands the failed handler did not pop must not reach the next operator. After `-1 w`
    // raises, the sink drops it, the stack is emptied and the answer 1 keeps the run going.
    stack().clear();
    return 1;
  }
}

int ContentTokenizer::syntaxError(int kind) {
  // Kinds other than 0 raise even inside BX/EX; only unknown words are forgiven there.
  if (kind != 0 || m_compatibilityDepth < 1) raiseMalformedData();
  // Inside BX/EX: skip the rest of the token up to white space or a
  // delimiter (an unknown keyword is consumed already).
  const uint8_t* bytes;
  input().advance(input().scanUntil(bytes, 0, kWhiteSpace | kDelimiter));
  return 1;
}


}  // namespace quorrin::pdf::content
