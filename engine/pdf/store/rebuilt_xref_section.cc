#include <algorithm>
#include <limits>

#include "runtime/char_class.h"
#include "pdf/store/store.h"
#include "pdf/store/tokenizer.h"
#include "pdf/store/xref_section_internal.h"
#include "runtime/error_record.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::store {

namespace {

// The scan gives up after this many failed attempts, or one for every
// kBytesPerFailedAttempt bytes of a larger file. Binary data that no object
// header claims (the stream of a damaged object, bytes between objects)
// fails an attempt at about one byte in 25 (its digits), while text that is
// no PDF fails far more often.
constexpr int64_t kMaxFailedAttempts = 1000;
constexpr int64_t kBytesPerFailedAttempt = 8;

struct ScanState {
  RCPtr<ObjectHeap> trailer;
  RCPtr<ObjectHeap> lastXRefStream;
  Reference catalog{-1, 0};
  std::vector<int32_t> objectStreams;
};

bool hasType(const Object& value, std::string_view type) {
  if (!value.is(ObjectType::kDictionary)) return false;
  Slot* slot = Dictionary(value).findSlot("Type");
  return slot->type == ObjectType::kName && cellText(*slot) == type;
}

}  // namespace

RebuiltXRefSection::RebuiltXRefSection(Store& store) : XRefSection(store, 0) { scan(); }

XRefEntry RebuiltXRefSection::lookupEntry(int32_t number) {
  if (number < 0 || static_cast<size_t>(number) >= m_entries.size()) return XRefEntry{};
  return m_entries[static_cast<size_t>(number)];
}

void RebuiltXRefSection::scan() {
  AppContext& context = m_store.context();
  const int64_t fileLength = m_store.file().length();
  ScanState state;
  InputStream in(m_store.file(), 0);
  in.skipLine();
  // One scratch heap for the numbers of every attempt: a heap per attempt
  // cost an allocation for every damaged byte.
  ObjectHeap scratch(context);
  const int64_t maxFailures = std::max(kMaxFailedAttempts, fileLength / kBytesPerFailedAttempt);
  int64_t failures = 0;
  bool more = true;
  while (more && failures <= maxFailures && in.refill(false)) {
    int64_t attemptStart = in.position();
    withTryFrame(
        context,
        [&] {
          in.skipWhitespaceAndComments();
          if (!in.refill(false)) {
            more = false;
            return;
          }
          if (*in.cursor() == 't') {
            in.expect("trailer");
            in.skipWhitespaceAndComments();
            RCPtr<ObjectHeap> heap = m_store.parseObject(in, nullptr, 0, false, false, true);
            if (heap->values().empty() || heap->value().type != ObjectType::kDictionary) {
              raiseMalformedData();
            }
            state.trailer = heap;
            return;
          }
          // An object header starts with a digit. The number reader takes any
          // other word (the "n" or "f" ending a table line) for 0 and would
          // swallow the "trailer" after it. Stepping over such a byte is no
          // failed attempt.
          if (!isDigit(*in.cursor())) {
            in.advance(1);
            return;
          }
          int64_t headerPosition = in.position();
          scratch.values().clear();
          readNumber(in, scratch.values());
          int32_t number = scratch.values().popInteger();
          int32_t generation = readInteger(in, scratch.values());
          in.skipWhitespaceAndComments();
          in.expect("obj");
          // Every object takes some bytes: a number beyond the file's length
          // is no real object (and must not grow the table).
          if (number < 0 || number > fileLength || generation < 0) raiseMalformedData();
          Reference reference{number, generation};
          RCPtr<ObjectHeap> heap = m_store.parseObject(in, &reference, 0, false, false, false);
          if (heap->values().empty()) raiseMalformedData();
          if (m_entries.size() <= static_cast<size_t>(number)) m_entries.resize(static_cast<size_t>(number) + 1);
          m_entries[static_cast<size_t>(number)] =
              XRefEntry{XRefEntry::kInUse, generation, headerPosition, 0};
          Object value(&heap->value(), heap.get(), nullptr);
          if (value.is(ObjectType::kDictionary) && Dictionary(value).isStream()) {
            in.findForward("endstream", std::numeric_limits<int64_t>::max());
          }
          if (hasType(value, "XRef")) state.lastXRefStream = heap;
          if (hasType(value, "ObjStm")) state.objectStreams.push_back(number);
          if (hasType(value, "Catalog")) state.catalog = reference;
          in.skipWhitespaceAndComments();
          in.expect("endobj");
        },
        [&](const ErrorRecord& error) {
          passOnThreadCancel(error);
          if (in.position() == attemptStart && in.refill(false)) in.advance(1);
          ++failures;
        });
  }
  if (failures > maxFailures) raiseMalformedData();
  takeTrailer(state.trailer ? state.trailer : state.lastXRefStream);
  if (!m_trailer && state.catalog.number >= 0) {
    // Neither keyword nor cross-reference stream: a trailer naming the
    // catalog.
    RCPtr<ObjectHeap> heap = newCounted<ObjectHeap>(context, context);
    heap->trailer = true;
    Container* body = newContainer(heap->heap(), 0, -1);
    auto* root = static_cast<Reference*>(heap->heap().alloc(sizeof(Reference)));
    *root = state.catalog;
    body->slots.push(textSlot(ObjectType::kName, newTextCell(heap->heap(), "Root", 4, 0)));
    body->slots.push(Slot{ObjectType::kReference, reinterpret_cast<uintptr_t>(root)});
    body->slots.push(textSlot(ObjectType::kName, newTextCell(heap->heap(), "Size", 4, 0)));
    body->slots.push(integerSlot(static_cast<int32_t>(m_entries.size())));
    heap->values().push(Slot{ObjectType::kDictionary, reinterpret_cast<uintptr_t>(body)});
    m_trailer = heap;
  }
  if (!m_trailer) raiseMalformedData();
  indexObjectStreams(state.objectStreams);
}

void RebuiltXRefSection::takeTrailer(RCPtr<ObjectHeap> heap) {
  if (heap) m_trailer = heap;
}

void RebuiltXRefSection::indexObjectStreams(const std::vector<int32_t>& streams) {
  // Objects stored in object streams: entries for numbers no object header
  // claimed. A damaged stream only loses its own objects.
  AppContext& context = m_store.context();
  for (int32_t streamNumber : streams) {
    withTryFrame(
        context,
        [&] {
          const XRefEntry& entry = m_entries[static_cast<size_t>(streamNumber)];
          InputStream in(m_store.file(), entry.position);
          Reference reference{streamNumber, entry.generation};
          RCPtr<ObjectHeap> heap = m_store.parseObject(in, &reference, 0, false, true, false);
          Dictionary stream(Object(&heap->value(), heap.get(), nullptr));
          int32_t count = stream.getInteger("N");
          RCPtr<BlockStream> data = m_store.openStreamData(stream, false);
          InputStream objects(*data);
          ObjectHeap scratch(context);
          for (int32_t i = 0; i < count; ++i) {
            int32_t number = readInteger(objects, scratch.values());
            readInteger(objects, scratch.values());  // the offset: not needed here
            if (number < 0 || number > m_store.file().length()) continue;
            if (m_entries.size() <= static_cast<size_t>(number)) m_entries.resize(static_cast<size_t>(number) + 1);
            XRefEntry& slot = m_entries[static_cast<size_t>(number)];
            if (slot.kind == XRefEntry::kNone) slot = XRefEntry{XRefEntry::kCompressed, 0, streamNumber, i};
          }
        },
        [](const ErrorRecord& error) { passOnThreadCancel(error); });
  }
}

}  // namespace quorrin::pdf::store
