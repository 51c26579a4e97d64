#include "pdf/store/input_stream.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::store {

namespace {

// An integer, direct or boxed; runtime code 2 for anything else.
int64_t anyInteger(const Object& value) {
  if (!value.is(ObjectType::kInteger) && !value.is(ObjectType::kBoxedInteger)) raiseMalformedData();
  return value.integerValue();
}

}  // namespace

bool Store::readLinearizationDictionary(int64_t& crossReferenceStart) {
  // A complete file is never treated as linearized.
  if (!m_source.takesRequests()) return false;
  return withTryFrame(
      m_context,
      [&] {
        InputStream in(m_file, m_headerOffset);
        in.skipWhitespaceAndComments();
        Reference any{0, 0};
        RCPtr<ObjectHeap> heap = parseObject(in, &any, 0, true, true, false);
        Object value(&heap->value(), heap.get(), this);
        if (!value.is(ObjectType::kDictionary)) return false;
        Dictionary dictionary(value);
        Object version = dictionary.get("Linearized");
        if (version.is(ObjectType::kBoxedInteger)) raiseMalformedData();
        if (!version.isNumber()) return false;
        float number = version.numberValue();
        if (number < 1.0f || number >= 2.0f) return false;
        int64_t length = anyInteger(dictionary.get("L"));
        if (length + m_headerOffset != m_source.totalLength()) return false;
        in.skipWhitespaceAndComments();
        in.expect("endobj");
        in.skipWhitespaceAndComments();
        crossReferenceStart = in.position();
        m_linearization.emplace(value);
        return true;
      },
      [](const ErrorRecord& error) {
        if (!(error.category == kRuntimeDomain && error.code == kMalformedData)) raiseError(error);
        return false;
      });
}

int32_t Store::linearizedPageObjectNumber(int32_t page) {
  if (!m_linearization) return -1;
  const Dictionary& dictionary = *m_linearization;
  int32_t count = dictionary.getInteger("N");
  if (page < 0 || page >= count) raiseMalformedData();
  Slot* first = dictionary.findSlot("P");
  int32_t firstPage = first->type == ObjectType::kNull ? 0 : slotInteger(*first);
  if (first->type != ObjectType::kNull && first->type != ObjectType::kInteger) raiseMalformedData();
  if (page == firstPage) return dictionary.getInteger("O");
  // Other pages are found through the page tree.
  return -1;
}

ByteRangeSet Store::wholeFileRange() const {
  ByteRangeSet ranges;
  ranges.add(0, m_source.totalLength());
  return ranges;
}

ByteRangeSet Store::firstPageRanges() {
  ByteRangeSet ranges;
  if (!m_linearization) return ranges;
  const Dictionary& dictionary = *m_linearization;
  Object endValue = dictionary.get("E");
  if (!endValue.is(ObjectType::kInteger) && !endValue.is(ObjectType::kBoxedInteger)) return ranges;
  int64_t end = endValue.integerValue() + m_headerOffset;
  Object hints = dictionary.get("H");
  if (hints.is(ObjectType::kArray)) {
    Array array(hints);
    if (array.count() == 2 || array.count() == 4) {
      int64_t offset = anyInteger(array.get(0)) + m_headerOffset;
      int64_t length = anyInteger(array.get(1));
      if (offset + length < end) {
        ranges.add(0, offset);
        ranges.add(offset + length, end);
        return ranges;
      }
    }
  }
  ranges.add(0, end);
  return ranges;
}

void Store::requestPage(int32_t page) {
  if (!m_source.takesRequests()) return;
  if (m_linearization) {
    Slot* first = m_linearization->findSlot("P");
    if (first->type != ObjectType::kNull && first->type != ObjectType::kInteger) raiseMalformedData();
    int32_t firstPage = first->type == ObjectType::kInteger ? slotInteger(*first) : 0;
    if (page == firstPage) {
      m_source.request(firstPageRanges());
      return;
    }
  }
  m_source.request(wholeFileRange());
}

}  // namespace quorrin::pdf::store
