/*
 * Keeps the items of a block's lines in one vector and records beside it which ranges annotate the
 * range before them. While a pair is open, m_baseStart and m_annotationStart hold its starts;
 * append fills it, and closeAnnotation or abandonAnnotation settles it and resets both. Annotation
 * items stay among the others, so base order is found by stepping over the closed pairs, and
 * m_baseCount tracks how many items that order has. Source paths are a separate service:
 * sourcePathStep builds them and sourceOrdinals reads them back.
 */
#include "layout/run_list.h"

#include <algorithm>

#include "expansion/document_processor.h"
#include "foundation/predefined_atoms.h"
#include "foundation/scanner.h"
#include "foundation/string.h"
#include "foundation/struct_type.h"
#include "foundation/tuple.h"
#include "foundation/utf.h"
#include "foundation/vector.h"
#include "layout/area_tree_node.h"
#include "layout/layout_context.h"
#include "layout/value_access.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

namespace atoms = uft::atoms;

// Steps a chain holds before the next step starts from a flat tuple of the
// ordinals below it: releasing a path releases its chain one step inside
// the other, so a run bounds how deep that goes however deep the nesting.
constexpr int32_t kStepsPerRun = 256;

// A named array, because a string literal cannot be a template argument and describeWithForm takes
// the form as one.
constexpr char kTetradForm[] = "layout::RunListItemVector::BaseAnnotationMap";
constexpr uint32_t kSoftHyphen = 0xAD;

// Characters of a run's text that get an emphasis mark: all but white
// space and soft hyphens.
int32_t markedCharacters(const uft::Value& text) {
  if (!text.isString()) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(uft::String::data(text));
  const size_t length = uft::String::length(text);
  int32_t marked = 0;
  for (size_t at = 0; at < length;) {
    // The decoder sees only the bytes that are left, and the loop moves on by the length it
    // reports, so code points are counted, not bytes.
    const uft::UTF8Sequence character = uft::decodeUTF8(bytes + at, length - at);
    at += character.byteLength;
    if (character.codePoint != kSoftHyphen && uft::lookupCharClass(character.codePoint) == 0) {
      ++marked;
    }
  }
  return marked;
}

}  // namespace

const uft::StructDescriptor* RunListItem::descriptor() {
  // Built on the first call; make and fromValue then share this one descriptor.
  static const uft::StructDescriptor record = uft::StructTypeOps<RunListItem>::make("layout::RunListItem");
  return &record;
}

uft::Value sourcePathStep(const uft::Value& below, int32_t ordinal) {
  // A step is {below, ordinal, steps in its run}; a flat tuple holds only
  // ordinals, so its first element is an integer where a step's is not.
  int32_t run = 1;
  uft::Value from = below;
  if (uft::Tuple::isTuple(below) && !uft::Tuple::at(below, 0).isInt()) {
    // The run counts the steps since the last flat tuple. On top of a step with run 256 the next
    // would be 257, so all ordinals below go into a flat tuple and the new step starts again at
    // run 1.
    run = uft::Tuple::at(below, 2).asInt() + 1;
    if (run > kStepsPerRun) {
      const std::vector<int32_t> ordinals = sourceOrdinals(below);
      std::vector<uft::Value> flat;
      flat.reserve(ordinals.size());
      for (const int32_t at : ordinals) flat.push_back(uft::Value::fromInt(at));
      from = uft::Tuple::fromArray(flat.data(), flat.size());
      run = 1;
    }
  }
  const uft::Value step[3] = {from, uft::Value::fromInt(ordinal), uft::Value::fromInt(run)};
  return uft::Tuple::fromArray(step, 3);
}

std::vector<int32_t> sourceOrdinals(const uft::Value& path) {
  std::vector<int32_t> ordinals;
  uft::Value at = path;
  // Walks from the innermost step outwards, so the ordinals come last level first; a flat tuple at
  // the end holds them from level 1 up and is read backwards to match. {{null, 2, 1}, 5, 2} gives
  // 5, 2 here and 2, 5 after the reversal. A null path gives an empty list.
  for (; uft::Tuple::isTuple(at) && !uft::Tuple::at(at, 0).isInt(); at = uft::Tuple::at(at, 0)) {
    ordinals.push_back(uft::Tuple::at(at, 1).asInt());
  }
  if (uft::Tuple::isTuple(at)) {
    for (size_t k = uft::Tuple::length(at); k > 0; --k) ordinals.push_back(uft::Tuple::at(at, k - 1).asInt());
  }
  std::reverse(ordinals.begin(), ordinals.end());
  return ordinals;
}

uft::Value RunListItem::make() { return uft::makeStruct<RunListItem>(descriptor()); }

RunListItem* RunListItem::fromValue(const uft::Value& value) {
  return uft::structPayload<RunListItem>(value, descriptor());
}

void RunListItem::markWritingMode(const uft::Value& value) const {
  AreaTreeNode* node = nodeOf(value);
  if (node == nullptr) return;
  const bool vertical = writingMode == atoms::k_vertical_rl && textCombine == 0;
  setAttribute(node, uft::predefinedAtom(atoms::k_internal_writing_mode),
               uft::predefinedAtom(vertical ? atoms::k_vertical_rl : atoms::k_horizontal_tb));
}

const uft::StructDescriptor* AlignedSubtreeDimensions::descriptor() {
  static const uft::StructDescriptor record =
      uft::StructTypeOps<AlignedSubtreeDimensions>::make("layout::AlignedSubtreeDimensions");
  return &record;
}

const uft::StructDescriptor* RunListItemVector::BaseAnnotationTetrad::descriptor() {
  static const uft::StructDescriptor record =
      describeWithForm<BaseAnnotationTetrad, kTetradForm>(
          "layout::RunListItemVector::BaseAnnotationTetrad");
  return &record;
}

RunListItemVector::RunListItemVector()
    : m_items(uft::Vector::create(0, 10)), m_annotations(uft::Vector::create(0, 10)) {}

void RunListItemVector::clear() {
  uft::Vector::setLength(m_items, 0);
  uft::Vector::setLength(m_annotations, 0);
  // An open pair goes too, as its starts would point into the emptied vector.
  resetPair();
  m_baseCount = 0;
  m_annotationClosed = false;
}

void RunListItemVector::resetPair() {
  // A start of -1 means that no such range is open.
  m_baseStart = -1;
  m_annotationStart = -1;
  m_annotationFlags = 0;
}

int32_t RunListItemVector::count() const { return static_cast<int32_t>(uft::Vector::length(m_items)); }

RunListItem* RunListItemVector::itemAt(int32_t i) const {
  return RunListItem::fromValue(*uft::Vector::at(m_items, static_cast<uint32_t>(i)));
}

int32_t RunListItemVector::tetradCount() const {
  return static_cast<int32_t>(uft::Vector::length(m_annotations));
}

const RunListItemVector::BaseAnnotationTetrad& RunListItemVector::tetradAt(int32_t i) const {
  // The payload is dereferenced at once, so i must lie between 0 and tetradCount() - 1.
  return *uft::structPayload<BaseAnnotationTetrad>(
      *uft::Vector::at(m_annotations, static_cast<uint32_t>(i)), BaseAnnotationTetrad::descriptor());
}

void RunListItemVector::append(const uft::Value& value, LayoutContext& context) {
  const RunListItem* item = RunListItem::fromValue(value);
  if (item == nullptr) return;
  // Inside an open pair items are only collected; once the annotation has started they belong to
  // it and stay out of the base count.
  if (m_baseStart >= 0) {
    uft::Vector::append(m_items, value);
    if (m_annotationStart < 0) ++m_baseCount;
  } else {
    const uft::Value mark = emphasisEnabled ? context.emphasisMark() : uft::Value();
    const bool marks = mark.isString() && uft::String::length(mark) > 0 &&
                       item->kind == RunListItem::kOrdinary && !item->area.isNull();
    // Taken before the append, so the base range starts at this very item and the marks start
    // right after it.
    if (marks) m_baseStart = count();
    uft::Vector::append(m_items, value);
    ++m_baseCount;
    if (marks) {
      if (addEmphasisMarks(*item, mark, context) > 0) {
        closeAnnotation(context.emphasisBelow(item->writingMode) | 1);
      } else {
        abandonAnnotation();
      }
    }
  }
  // annotationClosed() holds only until the next append, and a pair of emphasis marks closed just
  // above does not show in it.
  m_annotationClosed = false;
}

void RunListItemVector::beginBase() { m_baseStart = count(); }

void RunListItemVector::cancelBase() {
  // Only the start is dropped: items appended since beginBase stay in the list.
  if (m_baseStart >= 0) m_baseStart = -1;
}

void RunListItemVector::beginAnnotation(int32_t flags) {
  // A second call before the pair closes keeps the first start and replaces only the flags.
  if (m_annotationStart < 0) m_annotationStart = count();
  m_annotationFlags = flags;
}

int32_t RunListItemVector::addEmphasisMarks(const RunListItem& base, const uft::Value& markText,
                                            LayoutContext& context) {
  if (m_annotationStart < 0) m_annotationStart = count();
  m_annotationFlags = 1;
  // A text-combine run is marked as a whole; otherwise each marked character counts, so "a b" gets
  // two marks.
  const int32_t marks = !base.hasText() || base.textCombine != 0
                            ? 1
                            : markedCharacters(static_cast<mtext::GlyphRun*>(base.run.get())->getText());
  const ElementFrame& frame = context.elements().top();
  mtext::GlyphRunSettings settings;
  settings.locale = context.currentLocale();
  settings.font = context.currentFont();
  settings.text = markText;
  settings.sourceMap = uft::Tuple::empty();
  settings.dominantBaseline = uft::predefinedAtom(atoms::k_alphabetic);
  settings.writingMode = atomValue(frame.writingMode);
  settings.textOrientation = uft::predefinedAtom(atoms::k_mixed);
  const uft::Value textContext =
      context.environment() != nullptr ? context.environment()->textContext() : uft::Value();
  AreaTreeNode* anchor = nodeOf(base.area);
  for (int32_t i = 0; i < marks; ++i) {
    uft::Value value = RunListItem::make();
    RunListItem* mark = RunListItem::fromValue(value);
    if (frame.textEngine != nullptr) mark->run = frame.textEngine->createTextRun(textContext, settings);
    if (anchor != nullptr) mark->area = createAfter(anchor, xda::nameIdOf(xda::kRvtText), nullptr);
    mark->firstArea = mark->area;
    mark->pieceIndex = 0;
    mark->writingMode = frame.writingMode;
    mark->textOrientation = atoms::k_mixed;
    mark->lineBreak = context.lineBreakStrictness();
    // markWritingMode reads the item's writing mode, so it has to come after the assignment above.
    mark->markWritingMode(mark->firstArea);
    uft::Vector::append(m_items, value);
  }
  return marks;
}

bool RunListItemVector::rangeHasText(int32_t begin, int32_t end) const {
  for (int32_t i = begin; i < end; ++i) {
    if (itemAt(i)->hasText()) return true;
  }
  return false;
}

void RunListItemVector::closeAnnotation(int32_t flags) {
  const int32_t end = count();
  const bool annotationOpen = m_annotationStart >= 0;
  // Without an open annotation the split is the end, which makes the annotation range empty;
  // without an open base the base range is empty. The last branch is therefore reached only with
  // both starts set.
  const int32_t split = annotationOpen ? m_annotationStart : end;
  if (!rangeHasText(m_baseStart < 0 ? split : m_baseStart, split)) {
    // The annotation items were never counted as base items, so cutting them off leaves
    // m_baseCount as it is.
    if (annotationOpen) uft::Vector::setLength(m_items, static_cast<uint32_t>(split));
    m_annotationClosed = false;
  } else if (!rangeHasText(split, end)) {
    // These items were left out of the count when they were appended and now join base order.
    if (annotationOpen) m_baseCount += end - split;
    m_annotationClosed = false;
  } else {
    if (m_baseStart > 0) {
      const RunListItem* before = itemAt(m_baseStart - 1);
      // An undecorated box edge right before the base is taken out, which moves all later items
      // down by one; the starts follow, and count() below is read after the removal. An edge at 4,
      // a base at 5, an annotation at 7 and 9 items in all give the pair 4, 6, 8.
      if (before->boxEdge && before->decorations.isNull()) {
        uft::Vector::removeAt(m_items, static_cast<uint32_t>(m_baseStart - 1));
        --m_baseStart;
        --m_annotationStart;
        --m_baseCount;
      }
    }
    uft::Value tetrad = uft::makeStruct<BaseAnnotationTetrad>(
        BaseAnnotationTetrad::descriptor(), m_baseStart, m_annotationStart, count(),
        flags | m_annotationFlags);
    uft::Vector::append(m_annotations, tetrad);
    m_annotationClosed = true;
  }
  resetPair();
}

void RunListItemVector::abandonAnnotation() {
  // The annotation's items become base items where they stand, so only the count has to catch up.
  if (m_annotationStart >= 0) m_baseCount += count() - m_annotationStart;
  resetPair();
  m_annotationClosed = false;
}

int32_t RunListItemVector::step(int32_t i) const {
  const int32_t next = i + 1;
  for (int32_t t = 0; t < tetradCount(); ++t) {
    // With a base of items 0 and 1, its annotation in 2 and 3 and a plain item 4, step(0) is 1 and
    // step(1) is 4.
    if (tetradAt(t).annotationStart == next) return tetradAt(t).annotationEnd;
  }
  return next;
}

int32_t RunListItemVector::nextBaseIndex(int32_t i) const { return i < count() ? step(i) : i; }

int32_t RunListItemVector::baseIndex(int32_t n) const {
  // Without pairs both orders agree and n comes back as it is, even past the end, so baseItemAt
  // and baseSpan test the result against count(). In the example at step, n = 2 gives item 4.
  if (tetradCount() == 0) return n;
  int32_t r = 0;
  for (int32_t k = 0; k < n && r < count(); ++k) r = step(r);
  return r;
}

RunListItem* RunListItemVector::baseItemAt(int32_t n) const {
  const int32_t r = baseIndex(n);
  return r >= 0 && r < count() ? itemAt(r) : nullptr;
}

int32_t RunListItemVector::tetradOfBase(int32_t r) const {
  for (int32_t t = 0; t < tetradCount(); ++t) {
    const BaseAnnotationTetrad& tetrad = tetradAt(t);
    if (tetrad.baseStart <= r && r < tetrad.annotationStart) return t;
  }
  return -1;
}

RunListItemVector::Span RunListItemVector::baseSpan(int32_t n) const {
  const int32_t r = baseIndex(n);
  Span span;
  if (r >= count()) return span;
  span.tetrad = tetradOfBase(r);
  span.begin = r;
  // Asked from inside a base, the span begins at that item, not at the base's start: n = 1 in the
  // example at step gives [1, 2).
  span.end = span.tetrad >= 0 ? tetradAt(span.tetrad).annotationStart : r + 1;
  return span;
}

RunListItemVector::Span RunListItemVector::annotationSpan(int32_t n) const {
  Span span;
  span.tetrad = tetradOfBase(baseIndex(n));
  // An index past the last item lies in no base, so it too gives the empty span.
  if (span.tetrad < 0) return span;
  const BaseAnnotationTetrad& tetrad = tetradAt(span.tetrad);
  span.begin = tetrad.annotationStart;
  span.end = tetrad.annotationEnd;
  span.flags = tetrad.flags;
  return span;
}

bool RunListItemVector::isFollowedByAnnotation(int32_t n, int32_t* tetrad) const {
  if (tetradCount() == 0 || n >= m_baseCount) return false;
  const int32_t r = baseIndex(n);
  for (int32_t t = 0; t < tetradCount(); ++t) {
    // Only the last item of a base has the annotation right behind it: n = 1 in the example at
    // step, but not n = 0. tetrad is written only on success.
    if (tetradAt(t).annotationStart == r + 1) {
      if (tetrad != nullptr) *tetrad = t;
      return true;
    }
  }
  return false;
}

}  // namespace layout
