// XML from arbitrary bytes through the expansion processor's three layers,
// over the tests' mini-vocabulary (typed style attributes and properties):
// every node of the top layer is visited and every attribute read, with the
// attribute cache off and then on; parents and siblings are walked back.
// Then processing steps run: update events to every node, the splicing
// layer's pending work, and the post-update events. The body is shown
// through a small template whose placeholder brings its children in, and
// every xda:content placeholder of the input is served, until the
// vocabulary's definitions carry their own transformers.
#include <cstdint>
#include <memory>
#include <vector>

#include "../../tests/expansion/mini_vocabulary.h"
#include "dom/korvel_dom.h"
#include "dom/parse_error.h"
#include "dom/traversal.h"
#include "expansion/expander_dom.h"
#include "expansion/content_transformer.h"
#include "expansion/filter_dom.h"
#include "expansion/processor.h"
#include "expansion/template_transformer.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/known_name_table.h"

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

// body (in html's content mode 3) > [xda:content, text "t"], and a content
// transformer in every rule of xda:content and xda:sized-content.
void installTransformers() {
  static const bool done = [] {
    static xda::TemplateNode records[3];
    records[0].type = xda::nameIdOf(xda::kXdaContainer);
    records[0].children = &records[1];
    records[0].childCount = 2;
    records[1].type = xda::nameIdOf(xda::kXdaContent);
    records[2].type = mdom::kTextNode;
    uft::Value content[] = {xda::attributeConfig(3), uft::String::atomFromCString("t")};
    records[2].attributes = uft::Dict::fromPairs(content, 1);
    for (int i = 1; i < 3; ++i) records[i].parent = &records[0];
    static xda::TemplateEntry entries[] = {{0, &records[1]}};
    // Built in place in the rules, as the definitions build theirs: the
    // known-name table destroys them; rules that have one keep it.
    const xda::KnownNameRecord& body = xda::knownNameRecordAt(xda::kXhtmlBody);
    for (int32_t i = 0; i < body.ruleCount; ++i) {
      xda::TransformerArea& area = body.rules[i].transformer;
      if (body.rules[i].mode == 3 && area.object == nullptr) {
        area.construct<xda::TemplateTransformer>(records, entries, 1);
      }
    }
    for (uint32_t index : {xda::kXdaContent, xda::kXdaSizedContent}) {
      const xda::KnownNameRecord& record = xda::knownNameRecordAt(index);
      for (int32_t i = 0; i < record.ruleCount; ++i) {
        xda::TransformerArea& area = record.rules[i].transformer;
        if (area.object == nullptr) area.construct<xda::ContentTransformer>();
      }
    }
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xda::test::defineMiniVocabulary();
  installTransformers();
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
