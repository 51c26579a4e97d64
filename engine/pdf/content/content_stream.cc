/*
 * Turns the operators of one content into a compact program kept in the parser's stacks: opcodes,
 * byte operands, word operands and path points. parseAll() runs the tokenizer, which is given this
 * object to call; an operator method writes its opcode and operands and ends in commit(), while
 * path construction only gathers points and a box until paintPath(). commit() moves a checkpoint
 * forward over all shared state. After an error the stacks are cut back to that checkpoint, and a
 * transient error lets a later parseAll() reopen the data and go on from there, so a method must
 * not commit a half-written operation.
 */
#include "pdf/content/content_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "pdf/content/inline_image.h"
#include "pdf/content/parsed_ext_gstate.h"
#include "pdf/content/program_records.h"
#include "pdf/content/resource_lookup.h"
#include "pdf/store/store.h"
#include "runtime/app_context.h"

namespace quorrin::pdf::content {

using store::ObjectType;
using store::Slot;

namespace {

// Errors that parseAll() rethrows after arranging a restart; other errors end the content for
// good.
bool isTransient(const ErrorRecord& error) {
  return isRuntimeErrorCode3(error) || (std::strcmp(error.category, kDataIoDomain) == 0 && error.code == 0);
}

// Can only shorten: a stack already at or below count is left as it is.
template <typename T>
void truncate(SegmentedStack<T>& stack, uint32_t count) {
  while (stack.count() > count) stack.pop();
}

// Both halves are needed later: a StackReader seeks to the cursor, truncate() goes back to the
// count.
template <typename T>
StackPosition<T> topOf(const SegmentedStack<T>& stack) {
  return {stack.top(), stack.count()};
}

// Most colour components an operator takes.
constexpr uint32_t kMaxColorComponents = 32;

}  // namespace

// The input stream reads from m_data, so the data is opened first and has to outlive it; restart()
// keeps the same order.
ContentStream::ContentStream(ContentParser& parser)
    : m_parser(parser), m_tokenizer(parser.context(), *this), m_lock(parser.context().scheduler()) {
  m_data = parser.source().openData();
  m_input = std::make_unique<InputStream>(*m_data);
}

ContentStream::~ContentStream() = default;

// Only warns. The caller carries on and records the operator even when it stands in the wrong
// place.
void ContentStream::require(int32_t allowed) {
  if ((m_state & allowed) == 0) m_parser.warn(ContentWarning::kOperatorOutOfPlace);
}

void ContentStream::number(float value) { word(floatWord(value)); }

// Stored as a length byte followed by the characters, so a name of 300 characters is cut to its
// first 255 to keep the length within the byte.
void ContentStream::name(std::string_view text) {
  size_t length = text.size() > 255 ? 255 : text.size();
  byte(static_cast<uint8_t>(length));
  for (size_t i = 0; i < length; ++i) byte(static_cast<uint8_t>(text[i]));
}

uint8_t* ContentStream::copyBytes(const void* bytes, size_t length) {
  // One byte more than the length holds a closing zero, so an empty string still gets an
  // allocation of its own.
  auto* copy = static_cast<uint8_t*>(m_parser.heap().alloc(length + 1));
  if (length != 0) std::memcpy(copy, bytes, length);
  copy[length] = 0;
  return copy;
}

// Looks for an earlier operation with the same opcode and key operands as the one written since
// the checkpoint, and returns its table index or -1. The digest merely rules entries out quickly;
// since different operands can share one, the operands themselves are compared as well.
int32_t ContentStream::findEarlier(uint8_t op, uint32_t byteCount, uint32_t wordCount, uint32_t digest) const {
  for (uint32_t k = 0; k < m_backrefs.count(); ++k) {
    if (m_backrefDigests[k] != digest) continue;
    const StateBackrefTable::Entry& entry = m_backrefs.entry(k);
    if (entry.opcode != op) continue;
    StackReader<uint8_t> earlierBytes(m_parser.m_bytes), bytes(m_parser.m_bytes);
    earlierBytes.seek(entry.bytes);
    bytes.seek(m_checkpoint.bytes);
    uint32_t i = 0;
    while (i < byteCount && earlierBytes.next() == bytes.next()) ++i;
    if (i < byteCount) continue;
    StackReader<uintptr_t> earlierWords(m_parser.m_words), words(m_parser.m_words);
    earlierWords.seek(entry.words);
    words.seek(m_checkpoint.words);
    i = 0;
    while (i < wordCount && earlierWords.next() == words.next()) ++i;
    if (i == wordCount) return static_cast<int32_t>(k);
  }
  return -1;
}

// Replaces a state operation just written by a one-byte reference when the same one is in the
// table. It finds the operands as everything above the checkpoint, so it has to run before
// commit() moves the checkpoint.
void ContentStream::recordStateOperation(uint8_t op) {
  SegmentedStack<uint8_t>& bytes = m_parser.byteOperands();
  SegmentedStack<uintptr_t>& words = m_parser.wordOperands();
  // A matrix is keyed on its first four numbers; its translation is stored
  // every time.
  bool matrix = op == kOpConcat || op == kOpTextMatrix;
  uint32_t byteCount = bytes.count() - m_checkpoint.bytes.index;
  // A matrix writes six words, so its key is the first four and the last two are left out of
  // digest and comparison.
  uint32_t wordCount = words.count() - m_checkpoint.words.index - (matrix ? 2 : 0);
  // FNV-1a over the opcode and the operands that form the key.
  uint32_t digest = (2166136261u ^ op) * 16777619u;
  StackReader<uint8_t> byteReader(bytes);
  byteReader.seek(m_checkpoint.bytes);
  for (uint32_t i = 0; i < byteCount; ++i) digest = (digest ^ byteReader.next()) * 16777619u;
  StackReader<uintptr_t> wordReader(words);
  wordReader.seek(m_checkpoint.words);
  // Only the low 32 bits of a word enter the digest; findEarlier() compares whole words, so two
  // addresses that differ higher up are still told apart.
  for (uint32_t i = 0; i < wordCount; ++i) digest = (digest ^ static_cast<uint32_t>(wordReader.next())) * 16777619u;
  int32_t k = findEarlier(op, byteCount, wordCount, digest);
  if (k < 0) {
    // A new operation keeps its opcode and operands in place, and the entry points at them. The
    // digest is stored under the same index as the entry, which findEarlier() relies on.
    m_backrefDigests[m_backrefs.add(op, m_checkpoint.bytes, m_checkpoint.words)] = digest;
    return;
  }
  m_backrefs.touch(static_cast<uint8_t>(k));
  m_parser.opcodes().pop();
  // The opcode itself carries the table index: entry 3 becomes kFirstOpcode + 3, and the operands
  // can then go.
  opcode(static_cast<uint8_t>(StateBackrefTable::kFirstOpcode + k));
  truncate(bytes, m_checkpoint.bytes.index);
  uintptr_t translation[2] = {0, 0};
  if (matrix) {
    // The newest word is the vertical translation, so the pair comes off in reverse and is written
    // back in its first order below.
    translation[1] = words.newest();
    words.pop();
    translation[0] = words.newest();
    words.pop();
  }
  truncate(words, m_checkpoint.words.index);
  if (matrix) {
    word(translation[0]);
    word(translation[1]);
  }
}

// Ends an operation by making the present state the point that errors return to. The result is
// handed through unchanged so that callers can return it directly.
int ContentStream::commit(int result) {
  SegmentedStack<uint8_t>& opcodes = m_parser.opcodes();
  // An operator that was ignored commits without an opcode. The newest opcode then belongs to an
  // earlier operation, which must not be recorded a second time; the count shows the difference.
  if (opcodes.count() > m_checkpoint.opcodes && StateBackrefTable::takesPart(opcodes.newest())) {
    recordStateOperation(opcodes.newest());
  }
  m_checkpoint.inputPosition = m_input->position();
  m_checkpoint.state = m_state;
  m_checkpoint.clipRule = m_clipRule;
  m_checkpoint.compatibilityDepth = m_tokenizer.compatibilityDepth();
  m_checkpoint.opcodes = m_parser.opcodes().count();
  m_checkpoint.bytes = topOf(m_parser.byteOperands());
  m_checkpoint.words = topOf(m_parser.wordOperands());
  m_checkpoint.points = m_parser.points().count();
  m_checkpoint.pathStart = m_pathStart;
  m_checkpoint.pathEmpty = m_pathEmpty;
  std::memcpy(m_checkpoint.box, m_box, sizeof m_box);
  m_checkpoint.warnings = m_parser.m_warnings;
  return result;
}

// Undoes what was written since the last commit, including points of a path not yet painted.
// Warnings go back too, or parsing the same operators again would count them twice. The operator
// state, clip rule and input position are left to restart().
void ContentStream::rollBack() {
  truncate(m_parser.opcodes(), m_checkpoint.opcodes);
  truncate(m_parser.byteOperands(), m_checkpoint.bytes.index);
  truncate(m_parser.wordOperands(), m_checkpoint.words.index);
  truncate(m_parser.points(), m_checkpoint.points);
  m_pathStart = m_checkpoint.pathStart;
  m_pathEmpty = m_checkpoint.pathEmpty;
  std::memcpy(m_box, m_checkpoint.box, sizeof m_box);
  m_parser.m_warnings = m_checkpoint.warnings;
}

// Removes the operands of one failed operator and lets parsing continue; returns false for errors
// that are not about the content. Points and path state stay, because the path operators before
// the failed one write no opcodes and their path is still being built.
bool ContentStream::dropOperator(const ErrorRecord& error) {
  if (!isContentError(error)) return false;
  truncate(m_parser.opcodes(), m_checkpoint.opcodes);
  truncate(m_parser.byteOperands(), m_checkpoint.bytes.index);
  truncate(m_parser.wordOperands(), m_checkpoint.words.index);
  m_parser.dropOperator(error);
  return true;
}

void ContentStream::restart() {
  m_state = m_checkpoint.state;
  m_clipRule = m_checkpoint.clipRule;
  m_tokenizer.setCompatibilityDepth(m_checkpoint.compatibilityDepth);
  // The input stream goes before the data it reads from is replaced.
  m_input.reset();
  m_data = m_parser.source().openData();
  m_input = std::make_unique<InputStream>(*m_data);
  m_input->seek(m_checkpoint.inputPosition);
  // Cleared last: if reopening or seeking raises, the flag still stands and the next parseAll()
  // starts over here.
  m_restart = false;
}

// Parses until the input is used up or an error ends it. A permanent error is given to the
// parser's finish() and not rethrown; a transient one reaches the caller and leaves the content
// incomplete, so calling again resumes it.
void ContentStream::parseAll() {
  if (m_complete) return;
  AppContext& context = m_parser.context();
  CooperativeLockHolder hold(context, m_lock);
  // Another thread may have parsed on while this one waited.
  if (m_complete) return;
  try {
    if (m_restart) restart();
    TransientHeapMark mark(context.transientHeap());
    store::ObjectStack operands(context.transientHeap(), 10);
    m_tokenizer.run(*m_input, operands, 0, 0);
    // When run() returns with input left, the content is not marked complete and the next call
    // continues from the present position.
    if (!m_input->refill(false)) {
      m_complete = true;
      m_parser.finish(nullptr);
    }
  } catch (const ErrorRecord& error) {
    // Has to come before the test below, since both outcomes need the stacks to end at a whole
    // operation.
    rollBack();
    if (isTransient(error)) {
      m_restart = true;
      throw;
    }
    m_complete = true;
    m_parser.finish(&error);
  }
}

// The word is the record's address, not a copy, so the record must stay in place as long as the
// program is used. The callers take it from the parser's heap for that reason.
int ContentStream::recordObject(const ProgramRecord* record, uint8_t op, int result) {
  opcode(op);
  word(reinterpret_cast<uintptr_t>(record));
  return commit(result);
}

int ContentStream::record(int32_t allowed, uint8_t op, std::initializer_list<float> values, int result) {
  require(allowed);
  opcode(op);
  for (float value : values) number(value);
  return commit(result);
}

// ---- graphics state ----

int ContentStream::saveState() { return record(kPage | kPath | kClip, kOpSave, {}, 0); }
int ContentStream::restoreState() { return record(kPage | kPath, kOpRestore, {}, 0); }

// The translation has to be the last two numbers, as recordStateOperation() takes them from the
// top of the word stack.
int ContentStream::concatMatrix(const float* m) {
  return record(kPage | kPath | kText, kOpConcat, {m[0], m[1], m[2], m[3], m[4], m[5]}, 1);
}

int ContentStream::setLineWidth(float width) { return record(kPage | kPath | kText, kOpLineWidth, {width}, 1); }
int ContentStream::setMiterLimit(float limit) { return record(kPage | kPath | kText, kOpMiterLimit, {limit}, 1); }
int ContentStream::setFlatness(float flatness) { return record(kPage | kText, kOpFlatness, {flatness}, 1); }

int ContentStream::setLineCap(int32_t cap) {
  require(kPage | kPath | kText);
  opcode(kOpLineCap);
  byte(static_cast<uint8_t>(cap));
  return commit(1);
}

int ContentStream::setLineJoin(int32_t join) {
  require(kPage | kPath | kText);
  opcode(kOpLineJoin);
  byte(static_cast<uint8_t>(join));
  return commit(1);
}

int ContentStream::setDash(const OperandView& array, float phase) {
  require(kPage | kText);
  uint32_t count = array.count();
  // Zero lengths are fine as long as one is not zero: [3 0] adds up to 3 and is kept, [0 0] is
  // rejected. An empty array passes as well and is recorded with a count of 0.
  float sum = 0;
  bool negative = false;
  for (uint32_t i = 0; i < count; ++i) {
    float length = array.numberAt(i);
    negative = negative || length < 0;
    sum += length;
  }
  // A dash pattern that cannot be drawn leaves the current one in place.
  if (negative || (count != 0 && sum == 0)) {
    m_parser.warn(ContentWarning::kBadDashArray);
    // Commits without an opcode, so the checkpoint still moves past the ignored operator.
    return commit(1);
  }
  opcode(kOpDash);
  number(phase);
  word(count);
  for (uint32_t i = 0; i < count; ++i) number(array.numberAt(i));
  return commit(1);
}

int ContentStream::setRenderingIntent(const OperandView& intent) {
  require(kPage | kText);
  std::string_view text = intent.text();
  opcode(kOpIntent);
  byte(renderingIntentByte(text));
  return commit(1);
}

// Records a reference to the parsed graphics state of that name. Because a name keeps one record,
// its address is the same on each use, and equal words are what findEarlier() needs for a match.
int ContentStream::setExtGState(const OperandView& resourceName) {
  std::string_view text = resourceName.text();
  // One record per name, read once; a repeated gs refers back to the first.
  auto found = m_extGStates.find(text);
  if (found == m_extGStates.end()) {
    store::Dictionary dictionary = lookupResourceDictionary(m_parser.source().resources(), "ExtGState", text);
    auto* record = new (m_parser.heap().alloc(sizeof(ParsedExtGState)))
        ParsedExtGState(text, dictionary, m_parser.heap());
    if (record->dashRejected) m_parser.warn(ContentWarning::kBadDashArray);
    // The key comes from the record, as text is just a view of the operand. A lookup or parse that
    // raises never gets here, so no failed record is cached.
    found = m_extGStates.emplace(record->name(), record).first;
  }
  // Inside a text object the opcode that began it is changed afterwards, since whether the object
  // needs the transparent form is known only when such a state turns up.
  if (m_state == kText && m_textObject != nullptr && found->second->changesTransparency()) {
    *m_textObject = kOpBeginTextTransparent;
  }
  return recordObject(found->second, kOpStateRecord, 1);
}

// ---- paths ----

void ContentStream::startPath() {
  // Points above m_pathStart belong to a path that was never painted, for example one followed by
  // a clip operator and then a new m.
  truncate(m_parser.points(), m_pathStart);
  m_pathStart = m_parser.points().count();
  m_pathEmpty = true;
  std::memset(m_box, 0, sizeof m_box);
  // Parsing again from the end of the last operation recorded reads the
  // path's first operands and operator.
  m_pathPosition = m_checkpoint.inputPosition;
}

// Keeps the box as minimum x, minimum y, maximum x, maximum y. The first point sets all four, so
// the zeros from startPath() do not pull the box towards the origin.
void ContentStream::widenBox(float x, float y) {
  if (m_pathEmpty) {
    constexpr float kEpsilon = 1.1920929e-7f;
    m_box[0] = x;
    m_box[1] = y;
    // One unit in the last place above the point on both signs: a box
    // whose maximum fell below its minimum would make the path invisible.
    m_box[2] = x + std::fabs(x) * kEpsilon;
    // The absolute value makes the step go upwards for negative numbers too: -8 gives a maximum
    // about 0.00000095 above it. At 0 maximum and minimum are equal.
    m_box[3] = y + std::fabs(y) * kEpsilon;
    m_pathEmpty = false;
    return;
  }
  if (x < m_box[0]) m_box[0] = x;
  if (y < m_box[1]) m_box[1] = y;
  if (x > m_box[2]) m_box[2] = x;
  if (y > m_box[3]) m_box[3] = y;
}

// Widens a box already in the word stack, in place. The cursor is a copy, so m_sharedBox still
// points at the first of the four words for the next path.
void ContentStream::extendPathBox(const float* box) {
  SegmentedStack<uintptr_t>::Cursor cursor = m_sharedBox;
  for (int i = 0; i < 4; ++i) {
    float value = wordFloat(*cursor.position);
    value = i < 2 ? std::min(value, box[i]) : std::max(value, box[i]);
    *cursor.position = floatWord(value);
    cursor.advance(1);
  }
}

// Kinds are 0 for a move, 1 for a line, 2 for a curve point and 3 for a close. A close carries no
// real coordinates, so its zeros must not reach the box. Curve control points do widen it, which
// makes it enclose the curve but not always tightly.
void ContentStream::addPoint(float x, float y, int32_t kind) {
  if (kind != 3) {
    widenBox(x, y);
    m_lastPoint[0] = x;
    m_lastPoint[1] = y;
    m_hasLastPoint = true;
  }
  // By reference the points are not kept, yet the box and last point above are still needed by
  // paintPath() and curveToV().
  if (!byReference()) m_parser.points().push(PathPoint{x, y, kind});
}

int ContentStream::moveTo(float x, float y) {
  require(kPage | kPath | kClip);
  // A second m within a path adds a subpath to it; from the page or clip state it begins a new
  // path.
  if (m_state != kPath) startPath();
  m_state = kPath;
  addPoint(x, y, 0);
  // Path operators do not commit, so the checkpoint stays behind them and a restart reads them
  // again.
  return 1;
}

int ContentStream::lineTo(float x, float y) {
  require(kPage | kPath);
  addPoint(x, y, 1);
  return 1;
}

int ContentStream::curveTo(float x1, float y1, float x2, float y2, float x3, float y3) {
  require(kPath);
  addPoint(x1, y1, 2);
  addPoint(x2, y2, 2);
  addPoint(x3, y3, 2);
  return 1;
}

int ContentStream::curveToV(float x2, float y2, float x3, float y3) {
  // Without a current point there is no first control point: dropped.
  if (!m_hasLastPoint) {
    m_parser.warn(ContentWarning::kOperatorOutOfPlace);
    return 1;
  }
  require(kPath);
  // The current point serves as the first control point.
  float x1 = m_lastPoint[0];
  float y1 = m_lastPoint[1];
  addPoint(x1, y1, 2);
  addPoint(x2, y2, 2);
  addPoint(x3, y3, 2);
  return 1;
}

int ContentStream::curveToY(float x1, float y1, float x3, float y3) {
  require(kPath);
  addPoint(x1, y1, 2);
  // The end point is given twice because it is the second control point as well.
  addPoint(x3, y3, 2);
  addPoint(x3, y3, 2);
  return 1;
}

int ContentStream::closePath() {
  require(kPage | kPath | kClip);
  addPoint(0, 0, 3);
  return 1;
}

int ContentStream::rectangle(float x, float y, float width, float height) {
  require(kPage | kPath | kClip);
  if (m_state != kPath) startPath();
  m_state = kPath;
  // Two opposite corners are enough, also for negative sizes: x 10 with width -4 sets the minimum
  // to 10, then lowers it to 6 and leaves the maximum at about 10.
  widenBox(x, y);
  widenBox(x + width, y + height);
  if (!byReference()) {
    SegmentedStack<PathPoint>& points = m_parser.points();
    points.push(PathPoint{x, y, 0});
    points.push(PathPoint{x + width, y, 1});
    points.push(PathPoint{x + width, y + height, 1});
    points.push(PathPoint{x, y + height, 1});
    points.push(PathPoint{0, 0, 3});
  }
  // The current point after a rectangle is its starting corner, where the close returns to.
  m_lastPoint[0] = x;
  m_lastPoint[1] = y;
  m_hasLastPoint = true;
  return 1;
}

// Writes nothing yet: the rule waits for paintPath(), which puts it in the flags and sets it back
// to 2, the value between paths.
int ContentStream::clip(int32_t evenOdd) {
  require(kPage | kPath);
  m_clipRule = evenOdd;
  m_state = kClip;
  return 1;
}

// Writes one flags word, then the box if the path has its own, then the position if it did not fit
// in the flags word. A reader has to take them in this order.
int ContentStream::paintPath(int32_t stroke, int32_t fillMode) {
  require(kPage | kPath | kClip);
  uint32_t flags = uint32_t(m_clipRule) << kPathClipShift | uint32_t(fillMode) << kPathFillShift |
                   (stroke != 0 ? uint32_t{kPathStroke} : 0u);
  opcode(kOpPaintPath);
  if (!byReference()) {
    uint32_t count = m_parser.points().count() - m_pathStart;
    // The count shares its word with the flags, so a larger one would spill into them.
    if (count > kPathCountMask) raiseRuntimeError(kUnsupported);
    word(flags | count | kPathNewBox);
    for (float value : m_box) number(value);
    // A kept path's box stays its own: paths painted by reference after it
    // start a box of their own.
    m_sharedBox = {};
  } else {
    // Painted by reference: the content position of the path is kept. One
    // path in ten records a box; the others widen the last one recorded, so
    // that box covers every path that replays with it.
    bool longPosition = m_pathPosition > int64_t{kPathCountMask - 1};
    // Paint 0 writes a box, paints 1 to 9 widen it and paint 10 writes the next. A kept path in
    // between clears the shared box, which forces a new one earlier.
    bool ownBox = m_pathPaints % 10 == 0 || m_sharedBox.block == nullptr;
    flags |= kPathByReference | (longPosition ? uint32_t{kPathLongPosition} : 0u) | (ownBox ? uint32_t{kPathNewBox} : 0u);
    word(flags | (longPosition ? 0 : static_cast<uint32_t>(m_pathPosition)));
    if (ownBox) {
      for (float value : m_box) number(value);
      m_sharedBox = m_parser.wordOperands().top();
      // Four words back from the top is the first number of the box. This has to be done before a
      // long position is pushed on top.
      m_sharedBox.advance(-4);
    } else {
      extendPathBox(m_box);
    }
    if (longPosition) word(static_cast<uintptr_t>(m_pathPosition));
  }
  ++m_pathPaints;
  // All path state is reset before commit(), so that the checkpoint holds the page state with an
  // empty path and not the one just painted.
  m_state = kPage;
  m_clipRule = 2;
  m_pathStart = m_parser.points().count();
  m_pathEmpty = true;
  int result = commit(0);
  // A next path that starts without m or re starts here.
  m_pathPosition = m_checkpoint.inputPosition;
  return result;
}

// ---- XObjects, images, shadings ----

int ContentStream::paintXObject(const OperandView& resourceName) {
  require(kPage | kPath);
  std::string_view text = resourceName.text();
  store::Dictionary xobject = lookupResourceDictionary(m_parser.source().resources(), "XObject", text);
  // An image is recorded by name alone, a form with its matrix and box as well. Other subtypes are
  // passed over without a warning, but still committed.
  store::Object subtype = xobject.get("Subtype");
  if (!subtype.is(ObjectType::kName)) raiseMalformedData();
  if (subtype.isName("Image")) {
    opcode(kOpImage);
    name(text);
    return commit(1);
  }
  if (!subtype.isName("Form")) return commit(1);
  // The identity matrix holds when the form has no Matrix.
  float matrix[6] = {1, 0, 0, 1, 0, 0};
  store::Object matrixObject = xobject.get("Matrix");
  if (!matrixObject.isNull()) {
    store::Array array(matrixObject);
    for (uint32_t i = 0; i < 6; ++i) matrix[i] = array.getNumber(i);
  }
  store::Array bbox = xobject.getArray("BBox");
  float box[4];
  for (uint32_t i = 0; i < 4; ++i) box[i] = bbox.getNumber(i);
  opcode(kOpForm);
  name(text);
  for (float value : matrix) number(value);
  for (float value : box) number(value);
  return commit(0);
}

int ContentStream::inlineImage(const OperandView& dictionary, InputStream& input) {
  const auto& resources = m_parser.source().resources();
  render::InlineImage image(dictionary, input, m_parser.heap(), resources ? &*resources : nullptr);
  // Runs before recordObject() commits, so the checkpoint's input position lies after the image
  // and a restart does not take image data for operators.
  render::finishInlineImage(input);
  auto* record = new (m_parser.heap().alloc(sizeof(InlineImageRecord))) InlineImageRecord(image);
  return recordObject(record, kOpRecord, 0);
}

// Only the name is recorded; the resource is not looked up here, so a missing one does not show at
// this point.
int ContentStream::paintShading(const OperandView& resourceName) {
  opcode(kOpShading);
  name(resourceName.text());
  return commit(0);
}

// ---- colours ----

int ContentStream::setColorSpace(int32_t stroke, const OperandView& spaceName) {
  require(kPage | kPath | kText);
  opcode(kOpColorSpace);
  byte(stroke != 0 ? 1 : 0);
  name(spaceName.text());
  return commit(1);
}

int ContentStream::setDeviceColor(store::ObjectStack& operands, int32_t family, int32_t stroke) {
  require(kPage | kPath | kClip | kText);
  // Gray takes one component, RGB three and CMYK four; the opcode is kOpGray plus the family, so
  // the three opcodes must follow one another in that order.
  int count = family == 0 ? 1 : family == 1 ? 3 : 4;
  float components[4];
  // Operands come off newest first: for 0.1 0.2 0.3 the 0.3 is popped first and goes to index 2.
  for (int i = count; i-- > 0;) components[i] = operands.popNumber();
  opcode(static_cast<uint8_t>(kOpGray + family));
  byte(stroke != 0 ? 1 : 0);
  for (int i = 0; i < count; ++i) number(components[i]);
  return commit(1);
}

int ContentStream::setColor(store::ObjectStack& operands, int32_t stroke, int32_t nameAllowed) {
  std::string_view pattern;
  if (nameAllowed != 0) {
    if (operands.empty()) raiseMalformedData();
    if (operands.newest().type == ObjectType::kName) {
      pattern = store::cellText(operands.newest());
      operands.pop();  // the cell stays in the operand heap until the stack is emptied
    }
  }
  float components[kMaxColorComponents];
  uint32_t count = 0;
  float value;
  // Collects numbers until the stack is empty or something else is on top. For 0.2 0.7 /P1 the
  // name has gone already, and components becomes 0.7, 0.2.
  while (!operands.empty() && store::slotNumber(operands.newest(), value)) {
    // Tested before the write, so a 33rd number raises instead of running past the array.
    if (count == kMaxColorComponents) raiseMalformedData();
    components[count++] = value;
    operands.pop();
  }
  opcode(kOpColor);
  // Bit 0 marks stroking and bit 1 a pattern name, which follows only when that bit is set.
  byte(static_cast<uint8_t>((stroke != 0 ? 1 : 0) | (pattern.data() != nullptr ? 2 : 0)));
  if (pattern.data() != nullptr) name(pattern);
  byte(static_cast<uint8_t>(count));
  // Written from the end, which brings back the order in the content.
  for (uint32_t i = count; i-- > 0;) number(components[i]);
  return commit(1);
}

// ---- text ----

int ContentStream::beginText() {
  require(kPage | kPath);
  opcode(kOpBeginText);
  // Kept so that setExtGState() can change this opcode later; it depends on the element staying at
  // its address while the stack grows.
  m_textObject = &m_parser.opcodes().newest();
  m_state = kText;
  return commit(0);
}

int ContentStream::endText() {
  require(kText);
  opcode(kOpEndText);
  // Without this a later gs could change the opcode of a text object that has ended.
  m_textObject = nullptr;
  m_state = kPage;
  return commit(0);
}

int ContentStream::setCharSpacing(float value) { return record(kPage | kText, kOpCharSpacing, {value}, 1); }
int ContentStream::setWordSpacing(float value) { return record(kPage | kText, kOpWordSpacing, {value}, 1); }
int ContentStream::setHorizontalScaling(float scale) {
  return record(kPage | kText, kOpHorizontalScaling, {scale}, 1);
}
int ContentStream::setLeading(float value) { return record(kPage | kText, kOpLeading, {value}, 1); }
int ContentStream::setTextRise(float value) { return record(kPage | kText, kOpRise, {value}, 1); }

int ContentStream::setFont(float size, const OperandView& fontName) {
  require(kPage | kText);
  opcode(kOpFont);
  name(fontName.text());
  number(size);
  return commit(1);
}

int ContentStream::setTextRenderMode(int32_t mode) {
  require(kPage | kText);
  // A mode outside 0 to 7 leaves the current one in force.
  if (mode < 0 || mode > 7) {
    m_parser.warn(ContentWarning::kBadTextRenderMode);
    return commit(1);
  }
  opcode(kOpRenderMode);
  byte(static_cast<uint8_t>(mode));
  return commit(1);
}

int ContentStream::moveText(float tx, float ty) { return record(kText, kOpMoveText, {tx, ty}, 1); }
int ContentStream::moveTextSetLeading(float tx, float ty) {
  return record(kText, kOpMoveTextSetLeading, {tx, ty}, 1);
}
int ContentStream::setTextMatrix(const float* m) {
  return record(kText, kOpTextMatrix, {m[0], m[1], m[2], m[3], m[4], m[5]}, 1);
}
int ContentStream::nextLine() { return record(kText, kOpNextLine, {}, 1); }

int ContentStream::showString(const OperandView& string, bool nextLine) {
  require(kText);
  std::string_view text = string.text();
  // The operand's text is a view that does not outlast the operands, so the record gets a copy in
  // the parser's heap.
  auto* record = new (m_parser.heap().alloc(sizeof(TextShowRecord)))
      TextShowRecord(copyBytes(text.data(), text.size()), text.size(), nextLine);
  return recordObject(record, kOpRecord, 1);
}

int ContentStream::showText(const OperandView& string) { return showString(string, false); }
int ContentStream::nextLineShowText(const OperandView& string) { return showString(string, true); }

int ContentStream::nextLineShowTextSpaced(const OperandView& string, float aw, float ac) {
  require(kText);
  std::string_view text = string.text();
  auto* record = new (m_parser.heap().alloc(sizeof(SpacedTextShowRecord)))
      SpacedTextShowRecord(copyBytes(text.data(), text.size()), text.size(), aw, ac);
  return recordObject(record, kOpRecord, 1);
}

// Turns the array into elements of kind 5 for strings and kind 3 for numbers, so [(A) -120 (B)]
// gives kinds 5, 3, 5.
int ContentStream::showTextArray(const OperandView& array) {
  require(kText);
  uint32_t count = array.count();
  // An empty array still allocates room for one element, which avoids asking for zero bytes.
  auto* elements = static_cast<TextArrayElement*>(
      m_parser.heap().alloc(sizeof(TextArrayElement) * (count == 0 ? 1 : count)));
  for (uint32_t i = 0; i < count; ++i) {
    OperandView element = array.element(i);
    TextArrayElement& out = elements[i];
    out = TextArrayElement{3, 0, nullptr, 0};
    if (element.type() == ObjectType::kString) {
      std::string_view text = element.text();
      out = TextArrayElement{5, 0, copyBytes(text.data(), text.size()), text.size()};
    } else if (!store::slotNumber(element.slot(), out.number)) {
      raiseMalformedData();
    }
  }
  auto* record = new (m_parser.heap().alloc(sizeof(TextArrayRecord))) TextArrayRecord(elements, count);
  return recordObject(record, kOpRecord, 1);
}

// ---- marked content ----

int ContentStream::beginMarkedContent(const OperandView* tag, const OperandView* properties) {
  auto* record = new (m_parser.heap().alloc(sizeof(MarkedContentRecord))) MarkedContentRecord();
  record->figure = tag != nullptr && tag->text() == "Figure";
  store::Object owner = m_parser.source().contentObject();
  // The page's (or form's) StructParents: absent gives false.
  auto structParents = [&](bool absentIsError) {
    store::Object value = owner.is(ObjectType::kDictionary) ? store::Dictionary(owner).get("StructParents")
                                                             : store::Object();
    // An absent value is an error only if the caller says so, but one that is present and not an
    // integer always is.
    if (value.isNull() && !absentIsError) return false;
    if (!value.is(ObjectType::kInteger)) raiseMalformedData();
    record->structParents = value.integerValue();
    return true;
  };
  if (properties != nullptr && properties->type() == ObjectType::kName) {
    store::OptionalObject<store::Object> found =
        findResource(m_parser.source().resources(), "Properties", properties->text());
    store::Object list = found ? *found : store::Object();
    if (tag != nullptr && tag->text() == "OC" && list.is(ObjectType::kDictionary)) {
      store::Store* store = store::Dictionary(list).store();
      // Hidden applies to the OC tag with a properties dictionary that optional content makes
      // invisible.
      record->hidden = store != nullptr && !store::optionalContentVisible(*store, list);
    }
    if (list.is(ObjectType::kDictionary)) {
      store::Object mcid = store::Dictionary(list).get("MCID");
      if (mcid.is(ObjectType::kInteger)) {
        record->hasMcid = true;
        record->mcid = mcid.integerValue();
        // The result is not needed: with true the call either fills in the value or raises.
        structParents(true);
        record->propertiesKey = list.slot()->value;
      }
    }
  } else if (properties != nullptr && properties->type() == ObjectType::kDictionary) {
    // Wraps the operand's slot as a dictionary without copying it; the wrapper must not be used
    // after the operand is gone.
    store::Dictionary inlineList(store::Object(const_cast<Slot*>(&properties->slot()), nullptr, nullptr));
    const Slot* mcid = inlineList.findSlot("MCID");
    if (mcid->type == ObjectType::kInteger) {
      record->mcid = store::slotInteger(*mcid);
      // With an inline list the MCID counts only if the owner has StructParents, and the key is
      // the owner's, not the list's.
      record->hasMcid = structParents(false);
      record->propertiesKey = owner.slot()->value;
    }
  } else if (properties != nullptr && properties->type() != ObjectType::kNull) {
    raiseMalformedData();
  }
  // Recorded even without tag or properties, so that the end operator has a beginning to match.
  return recordObject(record, kOpRecord, 0);
}

int ContentStream::endMarkedContent() {
  opcode(kOpEndMarked);
  return commit(0);
}

}  // namespace quorrin::pdf::content
