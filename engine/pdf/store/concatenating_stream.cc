/*
 * Joins several streams into one that is read block by block, and picks the byte source for a
 * page's contents. Reading is a small state machine over the open stream, the index of the next
 * one and a flag for a pending separator. Streams open one at a time and are dropped once
 * exhausted, so rewinding only resets these three and the streams are opened again.
 */
#include "pdf/store/concatenating_stream.h"

#include <utility>

#include "pdf/store/store.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::store {

namespace {

constexpr uint8_t kSpace = ' ';

}  // namespace

ConcatenatingStream::ConcatenatingStream(Store& store, std::vector<Dictionary> streams,
                                         bool spaceBetween, bool abbreviations)
    : BlockStream(store.context()),
      m_store(store),
      m_streams(std::move(streams)),
      m_spaceBetween(spaceBetween),
      m_abbreviations(abbreviations) {
  for (const Dictionary& stream : m_streams) {
    if (!stream.isStream()) raiseMalformedData();
  }
}

BlockRef ConcatenatingStream::nextBlock() {
  // Two streams give the blocks of the first, one space, the blocks of the second, then null. No
  // space trails the last stream, but an empty one in the middle leaves two in a row.
  for (;;) {
    if (m_separatorDue) {
      m_separatorDue = false;
      return makeViewBlock(context(), &kSpace, 1, nullptr);
    }
    if (m_current) {
      BlockRef block = m_current->nextBlock();
      if (block) return block;
      m_current.reset();
      m_separatorDue = m_spaceBetween && m_next < m_streams.size();
      continue;
    }
    if (m_next >= m_streams.size()) return BlockRef();
    m_current = m_store.openStreamData(m_streams[m_next++], m_abbreviations);
  }
}

void ConcatenatingStream::rewind() {
  m_current.reset();
  m_next = 0;
  m_separatorDue = false;
}

// False does not promise more data: a last stream not yet opened may prove empty.
bool ConcatenatingStream::atEnd() const {
  return !m_separatorDue && m_next >= m_streams.size() && (!m_current || m_current->atEnd());
}

size_t ConcatenatingStream::footprint() const {
  return sizeof(*this) + m_streams.capacity() * sizeof(Dictionary) +
         (m_current ? m_current->footprint() : 0);
}

RCPtr<BlockStream> openPageContents(Store& store, const Dictionary& page) {
  AppContext& context = store.context();
  Object contents = page.get("Contents");
  std::vector<Dictionary> streams;
  if (contents.is(ObjectType::kDictionary)) {
    streams.emplace_back(contents);
  } else if (contents.is(ObjectType::kArray)) {
    Array array(contents);
    for (uint32_t i = 0; i < array.count(); ++i) streams.emplace_back(array.get(i));
  } else if (!contents.isNull()) {
    raiseMalformedData();
  }
  if (streams.size() == 1) {
    // The constructor that makes this check is bypassed for a lone stream.
    if (!streams.front().isStream()) raiseMalformedData();
    return store.openStreamData(streams.front(), true);
  }
  // Two or more streams are joined; none gives an empty stream.
  return RCPtr<BlockStream>::adopt(
      context, constructInBlock<ConcatenatingStream>(context, store, std::move(streams), true, true));
}

}  // namespace quorrin::pdf::store
