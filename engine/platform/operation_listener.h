#pragma once

#include "platform/data_string.h"
#include "platform/interface.h"

namespace dpio {

// The receiver of the results of a long-running operation (a file operation
// of a partition, the life of a memory stream). Implemented by the caller of
// the operation, which keeps owning it.
class OperationListener : public dp::Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return dp::kInterfaceOperationListener; }

  // Progress of a running operation, 0 to 1; ignored unless overridden.
  virtual void reportProgress(double /*fraction*/) {}
  // An error string of the operation, such as "E_IO_CANNOT_OPEN".
  virtual void reportError(const dp::String& error) = 0;
  // The operation is over, successful or not; always the last call. The
  // result (may be null) is valid only during the call.
  virtual void finished(dp::Interface* result) = 0;
};

}  // namespace dpio
