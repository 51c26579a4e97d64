/*
 * Looks up object numbers in an object stream's header: pairs already read answer from a map,
 * otherwise the scan resumes where the last one stopped and files each new pair.
 */
#include "pdf/store/object_stream_index.h"

#include "pdf/store/object.h"
#include "pdf/store/tokenizer.h"
#include "runtime/input_stream.h"

namespace quorrin::pdf::store {

std::optional<ObjectStreamIndex::Location> ObjectStreamIndex::find(int32_t number) {
  auto known = m_first.find(number);
  if (known != m_first.end()) return known->second;
  if (m_pairsRead >= m_count) return std::nullopt;
  InputStream in(*m_data, m_position);
  ObjectHeap scratch(m_context);
  while (m_pairsRead < m_count) {
    const int32_t pairNumber = readInteger(in, scratch.values());
    const int32_t offset = readInteger(in, scratch.values());
    const Location location{offset, in.position()};
    ++m_pairsRead;
    m_position = in.position();
    m_first.emplace(pairNumber, location);  // keeps a number's first pair
    // The map lacked this number, so this match is its first pair.
    if (pairNumber == number) return location;
  }
  return std::nullopt;
}

}  // namespace quorrin::pdf::store
