#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/store/object.h"

namespace empdf {

// The property interface a media player has on its annotation: entries of
// the annotation dictionary (or of another base object) read and written
// by path. A path is tokens separated by "/", "\" or blanks; in a
// dictionary a token is a key, in an array a whole decimal number below its
// length selects an element; anything else leads nowhere. Reads never fail
// on a path: one that leads nowhere, or an object of another type, gives
// the type's empty answer (they raise only what loading an object raises).
class MediaAnnotProperties {
 public:
  explicit MediaAnnotProperties(quorrin::pdf::store::Dictionary annotation) : m_annotation(std::move(annotation)) {}

  // The object type at the path (0 null to 9 boxed integer, a stream is a
  // dictionary, 7); 0 when the path leads nowhere. A null `base` starts at
  // the annotation.
  [[nodiscard]] int32_t getType(std::string_view path, const quorrin::pdf::store::Object* base = nullptr) const;
  [[nodiscard]] int32_t getInteger(std::string_view path) const;
  [[nodiscard]] float getReal(std::string_view path) const;
  // A text string converted to UTF-8.
  [[nodiscard]] std::optional<std::string> getString(std::string_view path) const;
  [[nodiscard]] std::optional<std::string> getName(std::string_view path) const;
  [[nodiscard]] bool getBoolean(std::string_view path) const;
  // The element count of the array at the path; 0 for anything else.
  [[nodiscard]] int32_t getCount(std::string_view path) const;

  // Hands the decoded data of the stream at the path to `receiver` in
  // pieces of at most 2048 bytes; true at the end of the data, false when
  // the receiver answers false or there is no stream.
  bool readStream(std::string_view path, const std::function<bool(const uint8_t*, size_t)>& receiver) const;
  // Stores `bytes` as the data of the stream at the "/"-separated path (a
  // component ends at its first blank): missing dictionaries on the way are
  // made inside their parents, a missing last one as a new object of the
  // store. False when the walk meets an object that is no dictionary.
  bool writeStream(std::string_view path, std::string_view bytes);
  // Sets the entry the last "/"-separated component names, in the object
  // the part before it leads to (the annotation without a "/"): a key of a
  // dictionary, or an element of an array by its index. A name may also be
  // appended at the array's length; beyond it raises runtime code 2. False
  // when nothing could be set.
  bool setName(std::string_view path, std::string_view value);
  bool setString(std::string_view path, std::string_view value);

 private:
  enum class Value { kName, kString };
  [[nodiscard]] std::optional<quorrin::pdf::store::Object> resolve(std::string_view path,
                                                                   const quorrin::pdf::store::Object* base) const;
  bool setEntry(std::string_view path, std::string_view value, Value kind);

  quorrin::pdf::store::Dictionary m_annotation;
};

}  // namespace empdf
