/*
 * Keeps the state of the sub-expressions in one XPath evaluation and finds it again from the
 * expression value. A lookup tries the current dynamic context, then the child of a current
 * iterator, then the entry found last, and then the map, where a 64-bit key filter can rule out a
 * search. Putting and taking entries keep the filter and the last-found shortcut in step with the
 * map. The current and focus pointers own nothing, so replacing or discarding a mapped context
 * unsets them before it is freed.
 */
#include "dom/xpath/context.h"

#include "dom/traversal.h"
#include "dom/xpath/sibling_count.h"
#include "dom/xpath/step.h"
#include "dom/xpath/step_context.h"
#include "dom/xpath/value_protocol.h"
#include "dom/xpath/xpath_internal.h"
#include "foundation/string.h"

namespace xpath {

DynamicContext::DynamicContext(const uft::Value& key, bool iterator)
    : m_key(key), m_kind(valueKind(key)), m_iterator(iterator) {}

DynamicContext::DynamicContext(int position, int size)
    : m_position(position), m_size(size), m_kind(uft::atoms::k_unknown), m_iterator(false) {}

DynamicContext::~DynamicContext() = default;

int DynamicContext::size() { return m_size; }

void DynamicContext::reset(const mdom::Node&) {
  m_position = 0;
  m_size = -1;
}

Context::Context(const mdom::Node& node, uint8_t option, Resolver* resolver)
    : m_option(option), m_node(node), m_resolver(resolver) {}

Context::~Context() = default;

SiblingCounts& Context::siblingCounts() {
  if (!m_siblingCounts) m_siblingCounts = std::make_unique<SiblingCounts>();
  return *m_siblingCounts;
}

// An unknown generation counts as written, so the counts go. The first call drops them too, since
// no generation is stored yet. After that, 5 followed by 5 keeps the counts and 5 followed by 6
// drops them.
void Context::forgetSiblingCountsIfWritten() {
  uint32_t generation = 0;
  std::optional<uint32_t> now;
  if (m_node.traversal() != nullptr && m_node.traversal()->writeGeneration(&generation)) now = generation;
  if (!now || now != m_countsGeneration) m_siblingCounts.reset();
  m_countsGeneration = now;
}

void Context::reportError(const uft::Value&) {}

void report(Context* context, const char* message) {
  context->reportError(uft::String::fromCString(message));
}

void endIterationState(const uft::Value& key, Context* context) {
  DynamicContext* progress = context->dynamicContext(key, false);
  if (progress == nullptr) return;
  if (progress->isIterator()) {
    // An iterator stays registered and loses only its private state, while a plain context is
    // dropped whole.
    progress->setState(uft::Value());
  } else {
    context->discard(key);
  }
}

namespace {

// The bit of a key word in Context::m_mappedKeyBits: the top six bits of a
// multiplicative hash (block words differ in their middle bits).
uint64_t keyBit(uintptr_t word) {
  // The product wraps modulo 2^64 and the shift leaves 0 to 63, so the bit shift stays in range.
  // Word 1 picks bit 39 (top byte 0x9E, top six bits 100111).
  return uint64_t{1} << ((static_cast<uint64_t>(word) * 0x9E3779B97F4A7C15ull) >> 58);
}

}  // namespace

// True only means that a search is needed, because different keys can share a bit.
bool Context::mayBeMapped(const uft::Value& key) const {
  return (m_mappedKeyBits & keyBit(key.word())) != 0;
}

DynamicContext* Context::dynamicContext(const uft::Value& key, bool create) {
  // The current context is compared first because it need not be in the map: it may be an
  // iterator's adopted child.
  if (m_current) {
    if (m_current->key() == key) return m_current;
    if (m_current->isIterator()) {
      StepContext* child = static_cast<StepContext*>(m_current)->existingChild();
      if (child && child->key() == key) return child;
    }
  }
  if (m_lastFound != nullptr && key.word() == m_lastKeyWord) return m_lastFound;
  auto found = mayBeMapped(key) ? m_dynamicContexts.find(key) : m_dynamicContexts.end();
  if (found != m_dynamicContexts.end()) {
    m_lastKeyWord = key.word();
    m_lastFound = found->second.get();
    return m_lastFound;
  }
  if (!create) return nullptr;
  DynamicContext* made = putDynamicContext(key, std::make_unique<DynamicContext>(key, false));
  // A new context becomes current only when there is none, so a nested lookup does not displace
  // the one in use.
  if (!m_current) m_current = made;
  return made;
}

StepContext* Context::registerDynamicContext(const uft::Value& owningStep, const uft::Value& key,
                                             std::unique_ptr<StepContext> context) {
  StepContext* registered = context.get();
  if (m_current && m_current->isIterator()) {
    StepContext* iterator = static_cast<StepContext*>(m_current);
    if (iterator->input() == owningStep) {
      // An adopted child gets no map entry. A lookup reaches it through its iterator while that is
      // current, or when the child itself is current.
      iterator->adoptChild(std::move(context));
      return registered;
    }
  }
  putDynamicContext(key, std::move(context));
  return registered;
}

DynamicContext* Context::putDynamicContext(const uft::Value& key,
                                           std::unique_ptr<DynamicContext> context) {
  DynamicContext* stored = context.get();
  // The shortcut may point at the entry replaced below, so it is cleared before that entry is
  // freed.
  m_lastFound = nullptr;
  m_mappedKeyBits |= keyBit(key.word());
  std::unique_ptr<DynamicContext>& slot = m_dynamicContexts[key];
  if (slot) forgetDestroyed(slot.get());
  slot = std::move(context);
  return stored;
}

std::unique_ptr<DynamicContext> Context::takeDynamicContext(const uft::Value& key) {
  if (!mayBeMapped(key)) return nullptr;
  auto found = m_dynamicContexts.find(key);
  if (found == m_dynamicContexts.end()) return nullptr;
  // The taken context stays alive with the caller, so only the shortcut is cleared here; current
  // and focus are left for discard to unset.
  m_lastFound = nullptr;
  std::unique_ptr<DynamicContext> context = std::move(found->second);
  m_dynamicContexts.erase(found);
  // The key's bit cannot simply be cleared, as a remaining key may share it. The filter is rebuilt
  // from the entries left.
  m_mappedKeyBits = 0;
  for (const auto& entry : m_dynamicContexts) m_mappedKeyBits |= keyBit(entry.first.word());
  return context;
}

void Context::discard(const uft::Value& key) {
  if (const StepPayload* step = StepPayload::fromValue(key)) {
    // A step without input whose expression was never mapped has nothing
    // to drop.
    if (step->input.isNull() && !mayBeMapped(step->expression)) return;
    // Hold the parts: discarding may drop the last other holder of the step.
    uft::Value expression = step->expression;
    uft::Value input = step->input;
    discard(expression);
    if (!input.isNull()) discard(input);
    return;
  }
  std::unique_ptr<DynamicContext> context = takeDynamicContext(key);
  if (context) forgetDestroyed(context.get());
}

void Context::forgetDestroyed(const DynamicContext* destroyed) {
  if (m_current == destroyed) m_current = nullptr;
  if (m_focus == destroyed) m_focus = nullptr;
}

void Context::advance(const uft::Value& key) {
  if (StepPayload::fromValue(key)) return;
  // A key without a dynamic context is skipped; none is made just to count.
  if (DynamicContext* context = dynamicContext(key, false)) {
    context->setPosition(context->position() + 1);
  }
}

DynamicContext* Context::setPositionAndSize(int position, int size) {
  // The top-level context is kept until the Context is destroyed, so a second call answers null
  // even when nothing is current any more.
  if (m_topLevel || m_current) return nullptr;
  m_topLevel = std::make_unique<DynamicContext>(position, size);
  m_current = m_topLevel.get();
  m_focus = m_current;
  return m_current;
}

void EvaluationScope::restoreNode() { m_context->setNode(m_savedNode); }

void EvaluationScope::changeNode(const mdom::Node& node) {
  // Only the node from before the first change is kept: going from A to B to C still restores A.
  if (!m_nodeSaved) {
    m_savedNode = m_context->node();
    m_nodeSaved = true;
  }
  m_context->setNode(node);
}

}  // namespace xpath
