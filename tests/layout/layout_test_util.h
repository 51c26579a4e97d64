#pragma once

// What the layout tests share: a context over a document of the layout
// vocabulary with the stand-ins, and a reporter that keeps the warnings.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/string.h"
#include "layout/layout_context.h"
#include "layout_stand_ins.h"

namespace layout {
namespace test {

constexpr const char* kAtfNamespace = "http://ns.trelvik.com/2004/atf";

class RecordingReporter final : public ProblemReporter {
 public:
  void report(const uft::Value& warning) override {
    warnings.emplace_back(uft::String::data(warning), uft::String::length(warning));
  }
  std::vector<std::string> warnings;
};

// A parsed document, its processor and a context over them (root font 16
// at 96 dpi unless the test changes them).
struct LayoutFixture {
  explicit LayoutFixture(const std::string& body, bool singleFlow = false, int32_t pageSet = -1)
      : document(parseLayoutDocument("<atf:root xmlns:atf='" + std::string(kAtfNamespace) + "'>" +
                                     body + "</atf:root>")) {
    EXPECT_FALSE(document.root.isNull()) << body;
    engines.quality = &quality;
    engines.wordBased = &wordBased;
    context = std::make_unique<LayoutContext>(&processor, engines, singleFlow, pageSet, &reporter);
  }
  // The element at a path of element positions below the atf:root.
  [[nodiscard]] mdom::Node element(std::initializer_list<int> path) const {
    std::vector<int> full{0};
    full.insert(full.end(), path.begin(), path.end());
    mdom::Node node = document.root;
    for (int index : full) node.traversal()->moveToChild(node, index, true);
    EXPECT_FALSE(node.isNull());
    return node;
  }
  // Pushes the root and every element down the path.
  void pushPath(std::initializer_list<int> path) {
    context->pushElement(element({}), 0);
    std::vector<int> steps;
    for (int index : path) {
      steps.push_back(index);
      mdom::Node node = element({});
      for (int step : steps) node.traversal()->moveToChild(node, step, true);
      context->pushElement(node, index);
    }
  }

  ParsedDocument document;
  TestEnvironment processor;
  SquareTextEngine quality;
  SquareTextEngine wordBased;
  TextEngines engines;
  RecordingReporter reporter;
  std::unique_ptr<LayoutContext> context;
};

}  // namespace test
}  // namespace layout
