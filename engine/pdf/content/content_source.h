#pragma once

#include "runtime/block.h"
#include "pdf/store/object.h"

namespace quorrin::pdf::content {

// What supplies a content: its decoded bytes and the resources its operators
// name. A content parser owns its source.
class ContentSource {
 public:
  virtual ~ContentSource() = default;
  // The content bytes, opened anew on every call (counted). Raises what
  // opening the data raises.
  [[nodiscard]] virtual RCPtr<BlockStream> openData() = 0;
  // The object the content belongs to: the stream, or the page dictionary.
  [[nodiscard]] virtual store::Object contentObject() const = 0;
  // The resources of the content, empty when it has none.
  [[nodiscard]] virtual const store::OptionalObject<store::Dictionary>& resources() const = 0;
  // A form's parent resources, the page's resources again for a page, empty
  // for other contents.
  [[nodiscard]] virtual const store::OptionalObject<store::Dictionary>& secondResources() const = 0;
};

}  // namespace quorrin::pdf::content
