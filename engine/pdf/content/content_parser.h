#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "pdf/content/content_source.h"
#include "pdf/content/state_backref_table.h"
#include "pdf/store/object_reads.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"
#include "runtime/fresh_stack.h"
#include "runtime/segmented_stack.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::content {

class ContentConsumer;
class ContentStream;
class ContentParser;

// What a content does wrong that its recording tolerates, as the established
// renderers do: the page keeps painting and the owner reports each kind.
enum class ContentWarning : uint8_t {
  kOperatorOutOfPlace,  // an operator where it may not stand (q inside BT, c at page level)
  kBadTextRenderMode,   // Tr outside 0..7: ignored
  kBadDashArray,        // a negative length, or every length 0: ignored
};
inline constexpr size_t kContentWarningKinds = 3;

// Deepest nesting of q groups and text objects in one replay. A q or BT
// deeper opens no group: it is counted, the first of a replay is reported
// as runtime code 1, and each Q or ET closes one counted, so that a million
// q cost a million counts and one error. The replay of deep groups moves to
// a fresh stack when the stack runs short, so this budget, not the stack,
// bounds the nesting.
inline constexpr int32_t kMaxReplayGroupDepth = 512;

// A point of a recorded path: kind 0 moveto, 1 lineto, 2 curve point (three
// per curve segment), 3 closepath.
struct PathPoint {
  float x;
  float y;
  int32_t kind;
};

// A float as the recording stores it in a word, and back.
inline uintptr_t floatWord(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
inline float wordFloat(uintptr_t word) {
  auto bits = static_cast<uint32_t>(word);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A part of the opcode stack: [begin, end). The root range of a content is
// open (its end follows the recording) until the content is parsed whole.
struct RecordingRange {
  uint64_t begin = 0;
  uint64_t end = 0;
  bool open = true;
};

// The points of one painted path: `count` points of the point list from
// `first`.
struct PathRange {
  SegmentedStack<PathPoint>::Cursor first;
  uint32_t count;

  // Calls `visit(point)` for each point in order.
  template <typename Visit>
  void forEach(Visit visit) const {
    SegmentedStack<PathPoint>::Cursor cursor = first;
    for (uint32_t i = 0; i < count; ++i) {
      visit(*cursor.position);
      cursor.advance(1);
    }
  }
};

// The position of one replay in a parser's recording.
class RecordingReader {
 public:
  RecordingReader(ContentParser& parser, ContentConsumer& consumer);

  [[nodiscard]] ContentParser& parser() const { return m_parser; }
  [[nodiscard]] ContentConsumer& consumer() const { return m_consumer; }
  [[nodiscard]] AppContext& context() const;

  uint8_t readByte() { return m_bytes.next(); }
  uintptr_t readWord() { return m_words.next(); }
  float readFloat();
  // The six numbers of cm or Tm. Of a repeated one only the first four come
  // from the earlier operation: the translation is stored each time.
  void readMatrix(float* matrix);
  // A name recorded as a length byte and its bytes; the text lives in the
  // context's transient heap until the current operation ends.
  std::string_view readName();
  // The next `count` points of the point list.
  PathRange takePoints(uint32_t count);

  // Replays opcodes into the consumer until the range ends, the recording is
  // exhausted, or (nested) the opcode that ends the innermost q or BT group.
  void execute(const RecordingRange& range);

  // What a nested replay is: the rest of a q group or of a text object.
  enum class GroupKind : uint8_t { kSaved, kText };
  // Runs the replay of a nested group (`group` answers the consumer's
  // result) where the stack has room for it.
  template <typename Group>
  int runNested(Group&& group) {
    int result = 0;
    callOnFreshStack(context(), [&] { result = group(); });
    return result;
  }
  // Past kMaxReplayGroupDepth: counts the q or BT being replayed as a group
  // not opened and answers true (raising runtime code 1 for the first of the
  // replay); else false.
  bool countUnopenedGroup();
  // Opens a nested group (below kMaxReplayGroupDepth) and closes it on
  // every exit.
  class GroupScope {
   public:
    GroupScope(RecordingReader& reader, GroupKind kind);
    ~GroupScope() {
      --m_reader.m_depth;
      // The groups counted past the limit were inside this one.
      m_reader.m_unopenedGroups = 0;
    }
    GroupScope(const GroupScope&) = delete;
    GroupScope& operator=(const GroupScope&) = delete;

   private:
    RecordingReader& m_reader;
  };
  // Q: closes a group counted past the limit, else ends the innermost q
  // group and the text objects left open inside it; a Q without a q is
  // ignored.
  void endSavedGroup();
  // ET: closes a group counted past the limit, else ends the innermost
  // group when it is a text object, else nothing.
  void endTextGroup();

  // The box of the path being painted into `box`: its own when it carries
  // one, else the last one read as it stands now (paths painted by reference
  // after it widen that box in place, possibly after it was first read).
  void readPathBox(bool own, float* box);

 private:
  friend class ContentParser;

  ContentParser& m_parser;
  ContentConsumer& m_consumer;
  StackReader<uint8_t> m_opcodes;
  StackReader<uint8_t> m_bytes;
  StackReader<uintptr_t> m_words;
  StackReader<PathPoint> m_points;
  // The first of the four words of the last path box read.
  SegmentedStack<uintptr_t>::Cursor m_pathBox{nullptr, nullptr};
  // Kinds of the groups being replayed, outermost first.
  GroupKind m_groups[kMaxReplayGroupDepth];
  int32_t m_depth = 0;
  // q and BT met past the deepest nesting and not closed yet.
  int64_t m_unopenedGroups = 0;
  // Groups the replay still has to leave after the current operation.
  int32_t m_groupsToEnd = 0;
  // The state operations replayed so far, as the recording numbered them
  // (in the run's transient heap).
  StateBackrefTable* m_backrefs;
  // While an operation is replayed from an earlier one: where the word
  // operands of the current operation continue.
  bool m_replayingEarlier = false;
  StackPosition<uintptr_t> m_currentWords;

  // Replays the operation that entry `k` of the table refers to.
  void replayEarlier(uint8_t k);
};

// The recording of one content (a page's contents, a form, a pattern, a
// glyph program) and its replay. The content is parsed piecewise while it is
// replayed: the first replay parses as far as it needs; the recording stays
// and every later replay runs from it. A parse error ends the content where
// it failed: the part recorded before is replayed and the error is raised
// after it; an error that means "data not there yet" ({"quorrin_runtime", 3},
// {"quorrin_dataio", 0}) rolls back to the last checkpoint and is passed to
// the caller, so a later replay resumes parsing there.
class ContentParser {
 public:
  // Deepest nesting of q and BT groups in a replay.
  static constexpr int32_t kMaxGroupDepth = kMaxReplayGroupDepth;

  // Takes `source` over; `owner` is the caller's word.
  ContentParser(AppContext& context, std::unique_ptr<ContentSource> source, void* owner);
  ContentParser(const ContentParser&) = delete;
  ContentParser& operator=(const ContentParser&) = delete;
  ~ContentParser();

  // Contents run inside each other's replay (a form drawn by a form) into one
  // consumer at most this deep.
  static constexpr int32_t kMaxNestedRuns = 32;
  // Contents run inside one outermost run at most this many times in all: a
  // few forms that each draw the next several times would otherwise take
  // exponential time before the depth stops them.
  static constexpr int64_t kMaxRunsInRun = int64_t{1} << 18;

  // Replays the whole content into `consumer`, parsing what is not recorded
  // yet. Raises transient errors at once, what the consumer raises and does
  // not tolerate (ContentConsumer::tolerateError), and runtime code 1 for a
  // content run inside its own run (a form that draws itself, directly or
  // through others), a run nested deeper than kMaxNestedRuns and a run past
  // kMaxRunsInRun; after the replay, each error of
  // an operator the parse dropped and the recorded parse error, unless the
  // consumer tolerates them.
  void run(ContentConsumer& consumer);
  // Notes that the parse dropped an operator for `error` (each error once).
  void dropOperator(const ErrorRecord& error);

  [[nodiscard]] AppContext& context() const { return m_context; }
  [[nodiscard]] ContentSource& source() const { return *m_source; }
  [[nodiscard]] TransientHeap& heap() { return m_heap; }
  [[nodiscard]] void* owner() const { return m_owner; }
  [[nodiscard]] bool complete() const { return !m_stream; }
  // The objects the recording read through the store while parsing (its
  // owner notes what it read before: the source's set-up, the content's own
  // object); the recording is stale once one of them is edited.
  [[nodiscard]] store::ObjectReads& reads() { return m_reads; }
  // How often the recording so far tolerated `kind`.
  [[nodiscard]] uint32_t warningCount(ContentWarning kind) const { return m_warnings[static_cast<size_t>(kind)]; }
  void warn(ContentWarning kind) { ++m_warnings[static_cast<size_t>(kind)]; }
  using Warnings = std::array<uint32_t, kContentWarningKinds>;

  // The recording stacks (the content stream appends to them).
  SegmentedStack<uint8_t>& opcodes() { return m_opcodes; }
  SegmentedStack<uint8_t>& byteOperands() { return m_bytes; }
  SegmentedStack<uintptr_t>& wordOperands() { return m_words; }
  SegmentedStack<PathPoint>& points() { return m_points; }

  // Bounds of the content; unbounded unless an appearance sets them.
  FloatRect contentBounds{-3.4028235e38f, -3.4028235e38f, 3.4028235e38f, 3.4028235e38f};

 private:
  friend class ContentStream;
  friend class RecordingReader;

  // Parses more; false when nothing more can be recorded.
  bool parseMore();
  void finish(const ErrorRecord* error);

  AppContext& m_context;
  TransientHeap m_heap;
  SegmentedStack<uint8_t> m_opcodes;
  SegmentedStack<uint8_t> m_bytes;
  SegmentedStack<uintptr_t> m_words;
  SegmentedStack<PathPoint> m_points;
  RecordingRange m_root;
  std::unique_ptr<ContentSource> m_source;
  RCPtr<ContentStream> m_stream;
  std::optional<ErrorRecord> m_recordedError;
  std::vector<ErrorRecord> m_droppedErrors;
  store::ObjectReads m_reads;
  Warnings m_warnings{};
  void* m_owner;
};

// A parser over the data of a content stream object (a form, a pattern, a
// glyph program), with the stream's own "Resources", else those of the
// enclosing content (`parentResources`, also its second resources).
[[nodiscard]] std::unique_ptr<ContentParser> makeStreamContentParser(
    AppContext& context, const store::Dictionary& stream, void* owner,
    const store::OptionalObject<store::Dictionary>& parentResources = std::nullopt);

}  // namespace quorrin::pdf::content
