// XML from arbitrary bytes through the expansion processor's three layers,
// over the tests' mini-vocabulary (typed style attributes and properties):
// every node of the top layer is visited and every attribute read, with the
// attribute cache off and then on; parents and siblings are walked back.
// Then processing steps run: update events to every node, the splicing
// layer's pending work, and the post-update events.
#include <cstdint>
#include <memory>
#include <vector>

#include "../../tests/expansion/mini_vocabulary.h"
#include "dom/korvel_dom.h"
#include "dom/parse_error.h"
#include "dom/traversal.h"
#include "expansion/expander_dom.h"
#include "expansion/filter_dom.h"
#include "expansion/processor.h"

namespace {

void readAttributes(const mdom::Node& node) {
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
void walk(const mdom::Node& root) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xda::test::defineMiniVocabulary();
  std::unique_ptr<mdom::KorvelDOM> dom(mdom::KorvelDOM::create(0, 0));
  xda::Processor processor;
  processor.attachSourceDOM(dom.get());
  mdom::ParseError error;
  dom->write(nullptr, reinterpret_cast<const char*>(data), static_cast<int>(size), &error, nullptr);
  dom->write(nullptr, nullptr, 0, &error, nullptr);
  mdom::Node root;
  processor.filterDOM()->getRootNode(&root);
  if (root.isNull()) return 0;
  walk(root);
  processor.expanderDOM()->raiseAttributeCacheDepth();
  walk(root);
  processor.expanderDOM()->lowerAttributeCacheDepth();
  for (int step = 0; step < 2; ++step) {
    processor.configureDocument();
    processor.flushUpdates();
    processor.dispatchPostUpdateEvents();
  }
  return 0;
}
