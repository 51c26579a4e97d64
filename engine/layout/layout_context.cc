#include "layout/layout_context.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dom/attr_config.h"
#include "dom/traversal.h"
#include "expansion/processor.h"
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

// Stored in an undo log for a key that had no value before the element set
// it, so that "not logged" (null) and "logged as absent" differ.
const uft::Value& absentMarker() {
  static const uft::Value marker = uft::Token::create();
  return marker;
}

const uft::Value& fontKey() {
  static const uft::Value key = uft::predefinedAtom(uft::atoms::k_font);
  return key;
}

bool isInheritedConfig(const uft::Value& config) {
  const mdom::AttrConfig* attr = mdom::AttrConfig::fromValue(config);
  return attr != nullptr && (attr->flags & kInheritedFlag) != 0;
}

}  // namespace

const uft::Value& alignedSubtreeKey() {
  static const uft::Value key = uft::String::atomFromCString("aligned-subtree-id");
  return key;
}

LayoutContext::LayoutContext(xda::Processor* environment, const TextEngines& engines,
                             bool singleFlow, int32_t pageSet, ProblemReporter* reporter)
    : m_environment(environment),
      m_engines(engines),
      m_inherited(uft::Dict::create(20)),
      m_pageSet(pageSet),
      m_singleFlow(singleFlow),
      m_reporter(reporter) {
  m_frames.reserve(10);
  const uft::Value size = uft::Value::fromFloat(rootFontSize());
  uft::Value description = uft::Dict::create(1);
  *slotIn(description, uft::String::atomFromCString("font-size")) = size;
  *slotIn(m_inherited, fontKey()) = mtext::createCSSFont(description, environment->textContext());
  *slotIn(m_inherited, config(kFontSizeOrdinal)) = size;
  const uft::Value language = environment->defaultLanguage();
  if (!language.isNull()) *slotIn(m_inherited, mdom::AttrConfig::xmlLang()) = language;
}

LayoutContext::LayoutContext(const LayoutContext& other)
    : m_environment(other.m_environment),
      m_engines(other.m_engines),
      m_frames(other.m_frames),
      m_inherited(dictCopy(other.m_inherited)),
      m_nextOrdinal(other.m_nextOrdinal),
      m_listDepth(other.m_listDepth),
      m_pageSet(other.m_pageSet),
      m_counters(other.m_counters),
      m_decorations(other.m_decorations),
      m_listMarginLevel(other.m_listMarginLevel),
      m_listMarginSeen(other.m_listMarginSeen),
      m_singleFlow(other.m_singleFlow),
      m_pageLayout(other.m_pageLayout),
      m_reporter(other.m_reporter) {
  listMarkerPending = other.listMarkerPending;
  combineEnded = other.combineEnded;
  for (ElementFrame& frame : m_frames) {
    frame.inheritedLog = dictCopy(frame.inheritedLog);
    frame.local = dictCopy(frame.local);
    frame.presentation = dictCopy(frame.presentation);
  }
}

LayoutContext::~LayoutContext() {
  while (!m_frames.empty()) {
    releaseFrame(m_frames.back());
    m_frames.pop_back();
  }
  while (m_checkpoints != nullptr) m_checkpoints->detach();
}

std::unique_ptr<LayoutContext> LayoutContext::clone() const {
  return std::make_unique<LayoutContext>(*this);
}

float LayoutContext::rootFontSize() const { return m_environment->rootFontSize(); }

uft::Value LayoutContext::loadResource(const uft::Value& url) const {
  if (m_environment == nullptr || m_frames.empty()) return uft::Value();
  uft::Value address = uft::URL::parse(url);
  if (!uft::URL::hasScheme(address)) {
    const mdom::Node& node = top().node;
    uft::Value base;
    if (node.traversal() != nullptr) node.traversal()->baseURL(&base, node);
    if (uft::URL::fromValue(base) == nullptr) return uft::Value();
    address = uft::URL::resolve(base, address);
  }
  return m_environment->externalDocument(address);
}

void LayoutContext::pushElement(const mdom::Node& node, int32_t ordinal) {
  pushFrame(node, ordinal);
  if (mdom::nodeKind(top().nodeType) == mdom::kElementNode) {
    top().presentation = StyleApplication(*this).apply();
  }
}

void LayoutContext::pushFrame(const mdom::Node& node, int32_t ordinal) {
  ElementFrame next;
  if (m_frames.empty()) {
    next.textEngine = m_engines.quality;
    next.writingMode = uft::atoms::k_horizontal_tb;
    next.textOrientation = uft::atoms::k_mixed;
    next.textCombine = uft::atoms::k_none;
  } else {
    const ElementFrame& parent = top();
    next.textEngine = parent.textEngine;
    next.baselineOffset = parent.baselineOffset;
    next.inlineBase = parent.inlineBase;
    next.blockBase = parent.blockBase;
    next.borderedInside = parent.borderedInside;
    next.writingMode = parent.writingMode;
    next.textOrientation = parent.textOrientation;
    next.textCombine = parent.textCombine;
    next.textCombineLevel = parent.textCombineLevel;
  }
  next.node = node;
  next.ordinal = ordinal >= 0 ? ordinal : m_nextOrdinal;
  m_nextOrdinal = 0;
  next.inheritedLog = uft::Dict::create(1);
  next.local = uft::Dict::create(1);
  next.nodeType = node.isNull() ? 0 : node.traversal()->nodeType(node);
  m_frames.push_back(std::move(next));
  m_decorations.pushFrame();
  m_counters.pushFrame();
  const uint32_t type = static_cast<uint32_t>(top().nodeType);
  if (type == xda::nameIdOf(xda::kAtfListItem)) {
    ++m_listDepth;
    listMarkerPending = true;
  }
  if (type == xda::nameIdOf(xda::kAtfTableBlock) && !m_inTable) {
    m_inTable = true;
    m_tableLevel = depth();
  }
}

void LayoutContext::popElement() {
  ElementFrame& frame = top();
  const int32_t level = depth();
  forEachEntry(frame.inheritedLog, [this](const uft::Value& key, const uft::Value& old) {
    *slotIn(m_inherited, key) = old == absentMarker() ? uft::Value() : old;
  });
  m_nextOrdinal = frame.ordinal + 1;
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
  const uft::Value counterLog = m_counters.popFrame();
  releaseFrame(frame);
  m_frames.pop_back();
  if (m_frames.empty()) return;
  const int32_t n = depth();
  uft::Value record;
  for (ContextCheckpoint* c = m_checkpoints; c != nullptr; c = c->m_next) {
    c->m_lowestTouched = std::min(c->m_lowestTouched, n);
    if (n >= c->m_savedDepth) continue;
    c->m_savedDepth = n;
    if (counterLog.isNull()) continue;
    // One record serves every checkpoint of this pop.
    if (record.isNull()) {
      record = uft::makeStruct<CounterRestoreRecord>(CounterRestoreRecord::descriptor(), n + 1, counterLog);
    }
    if (c->m_counterRecords.isNull()) c->m_counterRecords = uft::Vector::create(0, 4);
    uft::Vector::append(c->m_counterRecords, record);
  }
}

void LayoutContext::releaseFrame(ElementFrame& frame) { frame = ElementFrame(); }

void LayoutContext::setInherited(const uft::Value& key, const uft::Value& value) {
  uft::Value& slot = *slotIn(m_inherited, key);
  uft::Value& log = *slotIn(top().inheritedLog, key);
  if (log.isNull()) log = slot.isNull() ? absentMarker() : slot;
  slot = value;
}

void LayoutContext::setLocal(const uft::Value& key, const uft::Value& value) {
  *slotIn(top().local, key) = value;
}

uft::Value LayoutContext::inherited(const uft::Value& key) const { return findIn(m_inherited, key); }

uft::Value LayoutContext::localValue(const uft::Value& key) const {
  return m_frames.empty() ? uft::Value() : findIn(top().local, key);
}

uft::Value LayoutContext::getProperty(const uft::Value& config) const {
  return isInheritedConfig(config) ? inherited(config) : localValue(config);
}

uft::Value LayoutContext::getPropertyAtLevel(int32_t level, const uft::Value& config) const {
  if (!isInheritedConfig(config)) return findIn(frame(level).local, config);
  uft::Value value = inherited(config);
  for (int32_t at = depth(); at > level; --at) {
    const uft::Value* logged = uft::Dict::find(frame(at).inheritedLog, config);
    if (logged != nullptr && !logged->isNull()) value = *logged == absentMarker() ? uft::Value() : *logged;
  }
  return value;
}

uft::Value LayoutContext::currentFont() const { return inherited(fontKey()); }

float LayoutContext::currentFontSize() const {
  const uft::Value size = inherited(config(kFontSizeOrdinal));
  return size.isNumber() ? static_cast<float>(size.toDouble()) : rootFontSize();
}

uft::Value LayoutContext::currentLocale() const {
  static const uft::Value defaultLocale = mtext::makeDefaultLocale();
  const uft::Value language = inherited(mdom::AttrConfig::xmlLang());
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

uft::Value LayoutContext::nodeText() {
  ElementFrame& frame = top();
  if (frame.text.isNull() && !frame.node.isNull()) {
    frame.node.traversal()->textValue(&frame.text, frame.node, 0, -1);
  }
  return frame.text;
}

int32_t LayoutContext::pageSetPosition() const {
  if (m_pageSet < 0) return 0;
  uft::Value range = localValue(config(kChunksOrdinal));
  // An element shown through a rule that lists none of its attributes (the
  // host of a replaced element's placeholder) has its page sets all the
  // same: read from the element itself.
  const mdom::Node& node = top().node;
  if (range.isNull() && !node.isNull() && m_environment != nullptr && m_environment->pageSetCount() > 1) {
    node.traversal()->getAttribute(&range, node, config(kChunksOrdinal));
  }
  if (range.isNull()) return 0;
  if (!range.isInt()) return -1;
  const int32_t first = range.asInt() >> 15;
  const int32_t last = range.asInt() & 0x7fff;
  if (m_pageSet < first) return 1;
  return m_pageSet > last ? -1 : 0;
}

uft::Value LayoutContext::alignedSubtreeId() const { return inherited(alignedSubtreeKey()); }

void LayoutContext::clearAlignedSubtreeId() { setInherited(alignedSubtreeKey(), uft::Value()); }

uft::Value LayoutContext::margins() const { return localValue(uft::predefinedAtom(uft::atoms::k_margin)); }

uft::Value LayoutContext::paddings() const { return localValue(uft::predefinedAtom(uft::atoms::k_padding)); }

uft::Value LayoutContext::borders(int32_t level) const {
  if (m_frames.empty()) return uft::Value();
  return findIn(frame(level < 0 ? depth() : level).local, uft::predefinedAtom(uft::atoms::k_border));
}

uft::Value LayoutContext::background() const {
  return localValue(uft::predefinedAtom(uft::atoms::k_background));
}

uint32_t LayoutContext::lineBreakStrictness() const {
  const uft::Value value = getProperty(config(kLineBreakOrdinal));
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
  const uft::Value mark = inherited(config(kEmphasisStyleOrdinal));
  return mark.isString() ? mark : uft::Value();
}

int32_t LayoutContext::emphasisBelow(uft::AtomIndex writingMode) const {
  const uft::Value position = inherited(config(kEmphasisPositionOrdinal));
  if (!uft::Tuple::isTuple(position) || uft::Tuple::length(position) != 2) return 0;
  const bool horizontal = writingMode == uft::atoms::k_horizontal_tb;
  const uft::AtomIndex word = keyword(uft::Tuple::at(position, horizontal ? 0 : 1));
  return word == (horizontal ? uft::atoms::k_below : uft::atoms::k_left) ? 256 : 0;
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

void LayoutContext::warn(const char* what, const uft::Value& value) const {
  reportBadProperty(m_reporter, what, value);
}

}  // namespace layout
