#pragma once

#include <array>
#include <cstddef>

#include "vocabulary/known_name_table.h"
#include "vocabulary/processor_extension.h"

namespace xda {

// The handlers of the element kinds of one document: the shared handler
// object of each kind kPageLayout to kFontFace and the factories of kLink and
// kEmbeddedObject. A shared kind that was given no object answers an object
// whose operations are the interface defaults; a per-node kind that was given
// no factory makes no handlers. The table owns none of the objects: each must
// outlive every table that holds it.
class HandlerTable {
 public:
  // Sets the object of a shared kind (null: the defaults again); other kinds
  // are ignored.
  void setShared(HandlerKind kind, ProcessorExtension* handler);
  // Sets the factory of kLink or kEmbeddedObject; other kinds are ignored.
  void setFactory(HandlerKind kind, HandlerFactory factory);

  // The object of a shared kind, never null; null for any other kind.
  [[nodiscard]] ProcessorExtension* shared(HandlerKind kind) const;
  // The factory of a per-node kind, or null.
  [[nodiscard]] HandlerFactory factory(HandlerKind kind) const;

  // The shared handler of a kSharedHandler record, else null.
  [[nodiscard]] ProcessorExtension* sharedHandlerOf(const KnownNameRecord& record) const;
  // A new handler for one node of a kPerNodeHandler record without
  // kSharedHandler (the caller owns it), else null.
  [[nodiscard]] ProcessorExtension* newHandlerFor(const KnownNameRecord& record) const;

 private:
  static constexpr size_t kKinds = static_cast<size_t>(HandlerKind::kCount);
  std::array<ProcessorExtension*, kKinds> m_shared{};
  std::array<HandlerFactory, kKinds> m_factories{};
};

}  // namespace xda
