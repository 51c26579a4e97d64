#include "layout/inline_collection.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dom/attr_config.h"
#include "dom/node.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/string_buffer.h"
#include "foundation/tuple.h"
#include "foundation/utf.h"
#include "foundation/vector.h"
#include "layout/area_tree_node.h"
#include "layout/box_records.h"
#include "layout/flow_processor.h"
#include "layout/inline_positions.h"
#include "layout/inline_processor.h"
#include "layout/layout_context.h"
#include "layout/line_geometry.h"
#include "layout/lookahead_processor.h"
#include "layout/property_ordinals.h"
#include "layout/ruby_roles.h"
#include "layout/user_agent_info.h"
#include "layout/value_access.h"
#include "layout/white_space.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

namespace atoms = uft::atoms;
using State = InlineProcessor::State;

constexpr int kEndSide = 1;    // the right border
constexpr int kStartSide = 3;  // the left border

// The most flows of inline boxes and floats open inside each other. Each
// runs on the stack inside the flow of its line, under 1 KB a level in an
// optimised build and a few KB with the sanitizers, so that this many stay
// well within a thread stack of 1 MB; a box nested deeper is left out.
constexpr int32_t kMaxNestedFlows = 512;

bool isName(int32_t nodeType, xda::KnownName name) {
  return static_cast<uint32_t>(nodeType) == xda::nameIdOf(name);
}

// Elements whose margins, paddings and borders stand on the line as edges.
bool isInlineBox(int32_t nodeType) {
  return isName(nodeType, xda::kAtfInline) || isName(nodeType, xda::kAtfPageNumber) ||
         isName(nodeType, xda::kAtfUserAgentInfo) || isName(nodeType, xda::kAtfBr);
}

// The alignment of SVG text lines from its text-anchor.
uft::Value anchorAlignment(const LayoutContext& context) {
  switch (keyword(context.elements().getProperty(config(kTextAnchorOrdinal)))) {
    case atoms::k_middle:
      return atomValue(atoms::k_center);
    case atoms::k_end:
      return atomValue(atoms::k_right);
    default:
      return atomValue(atoms::k_left);
  }
}

void begin(InlineProcessor& p) {
  LayoutContext& context = *p.context();
  FlowProcessor& flow = *p.owner();
  if (context.singleFlow() && p.items.lineIncrementKind == kNoLineIncrement) {
    p.items.lineIncrementKind = kAutoIncrement;
  }
  // Content that begins after the top element, whose end edge is still
  // pending (the rest of an inline element a block inside it ended), is
  // collected again in each region.
  if (p.state == State::kBeginAfterElement) p.canKeepRuns = false;
  if (flow.maxBlockPosition < FlowProcessor::kUnbounded && flow.mode != 1 &&
      context.elements().depth() < context.tableMark()) {
    context.saveCheckpoint(&p.contextCheckpoint);
  }
  // Elements between the container and the first content were entered
  // before the processor began: a ruby container or base among them opens
  // its base.
  for (int32_t level = flow.containerDepth + 1; level < context.elements().depth(); ++level) {
    if (!isName(context.elements().frame(level).nodeType, xda::kAtfInline)) {
      p.canKeepRuns = false;
      continue;
    }
    const bool container = isRubyContainer(context.elements(), level);
    if (container) p.rubyLevel = level;
    if (container || isRubyBase(context.elements(), level)) {
      p.items.runList.beginBase();
      p.canKeepRuns = false;
    }
  }
  flow.consumedExtent = 0;
  p.startExtent = flow.leadOffset;
  p.textAlign = flow.singleLine ? anchorAlignment(context) : flow.textAlign;
}

// The start or end edges of the top element, when it is an inline box.
void addEdges(InlineProcessor& p, bool start) {
  LayoutContext& context = *p.context();
  const Borders* borders = Borders::fromValue(context.borders());
  const int side = start ? kStartSide : kEndSide;
  const bool visible = borders != nullptr && borders->visible(side);
  const Insets paddings = lineInsets(context.paddings());
  const float padding = start ? paddings.left : paddings.right;
  const float advance = padding + (visible ? borders->sides[side].width : 0);
  const Insets margins = lineInsets(context.margins());
  const float margin = start ? margins.left : margins.right;
  // Margins lie outside the element's own border and background.
  if (start) {
    if (margin != 0) {
      p.items.addEdgeItem(context, InlineItems::kStartMargin, InlineItems::kStartSide,
                          context.decorations().inherited(), margin, false, false, true);
    }
    if (padding != 0 || visible) {
      p.items.addEdgeItem(context, InlineItems::kStartPadding, InlineItems::kStartSide, context.decorations().forRun(),
                          advance, visible, false, true);
    }
    return;
  }
  if (padding != 0 || visible) {
    p.items.addEdgeItem(context, InlineItems::kEndPadding, InlineItems::kEndSide, context.decorations().forRun(),
                        advance, false, visible, false);
  }
  if (margin != 0 || p.items.edgePending) {
    p.items.addEdgeItem(context, InlineItems::kEndMargin, InlineItems::kEndSide, context.decorations().inherited(),
                        margin, false, false, false);
  }
}

// The source map of the current segment: the offset of its first byte in
// the node's text, then for every removal inside it the bytes kept before
// it and the bytes removed.
uft::Value segmentSourceMap(const CollapsedText& cursor) {
  std::vector<uft::Value> map;
  const int32_t from = cursor.segmentStart;
  const int32_t to = cursor.segmentEnd;
  int32_t removedBefore = 0;
  int32_t kept = 0;  // processed bytes before the current removal
  int32_t last = from;
  const uft::Value& counts = cursor.offsetMap;
  const size_t n = counts.isNull() ? 0 : uft::Vector::length(counts);
  map.push_back(uft::Value());
  for (size_t i = 0; i < n; ++i) {
    const int32_t count = uft::Vector::at(counts, i)->asInt();
    if (i % 2 == 1) {
      kept += count;
      continue;
    }
    if (kept <= from) {
      removedBefore += count;
    } else if (kept < to) {
      map.push_back(uft::Value::fromInt(kept - last));
      map.push_back(uft::Value::fromInt(count));
      last = kept;
    }
  }
  map[0] = uft::Value::fromInt(from + removedBefore);
  return uft::Tuple::fromArray(map.data(), map.size());
}

// Eight spaces of the word-based engine in the running font, at least the
// font size: the distance between the tab stops of kept white space.
float measureTabInterval(LayoutContext& context) {
  TextEngine* engine = context.textEngines().wordBased;
  const ElementFrame& top = context.elements().top();
  const uft::Value textContext =
      context.environment() != nullptr ? context.environment()->textContext() : uft::Value();
  mtext::GlyphRunSettings settings;
  settings.locale = context.currentLocale();
  settings.font = context.currentFont();
  settings.text = uft::String::fromCString(" ");
  settings.sourceMap = uft::Tuple::empty();
  settings.dominantBaseline = atomValue(atoms::k_alphabetic);
  settings.writingMode = atomValue(atoms::k_horizontal_tb);
  settings.textOrientation = atomValue(atoms::k_mixed);
  mtext::Ref<mtext::GlyphRun> space = engine->createTextRun(textContext, settings);
  mtext::Ref<mtext::ListOfGlyphRuns> paragraph = engine->createParagraph(
      textContext, false, top.writingMode, context.lineBreakStrictness(), settings.locale);
  float interval = 0;
  if (space && paragraph) {
    paragraph->appendItem(space.get());
    interval = 8 * paragraph->getNaturalWidth();
  }
  return context.currentFontSize() > interval ? context.currentFontSize() : interval;
}

// The text the top node contributes, or null; forced: it is a line break.
uft::Value contentText(InlineProcessor& p, bool* forced) {
  LayoutContext& context = *p.context();
  const int32_t type = context.elements().top().nodeType;
  *forced = false;
  if (mdom::nodeKind(type) != mdom::kElementNode) return context.elements().nodeText();
  if (isName(type, xda::kAtfPageNumber)) return uft::String::fromInt(p.owner()->pageNumber);
  if (isName(type, xda::kAtfUserAgentInfo)) {
    return userAgentInfo(context.elements().getProperty(config(kNameOrdinal)));
  }
  if (isName(type, xda::kAtfBr) || isName(type, xda::kSvgTbreak)) {
    *forced = true;
    return uft::String::fromCString("\n");
  }
  return uft::Value();
}

// The white-space mode of SVG text from its xml:space; a value other than
// preserve and default is reported and taken as default.
uft::Value svgWhiteSpace(const LayoutContext& context) {
  const uft::Value space = context.elements().getProperty(mdom::AttrConfig::xmlSpace());
  const uft::AtomIndex mode = keyword(space);
  if (mode == atoms::k_preserve) return atomValue(atoms::k_svg_space_preserve);
  if (!space.isNull() && mode != atoms::k_default) context.warn("xml:space ", space);
  return atomValue(atoms::k_svg_space_default);
}

// The hyphenation of a hyphens keyword: words break at computed points only
// where a sheet asks for auto; with no value, as with manual, they break at
// their own soft hyphens alone (the CSS initial value).
int32_t hyphenationMode(uft::AtomIndex hyphenate) {
  switch (hyphenate) {
    case atoms::k_none:
      return 0;
    case atoms::k_auto:
      return 2;
    default:
      return 1;
  }
}

// Whether a word of the current element wider than its line may break
// inside itself: overflow-wrap (or word-wrap) break-word or anywhere, or
// word-break break-all or break-word. Otherwise it overflows the line whole.
bool breaksInsideWords(const LayoutContext& context) {
  static const uft::Value breakWord = uft::String::atomFromCString("break-word");
  static const uft::Value anywhere = uft::String::atomFromCString("anywhere");
  static const uft::Value breakAll = uft::String::atomFromCString("break-all");
  const uft::Value wrap = context.elements().getProperty(config(kOverflowWrapOrdinal));
  if (wrap == breakWord || wrap == anywhere) return true;
  const uft::Value wordBreak = context.elements().getProperty(config(kWordBreakOrdinal));
  return wordBreak == breakAll || wordBreak == breakWord;
}

// The line metrics of the text's font, taken once per node.
struct TextMetrics {
  float lineHeight = 0;
  float baseline = 0;
  float shift = 0;
};

// count entries of a position list from index from (none when the list
// does not reach from).
std::vector<uft::Value> positionEntries(const uft::Value& list, int32_t from, int32_t count) {
  const int32_t length = list.isNull() ? 0 : static_cast<int32_t>(uft::Vector::length(list));
  std::vector<uft::Value> values;
  for (int32_t i = from; i < length && i < from + count; ++i) values.push_back(*uft::Vector::at(list, i));
  return values;
}

uft::Value tupleOf(const std::vector<uft::Value>& values) {
  return values.empty() ? uft::Tuple::empty() : uft::Tuple::fromArray(values.data(), values.size());
}

// The dx or dy entries of a segment. The text engine moves the characters
// of one run by them; what the runs before built up since the chunk began
// (*carry) moves the segment's first character, and the segment's entries
// add to it.
uft::Value carriedOffsets(const uft::Value& list, int32_t from, int32_t count, float* carry) {
  std::vector<uft::Value> values = positionEntries(list, from, count);
  float own = 0;
  for (const uft::Value& v : values) own += static_cast<float>(v.toDouble());
  if (*carry != 0) {
    const float first = values.empty() ? 0 : static_cast<float>(values[0].toDouble());
    if (values.empty()) values.emplace_back();
    values[0] = uft::Value::fromFloat(first + *carry);
  }
  *carry += own;
  return tupleOf(values);
}

// The characters of a segment in UTF-16 code units, as positions count them.
int32_t segmentCharacters(const CollapsedText& cursor) {
  return static_cast<int32_t>(uft::utf16LengthOfUTF8(uft::StringBuffer::chars(cursor.text) + cursor.segmentStart,
                                                     static_cast<size_t>(cursor.segmentEnd - cursor.segmentStart)));
}

// Entry i of a position list, or null beyond its end.
uft::Value positionAt(const uft::Value& list, int32_t i) {
  return !list.isNull() && i < static_cast<int32_t>(uft::Vector::length(list)) ? *uft::Vector::at(list, i)
                                                                               : uft::Value();
}

// The case transform of a text-transform keyword (capitalize is not done).
int32_t textTransformMode(uft::AtomIndex transform) {
  if (transform == atoms::k_uppercase) return 1;
  if (transform == atoms::k_lowercase) return 2;
  return 0;
}

// A text run of the cursor's segment; charIndex: the segment's first
// character among the SVG text node's positioned characters.
void addTextRun(InlineProcessor& p, const CollapsedText& cursor, const TextMetrics& metrics, int32_t hyphenation,
                bool noWrap, bool forced, int32_t segment, int32_t charIndex) {
  LayoutContext& context = *p.context();
  const ElementFrame& top = context.elements().top();
  int32_t combine = 0;
  if (top.textCombine == atoms::k_horizontal) {
    // Whether a combined run follows the end of another is state of the
    // context that opening areas again would change.
    p.canKeepRuns = false;
    combine = context.combineEnded ? 2 : 1;
    context.combineEnded = false;
  }
  mtext::GlyphRunSettings settings;
  settings.locale = context.currentLocale();
  settings.font = context.currentFont();
  settings.text = uft::String::fromBytes(uft::StringBuffer::chars(cursor.text) + cursor.segmentStart,
                                         static_cast<size_t>(cursor.segmentEnd - cursor.segmentStart));
  settings.hyphenationMode = hyphenation;
  settings.sourceMap = segmentSourceMap(cursor);
  settings.dominantBaseline = atomValue(atoms::k_alphabetic);
  settings.noWrap = noWrap ? 1 : 0;
  settings.breakInsideWords = breaksInsideWords(context) ? 1 : 0;
  settings.writingMode = atomValue(top.writingMode);
  settings.combineMode = combine;
  settings.preserveWhiteSpace = keyword(context.elements().getProperty(config(kWhiteSpaceOrdinal))) == atoms::k_pre;
  settings.textOrientation = atomValue(top.textOrientation);
  const uft::Value spacing = context.elements().inherited(config(kLetterSpacingOrdinal));
  if (spacing.isNumber()) settings.letterSpacing = static_cast<float>(spacing.toDouble());
  settings.textTransform = textTransformMode(keyword(context.elements().inherited(config(kTextTransformOrdinal))));
  const bool svg = p.owner()->singleLine;
  const bool positioned = svg && cursor.segmentKind == CollapsedText::kPositioned;
  const uft::Value x = positioned ? positionAt(p.positionX, charIndex) : uft::Value();
  const uft::Value y = positioned ? positionAt(p.positionY, charIndex) : uft::Value();
  if (svg) {
    // An explicit position starts the offsets anew.
    if (!x.isNull()) p.carriedDx = 0;
    if (!y.isNull()) p.carriedDy = 0;
    const int32_t count = segmentCharacters(cursor);
    const uft::Value offsets[3] = {carriedOffsets(p.positionDx, charIndex, count, &p.carriedDx),
                                   carriedOffsets(p.positionDy, charIndex, count, &p.carriedDy),
                                   tupleOf(positionEntries(p.positionRotate, charIndex, count))};
    settings.glyphOffsets = uft::Tuple::fromArray(offsets, 3);
  }
  const uft::Value textContext =
      context.environment() != nullptr ? context.environment()->textContext() : uft::Value();

  uft::Value value = p.items.newItem(context);
  RunListItem* item = RunListItem::fromValue(value);
  item->run = top.textEngine->createTextRun(textContext, settings);
  AreaTreeNode* area = InlineItems::openTextArea(*item, context, context.elements().depth(), segment);
  item->height = metrics.lineHeight;
  item->ascent = metrics.baseline + metrics.shift;
  item->halfLeading = metrics.baseline;
  item->kind = cursor.segmentKind;
  item->textCombine = combine;
  item->forcedBreak = forced;
  item->decorations = context.decorations().all();
  item->markWritingMode(item->firstArea);
  if (positioned) {
    // An explicitly placed character starts a chunk of its own there.
    if (!x.isNull()) setAttribute(area, atomValue(atoms::k_x), x);
    if (!y.isNull()) setAttribute(area, atomValue(atoms::k_y), y);
    setAttribute(area, atomValue(atoms::k_text_align), anchorAlignment(context));
  }
  p.items.runList.append(value, context);
  p.items.edgePending = false;
}

void addText(InlineProcessor& p) {
  LayoutContext& context = *p.context();
  FlowProcessor& flow = *p.owner();
  bool forced = false;
  const uft::Value text = contentText(p, &forced);
  p.state = State::kLeave;
  if (text.isNull()) return;
  if (p.rubyClosed) {
    // Text after a closed ruby pair starts a new base.
    p.items.runList.beginBase();
    p.items.edgePending = false;
    p.rubyClosed = false;
  }
  if (!p.contentSeen) {
    // The first line's indent stands before a ruby base that opens here,
    // not in it: the text engine sets a base of text only.
    RunListItemVector& list = p.items.runList;
    const bool baseOpensHere = list.baseStart() >= 0 && list.baseStart() == list.count();
    p.items.addIndentIfAny(context);
    if (baseOpensHere) list.beginBase();
    p.contentSeen = true;
  }
  uft::Value whiteSpace;
  int32_t hyphenation = 0;
  if (context.singleFlow()) {
    whiteSpace = svgWhiteSpace(context);
  } else {
    whiteSpace = forced ? atomValue(atoms::k_pre) : context.elements().getProperty(config(kWhiteSpaceOrdinal));
    hyphenation = hyphenationMode(keyword(context.elements().getProperty(config(kHyphenateOrdinal))));
  }
  const uft::AtomIndex space = keyword(whiteSpace);
  const bool noWrap = flow.singleLine || space == atoms::k_nowrap || space == atoms::k_pre;
  const bool kept = space != 0 && space != atoms::k_normal;
  if (kept) p.widows = 1;
  CharacterPositions positions;
  if (flow.singleLine) {
    const uft::Value string = text.toString();
    const int32_t n =
        static_cast<int32_t>(uft::utf16LengthOfUTF8(uft::String::data(string), uft::String::length(string)));
    uft::Value lists[5];
    textCharPositions(context.elements(), n, lists);
    p.positionX = positions.x = lists[0];
    p.positionY = positions.y = lists[1];
    p.positionDx = lists[2];
    p.positionDy = lists[3];
    p.positionRotate = lists[4];
  }
  CollapsedText cursor(
      text, &p.pendingSpace, whiteSpace, flow.singleLine ? &positions : nullptr, context.reporter(),
      std::max<int64_t>(context.elements().top().textEngine->paragraphCharacterLimit() - p.collectedCharacters, 0));
  p.collectedCharacters += cursor.characters;
  TextMetrics metrics;
  int32_t segment = 0;
  int32_t charIndex = 0;
  do {
    if (cursor.segmentStart >= cursor.length && cursor.segmentKind == CollapsedText::kPlain) break;
    if (segment == 0) {
      float ascent = 0, descent = 0;
      p.items.metrics(context, &metrics.lineHeight, &metrics.baseline, &ascent, &descent);
      metrics.shift = context.elements().top().baselineOffset;
      if (kept) p.tabInterval = measureTabInterval(context);
    }
    addTextRun(p, cursor, metrics, hyphenation, noWrap, forced, segment, charIndex);
    charIndex += segmentCharacters(cursor);
    ++segment;
  } while (cursor.nextSegment());
  if (!cursor.allWhite) p.hasVisibleText = true;
}

// The baseline shift and ascent of an inline box of height h by its
// vertical-align, from the running font's ascent a (negative) and descent d.
void alignInlineBox(const LayoutContext& context, float h, float a, float d, float* shift, float* ascentRef) {
  const bool cjk = context.isCJKLocale();
  const bool vertical = context.elements().top().writingMode == atoms::k_vertical_rl;
  auto middle = [&] {
    *shift -= h * 0.5f;
    if (!vertical && !cjk) *shift -= (d + a) * 0.5f;
    *ascentRef = h;
  };
  const uft::AtomIndex align = keyword(context.elements().getProperty(config(kVerticalAlignOrdinal)));
  switch (align == 0 ? atoms::k_baseline : align) {
    case atoms::k_middle:
      middle();
      break;
    case atoms::k_baseline:
      if (cjk) middle();
      break;
    case atoms::k_bottom:
      *ascentRef = h;
      break;
    case atoms::k_top:
      *shift -= h;
      *ascentRef = h;
      break;
    case atoms::k_text_top:
      if (cjk) {
        middle();
      } else {
        *shift -= a + h;
        *ascentRef = h;
      }
      break;
    case atoms::k_text_bottom:
      if (cjk) {
        middle();
      } else {
        *shift -= d;
        *ascentRef = h;
      }
      break;
    default:
      break;
  }
}

// An inline container or foreign object laid out by a nested flow into a
// box that stands on the line, or a float that waits for its place beside
// the lines.
// The node property that records the widest flow whose whole line the
// element, a float, filled.
const uft::Value& filledLineKey() {
  static const uft::Value key = uft::String::atomFromCString("layout::filledLine");
  return key;
}

// Ends the inline content before the top element: the block that holds it
// lays it out after the lines.
void endAtBlock(InlineProcessor& p) {
  p.owner()->contentKind = kBlockContent;
  p.state = State::kCompose;
  p.canKeepRuns = false;
}

void addInlineBox(InlineProcessor& p, bool isFloat) {
  LayoutContext& context = *p.context();
  FlowProcessor& flow = *p.owner();
  const int32_t type = context.elements().top().nodeType;
  p.canKeepRuns = false;
  if (flow.nestedFlows >= kMaxNestedFlows) {
    if (ProblemReporter* reporter = context.reporter()) {
      reporter->report(uft::String::fromCString("W_LYT_BOX_TOO_DEEP"));
    }
    p.state = State::kLeave;
    return;
  }
  if (!isFloat && !p.contentSeen) {
    p.items.addIndentIfAny(context);
    p.contentSeen = true;
  }
  const uft::Value alignedSubtree = context.alignedSubtreeId();
  const int32_t depth = context.elements().depth();
  // A float is laid out whole, its content in one piece: one that fills
  // the line is taken back and laid out in the flow instead.
  ContextCheckpoint beforeFloat;
  const bool mayGoInFlow = isFloat && flow.mode != 1;
  if (mayGoInFlow) context.saveCheckpoint(&beforeFloat);
  FlowProcessor nested(context);
  nested.nestedFlows = flow.nestedFlows + 1;
  nested.writingMode = flow.writingMode;
  nested.startBlock();
  nested.inlineSize = flow.inlineSize;
  nested.maxBlockPosition = FlowProcessor::kUnbounded;
  nested.pageNumber = flow.pageNumber;
  nested.regionStart = flow.regionStart;
  nested.run();
  BoxNode* area = asBox(context.areas().elementAreaAt(depth));
  // Only a float that would also overrun the room left in the region goes
  // in the flow: one that fits (a picture as wide as the column) keeps its
  // place beside the lines, as it is drawn whole. Where the flow knows no
  // bound, and in vertical-rl, where a percentage width becomes a fixed
  // block size that the content overruns, a float that fills the line goes
  // in the flow.
  const bool overrunsRegion =
      area != nullptr && (flow.writingMode == atoms::k_vertical_rl || flow.maxBlockPosition == FlowProcessor::kUnbounded ||
                          outerHeight(area) > flow.maxBlockPosition - flow.blockPosition);
  if (mayGoInFlow && area != nullptr && flow.inlineSize > 0 && marginWidth(area) >= flow.inlineSize &&
      overrunsRegion && context.canRestoreCheckpoint(beforeFloat)) {
    const mdom::Node node = context.elements().top().node;
    unlink(area);
    context.restoreCheckpoint(&beforeFloat);
    node.traversal()->setNodeProperty(node, filledLineKey(), uft::Value::fromFloat(flow.inlineSize));
    endAtBlock(p);
    return;
  }
  const float advance = area == nullptr || (isFloat && flow.mode != 1) ? 0 : marginWidth(area);

  uft::Value value = p.items.newItem(context);
  RunListItem* item = RunListItem::fromValue(value);
  if (isFloat) {
    const uft::Value side = context.elements().getProperty(config(kFloatOrdinal));
    item->floatSide = side.isNull() ? atomValue(atoms::k_left) : side;
    item->clear = context.elements().getProperty(config(kClearOrdinal));
  } else {
    const float h = nested.consumedExtent + nested.pendingPositiveMargin + nested.pendingNegativeMargin;
    float ascentRef = isName(type, xda::kAtfForeignObjectInline) ? h : nested.lastBaseline;
    float shift = context.elements().top().baselineOffset;
    float a = 0, d = 0, leading = 0;
    context.fontMetrics(&a, &d, &leading);
    alignInlineBox(context, h, a, d, &shift, &ascentRef);
    item->height = h;
    item->ascent = ascentRef + shift;
    p.pendingSpace = 0;
  }
  const uft::AtomIndex space = keyword(context.elements().getProperty(config(kWhiteSpaceOrdinal)));
  item->run = context.elements().top().textEngine->createInlineBox(
      advance, space == atoms::k_nowrap || space == atoms::k_pre ? 3 : 0, context.elements().top().writingMode,
      context.currentLocale(), false, space == atoms::k_pre);
  item->area = item->firstArea = valueOf(area);
  item->alignedSubtreeId = alignedSubtree;
  if (area != nullptr) item->markWritingMode(item->area);
  p.items.runList.append(value, context);
  p.items.edgePending = false;
  p.state = State::kLeave;
}

// An atf:inline by its ruby role: a container or base opens a base
// range, a ruby text the annotation of the open base (it is dropped
// without one), a parenthesis is not laid out; another element right in a
// ruby container cancels the open base.
void enterInline(InlineProcessor& p) {
  LayoutContext& context = *p.context();
  RunListItemVector& list = p.items.runList;
  if (isRubyParenthesis(context.elements())) {
    p.state = State::kLeave;
    p.canKeepRuns = false;
    return;
  }
  const bool container = isRubyContainer(context.elements());
  if (container || isRubyBase(context.elements())) {
    p.canKeepRuns = false;
    if (container) {
      p.rubyLevel = context.elements().depth();
      p.rubyClosed = false;
    }
    list.beginBase();
    p.items.edgePending = false;
  } else if (isRubyText(context.elements())) {
    p.canKeepRuns = false;
    if (list.baseStart() < 0) {
      p.state = State::kLeave;
      return;
    }
    list.beginAnnotation(rubyAnnotationFlags(context.elements()));
  } else if (p.rubyLevel == context.elements().depth()) {
    p.rubyClosed = false;
    list.cancelBase();
  }
  p.state = State::kDescend;
}

void enter(InlineProcessor& p) {
  LayoutContext& context = *p.context();
  const int32_t type = context.elements().top().nodeType;
  switch (mdom::nodeKind(type)) {
    case mdom::kElementNode:
      break;
    case mdom::kTextNode:
    case mdom::kCDATASectionNode:
    case mdom::kEntityReferenceNode:
      addText(p);
      return;
    default:
      p.state = State::kLeave;
      return;
  }
  if (isInlineBox(type)) addEdges(p, true);
  switch (static_cast<uint32_t>(type) >> 8) {
    case xda::kAtfPageNumber:
      // The number is the one of the region it is collected in.
      p.canKeepRuns = false;
      addText(p);
      return;
    case xda::kAtfUserAgentInfo:
    case xda::kAtfBr:
    case xda::kSvgTbreak:
      addText(p);
      return;
    case xda::kAtfInline:
      enterInline(p);
      return;
    case xda::kSvgA:
    case xda::kSvgText:
    case xda::kSvgTspan:
    case xda::kSvgAltGlyph:
    case xda::kXdaContainer:
      p.state = State::kDescend;
      p.canKeepRuns = false;
      return;
    case xda::kAtfSubflow:
      if (p.owner()->beginSubflow(context) == 0) {
        p.state = State::kDescend;
        p.canKeepRuns = false;
      } else {
        p.state = State::kLeave;
      }
      return;
    case xda::kXdaNoop:
      p.state = State::kLeave;
      return;
    case xda::kAtfInlineContainer:
    case xda::kAtfForeignObjectInline:
      addInlineBox(p, false);
      return;
    case xda::kAtfFloatContainer:
      if (floatsInFlow(context, p.owner()->inlineSize)) {
        endAtBlock(p);
      } else {
        addInlineBox(p, true);
      }
      return;
    default:
      // A block-level element ends the inline content; the block lays it
      // out after the lines.
      endAtBlock(p);
      return;
  }
}

void descend(InlineProcessor& p) {
  LayoutContext& context = *p.context();
  mdom::Node child = context.elements().top().node;
  child.traversal()->moveToChild(child, 0, false);
  if (child.isNull()) {
    if (p.owner()->containerDepth == context.elements().depth()) {
      p.state = State::kCompose;
      p.canKeepRuns = false;
    } else {
      p.state = State::kLeave;
    }
    return;
  }
  if (p.items.edgePending) {
    // Marks the element as present on the line though it has no edge.
    p.items.addEdgeItem(context, InlineItems::kPlaceholder, InlineItems::kStartSide, context.decorations().all(), 0,
                        false, false, isName(context.elements().top().nodeType, xda::kAtfInline));
  }
  context.pushElement(child, 0);
  p.items.edgePending = true;
  enter(p);
}

void leave(InlineProcessor& p) {
  LayoutContext& context = *p.context();
  const int32_t depth = context.elements().depth();
  if (isInlineBox(context.elements().top().nodeType)) addEdges(p, false);
  mdom::Node sibling = context.elements().top().node;
  context.popElement();
  RunListItemVector& pairs = p.items.runList;
  if (pairs.baseStart() >= 0 && pairs.annotationStart() >= 0 && isRubyContainer(context.elements())) {
    pairs.closeAnnotation(rubyAnnotationFlags(context.elements()));
    p.rubyClosed = true;
  }
  sibling.traversal()->moveToSibling(sibling, 1, false);
  // Siblings of an earlier page set are passed over; one of a later page set
  // ends this one's inline content, as the end of the parent would.
  while (!sibling.isNull()) {
    context.pushElement(sibling, -1);
    const int32_t position = context.pageSetPosition();
    if (position == 0) break;
    context.popElement();
    if (position > 0) {
      sibling = mdom::Node();
    } else {
      sibling.traversal()->moveToSibling(sibling, 1, false);
    }
  }
  if (sibling.isNull()) {
    if (p.owner()->containerDepth + 1 == depth) p.state = State::kCompose;
    return;
  }
  const RunListItemVector& list = p.items.runList;
  const uft::Value mark = context.emphasisMark();
  const bool markRunning = mark.isString() && uft::String::length(mark) > 0;
  p.items.edgePending =
      !list.annotationClosed() && list.baseStart() < 0 && list.annotationStart() < 0 && !markRunning &&
      (context.elements().top().textCombine == 0 || context.elements().top().textCombine == atoms::k_none);
  enter(p);
}

}  // namespace

bool floatsInFlow(const LayoutContext& context, float inlineSize) {
  const mdom::Node& node = context.elements().top().node;
  if (node.isNull()) return false;
  uft::Value filled;
  node.traversal()->getNodeProperty(&filled, node, filledLineKey());
  return filled.isNumber() && inlineSize <= static_cast<float>(filled.toDouble());
}

bool collectStep(InlineProcessor& p) {
  switch (p.state) {
    case State::kBeginAtElement:
      begin(p);
      enter(p);
      break;
    case State::kBeginAfterElement:
      begin(p);
      p.state = State::kLeave;
      break;
    case State::kDescend:
      descend(p);
      break;
    default:
      leave(p);
      break;
  }
  return true;
}

}  // namespace layout
