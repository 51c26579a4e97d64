#pragma once

#include <cstdint>
#include <memory>

#include "foundation/value.h"
#include "vocabulary/known_name_table.h"

namespace mdom {
class Node;
class Traversal;
}  // namespace mdom
namespace xpath {
class Resolver;
}

namespace xda {

// The interface of the handlers of style-rule elements (kvq:styling-rule and
// ooStyle:style): the expansion layer asks a rule how much it weighs for an
// element and what values it gives the element. Handlers are static objects
// without state; they read the rule element and the element through the
// traversal they are handed. Nothing raises.
class StyleRuleSource {
 public:
  StyleRuleSource() = default;
  StyleRuleSource(const StyleRuleSource&) = delete;
  StyleRuleSource& operator=(const StyleRuleSource&) = delete;
  virtual ~StyleRuleSource() = default;

  // The rule's weight for element; among rules of equal weight the later one
  // wins.
  [[nodiscard]] virtual int32_t priority(mdom::Traversal& traversal, const mdom::Node& element,
                                         const mdom::Node& rule) = 0;
  // The rule's value of configuration for element (a new reference), or null.
  [[nodiscard]] virtual uft::Value value(mdom::Traversal& traversal, const mdom::Node& element,
                                         const mdom::Node& rule, const uft::Value& configuration) = 0;
  // Enumerates the values the rule gives element: position 0 starts; answers
  // the next position with *name (a configuration) and *value pointing at the
  // entry, 0 at the end. Configurations sharing no bit with mask are passed
  // over. The pointers stay valid until the next call.
  virtual intptr_t nextProperty(mdom::Traversal& traversal, const mdom::Node& element,
                                const mdom::Node& rule, int mask, intptr_t position,
                                const uft::Value** name, const uft::Value** value) = 0;
  // Ends an enumeration left before its end.
  virtual void forward(const mdom::Node& rule, int mask, intptr_t position) = 0;
};

// The handlers of the two style-rule names one document reads (not owned).
struct StyleRuleSources {
  StyleRuleSource* stylingRule = nullptr;  // kvq:styling-rule
  StyleRuleSource* officeStyle = nullptr;  // ooStyle:style

  // The handler of a rule's name id; null for every other id.
  [[nodiscard]] StyleRuleSource* forId(NameId id) const;
};

// A new handler of kvq:styling-rule (the caller owns it) whose conditions
// may use, beyond XPath's own, the functions and variables of
// conditionFunctions (the medium, the interactive state; not owned, it must
// outlive the handler; null: none).
[[nodiscard]] std::unique_ptr<StyleRuleSource> makeStylingRuleSource(xpath::Resolver* conditionFunctions);
// The vocabulary's handler of ooStyle:style, made on first use and living as
// long as the process.
[[nodiscard]] StyleRuleSource* officeStyleSource();

}  // namespace xda
