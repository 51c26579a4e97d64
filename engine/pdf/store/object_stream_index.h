#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "runtime/app_context.h"
#include "runtime/block.h"
#include "runtime/counted.h"

namespace quorrin::pdf::store {

// The decoded data of one object stream and what has been read of its
// header, the pairs (object number, offset) in front of the objects. Pairs
// are read only as far as a lookup needs and each only once, so loading
// every object of a stream reads its header once instead of once per
// object.
class ObjectStreamIndex final : public CountedObject {
 public:
  // Where the object of a pair lies: its offset (from "First") and the
  // position in the data just past its pair.
  struct Location {
    int32_t offset;
    int64_t pairEnd;
  };

  // Reads the header of `data` (shared), which starts at position 0 and
  // holds `count` pairs (the stream's "N"; none when not positive).
  ObjectStreamIndex(AppContext& context, const RCPtr<BlockSource>& data, int32_t count)
      : m_context(context), m_count(count) {
    m_data = data;
  }

  [[nodiscard]] BlockSource& data() const { return *m_data; }
  // The first of the header's pairs that names `number`, reading further
  // pairs as needed; none when no pair does. Raises malformed data for a
  // pair that is not two integers (a later lookup reads that pair again).
  [[nodiscard]] std::optional<Location> find(int32_t number);

 private:
  AppContext& m_context;
  RCPtr<BlockSource> m_data;
  int32_t m_count;
  // The first pair read for each object number.
  std::unordered_map<int32_t, Location> m_first;
  int32_t m_pairsRead = 0;
  // Where the next pair starts.
  int64_t m_position = 0;
};

}  // namespace quorrin::pdf::store
