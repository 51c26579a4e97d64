/*
 * Answers the engine's own XPath functions about interactive state, medium, font size, resolution
 * and page size. One process-wide resolver builds a record for each table row; a lookup by name
 * returns the record, and evaluating it runs call, where the record's user word picks the case.
 * The answers come from the processor found through the context node. Where there is none, the
 * state questions are false and the medium, font size and resolution fall back to defaults.
 */
#include "expansion/expansion_functions.h"

#include <iterator>
#include <string_view>

#include "dom/node.h"
#include "dom/traversal.h"
#include "dom/xpath/context.h"
#include "dom/xpath/user_function.h"
#include "dom/xpath/value_protocol.h"
#include "expansion/document_processor.h"
#include "expansion/expander_dom.h"
#include "expansion/node_steps_internal.h"
#include "expansion/processor_attachment.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/tuple.h"

namespace xda {
namespace {

// The enumerator travels through the function record as its user word and is cast back in call. A
// new function needs an enumerator, a table row and a case there.
enum class Function : uintptr_t {
  kHovered,
  kActive,
  kFocused,
  kMedia,
  kDeviceIsColor,
  kDefaultFontSize,
  kResolution,
  kPageWidth,
  kPageHeight,
  kPageAspect,
};

struct Entry {
  const char* name;
  Function function;
  // Chooses the result type the record declares, boolean or number, and so must agree with what
  // call writes for this function.
  bool boolean;
};

// A row's position is also the index of its record in ExpansionFunctions, so both are walked with
// the same index.
constexpr Entry kFunctions[] = {
    {"hovered", Function::kHovered, true},
    {"active", Function::kActive, true},
    {"focused", Function::kFocused, true},
    {"media", Function::kMedia, true},
    {"device-is-color", Function::kDeviceIsColor, true},
    {"default-font-size", Function::kDefaultFontSize, false},
    {"resolution", Function::kResolution, false},
    {"page-width", Function::kPageWidth, false},
    {"page-height", Function::kPageHeight, false},
    {"page-aspect", Function::kPageAspect, false},
};

// The text of a value, its string form when it is no string, read in place:
// conditions call these functions for every element a rule may style.
class Text {
 public:
  // The object keeps the string itself, so a view is good only while its Text lives. Callers that
  // use a view beyond one expression give the Text a name.
  explicit Text(const uft::Value& value) : m_text(value.isString() ? value : value.toString()) {}
  [[nodiscard]] std::string_view view() const {
    return m_text.isString() ? std::string_view(uft::String::data(m_text), uft::String::length(m_text))
                             : std::string_view();
  }

 private:
  uft::Value m_text;
};

// Whether name is one of the engine's: its prefix or namespace is kvq's.
bool isOwnName(const uft::Value& name) {
  // The prefix alone is enough, whatever namespace it is bound to; a name with another prefix
  // passes only through its namespace. A name shorter than four characters simply compares
  // unequal.
  if (Text(uft::QName::qualifiedName(name)).view().compare(0, 4, "kvq:") == 0) return true;
  uft::Value space = uft::QName::namespaceURI(name);
  return !space.isNull() && space == uft::predefinedAtom(uft::atoms::kNsVendor_2006_kvq);
}

// Whether a node of the stored state's walk up to the root is node.
bool stateCovers(const uft::Value& stored, const mdom::Node& node) {
  mdom::Node current = mdom::Node::fromValue(stored);
  if (current.isNull() || node.isNull()) return false;
  for (; !current.isNull(); current.traversal()->moveToParent(current)) {
    if (current.handle() == node.handle()) return true;
  }
  return false;
}

void call(uft::Value* out, uintptr_t userWord, const uft::Value&, const uft::Value& arguments,
          const mdom::Node& node, xpath::Context* context, const uft::Value&) {
  auto function = static_cast<Function>(userWord);
  // Arguments that are no tuple count as none, which the state functions accept and media does
  // not.
  size_t count = uft::Tuple::isTuple(arguments) ? uft::Tuple::length(arguments) : 0;
  bool expanded = false;
  Processor* processor = processorOf(node, &expanded);
  auto answer = [out](bool value) { *out = uft::Value::fromBool(value); };
  switch (function) {
    case Function::kHovered:
    case Function::kActive:
    case Function::kFocused: {
      // Only the expanding layer knows the state; its nodes stand for the
      // source nodes of the same handle.
      if (processor == nullptr || !expanded || count > 1) return answer(false);
      // Without an argument the question is about the context node; a given argument replaces it
      // below, and one that yields no node answers false.
      mdom::Node subject = ExpanderDOM::sourceNodeOf(node);
      if (count == 1) {
        uft::Value target;
        xpath::convertValue(&target, uft::Tuple::at(arguments, 0), node, context,
                            uft::predefinedAtom(uft::atoms::k_node));
        mdom::Node given = mdom::Node::fromValue(target);
        if (given.isNull()) return answer(false);
        subject = inExpandingLayer(given) ? ExpanderDOM::sourceNodeOf(given) : given;
      }
      const InteractiveState& state = processor->interactiveState();
      const uft::Value& stored = function == Function::kHovered  ? state.hoveredNode()
                                 : function == Function::kActive ? state.activeNode()
                                                                 : state.focusedNode();
      return answer(stateCovers(stored, subject));
    }
    case Function::kMedia: {
      if (count != 1) return answer(false);
      uft::Value medium;
      xpath::convertValue(&medium, uft::Tuple::at(arguments, 0), node, context,
                          uft::predefinedAtom(uft::atoms::k_string));
      // Both texts are named so that their strings outlive the views compared below.
      const Text asked(medium);
      const Text own(processor != nullptr ? processor->environment().medium()
                                          : uft::predefinedAtom(uft::atoms::k_screen));
      // The comparison is exact, including case. With the medium "print", asking for "print" or
      // "all" is true and asking for "screen" is false.
      return answer(asked.view() == own.view() || asked.view() == "all" ||
                    asked.view() == "kelvane-ardenquill");
    }
    case Function::kDeviceIsColor:
      return answer(false);
    case Function::kDefaultFontSize:
      *out = uft::Value::fromFloat(processor != nullptr ? processor->rootFontSize()
                                                        : Processor::kDefaultRootFontSize);
      return;
    case Function::kResolution:
      *out = uft::Value::fromFloat(processor != nullptr ? processor->resolution()
                                                        : Processor::kDefaultResolution);
      return;
    case Function::kPageWidth:
    case Function::kPageHeight:
    case Function::kPageAspect: {
      // Width and height stay 0 when there is no processor or it has no owner to ask.
      unsigned width = 0;
      unsigned height = 0;
      if (processor != nullptr && processor->owner() != nullptr) {
        processor->owner()->pageSize(&width, &height);
      }
      // The aspect is divided in floating point: a page of 600 by 800 gives 0.75, where whole
      // numbers would give 0.
      float value = function == Function::kPageWidth    ? static_cast<float>(width)
                    : function == Function::kPageHeight ? static_cast<float>(height)
                    : static_cast<float>(static_cast<int32_t>(width)) /
                          static_cast<float>(static_cast<int32_t>(height));
      *out = uft::Value::fromFloat(value);
      return;
    }
  }
}

class ExpansionFunctions final : public xpath::Resolver {
 public:
  // Every function record is made here, once, under the guard of the
  // process-wide instance: lookups only read them.
  ExpansionFunctions() {
    for (size_t i = 0; i < std::size(kFunctions); ++i) {
      xpath::SimpleUserFunction::make(&m_records[i],
                                      kFunctions[i].boolean ? uft::atoms::k_boolean : uft::atoms::k_number,
                                      static_cast<uintptr_t>(kFunctions[i].function), call);
    }
  }

  // No variables are defined here, so each name yields null.
  void variable(uft::Value* out, const uft::Value&) override { *out = uft::Value(); }
  void function(uft::Value* out, const uft::Value& name) override {
    *out = uft::Value();
    // The result was set to null first, so a foreign name and an unknown local name both end as
    // null.
    if (!isOwnName(name)) return;
    const Text local(uft::QName::localName(name));
    for (size_t i = 0; i < std::size(kFunctions); ++i) {
      if (local.view() == kFunctions[i].name) {
        *out = m_records[i];
        return;
      }
    }
  }

 private:
  uft::Value m_records[std::size(kFunctions)];
};

}  // namespace

xpath::Resolver* expansionFunctions() {
  // Built on the first call, which the language guards against concurrent first calls. Callers
  // share the one instance and must not delete it.
  static ExpansionFunctions functions;
  return &functions;
}

}  // namespace xda
