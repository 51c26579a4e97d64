#pragma once

// Stand-ins of what the text and reader code tell the processor about the
// layout result: the glyph positions of a text (here its characters)
// and the pages of a page set, found by number and index. A tiny result
// tree is written as source XML, which the splicing layer shows as it is.

#include <string>

#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion_test_util.h"

namespace xda {
namespace test {

constexpr const char* kResultNamespaces =
    " xmlns:xda='http://ns.trelvik.com/2004/xda' xmlns:rvt='http://ns.trelvik.com/2004/rvt'";
constexpr int32_t kChunks = 361;

inline NameId idOf(const mdom::Node& node) {
  return static_cast<NameId>(node.traversal()->nodeType(node));
}

// The set number of a page: its nearest page set's "xda:chunks" integer.
inline int32_t setOf(const mdom::Node& page) {
  mdom::Node set = page;
  while (!set.isNull() && idOf(set) != nameIdOf(kRvtPageset)) set.traversal()->moveToParent(set);
  if (set.isNull()) return 0;
  uft::Value chunks = attribute(set, config(kChunks));
  return chunks.isInt() ? chunks.asInt() : 0;
}

// A text's glyph positions: the characters of its first child.
inline int32_t glyphCount(const mdom::Node& text) {
  mdom::Node child = text;
  child.traversal()->moveToChild(child, 0, false);
  if (child.isNull()) return 0;
  uft::Value characters;
  child.traversal()->textValue(&characters, child, 0, -1);
  return characters.isString() ? static_cast<int32_t>(uft::String::length(characters)) : 0;
}

// The pages in document order from start; index counts within their set.
inline mdom::Node findNodeByNumberAndIndex(const mdom::Node& start, int32_t number, int32_t index) {
  mdom::Node current;
  int flags = mdom::kStepStart | mdom::kStepReportEntries | mdom::kStepElements;
  int32_t seen = 0;
  for (;;) {
    flags = start.traversal()->step(start, &current, flags);
    if ((flags & mdom::kStepDone) != 0 || current.isNull()) return mdom::Node();
    if (idOf(current) != nameIdOf(kRvtPage) || setOf(current) != number) continue;
    if (seen++ == index) return current;
  }
}

inline void pageNumberAndIndex(const mdom::Node& page, int32_t* number, int32_t* index) {
  *number = setOf(page);
  *index = 0;
  mdom::Node before = page;
  for (;;) {
    before.traversal()->moveToSibling(before, -1, true);
    if (before.isNull() || setOf(before) != *number) return;
    if (idOf(before) == nameIdOf(kRvtPage)) ++*index;
  }
}

// The services of a document whose layout result is read by the stand-in.
inline const ExpansionServices& resultStandInServices() {
  static const ResultServices results = {glyphCount, findNodeByNumberAndIndex, pageNumberAndIndex};
  static const ExpansionServices services = [] {
    ExpansionServices made = definedServices();
    made.results = &results;
    return made;
  }();
  return services;
}

// The element reached by child indexes from the source root, with an
// integer attribute set.
inline void setInt(Expanded& doc, std::initializer_list<int> path, int32_t ordinal,
                   int32_t value) {
  mdom::Node node = at(doc.source.root, path);
  node.traversal()->setAttribute(node, config(ordinal), uft::Value::fromInt(value));
}

}  // namespace test
}  // namespace xda
