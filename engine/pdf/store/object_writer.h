#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pdf/store/object.h"

namespace quorrin::pdf::store {

// Where the writer puts its text.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(const void* bytes, size_t count) = 0;
};

// Turns the bytes of each string into the bytes written (for example
// encrypted); transformed strings are written in hexadecimal form.
class StringTransform {
 public:
  virtual ~StringTransform() = default;
  [[nodiscard]] virtual std::string apply(std::string_view bytes) const = 0;
};

// Writes one value as PDF text: names without a leading blank, other scalars
// after one blank, strings in the form they were read (literal or hex),
// arrays and dictionaries recursively. Reals are written in plain decimal
// form with the fewest digits that read back to the same value, independent
// of the locale. Raises runtime code 2 for nesting deeper than the parser
// accepts.
// `strings`, when not null, transforms every string.
void writeObjectText(const Slot& slot, ByteSink& sink, const StringTransform* strings = nullptr);
void writeArrayText(const Container& body, ByteSink& sink, int depth = 0,
                    const StringTransform* strings = nullptr);
void writeDictionaryText(const Container& body, ByteSink& sink, int depth = 0,
                         const StringTransform* strings = nullptr);

}  // namespace quorrin::pdf::store
