#pragma once

#include "dom/node.h"
#include "foundation/value.h"

namespace meta {

// Reads a document's metadata (titles, Dublin Core and DC terms elements,
// meta elements) from any DOM into a meta::Metadata record. Elements are
// recognised only when the vocabulary gave them a name id (an element class
// code in their node type) and their namespace and local name are those of
// the reader's table; containers without a name id are found by their local
// name ("metadata", "dc-metadata"). The reader adds entries and never
// removes; it reports nothing.
class MetadataReader {
 public:
  // Reads below node (a document node reads below its document element)
  // into record, a "meta::Metadata" Value.
  static void read(const mdom::Node& node, const uft::Value& record);
  // Applies the walk to the element children of an element.
  static void readChildren(const mdom::Node& element, const uft::Value& record);
  // Adds at most one entry for the element.
  static void readElement(const mdom::Node& element, const uft::Value& record);
  // The first element with that name id among node's element children, or
  // one level inside an SVG metadata element or an XHTML head; an empty
  // Node when there is none.
  static void findElement(mdom::Node* out, const mdom::Node& node, int nameId);

  // Containers nest at most this deep; deeper ones are skipped.
  static constexpr int kMaxNesting = 32;
};

}  // namespace meta
