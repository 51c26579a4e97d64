/*
 * Keeps the state that follows a walk over the styled tree, one frame per element. pushElement
 * opens a frame in the element, area, decoration and counter stacks and then applies the element's
 * style; popElement closes the same four and lowers the registered checkpoints to the depth that
 * is left. In between, the getters read the top frame's local values or the running inherited
 * ones, which start from rootValues. Measured widths live on the document's nodes instead, stamped
 * with the context's serial so that a context recognises its own notes.
 */
#include "layout/layout_context.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "dom/attr_config.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/string_buffer.h"
#include "foundation/struct_descriptor.h"
#include "foundation/struct_type.h"
#include "foundation/tuple.h"
#include "foundation/url.h"
#include "foundation/vector.h"
#include "layout/box_records.h"
#include "layout/property_ordinals.h"
#include "layout/style_application.h"
#include "layout/value_access.h"
#include "textlayout/font_set.h"
#include "textlayout/locale.h"
#include "vocabulary/known_name_table.h"

namespace layout {

namespace {

// The key under which the running font is kept: rootValues stores the first one and currentFont
// reads it back, so both must go through this atom.
const uft::Value& fontKey() {
  static const uft::Value key = uft::predefinedAtom(uft::atoms::k_font);
  return key;
}

// The running inherited values before the root element: the root font
// size, a font of that size, and the document's default language.
uft::Value rootValues(xda::Processor* environment) {
  uft::Value values = uft::Dict::create(20);
  // The root size is stored twice: inside the description the font is made from, and as the
  // running font size that currentFontSize looks up.
  const uft::Value size = uft::Value::fromFloat(environment->rootFontSize());
  uft::Value description = uft::Dict::create(1);
  *slotIn(description, uft::String::atomFromCString("font-size")) = size;
  *slotIn(values, fontKey()) = mtext::createCSSFont(description, environment->textContext());
  *slotIn(values, config(kFontSizeOrdinal)) = size;
  const uft::Value language = environment->defaultLanguage();
  // Without a default language no entry is made, and currentLocale then finds null and falls back
  // to the default locale.
  if (!language.isNull()) *slotIn(values, mdom::AttrConfig::xmlLang()) = language;
  return values;
}

// A context's own measurement of an element: by which context, under which
// percentage bases, and whether it depends on them.
struct MeasurementNote {
  // The serial of the context that measured. Serials start at 1, so the initial 0 matches no
  // context.
  uint64_t context = 0;
  // The percentage bases, inline then block. They are compared only when usesBases is set.
  float bases[2] = {0, 0};
  bool usesBases = false;
  bool counted = false;
};

const uft::StructDescriptor* noteDescriptor() {
  static const uft::StructDescriptor descriptor = uft::StructTypeOps<MeasurementNote>::make("layout::MeasurementNote");
  return &descriptor;
}

const uft::Value& noteKey() {
  static const uft::Value key = uft::String::atomFromCString("own-measurement");
  return key;
}

// Increments before returning, so the first serial is 1. The counter is atomic, so contexts made
// on different threads still get different numbers.
uint64_t nextSerial() {
  static std::atomic<uint64_t> serial{0};
  return ++serial;
}

}  // namespace

const uft::Value& alignedSubtreeKey() {
  static const uft::Value key = uft::String::atomFromCString("aligned-subtree-id");
  return key;
}

// m_areas takes a reference to m_elements, so m_elements must stay declared before it in the
// class: members are built in declaration order, whatever the order of this list.
LayoutContext::LayoutContext(xda::Processor* environment, const TextEngines& engines, bool singleFlow, int32_t pageSet,
                             ProblemReporter* reporter)
    : m_environment(environment),
      m_engines(engines),
      m_elements(engines.quality, rootValues(environment)),
      m_areas(m_elements),
      m_pageSet(pageSet),
      m_singleFlow(singleFlow),
      m_reporter(reporter),
      m_serial(nextSerial()) {}

// The copied areas are tied to the copy's own element stack, not to the one of other. The new
// serial keeps the copy from accepting measurement notes of the original. Members not listed here,
// such as the count of measuring passes and of resolved percentages, start again from their
// defaults.
LayoutContext::LayoutContext(const LayoutContext& other)
    : m_environment(other.m_environment),
      m_engines(other.m_engines),
      m_elements(other.m_elements),
      m_areas(other.m_areas, m_elements),
      m_listDepth(other.m_listDepth),
      m_pageSet(other.m_pageSet),
      m_counters(other.m_counters),
      m_decorations(other.m_decorations),
      m_listMarginLevel(other.m_listMarginLevel),
      m_listMarginSeen(other.m_listMarginSeen),
      m_singleFlow(other.m_singleFlow),
      m_countOnly(other.m_countOnly),
      m_pageLayout(other.m_pageLayout),
      m_reporter(other.m_reporter),
      m_serial(nextSerial()) {
  listMarkerPending = other.listMarkerPending;
  combineEnded = other.combineEnded;
}

// The head is read afresh on each turn, so the loop ends only because detach takes the checkpoint
// off this list. Afterwards no checkpoint still points to the context.
LayoutContext::~LayoutContext() {
  while (m_checkpoints != nullptr) m_checkpoints->detach();
}

std::unique_ptr<LayoutContext> LayoutContext::clone() const {
  return std::make_unique<LayoutContext>(*this);
}

float LayoutContext::rootFontSize() const { return m_environment->rootFontSize(); }

uft::Value LayoutContext::loadResource(const uft::Value& url) const {
  if (m_environment == nullptr || m_elements.empty()) return uft::Value();
  uft::Value address = uft::URL::parse(url);
  if (!uft::URL::hasScheme(address)) {
    const mdom::Node& node = m_elements.top().node;
    uft::Value base;
    // A node without a traversal leaves base null, and a relative address then gives null below
    // instead of being loaded unresolved.
    if (node.traversal() != nullptr) node.traversal()->baseURL(&base, node);
    if (uft::URL::fromValue(base) == nullptr) return uft::Value();
    address = uft::URL::resolve(base, address);
  }
  return m_environment->externalDocument(address);
}

void LayoutContext::pushElement(const mdom::Node& node, int32_t ordinal) {
  m_elements.push(node, ordinal);
  // Taken before the style is applied, so a percentage resolved while the element's own values are
  // applied shows as a difference from this count.
  m_elements.top().percentagesBefore = m_percentagesResolved;
  m_areas.pushFrame();
  m_decorations.pushFrame();
  m_counters.pushFrame();
  const int32_t nodeType = m_elements.top().nodeType;
  const uint32_t type = static_cast<uint32_t>(nodeType);
  if (type == xda::nameIdOf(xda::kAtfListItem)) {
    ++m_listDepth;
    listMarkerPending = true;
  }
  // Only the outermost table is noted. With a table at depth 3 and another at depth 7,
  // m_tableLevel stays 3, and popping depth 7 leaves m_inTable set.
  if (type == xda::nameIdOf(xda::kAtfTableBlock) && !m_inTable) {
    m_inTable = true;
    m_tableLevel = m_elements.depth();
  }
  // Style comes last because StyleApplication works on this context, whose four stacks must
  // already hold the new frame. Nodes of other kinds get a frame but no style here.
  if (mdom::nodeKind(nodeType) == mdom::kElementNode) {
    m_elements.top().presentation = StyleApplication(*this).apply();
  }
}

void LayoutContext::popElement() {
  // A reference into the stack: it must not be used after m_elements.pop() below, so the type and
  // level are read and compared first.
  const ElementFrame& frame = m_elements.top();
  const int32_t level = m_elements.depth();
  const uint32_t type = static_cast<uint32_t>(frame.nodeType);
  if (type == xda::nameIdOf(xda::kAtfListItem)) {
    --m_listDepth;
    listMarkerPending = false;
  }
  if (frame.textCombineLevel == level) combineEnded = true;
  if (type == xda::nameIdOf(xda::kAtfTableBlock) && m_inTable && m_tableLevel == level) {
    m_inTable = false;
    m_tableLevel = 0;
  }
  if (m_listMarginSeen && m_listMarginLevel == level) m_listMarginSeen = false;
  if (m_tableMark == level) m_tableMark = 2147483647;
  m_decorations.popFrame();
  // The log of what this frame did to the counters. It is kept for the checkpoints saved deeper,
  // which need it because the frame itself is gone.
  const uft::Value counterLog = m_counters.popFrame();
  m_areas.popFrame();
  m_elements.pop();
  if (m_elements.empty()) return;
  const int32_t n = m_elements.depth();
  uft::Value record;
  // A checkpoint's lowest touched level never exceeds its saved depth; the
  // ones saved deeper than n all come to n and stay first.
  for (ContextCheckpoint* c = m_checkpoints; c != nullptr && c->m_savedDepth > n; c = c->m_next) {
    // For example, a pop to depth 4 with checkpoints saved at 5, 5 and 3 changes the first two to
    // 4 and stops at the third, which keeps the list sorted.
    c->m_lowestTouched = std::min(c->m_lowestTouched, n);
    c->m_savedDepth = n;
    if (counterLog.isNull()) continue;
    // One record serves every checkpoint of this pop.
    if (record.isNull()) {
      // n + 1 is the level of the frame just popped.
      record = uft::makeStruct<CounterRestoreRecord>(CounterRestoreRecord::descriptor(), n + 1, counterLog);
    }
    if (c->m_counterRecords.isNull()) c->m_counterRecords = uft::Vector::create(0, 4);
    uft::Vector::append(c->m_counterRecords, record);
  }
}

uft::Value LayoutContext::currentFont() const { return m_elements.inherited(fontKey()); }

float LayoutContext::currentFontSize() const {
  const uft::Value size = m_elements.inherited(config(kFontSizeOrdinal));
  return size.isNumber() ? static_cast<float>(size.toDouble()) : rootFontSize();
}

uft::Value LayoutContext::currentLocale() const {
  static const uft::Value defaultLocale = mtext::makeDefaultLocale();
  const uft::Value language = m_elements.inherited(mdom::AttrConfig::xmlLang());
  if (language.isNull()) return defaultLocale;
  // Each language is parsed once for the process.
  static uft::Value parsed = uft::Dict::create(4);
  uft::Value& slot = *slotIn(parsed, language);
  if (slot.isNull()) slot = mtext::parseLocale(language.toString());
  return slot;
}

bool LayoutContext::isCJKLocale() const {
  const uint32_t group = mtext::localeLanguageGroup(currentLocale());
  return group >= 2 && group <= 5;
}

int32_t LayoutContext::pageSetPosition() const {
  // A negative page set means no selection by page set, so every element counts as inside.
  if (m_pageSet < 0) return 0;
  uft::Value range = m_elements.localValue(config(kChunksOrdinal));
  // An element shown through a rule that lists none of its attributes (the
  // host of a replaced element's placeholder) has its page sets all the
  // same: read from the element itself.
  const mdom::Node& node = m_elements.top().node;
  // The attribute is read from the node only when there is more than one page set, since otherwise
  // the range could not matter.
  if (range.isNull() && !node.isNull() && m_environment != nullptr && m_environment->pageSetCount() > 1) {
    node.traversal()->getAttribute(&range, node, config(kChunksOrdinal));
  }
  if (range.isNull()) return 0;
  if (!range.isInt()) return -1;
  // The range packs the first page set above bit 14 and the last in the low 15 bits. For 2 to 5
  // the value is 2 * 32768 + 5 = 65541; page set 1 then gives 1, 3 gives 0 and 6 gives -1.
  const int32_t first = range.asInt() >> 15;
  const int32_t last = range.asInt() & 0x7fff;
  if (m_pageSet < first) return 1;
  return m_pageSet > last ? -1 : 0;
}

uft::Value LayoutContext::alignedSubtreeId() const { return m_elements.inherited(alignedSubtreeKey()); }

void LayoutContext::clearAlignedSubtreeId() { m_elements.setInherited(alignedSubtreeKey(), uft::Value()); }

uft::Value LayoutContext::margins() const { return m_elements.localValue(uft::predefinedAtom(uft::atoms::k_margin)); }

uft::Value LayoutContext::paddings() const { return m_elements.localValue(uft::predefinedAtom(uft::atoms::k_padding)); }

// A negative level means the top frame. Other levels are passed on unchecked, so they must name an
// existing frame.
uft::Value LayoutContext::borders(int32_t level) const {
  if (m_elements.empty()) return uft::Value();
  return findIn(m_elements.frame(level < 0 ? m_elements.depth() : level).local,
                uft::predefinedAtom(uft::atoms::k_border));
}

uft::Value LayoutContext::background() const {
  return m_elements.localValue(uft::predefinedAtom(uft::atoms::k_background));
}

uint32_t LayoutContext::lineBreakStrictness() const {
  const uft::Value value = m_elements.getProperty(config(kLineBreakOrdinal));
  // A missing value becomes 0, which matches no case and gives auto, as an unknown keyword does;
  // loose is treated as normal.
  switch (value.isNull() ? 0 : keyword(value.toString())) {
    case uft::atoms::k_strict:
      return uft::atoms::k_strict;
    case uft::atoms::k_loose:
    case uft::atoms::k_normal:
      return uft::atoms::k_normal;
    default:
      return uft::atoms::k_auto;
  }
}

uft::Value LayoutContext::emphasisMark() const {
  const uft::Value mark = m_elements.inherited(config(kEmphasisStyleOrdinal));
  return mark.isString() ? mark : uft::Value();
}

int32_t LayoutContext::emphasisBelow(uft::AtomIndex writingMode) const {
  const uft::Value position = m_elements.inherited(config(kEmphasisPositionOrdinal));
  if (!uft::Tuple::isTuple(position) || uft::Tuple::length(position) != 2) return 0;
  // The first keyword decides in horizontal text, the second in other modes: (below, right) gives
  // 256 in horizontal-tb but 0 in a vertical mode.
  const bool horizontal = writingMode == uft::atoms::k_horizontal_tb;
  const uft::AtomIndex word = keyword(uft::Tuple::at(position, horizontal ? 0 : 1));
  return word == (horizontal ? uft::atoms::k_below : uft::atoms::k_left) ? 256 : 0;
}

void LayoutContext::breakAreasAbove(int32_t level, bool closeSubArea) {
  // The list runs from the deepest saved depth down, so the loop can stop at the first checkpoint
  // not deeper than level. The saved depths stay, since no frame is popped here.
  for (ContextCheckpoint* c = m_checkpoints; c != nullptr && c->m_savedDepth > level; c = c->m_next) {
    c->m_lowestTouched = std::min(c->m_lowestTouched, level);
  }
  m_areas.breakAbove(level, closeSubArea);
}

void LayoutContext::takeAreaState(const LayoutContext& other) {
  const int32_t j = std::min(other.m_elements.depth(), m_elements.depth());
  if (j < 0) return;
  // The break must come before the copy: it makes deeper frames forget their areas and tells the
  // checkpoints, and run afterwards it would act on the state just taken over.
  breakAreasAbove(j, true);
  // Frames are matched by level number alone, so both contexts should stand on the same elements
  // up to level j.
  for (int32_t level = j; level >= 1; --level) m_areas.at(level) = other.m_areas.at(level);
}

void reportBadProperty(ProblemReporter* reporter, const char* what, const uft::Value& value,
                       bool reserved) {
  if (reporter == nullptr) return;
  uft::Value text = uft::StringBuffer::create(64);
  uft::StringBuffer::appendCString(text, "W_LYT_BAD_PROPERTY ");
  uft::StringBuffer::appendCString(text, what);
  uft::StringBuffer::appendString(text, uft::URL::percentEncode(value.toString(), reserved));
  reporter->report(text.toString());
}

void LayoutContext::recordMeasurement(float minWidth, float maxWidth, const float* bases, bool usesBases,
                                      bool counted) {
  const mdom::Node& node = m_elements.top().node;
  if (node.isNull()) return;
  mdom::Traversal* traversal = node.traversal();
  traversal->setNodeProperty(node, uft::predefinedAtom(uft::atoms::k_min_width), uft::Value::fromFloat(minWidth));
  traversal->setNodeProperty(node, uft::predefinedAtom(uft::atoms::k_max_width), uft::Value::fromFloat(maxWidth));
  uft::Value note;
  if (bases != nullptr) {
    note = uft::makeStruct<MeasurementNote>(noteDescriptor(),
                                            MeasurementNote{m_serial, {bases[0], bases[1]}, usesBases, counted});
  }
  // Written even when note is null, so that an older note cannot vouch for the widths just
  // replaced.
  traversal->setNodeProperty(node, noteKey(), note);
}

// Both widths must be numbers; otherwise neither output is written.
bool LayoutContext::readMeasurement(float* minWidth, float* maxWidth) const {
  const mdom::Node& node = m_elements.top().node;
  if (node.isNull()) return false;
  uft::Value min;
  uft::Value max;
  node.traversal()->getNodeProperty(&min, node, uft::predefinedAtom(uft::atoms::k_min_width));
  node.traversal()->getNodeProperty(&max, node, uft::predefinedAtom(uft::atoms::k_max_width));
  if (!min.isNumber() || !max.isNumber()) return false;
  *minWidth = static_cast<float>(min.toDouble());
  *maxWidth = static_cast<float>(max.toDouble());
  return true;
}

bool LayoutContext::findMeasurement(const float bases[2], float* minWidth, float* maxWidth, bool* counted) const {
  const mdom::Node& node = m_elements.top().node;
  if (node.isNull()) return false;
  uft::Value value;
  node.traversal()->getNodeProperty(&value, node, noteKey());
  const MeasurementNote* note = uft::structPayload<MeasurementNote>(value, noteDescriptor());
  if (note == nullptr || note->context != m_serial) return false;
  // Widths measured with percentages under bases 400 and 600 are refused for 300 and 600; had no
  // percentage been resolved, they would hold for both.
  if (note->usesBases) {
    // (A base that is not a number equals none.)
    if (note->bases[0] != bases[0] || note->bases[1] != bases[1]) return false;
    // What takes these widths over depends on the bases too.
    ++m_percentagesResolved;
  }
  *counted = note->counted;
  // This can still fail after counted has been written, so callers may use the outputs only when
  // the result is true.
  return readMeasurement(minWidth, maxWidth);
}

void LayoutContext::warn(const char* what, const uft::Value& value) const {
  reportBadProperty(m_reporter, what, value);
}

}  // namespace layout
