#pragma once

// Templates and transformers of the expansion tests: a template tree built
// from rows, and a transformer put into a known name's rule for one test.

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "expansion/content_transformer.h"
#include "expansion/template_dom.h"
#include "expansion_test_util.h"
#include "foundation/dict.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace test {

// One record of a template: its parent's row (-1 for the root), its type,
// its attribute pairs (key, value, key, value...) and its fallback flags.
struct TemplateRow {
  int parent;
  uint32_t type;
  std::vector<uft::Value> pairs;
  uint32_t flags = 0;
};

// A compiled template over records laid out as the rows give them; the
// children of a record must be consecutive rows. entryRows name the
// placeholder entries.
class TemplateFixture {
 public:
  TemplateFixture(std::initializer_list<TemplateRow> rows, std::initializer_list<int> entryRows = {})
      : m_records(rows.size()) {
    int i = 0;
    for (const TemplateRow& row : rows) {
      TemplateNode& record = m_records[static_cast<size_t>(i)];
      record.type = row.type;
      record.flags = row.flags;
      record.attributes = uft::Dict::fromPairs(row.pairs.data(),
                                               static_cast<uint32_t>(row.pairs.size() / 2));
      if (row.parent >= 0) {
        TemplateNode& parent = m_records[static_cast<size_t>(row.parent)];
        record.parent = &parent;
        if (parent.children == nullptr) parent.children = &record;
        EXPECT_EQ(parent.children + parent.childCount, &record) << "children are consecutive";
        ++parent.childCount;
      }
      ++i;
    }
    for (int row : entryRows) m_entries.push_back({0, &m_records[static_cast<size_t>(row)]});
    compiled = CompiledTemplate{m_records.data(), m_entries.data(),
                                static_cast<int32_t>(m_entries.size()), uft::Value()};
  }

  TemplateNode* record(int row) { return &m_records[static_cast<size_t>(row)]; }

  CompiledTemplate compiled{};

 private:
  std::vector<TemplateNode> m_records;
  std::vector<TemplateEntry> m_entries;
};

// Puts transformer (not owned) into the rule of record for mode, and the
// rule's former transformer back afterwards.
class ScopedTransformer {
 public:
  ScopedTransformer(uint32_t record, int32_t mode, Transformer* transformer) {
    const KnownNameRecord& known = knownNameRecordAt(record);
    for (int32_t i = 0; i < known.ruleCount; ++i) {
      if (known.rules[i].mode == mode) m_rule = &known.rules[i];
    }
    EXPECT_NE(m_rule, nullptr) << "record " << record << " has a rule for mode " << mode;
    if (m_rule == nullptr) return;
    m_previous = std::exchange(m_rule->transformer.object, transformer);
    m_flags = std::exchange(m_rule->ruleFlags, m_rule->ruleFlags | kRuleTransformer);
  }
  ~ScopedTransformer() {
    if (m_rule == nullptr) return;
    m_rule->transformer.object = m_previous;
    m_rule->ruleFlags = m_flags;
  }
  ScopedTransformer(const ScopedTransformer&) = delete;
  ScopedTransformer& operator=(const ScopedTransformer&) = delete;

 private:
  ExpansionRule* m_rule = nullptr;
  Transformer* m_previous = nullptr;
  uint32_t m_flags = 0;
};

constexpr const char* kDocument =
    "<html xmlns='http://www.w3.org/1999/xhtml'><body><p id='a'>one</p><p id='b'>two</p>"
    "</body></html>";
// The mode of html's children, where body's rule shows its content in mode 5.
constexpr int32_t kBodyMode = 3;
constexpr int32_t kContentMode = 5;

// The body of a document whose body rule carries transformer, and whose
// placeholders are served by a content transformer.
class Templated {
 public:
  explicit Templated(Transformer* transformer, const char* document = kDocument)
      : m_body(kXhtmlBody, kBodyMode, transformer),
        m_content(kXdaContent, kContentMode, &m_placeholders),
        doc(document) {}

  mdom::Node body() { return test::at(doc.splicedRoot(), {0, 0}); }

 private:
  ScopedTransformer m_body;
  ContentTransformer m_placeholders;
  ScopedTransformer m_content;

 public:
  Expanded doc;
};

inline mdom::Node child(const mdom::Node& node, int index) {
  mdom::Node moved = node;
  moved.traversal()->moveToChild(moved, index, false);
  return moved;
}

inline mdom::Node parent(const mdom::Node& node) {
  mdom::Node moved = node;
  moved.traversal()->moveToParent(moved);
  return moved;
}

}  // namespace test
}  // namespace xda
