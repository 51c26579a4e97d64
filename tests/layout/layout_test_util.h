#pragma once

// What the layout tests share: a document of the layout vocabulary parsed
// the way the engine reads it, the document's processor as the layout
// environment, a reporter that keeps the warnings, and a stand-in text
// engine whose glyphs are one em square.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../definitions/definitions_test_util.h"
#include "../dom/korvel_test_util.h"
#include "expansion/processor.h"
#include "foundation/string.h"
#include "layout/layout_context.h"
#include "textlayout/font_set.h"

namespace layout {
namespace test {

constexpr const char* kAtfNamespace = "http://ns.trelvik.com/2004/atf";

// Every glyph is one em square with the ascent and descent given in ems
// (0.8 and 0.2 as a square font has them); the normal line adds nothing.
class SquareTextEngine final : public TextEngine {
 public:
  explicit SquareTextEngine(float ascent = 0.8f, float descent = 0.2f)
      : m_ascent(ascent), m_descent(descent) {}
  static float sizeOf(const uft::Value& font) {
    const mtext::CSSFontInternal* css = mtext::CSSFontInternal::fromValue(font);
    const mtext::FontInfo* info = css != nullptr ? mtext::FontInfo::fromValue(css->entry) : nullptr;
    return info != nullptr ? info->size : 0;
  }
  void fontVerticalMetrics(const uft::Value& font, float* ascent, float* descent,
                           float* leading) override {
    *ascent = -m_ascent * sizeOf(font);
    *descent = m_descent * sizeOf(font);
    *leading = 0;
  }
  float fontXHeight(const uft::Value& font) override { return 0.8f * sizeOf(font); }

 private:
  float m_ascent;
  float m_descent;
};

class RecordingReporter final : public ProblemReporter {
 public:
  void report(const uft::Value& warning) override {
    warnings.emplace_back(uft::String::data(warning), uft::String::length(warning));
  }
  std::vector<std::string> warnings;
};

// The document's processor without its layers: the root font size,
// resolution and language are the test's.
class TestEnvironment final : public xda::Processor {
 public:
  [[nodiscard]] float resolution() const override { return dpi; }
  [[nodiscard]] float rootFontSize() const override { return rootFont; }
  [[nodiscard]] uft::Value defaultLanguage() const override { return language; }
  float dpi = 96;
  float rootFont = 16;
  uft::Value language;
};

// A parsed document, its processor and a context over them (root font 16
// at 96 dpi unless the test changes them).
struct LayoutFixture {
  explicit LayoutFixture(const std::string& body, bool singleFlow = false, int32_t pageSet = -1)
      : document(xda::test::parseKnown("<atf:root xmlns:atf='" + std::string(kAtfNamespace) + "'>" +
                                       body + "</atf:root>")) {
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

  xda::test::KnownDocument document;
  TestEnvironment processor;
  SquareTextEngine quality;
  SquareTextEngine wordBased;
  TextEngines engines;
  RecordingReporter reporter;
  std::unique_ptr<LayoutContext> context;
};

}  // namespace test
}  // namespace layout
