#pragma once

// What the expansion fuzz targets do with a parsed document: every node of
// the processor's top layer is visited and every attribute read, with the
// attribute cache off and then on; parents and siblings are walked back.
// Then processing steps run: update events to every node, the splicing
// layer's pending work, and the post-update events.

#include <cstddef>
#include <memory>
#include <vector>

#include "definitions/element_definition_table.h"
#include "dom/korvel_dom.h"
#include "dom/node.h"
#include "dom/parse_error.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/expander_dom.h"
#include "expansion/filter_dom.h"

namespace fuzzing {

inline void readAttributes(const mdom::Node& node) {
  mdom::Traversal* t = node.traversal();
  const uft::Value* name = nullptr;
  const uft::Value* value = nullptr;
  for (intptr_t p = t->nextAttribute(node, -1, 0, &name, &value); p != 0;
       p = t->nextAttribute(node, -1, p, &name, &value)) {
    uft::Value copy = *value;
    uft::Value again;
    t->getAttribute(&again, node, *name);
  }
}

// Visits at most a bounded number of nodes (deep inputs stay cheap).
inline void walk(const mdom::Node& root) {
  std::vector<mdom::Node> stack{root};
  for (int visited = 0; !stack.empty() && visited < 20000; ++visited) {
    mdom::Node current = std::move(stack.back());
    stack.pop_back();
    readAttributes(current);
    mdom::Traversal* t = current.traversal();
    (void)t->childCount(current, false);
    mdom::Node child = current;
    t->moveToChild(child, -1, false);
    for (; !child.isNull(); child.traversal()->moveToSibling(child, -1, false)) {
      mdom::Node parent = child;
      parent.traversal()->moveToParent(parent);
      stack.push_back(child);
    }
  }
}

inline void walkAndProcess(xda::Processor& processor, const mdom::Node& root) {
  walk(root);
  processor.expanderDOM()->raiseAttributeCacheDepth();
  walk(root);
  processor.expanderDOM()->lowerAttributeCacheDepth();
  for (int step = 0; step < 2; ++step) {
    processor.processingStep().configureDocument();
    processor.processingStep().flushUpdates();
    processor.postUpdates().dispatch();
  }
}

// The services of the documents: the expansion and the built-in definitions.
inline const xda::ExpansionServices& definedServices() {
  static const xda::ExpansionServices services = [] {
    xda::ExpansionServices made;
    xda::addElementDefinitions(made);
    return made;
  }();
  return services;
}

// Parses bytes as XML under a processor, then walks and processes it.
inline void processDocument(const char* bytes, size_t size) {
  std::unique_ptr<mdom::KorvelDOM> dom(mdom::KorvelDOM::create(0, 0));
  xda::Processor processor(definedServices());
  processor.attachSourceDOM(dom.get());
  mdom::ParseError error;
  dom->write(nullptr, bytes, static_cast<int>(size), &error, nullptr);
  dom->write(nullptr, nullptr, 0, &error, nullptr);
  mdom::Node root;
  processor.filterDOM()->getRootNode(&root);
  if (!root.isNull()) walkAndProcess(processor, root);
}

}  // namespace fuzzing
