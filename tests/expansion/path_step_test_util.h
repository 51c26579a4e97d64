#pragma once

// A stand-in transformer for path matching: it places the rest of a path in
// one splice per alternative (as a template showing its content several
// times would), installed for the tests on one known-name record.

#include <memory>
#include <vector>

#include "dom/node_list.h"
#include "dom/traversal.h"
#include "expansion/path_step.h"
#include "expansion/splicer_dom.h"
#include "foundation/dict.h"
#include "foundation/struct_descriptor.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/transformer.h"

namespace xda {
namespace test {

// Nodes owned by a list.
class OwnedNodeList final : public mdom::NodeList {
 public:
  explicit OwnedNodeList(std::vector<mdom::Node> nodes) : m_nodes(std::move(nodes)) {}
  int length() override { return static_cast<int>(m_nodes.size()); }
  void item(mdom::Node* out, int index) override {
    *out = index >= 0 && index < length() ? m_nodes[static_cast<size_t>(index)] : mdom::Node();
  }

 private:
  std::vector<mdom::Node> m_nodes;
};

// One alternative per list; the value reports the alternative's index.
class AlternativesStep final : public PathStep {
 public:
  AlternativesStep(std::vector<std::vector<mdom::Node>> alternatives, bool final)
      : m_alternatives(std::move(alternatives)), m_final(final) {
    load();
  }
  bool advance() override {
    ++m_index;
    load();
    return m_list != nullptr;
  }
  mdom::NodeList* nodeList() override { return m_list.get(); }
  int length() override { return 1; }
  bool isFinal() override { return m_final; }
  uft::Value value() override { return uft::Value::fromInt(static_cast<int32_t>(m_index)); }

 private:
  void load() {
    m_list.reset();
    if (m_index < m_alternatives.size()) {
      m_list = std::make_unique<OwnedNodeList>(m_alternatives[m_index]);
    }
  }
  std::vector<std::vector<mdom::Node>> m_alternatives;
  size_t m_index = 0;
  std::unique_ptr<OwnedNodeList> m_list;
  bool m_final;
};

// What the stand-in transformer answers from pathStep.
struct PlacementPlan {
  enum Kind { kCopies, kNone, kMarker } kind = kCopies;
  int copies = 1;
  bool final = false;
};

inline PlacementPlan& placementPlan() {
  static PlacementPlan plan;
  return plan;
}

// The element's children are its own; a path through it continues in
// placementPlan().copies splices of its own mode.
class CopyingTransformer final : public Transformer {
 public:
  bool toChild(int, SplicerTraversal& splice, mdom::Node& node, int index,
               bool elementsOnly) override {
    if (splice.target()->moveToChild(node, index, elementsOnly)) splice.adoptNode(node);
    return true;
  }
  int childCount(SplicerTraversal& splice, const mdom::Node& node, bool elementsOnly) override {
    return splice.target()->childCount(node, elementsOnly);
  }
  void innerNodeOf(mdom::Node& out, SplicerTraversal&, const mdom::Node&,
                   const mdom::Node& node, PositionContext*) override {
    out = node;
  }
  PathStep* pathStep(int, mdom::NodeList& path, int index, const mdom::Node& node,
                     PositionContext*) override {
    const PlacementPlan& plan = placementPlan();
    if (plan.kind == PlacementPlan::kNone) return nullptr;
    if (plan.kind == PlacementPlan::kMarker) return noPathStep();
    auto* splice = static_cast<SplicerTraversal*>(node.traversal());
    std::vector<std::vector<mdom::Node>> alternatives;
    for (int copy = 0; copy < plan.copies; ++copy) {
      mdom::Node next;
      path.item(&next, index + 1);
      SpliceSite site;
      site.navigationParent = node;
      site.inheritanceParent = node;
      site.host = node;
      site.splicePoint = mdom::Node(node.handle(), splice->target());
      site.mode = splice->mode();
      site.key = copyKey(copy);
      SplicerTraversal::enterSplice(next, splice->layer(), site);
      alternatives.push_back({next});
    }
    return new AlternativesStep(std::move(alternatives), plan.final);
  }

 private:
  static const uft::Value& copyKey(int copy) {
    static const uft::Value keys[4] = {uft::Token::create(), uft::Token::create(),
                                       uft::Token::create(), uft::Token::create()};
    return keys[copy % 4];
  }
};

// Gives one record a rule for mode 1 that carries the stand-in transformer,
// for the life of the object; declare it before the document.
class CopyingRule {
 public:
  explicit CopyingRule(uint32_t recordIndex)
      : m_record(knownNameRecordAt(recordIndex)),
        m_savedRules(m_record.rules),
        m_savedCount(m_record.ruleCount) {
    placementPlan() = PlacementPlan();
    m_rule.mode = 1;
    m_rule.contentMode = 1;
    m_rule.target = nameIdOf(recordIndex);
    m_rule.ruleFlags = kRuleTransformer;
    m_rule.resultFlags = 0x11;
    m_rule.attributes = uft::Dict::empty();
    m_rule.environment = uft::Dict::empty();
    m_rule.inputIndex = uft::Dict::empty();
    m_rule.transformer.object = nullptr;
    m_rule.transformer.construct<CopyingTransformer>();
    m_record.rules = &m_rule;
    m_record.ruleCount = 1;
  }
  ~CopyingRule() {
    m_record.rules = m_savedRules;
    m_record.ruleCount = m_savedCount;
    m_rule.transformer.destroy();
  }
  CopyingRule(const CopyingRule&) = delete;
  CopyingRule& operator=(const CopyingRule&) = delete;

 private:
  KnownNameRecord& m_record;
  ExpansionRule* m_savedRules;
  int32_t m_savedCount;
  ExpansionRule m_rule{};
};

}  // namespace test
}  // namespace xda
