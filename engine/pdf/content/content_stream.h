#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string_view>

#include "pdf/content/content_parser.h"
#include "pdf/content/content_tokenizer.h"
#include "pdf/content/operator_table.h"
#include "runtime/input_stream.h"
#include "runtime/cooperative_sync.h"
#include "runtime/counted.h"

namespace quorrin::pdf::content {

class ParsedExtGState;
class ProgramRecord;

// Opcodes of the recording.
enum Opcode : uint8_t {
  kOpRecord = 0, kOpSave = 1, kOpRestore = 2, kOpEndMarked = 3, kOpConcat = 4, kOpLineWidth = 5,
  kOpLineCap = 6, kOpLineJoin = 7, kOpMiterLimit = 8, kOpDash = 9, kOpFlatness = 10,
  kOpStateRecord = 11, kOpPaintPath = 12, kOpNothing = 13, kOpForm = 14, kOpImage = 15,
  kOpShading = 16, kOpIntent = 17, kOpColorSpace = 18, kOpGray = 19, kOpRGB = 20, kOpCMYK = 21,
  kOpColor = 22, kOpBeginText = 23, kOpBeginTextTransparent = 24, kOpEndText = 25,
  kOpCharSpacing = 26, kOpWordSpacing = 27, kOpHorizontalScaling = 28, kOpLeading = 29,
  kOpFont = 30, kOpRenderMode = 31, kOpRise = 32, kOpMoveText = 33, kOpMoveTextSetLeading = 34,
  kOpTextMatrix = 35, kOpNextLine = 36,
};

// Bits of the flag word of a painted path.
enum PathFlags : uint32_t {
  kPathCountMask = 0x00ffffff,
  kPathClipShift = 24,   // 2 bits: 0 nonzero, 1 even-odd, 2 none
  kPathFillShift = 26,   // 2 bits: 0 nonzero, 1 even-odd, 2 none
  kPathStroke = 1u << 28,
  kPathByReference = 1u << 29,
  kPathLongPosition = 1u << 30,
  kPathNewBox = 1u << 31,
};

// One parse of a content into its parser's recording: the operator sink of
// the content tokenizer. Each operation checks where its operator may stand,
// records itself, and (all but path construction and clip) moves the
// checkpoint to the end of the recording. Counted: the parser holds one
// reference until the content is parsed whole; a parse holds another.
class ContentStream final : public CountedObject, public OperatorTable {
 public:
  // Paths starting after this many recorded points are not kept in the point
  // list: they are painted by reference to their content position.
  static constexpr uint64_t kMaxRecordedPoints = 40000;

  explicit ContentStream(ContentParser& parser);
  ~ContentStream() override;

  [[nodiscard]] bool complete() const { return m_complete; }
  // Parses on until an operation pauses or the data ends. See ContentParser
  // for the errors.
  void parseAll();

  // Object states: where an operator may stand.
  enum State : int32_t { kPage = 1, kPath = 2, kClip = 4, kText = 8 };

  int saveState() override;
  int restoreState() override;
  int concatMatrix(const float* matrix) override;
  int setLineWidth(float width) override;
  int setLineCap(int32_t cap) override;
  int setLineJoin(int32_t join) override;
  int setMiterLimit(float limit) override;
  int setDash(const OperandView& array, float phase) override;
  int setRenderingIntent(const OperandView& name) override;
  int setFlatness(float flatness) override;
  int setExtGState(const OperandView& name) override;
  int moveTo(float x, float y) override;
  int lineTo(float x, float y) override;
  int curveTo(float x1, float y1, float x2, float y2, float x3, float y3) override;
  int curveToV(float x2, float y2, float x3, float y3) override;
  int curveToY(float x1, float y1, float x3, float y3) override;
  int closePath() override;
  int rectangle(float x, float y, float width, float height) override;
  int paintXObject(const OperandView& name) override;
  int inlineImage(const OperandView& dictionary, InputStream& input) override;
  int paintShading(const OperandView& name) override;
  int clip(int32_t evenOdd) override;
  int paintPath(int32_t stroke, int32_t fillMode) override;
  int setColorSpace(int32_t stroke, const OperandView& name) override;
  int setDeviceColor(store::ObjectStack& operands, int32_t family, int32_t stroke) override;
  int setColor(store::ObjectStack& operands, int32_t stroke, int32_t nameAllowed) override;
  int beginText() override;
  int endText() override;
  int setCharSpacing(float value) override;
  int setWordSpacing(float value) override;
  int setHorizontalScaling(float scale) override;
  int setLeading(float value) override;
  int setFont(float size, const OperandView& name) override;
  int setTextRenderMode(int32_t mode) override;
  int setTextRise(float value) override;
  int moveText(float tx, float ty) override;
  int moveTextSetLeading(float tx, float ty) override;
  int setTextMatrix(const float* matrix) override;
  int nextLine() override;
  int showText(const OperandView& string) override;
  int showTextArray(const OperandView& array) override;
  int nextLineShowText(const OperandView& string) override;
  int nextLineShowTextSpaced(const OperandView& string, float aw, float ac) override;
  int beginMarkedContent(const OperandView* tag, const OperandView* properties) override;
  int endMarkedContent() override;
  // Drops an operator that raised a content error: what it recorded since
  // the checkpoint goes (the points of a path being built stay), the parser
  // notes the error, and the parse goes on.
  bool dropOperator(const ErrorRecord& error) override;

 private:
  struct Checkpoint {
    int64_t inputPosition = 0;
    int32_t state = kPage;
    int32_t clipRule = 2;
    int32_t compatibilityDepth = 0;
    uint32_t opcodes = 0;
    // Where the operands of the next operation start.
    StackPosition<uint8_t> bytes;
    StackPosition<uintptr_t> words;
    // The point list and the path under construction, so that a resumed
    // parse does not append a path's points twice.
    uint32_t points = 0;
    uint32_t pathStart = 0;
    bool pathEmpty = true;
    float box[4] = {0, 0, 0, 0};
    ContentParser::Warnings warnings{};
  };

  // Counts an out-of-place warning unless the state is one of `allowed` (a
  // mask). The operator is recorded all the same: a page is not dropped for
  // a q inside a text object or a curve without a path.
  void require(int32_t allowed);
  void opcode(uint8_t op) { m_parser.opcodes().push(op); }
  void byte(uint8_t value) { m_parser.byteOperands().push(value); }
  void word(uintptr_t value) { m_parser.wordOperands().push(value); }
  void number(float value);
  void name(std::string_view text);
  // Moves the checkpoint to the end of the recording; answers `result`. A
  // state operation just recorded that repeats an earlier one is first turned
  // into a reference to it.
  int commit(int result);
  // The entry of the back-reference table whose operation equals the one
  // recorded since the checkpoint in opcode and `byteCount` bytes and
  // `wordCount` words of operands (`digest` is theirs); -1 when there is none.
  [[nodiscard]] int32_t findEarlier(uint8_t op, uint32_t byteCount, uint32_t wordCount, uint32_t digest) const;
  void recordStateOperation(uint8_t op);
  void rollBack();
  void restart();
  int record(int32_t allowed, uint8_t op, std::initializer_list<float> words, int result);
  // Records opcode `op` with the address of `record`, and commits.
  int recordObject(const ProgramRecord* record, uint8_t op, int result);
  // Tj and the single quote.
  int showString(const OperandView& string, bool nextLine);
  // Copies `length` bytes into the parser's heap.
  [[nodiscard]] uint8_t* copyBytes(const void* bytes, size_t length);
  // Path construction.
  void startPath();
  // Widens the box by the point and appends it to the point list while the
  // path started below the list's limit.
  void addPoint(float x, float y, int32_t kind);
  void widenBox(float x, float y);
  // Widens the box last recorded for a path painted by reference, in place,
  // to cover `box` (min x, min y, max x, max y).
  void extendPathBox(const float* box);
  // True when the current path is painted by reference.
  [[nodiscard]] bool byReference() const { return m_pathStart >= kMaxRecordedPoints; }

  ContentParser& m_parser;
  ContentTokenizer m_tokenizer;
  RCPtr<BlockStream> m_data;
  std::unique_ptr<InputStream> m_input;
  int32_t m_state = kPage;
  int32_t m_clipRule = 2;
  // The path under construction.
  bool m_pathEmpty = true;
  float m_box[4] = {0, 0, 0, 0};
  uint32_t m_pathStart = 0;          // point list count where the path began
  int64_t m_pathPosition = 0;        // content position of the path's first operator
  // Paths painted so far, and the first of the four box words that paths
  // painted by reference widen (null after a kept path's box). Both change
  // only in an operation that commits at once, so a roll-back keeps them.
  uint32_t m_pathPaints = 0;
  SegmentedStack<uintptr_t>::Cursor m_sharedBox{nullptr, nullptr};
  Checkpoint m_checkpoint;
  // The state operations recorded so far (kept in step with every replay).
  StateBackrefTable m_backrefs;
  // A digest of each entry's opcode and operands, so that a search compares
  // operands only where the digests agree.
  std::array<uint32_t, StateBackrefTable::kEntries> m_backrefDigests{};
  // The gs records by resource name, each dictionary read once; the names
  // live in the parser's heap.
  std::map<std::string_view, const ParsedExtGState*> m_extGStates;
  bool m_complete = false;
  bool m_restart = false;
  CooperativeLock m_lock;
  // The opcode of the BT of the text object being recorded, which a gs that
  // changes transparency inside it turns into a transparent BT.
  uint8_t* m_textObject = nullptr;
  float m_lastPoint[2] = {0, 0};
  bool m_hasLastPoint = false;
};

}  // namespace quorrin::pdf::content
