/*
 * Replays the recording of a PDF content into a consumer and parses more of the content whenever
 * the replay catches up with what is recorded. A run checks nesting and repetition, then walks the
 * opcodes with a reader that takes operands from separate byte, word and point stacks. Each opcode
 * must therefore read exactly the operands recorded for it, in order within each stack, or every
 * later operation reads the wrong ones. Opening a q group or text object hands the same reader to
 * the consumer for a nested replay; closing one only sets a count, which the replay loops use to
 * return level by level. Errors are offered to the consumer, which decides whether the replay goes
 * on.
 */
#include "pdf/content/content_parser.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "pdf/content/content_consumer.h"
#include "pdf/content/content_stream.h"
#include "pdf/content/path_recording_sink.h"
#include "pdf/content/program_records.h"
#include "pdf/content/resource_lookup.h"
#include "runtime/app_context.h"
#include "runtime/cooperative_scheduler.h"

namespace quorrin::pdf::content {

namespace {

// Work charged per replayed operation.
constexpr int32_t kOperationCost = 500;

// The device colour space family of a recorded name, or 3 for a resource.
int32_t colorSpaceFamily(std::string_view name) {
  // The numbers match op - kOpGray in replayColor, so a device space chosen by name and one chosen
  // by a gray, RGB or CMYK operator reach setColorSpace as the same family.
  if (name == "DeviceGray") return 0;
  if (name == "DeviceRGB") return 1;
  if (name == "DeviceCMYK") return 2;
  return 3;
}

int replayPath(RecordingReader& reader) {
  uint32_t flags = static_cast<uint32_t>(reader.readWord());
  float box[4];
  reader.readPathBox((flags & kPathNewBox) != 0, box);
  ContentConsumer& consumer = reader.consumer();
  bool stroke = (flags & kPathStroke) != 0;
  int visible = consumer.isPathBoxVisible(box, stroke);
  PathRange path{};
  if (flags & kPathByReference) {
    // Only the content position of the path was recorded: it is parsed again
    // when it can show or clips, into the consumer's cache.
    int64_t position = (flags & kPathLongPosition) ? static_cast<int64_t>(reader.readWord()) : (flags & kPathCountMask);
    // The position has been read by now whether or not the path is needed, which keeps the word
    // operands in step. Without a cache, or for an invisible path that does not clip, the range
    // stays empty and paintPath is still called.
    PathCache* cache = consumer.pathCache();
    // The value 2 in the two clip bits means no clipping. A clipping path is needed even when its
    // own box is invisible, since it limits what is painted later.
    bool clips = ((flags >> kPathClipShift) & 3) != 2;
    if (cache != nullptr && (visible != 0 || clips)) path = cache->points(reader.parser(), position);
  } else {
    // Taken even when the path is invisible: the points lie in the shared list, and the next
    // path's points start right after them.
    path = reader.takePoints(flags & kPathCountMask);
  }
  return consumer.paintPath(reader, visible, path, flags);
}

int replayDash(RecordingReader& reader) {
  float phase = reader.readFloat();
  uintptr_t count = reader.readWord();
  // Keeps the size below from wrapping in 32 bits: the largest count let through, 2^30 - 1, asks
  // for 4294967293 bytes.
  if (count >= (uintptr_t{1} << 30)) raiseMalformedData();
  // The extra byte keeps the request above zero for an empty dash array. The lengths live only
  // until the current operation's heap mark is released.
  auto* lengths = static_cast<float*>(reader.context().transientHeap().alloc(count * sizeof(float) + 1));
  for (uintptr_t i = 0; i < count; ++i) lengths[i] = reader.readFloat();
  return reader.consumer().setDash(lengths, static_cast<uint32_t>(count), phase);
}

int replayColor(RecordingReader& reader, uint8_t op) {
  ContentConsumer& consumer = reader.consumer();
  // The count is a single byte, at most 255, so it cannot run past this array.
  float components[256];
  if (op == kOpColor) {
    uint8_t flags = reader.readByte();
    std::string_view pattern = (flags & 2) != 0 ? reader.readName() : std::string_view();
    uint8_t count = reader.readByte();
    for (uint32_t i = 0; i < count; ++i) components[i] = reader.readFloat();
    return consumer.setColor((flags & 1) != 0, count, components, pattern);
  }
  bool stroke = reader.readByte() != 0;
  // Relies on kOpGray, kOpRGB and kOpCMYK being consecutive opcodes: kOpRGB gives family 1 and so
  // three components.
  int32_t family = op - kOpGray;
  uint32_t count = family == 0 ? 1 : family == 1 ? 3 : 4;
  for (uint32_t i = 0; i < count; ++i) components[i] = reader.readFloat();
  // Called only after all components are read. If it raises and the consumer tolerates the error,
  // the operands already stand at the next operation.
  consumer.setColorSpace(family, stroke, std::string_view());
  return consumer.setColor(stroke, count, components, std::string_view());
}

// Replays one opcode.
int replay(RecordingReader& reader, uint8_t op) {
  ContentConsumer& consumer = reader.consumer();
  float m[6];
  auto readFloats = [&](int n) {
    for (int i = 0; i < n; ++i) m[i] = reader.readFloat();
  };
  switch (op) {
    case kOpRecord:
    case kOpStateRecord:
      // The word is the address of a record that reads any further operands itself, so the record
      // must stay alive as long as the recording can be replayed.
      return reinterpret_cast<const ProgramRecord*>(reader.readWord())->replay(consumer, reader);
    case kOpSave: {
      // A q past the limit starts no nested replay: the operations after it run on in the deepest
      // group that was opened.
      if (reader.countUnopenedGroup()) return 1;
      RecordingReader::GroupScope group(reader, RecordingReader::GroupKind::kSaved);
      return reader.runNested([&] { return consumer.runSaved(reader); });
    }
    // Only notes how many groups end. The loop in execute() does the leaving once this operation
    // is done.
    case kOpRestore: reader.endSavedGroup(); return 1;
    case kOpEndText: reader.endTextGroup(); return 1;
    case kOpEndMarked: consumer.leaveMarkedContent(); return consumer.endMarkedContent();
    case kOpConcat: reader.readMatrix(m); return consumer.concatMatrix(m);
    case kOpLineWidth: return consumer.setLineWidth(reader.readFloat());
    case kOpLineCap: return consumer.setLineCap(reader.readByte());
    case kOpLineJoin: return consumer.setLineJoin(reader.readByte());
    case kOpMiterLimit: return consumer.setMiterLimit(reader.readFloat());
    case kOpDash: return replayDash(reader);
    case kOpFlatness: return consumer.setFlatness(reader.readFloat());
    case kOpPaintPath: return replayPath(reader);
    case kOpNothing: return 1;
    case kOpForm: {
      std::string_view name = reader.readName();
      float box[4];
      // The matrix is recorded before the box, the reverse of the argument order in the call
      // below.
      readFloats(6);
      for (float& value : box) value = reader.readFloat();
      return consumer.drawFormXObject(name, box, m);
    }
    case kOpImage: return consumer.drawImageXObject(reader.readName());
    case kOpShading: return consumer.paintShading(reader.readName());
    case kOpIntent: return consumer.setRenderingIntent(reader.readByte());
    case kOpColorSpace: {
      bool stroke = reader.readByte() != 0;
      std::string_view name = reader.readName();
      return consumer.setColorSpace(colorSpaceFamily(name), stroke, name);
    }
    case kOpGray:
    case kOpRGB:
    case kOpCMYK:
    case kOpColor: return replayColor(reader, op);
    case kOpBeginText:
    case kOpBeginTextTransparent: {
      if (reader.countUnopenedGroup()) return 1;
      RecordingReader::GroupScope group(reader, RecordingReader::GroupKind::kText);
      return reader.runNested([&] { return consumer.runTextObject(reader, op == kOpBeginTextTransparent); });
    }
    case kOpCharSpacing: return consumer.setCharSpacing(reader.readFloat());
    case kOpWordSpacing: return consumer.setWordSpacing(reader.readFloat());
    case kOpHorizontalScaling: return consumer.setHorizontalScaling(reader.readFloat());
    case kOpLeading: return consumer.setLeading(reader.readFloat());
    case kOpFont: {
      // The name comes from the bytes and the size from the words, so the order of these two reads
      // does not matter; only reads from the same stack depend on each other.
      std::string_view name = reader.readName();
      return consumer.setFont(reader.readFloat(), name);
    }
    case kOpRenderMode: return consumer.setTextRenderMode(reader.readByte());
    case kOpRise: return consumer.setTextRise(reader.readFloat());
    case kOpMoveText:
    case kOpMoveTextSetLeading:
      readFloats(2);
      return consumer.moveTextPosition(m[0], m[1], op == kOpMoveTextSetLeading);
    case kOpTextMatrix: reader.readMatrix(m); return consumer.setTextMatrix(m);
    case kOpNextLine: return consumer.nextLine();
    default:
      // Repeats of earlier operations are replayed by the loop.
      raiseMalformedData();
  }
}

}  // namespace

// ---- RecordingReader ----

RecordingReader::RecordingReader(ContentParser& parser, ContentConsumer& consumer)
    : m_parser(parser),
      m_consumer(consumer),
      m_opcodes(parser.m_opcodes),
      m_bytes(parser.m_bytes),
      m_words(parser.m_words),
      m_points(parser.m_points),
      m_backrefs(new (parser.context().transientHeap().alloc(sizeof(StateBackrefTable))) StateBackrefTable()) {}

AppContext& RecordingReader::context() const { return m_parser.context(); }


float RecordingReader::readFloat() { return wordFloat(m_words.next()); }

void RecordingReader::readPathBox(bool own, float* box) {
  if (own) {
    // Remembers where the box stands instead of its values. An own box advances the words by four;
    // a reused one leaves them untouched.
    SegmentedStack<uintptr_t>::Cursor first = m_words.cursor();
    m_words.skip(4);
    m_pathBox = first;
  }
  // A recording starts its boxes with a path that carries one.
  if (m_pathBox.block == nullptr) raiseMalformedData();
  // A copy is advanced, so m_pathBox still points at the first of the four words for the next path
  // that carries no box.
  SegmentedStack<uintptr_t>::Cursor cursor = m_pathBox;
  for (int i = 0; i < 4; ++i) {
    box[i] = wordFloat(*cursor.position);
    cursor.advance(1);
  }
}

void RecordingReader::readMatrix(float* matrix) {
  for (int i = 0; i < 4; ++i) matrix[i] = readFloat();
  // Suppose an earlier matrix fills words 0 to 5 and its repeat stores only a translation in words
  // 6 and 7. The loop reads words 0 to 3, the seek goes to 6, and the words end at 8. Clearing the
  // flag keeps Restore from moving them back to 6.
  if (m_replayingEarlier) {
    m_words.seek(m_currentWords);
    m_replayingEarlier = false;
  }
  matrix[4] = readFloat();
  matrix[5] = readFloat();
}

void RecordingReader::replayEarlier(uint8_t k) {
  // Copied before touch(), so the replay below does not depend on what touch() does to the table.
  const StateBackrefTable::Entry entry = m_backrefs->entry(k);
  m_backrefs->touch(k);
  // The operand positions of the current operation come back on every exit;
  // the words stay where a matrix left them after its translation.
  struct Restore {
    RecordingReader& reader;
    StackPosition<uint8_t> bytes;
    // The bytes always return to the current operation. The words return only if no matrix has
    // moved them already, since a second seek would make the next operation read the translation
    // as its own operands.
    ~Restore() {
      reader.m_bytes.seek(bytes);
      if (reader.m_replayingEarlier) reader.m_words.seek(reader.m_currentWords);
      reader.m_replayingEarlier = false;
    }
  } restore{*this, m_bytes.position()};
  m_currentWords = m_words.position();
  m_replayingEarlier = true;
  m_bytes.seek(entry.bytes);
  m_words.seek(entry.words);
  // Goes straight to replay(), not through the loop, so the earlier operation is not added to the
  // table a second time.
  replay(*this, entry.opcode);
}

std::string_view RecordingReader::readName() {
  uint8_t length = m_bytes.next();
  // The length is one byte, so a name has at most 255 characters. The closing zero lies outside
  // the returned view.
  auto* text = static_cast<char*>(context().transientHeap().alloc(size_t{length} + 1));
  for (uint8_t i = 0; i < length; ++i) text[i] = static_cast<char>(m_bytes.next());
  text[length] = 0;
  return std::string_view(text, length);
}

bool RecordingReader::countUnopenedGroup() {
  if (m_depth < kMaxReplayGroupDepth) return false;
  // The count rises before the raise, so when the consumer tolerates the error the matching Q or
  // ET still finds this group counted and does not close a real one.
  if (m_unopenedGroups++ == 0) raiseRuntimeError(kLimitExceeded);
  return true;
}

// The scope must span the whole nested replay: m_depth then equals the number of nested execute()
// calls, which is what m_groupsToEnd is counted in.
RecordingReader::GroupScope::GroupScope(RecordingReader& reader, GroupKind kind) : m_reader(reader) {
  assert(reader.m_depth < kMaxReplayGroupDepth && "countUnopenedGroup is asked first");
  reader.m_groups[reader.m_depth++] = kind;
}

void RecordingReader::endSavedGroup() {
  // The count does not tell q from BT, so a Q or an ET takes off one of either kind.
  if (m_unopenedGroups > 0) {
    --m_unopenedGroups;
    return;
  }
  // With q, q, BT open, m_depth is 3 and the search stops at index 1, so 3 - 1 = 2 groups end: the
  // text object and the inner q. The outer q stays open.
  int32_t group = m_depth - 1;
  while (group >= 0 && m_groups[group] == GroupKind::kText) --group;
  // Text objects left open inside the q group end with it; a Q without a q
  // restores nothing and ends nothing.
  if (group >= 0) m_groupsToEnd = m_depth - group;
}

void RecordingReader::endTextGroup() {
  if (m_unopenedGroups > 0) {
    --m_unopenedGroups;
    return;
  }
  // An ET directly inside a q group that was opened within a text object is ignored, because the
  // innermost group is then the q.
  if (m_depth > 0 && m_groups[m_depth - 1] == GroupKind::kText) m_groupsToEnd = 1;
}

PathRange RecordingReader::takePoints(uint32_t count) {
  // The cursor is taken before the skip, so the range refers to points in the recording itself and
  // copies none.
  PathRange range{m_points.cursor(), count};
  m_points.skip(count);
  return range;
}

void RecordingReader::execute(const RecordingRange& range) {
  CooperativeScheduler& scheduler = context().scheduler();
  for (;;) {
    // The range is held by reference and read anew each turn: parseMore() can close the root range
    // and set its end while this loop is running.
    if (!range.open && m_opcodes.index() >= range.end) return;
    if (m_opcodes.atTop()) {
      // parseMore() can answer true without having recorded an opcode, so the top is tested again
      // before one is read.
      if (!m_parser.parseMore() || m_opcodes.atTop()) return;
    }
    uint8_t op = m_opcodes.next();
    try {
      // Releases names, dash lengths and other scratch memory after each operation. For a q or BT
      // the operation lasts as long as its whole group.
      TransientHeapMark mark(context().transientHeap());
      m_consumer.beforeOperation();
      if (op >= StateBackrefTable::kFirstOpcode) {
        replayEarlier(static_cast<uint8_t>(op - StateBackrefTable::kFirstOpcode));
      } else {
        // Added before the replay, while both positions still stand at the first operand. An
        // operation that fails and is tolerated has its entry too, so the numbering of later
        // repeats holds.
        if (StateBackrefTable::takesPart(op)) m_backrefs->add(op, m_bytes.position(), m_words.position());
        replay(*this, op);
      }
    } catch (const ErrorRecord& error) {
      // Every operation reads all its operands before it calls the
      // consumer, so the replay goes on at the next one.
      if (!m_consumer.tolerateError(error)) throw;
    }
    // If Q ends two groups, the innermost loop lowers the count to 1 and returns, the loop around
    // it lowers it to 0 and returns, and the third carries on with the next opcode.
    if (m_groupsToEnd > 0) {
      --m_groupsToEnd;
      return;
    }
    scheduler.chargeWork(kOperationCost);
  }
}

// ---- ContentParser ----

ContentParser::ContentParser(AppContext& context, std::unique_ptr<ContentSource> source, void* owner)
    : m_context(context),
      m_heap(context, 16384, 4096),
      m_opcodes(m_heap, 400),
      m_bytes(m_heap, 400),
      m_words(m_heap, 100),
      m_points(m_heap, 100),
      m_source(std::move(source)),
      m_owner(owner) {
  // Created in the body, once the stacks and the source exist, because the stream is handed this
  // parser.
  m_stream = newCounted<ContentStream>(context, *this);
}

// Defaulted here because the header only forward-declares ContentStream, which m_stream may have
// to destroy.
ContentParser::~ContentParser() = default;

bool ContentParser::parseMore() {
  if (!m_stream) return false;
  // A parse keeps the stream alive even when another replay finishes it.
  RCPtr<ContentStream> stream = m_stream;
  const store::ObjectReadScope reads(m_source->contentObject().store(), m_reads);
  stream->parseAll();
  // Another replay may have finished the stream and reset m_stream during this parse, hence the
  // comparison. When parseAll() raises, this line is not reached and m_stream stays, so a later
  // run can continue the parse.
  if (stream->complete() && m_stream.get() == stream.get()) m_stream.reset();
  return true;
}

void ContentParser::finish(const ErrorRecord* error) {
  if (error != nullptr) m_recordedError = *error;
  // Closes the root range at what has been recorded, so the operations before a parse error are
  // still replayed. The stored error stays with the parser and comes up again after each later
  // run.
  m_root.end = m_opcodes.count();
  m_root.open = false;
}

namespace {

// Whether two programs run one content: the same object (a form drawn under
// two parents' resources has a program for each), else the same program.
bool sameContent(const ContentParser& a, const ContentParser& b) {
  if (&a == &b) return true;
  const store::Object first = a.source().contentObject();
  const store::Object second = b.source().contentObject();
  // Null objects match nothing, otherwise two unrelated contents without an object would count as
  // one.
  return !first.isNull() && first.slot() == second.slot() && first.heap() == second.heap();
}

}  // namespace

void ContentParser::run(ContentConsumer& consumer) {
  // Only an outermost run resets the counters; runs nested in it share them.
  if (consumer.m_runDepth == 0) {
    consumer.m_runsInRun = 0;
    consumer.m_runsCut = false;
  }
  // Past the depth or the count, what the form drawn by the outermost
  // content still has to draw is left out without being entered: a chain
  // deeper than the depth whose forms each draw the next several times
  // would otherwise fail at the depth once for every way down, until the
  // count stops it. The outermost content's next form is drawn again.
  if (consumer.m_runsCut || consumer.m_runDepth >= kMaxNestedRuns || ++consumer.m_runsInRun > kMaxRunsInRun) {
    // The count rises only when neither the cut nor the depth has refused the run already. It
    // includes the outermost run, so the 262145th is the first refused for it. After that,
    // clearing the cut does not help, as the next run exceeds the count again.
    consumer.m_runsCut = true;
    raiseRuntimeError(kLimitExceeded);
  }
  const ContentParser* const* const running = consumer.m_running;
  // Checked before the depth is raised and without setting m_runsCut, so only the repeated content
  // is left out and its siblings are still drawn.
  if (std::any_of(running, running + consumer.m_runDepth,
                  [&](const ContentParser* outer) { return sameContent(*outer, *this); })) {
    raiseRuntimeError(kLimitExceeded);
  }
  struct RunScope {
    ContentParser& parser;
    ContentConsumer& consumer;
    ~RunScope() {
      // Reaching depth 1 means a form drawn directly by the outermost content has ended. Going
      // from 3 to 2 keeps the cut, going from 2 to 1 lifts it.
      if (--consumer.m_runDepth == 1) consumer.m_runsCut = false;
      if (PathCache* cache = consumer.pathCache()) cache->forget(parser);
    }
  } runScope{*this, consumer};
  // The depth test above leaves at most 31 here, so the index stays below kMaxNestedRuns.
  consumer.m_running[consumer.m_runDepth++] = this;
  // Must come before the reader, whose constructor puts its table of earlier operations in this
  // heap.
  TransientHeapMark mark(m_context.transientHeap());
  RecordingReader reader(*this, consumer);
  // Contents run inside each other's replay: each on a stack with room.
  callOnFreshStack(m_context, [&] { reader.execute(m_root); });
  for (const ErrorRecord& error : m_droppedErrors) {
    // The first error not tolerated ends the run, so the remaining ones, including the parse error
    // below, are not offered to the consumer.
    if (!consumer.tolerateError(error)) raiseError(error);
  }
  if (m_recordedError && !consumer.tolerateError(*m_recordedError)) raiseError(*m_recordedError);
}

// However many operators fail in the same way, the list holds one entry, and each run offers that
// error to the consumer once from here.
void ContentParser::dropOperator(const ErrorRecord& error) {
  for (const ErrorRecord& known : m_droppedErrors) {
    if (sameError(known, error)) return;
  }
  m_droppedErrors.push_back(error);
}

// ---- stream contents ----

namespace {

// Answers the stream itself as the content object, which lets sameContent() recognise one form
// reached through two parsers with different parent resources.
class StreamContentSource final : public ContentSource {
 public:
  StreamContentSource(const store::Dictionary& stream, const store::OptionalObject<store::Dictionary>& parent)
      : m_stream(stream), m_resources(nestedResources(stream, parent)), m_second(parent) {}
  RCPtr<BlockStream> openData() override {
    if (m_stream.store() == nullptr) raiseMalformedData();
    return m_stream.store()->openStreamData(m_stream, false);
  }
  [[nodiscard]] store::Object contentObject() const override { return m_stream; }
  [[nodiscard]] const store::OptionalObject<store::Dictionary>& resources() const override { return m_resources; }
  [[nodiscard]] const store::OptionalObject<store::Dictionary>& secondResources() const override {
    return m_second;
  }

 private:
  store::Dictionary m_stream;
  store::OptionalObject<store::Dictionary> m_resources;
  store::OptionalObject<store::Dictionary> m_second;
};

}  // namespace

std::unique_ptr<ContentParser> makeStreamContentParser(AppContext& context, const store::Dictionary& stream,
                                                       void* owner,
                                                       const store::OptionalObject<store::Dictionary>& parentResources) {
  // Tested before a source or parser is made, so a dictionary without stream data fails at
  // creation and not during the first replay.
  if (!stream.isStream()) raiseMalformedData();
  return std::make_unique<ContentParser>(context, std::make_unique<StreamContentSource>(stream, parentResources),
                                         owner);
}

}  // namespace quorrin::pdf::content
