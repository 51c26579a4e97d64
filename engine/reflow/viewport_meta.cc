/*
 * Walks from the document through its html and head nodes to the head's meta children and reads
 * two numbers out of the first usable viewport entry. Each lookup passes failure on as a null
 * node, an empty string or 0, so declaredViewportSize tests only the head and the two final
 * numbers. Nothing is kept between calls.
 */
#include "reflow/viewport_meta.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "dom/traversal.h"
#include "foundation/string.h"
#include "vocabulary/known_name_table.h"

namespace pxf {

namespace {

bool isElement(const mdom::Node& node, uint32_t name) {
  return static_cast<uint32_t>(node.traversal()->nodeType(node)) == xda::nameIdOf(name);
}

// The first element child of that known name, or a null node.
mdom::Node childOf(const mdom::Node& parent, uint32_t name) {
  // Lets lookups nest: a missing html gives a null head.
  if (parent.isNull()) return mdom::Node();
  mdom::Node child = parent;
  for (child.traversal()->moveToChild(child, 0, true); !child.isNull() && !isElement(child, name);
       child.traversal()->moveToSibling(child, 1, true)) {
  }
  return child;
}

std::string attributeText(const mdom::Node& element, const char* name) {
  uft::Value value;
  element.traversal()->getAttribute(&value, element, uft::String::atomFromCString(name));
  if (!value.isNull() && !value.isString()) value = value.toString();
  return value.isString() ? std::string(uft::String::data(value), uft::String::length(value)) : std::string();
}

// The positive number a "key=value" list gives the key, or 0. Entries are
// parted by commas, semicolons or white space.
double numberOf(const std::string& content, const std::string& key) {
  size_t at = 0;
  while (at < content.size()) {
    // The last entry has no separator; its end is the content's size, and the step past it ends
    // the loop.
    const size_t end = std::min(content.find_first_of(",;", at), content.size());
    const std::string entry = content.substr(at, end - at);
    at = end + 1;
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    const size_t first = entry.find_first_not_of(" \t\r\n");
    // With "=5" both first and last are 0, and first >= equals rejects the entry as one without a
    // key.
    const size_t last = entry.find_last_not_of(" \t\r\n", equals == 0 ? 0 : equals - 1);
    if (first == std::string::npos || last == std::string::npos || first >= equals ||
        entry.compare(first, last - first + 1, key) != 0) {
      continue;
    }
    const std::string text = entry.substr(equals + 1);
    char* stop = nullptr;
    const double number = std::strtod(text.c_str(), &stop);
    // The whole value must be a number, blanks around it aside: " 1024 " gives 1024,
    // "device-width" and "1024px" give 0. The first entry with the key decides; a later duplicate
    // is not read.
    if (stop == text.c_str() || text.find_first_not_of(" \t\r\n", static_cast<size_t>(stop - text.c_str())) !=
                                    std::string::npos) {
      return 0;
    }
    // strtod also accepts "inf" and "nan", which are no sizes.
    return std::isfinite(number) && number > 0 ? number : 0;
  }
  return 0;
}

}  // namespace

bool declaredViewportSize(const mdom::Node& document, double* width, double* height) {
  const mdom::Node head = childOf(childOf(document, xda::kXhtmlHtml), xda::kXhtmlHead);
  if (head.isNull()) return false;
  mdom::Node meta = head;
  for (meta.traversal()->moveToChild(meta, 0, true); !meta.isNull(); meta.traversal()->moveToSibling(meta, 1, true)) {
    if (!isElement(meta, xda::kXhtmlMeta) || attributeText(meta, "name") != "viewport") continue;
    const std::string content = attributeText(meta, "content");
    const double w = numberOf(content, "width");
    const double h = numberOf(content, "height");
    // A viewport meta lacking either number is passed over and the next one tried; the outputs are
    // written only on success.
    if (w > 0 && h > 0) {
      *width = w;
      *height = h;
      return true;
    }
  }
  return false;
}

}  // namespace pxf
