#pragma once

#include <cstdint>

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

// The rule handler of a name id: the object installed for kvq:styling-rule or
// ooStyle:style, else the vocabulary's own handler of that name; null for
// every other id.
[[nodiscard]] StyleRuleSource* specialHandlerForId(NameId id);
// Installs a handler in place of the vocabulary's own for one of the two rule
// names (not owned; it must live as long as the process; null restores the
// vocabulary's own); ids of other names are ignored.
void installStyleRuleSource(NameId id, StyleRuleSource* handler);

// The resolver of the functions and variables that styling-rule conditions
// may use beyond XPath's own (the medium, the interactive state); installed
// by the expansion layer, which knows them (not owned; null: none).
void installConditionResolver(xpath::Resolver* resolver);
[[nodiscard]] xpath::Resolver* conditionResolver();

}  // namespace xda
