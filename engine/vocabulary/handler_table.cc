/*
 * Chooses the processor extension for an element name, from the record's flags and handler kind.
 * Kinds fall into two groups, shared and per node, and the setters and getters test the group
 * before indexing, so a kind outside it is ignored or answered with null. The record-based lookups
 * go through those same getters.
 */
#include "vocabulary/handler_table.h"

namespace xda {
namespace {

// Depends on the enum order: a new shared kind belongs between kPageLayout and kCount.
bool isSharedKind(HandlerKind kind) { return kind >= HandlerKind::kPageLayout && kind < HandlerKind::kCount; }

bool isPerNodeKind(HandlerKind kind) { return kind == HandlerKind::kLink || kind == HandlerKind::kEmbeddedObject; }

// The stand-in of a shared kind that was given no object: every operation
// is the interface default.
ProcessorExtension* defaultSharedHandler(HandlerKind kind) {
  // One object per kind, living until program exit, so the pointer handed out stays valid for
  // every table.
  static ProcessorExtension handlers[static_cast<size_t>(HandlerKind::kCount)];
  return &handlers[static_cast<size_t>(kind)];
}

}  // namespace

void HandlerTable::setShared(HandlerKind kind, ProcessorExtension* handler) {
  if (isSharedKind(kind)) m_shared[static_cast<size_t>(kind)] = handler;
}

void HandlerTable::setFactory(HandlerKind kind, HandlerFactory factory) {
  if (isPerNodeKind(kind)) m_factories[static_cast<size_t>(kind)] = factory;
}

ProcessorExtension* HandlerTable::shared(HandlerKind kind) const {
  if (!isSharedKind(kind)) return nullptr;
  ProcessorExtension* handler = m_shared[static_cast<size_t>(kind)];
  return handler != nullptr ? handler : defaultSharedHandler(kind);
}

HandlerFactory HandlerTable::factory(HandlerKind kind) const {
  return isPerNodeKind(kind) ? m_factories[static_cast<size_t>(kind)] : nullptr;
}

ProcessorExtension* HandlerTable::sharedHandlerOf(const KnownNameRecord& record) const {
  return (record.flags & kSharedHandler) != 0 ? shared(record.handler) : nullptr;
}

ProcessorExtension* HandlerTable::newHandlerFor(const KnownNameRecord& record) const {
  // kSharedHandler wins when both bits are set: 0x11000 is not 0x10000, so no handler is made.
  if ((record.flags & (kSharedHandler | kPerNodeHandler)) != kPerNodeHandler) return nullptr;
  const HandlerFactory make = factory(record.handler);
  return make != nullptr ? make() : nullptr;
}

}  // namespace xda
