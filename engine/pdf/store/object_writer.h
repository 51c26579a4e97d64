#pragma once

#include <cstddef>

#include "pdf/store/object.h"

namespace quorrin::pdf::store {

// Where the writer puts its text.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(const void* bytes, size_t count) = 0;
};

// Writes one value as PDF text: names without a leading blank, other scalars
// after one blank, strings in the form they were read (literal or hex),
// arrays and dictionaries recursively. Reals are written in plain decimal
// form with the fewest digits that read back to the same value, independent
// of the locale. Raises runtime code 2 for nesting deeper than the parser
// accepts.
void writeObjectText(const Slot& slot, ByteSink& sink);
void writeArrayText(const Container& body, ByteSink& sink, int depth = 0);
void writeDictionaryText(const Container& body, ByteSink& sink, int depth = 0);

}  // namespace quorrin::pdf::store
