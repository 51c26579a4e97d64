#include "platform/interface.h"

#include "platform/data_string.h"

namespace dp {

bool isFailureError(const String& error) {
  size_t length = 0;
  const char* text = error.data(&length);
  return length >= 2 && (text[0] == 'E' || text[0] == 'F') && text[1] == '_';
}

}  // namespace dp
