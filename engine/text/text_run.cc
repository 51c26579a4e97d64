/*
 * Keeps a run's items and boundaries in two arrays, n items between n + 1 boundaries. Appending
 * goes over the text twice, first to count and check it, then, once there is room, to decode it
 * into items. The first error sticks: after it neither growth nor appending does anything.
 * Teardown frees what the entries own, then the child runs, then the run's block.
 */
#include "text/text_run.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "text/text_run_internal.h"

namespace mtext::cts {
namespace {

// Boundary values written by appending have bit 31 set and the source position in the low 28 bits,
// so positions wrap at 2^28.
constexpr uint32_t kCharacterStart = 0x80000000u;
constexpr uint32_t kTagMask = 0x0FFFFFFFu;

// UTF-8, the engine's own text, read with its one-byte characters in line:
// two decoder calls per character cost more than most of them.
struct InlineUtf8 {
  int32_t operator()(const void* bytes, int32_t* position, int32_t stop) const {
    return nextUtf8Inline(bytes, position, stop);
  }
};

// Counts the code points of text[start, end); -1 when the decoder rejects the
// text or does not move forward within [start, end].
template <typename Decode>
int64_t countCodePoints(const void* text, int32_t start, int32_t end, Decode decode) {
  int64_t n = 0;
  int32_t position = start;
  while (position < end) {
    if constexpr (std::is_same_v<Decode, InlineUtf8>) {
      // Eight ASCII bytes are eight code points.
      const auto* bytes = static_cast<const uint8_t*>(text);
      for (uint64_t word; end - position >= 8; position += 8, n += 8) {
        std::memcpy(&word, bytes + position, 8);
        // A non-ASCII byte leaves position at this word; the decoder below takes one character,
        // then words are tried again.
        if ((word & 0x8080808080808080ull) != 0) break;
      }
      if (position >= end) break;
    }
    int32_t before = position;
    // Demanding progress keeps a decoder that stands still from looping here forever.
    if (decode(text, &position, end) < 0 || position <= before || position > end) return -1;
    ++n;
  }
  return n;
}

// The position after the first `count` code points of text[start, end)
// (all valid, as countCodePoints found them).
template <typename Decode>
int32_t positionAfter(const void* text, int32_t start, int32_t end, int64_t count, Decode decode) {
  int32_t position = start;
  for (int64_t i = 0; i < count; ++i) (void)decode(text, &position, end);
  return position;
}

}  // namespace

void RunDestroyer::operator()(TextRun* run) const { TextRun::destroy(run); }

// Null comes back only when the record itself cannot be allocated. If an array fails, the caller
// gets a run with its error set and no arrays, which must still be destroyed.
TextRun* TextRun::create(Client* client, int32_t* status, int32_t paragraphLevel) {
  void* block = client->allocate(client, sizeof(TextRun));
  if (block == nullptr) {
    cts::setError(status, kRunRecordFailed);
    return nullptr;
  }
  auto* run = new (block) TextRun(client, paragraphLevel);
  bool items = run->m_items.allocate(1);
  bool boundaries = run->m_boundaries.allocate(2);
  if (!items || !boundaries) {
    setError(run, !items ? kRunItemsFailed : kRunBoundariesFailed);
    run->m_items.reset();
    run->m_boundaries.reset();
    return run;
  }
  run->m_capacity = 1;
  run->m_boundaries[0] = {0, kFreshBoundarySettings, nullptr};
  return run;
}

TextRun::~TextRun() {
  releaseEntries();
  ChildRunNode* node = m_childList;
  while (node != nullptr) {
    ChildRunNode* next = node->next;
    destroy(node->run);
    releaseBlock(m_client, node);
    node = next;
  }
}

void TextRun::destroy(TextRun* run) {
  if (run == nullptr) return;
  // Read before the destructor runs, as it is still needed to free the run's own block.
  Client* client = run->m_client;
  run->~TextRun();
  releaseBlock(client, run);
}

void TextRun::releaseEntries() {
  if (!m_items || !m_boundaries) return;
  // Goes up to m_count itself, since the boundary after the last item can own an attachment too.
  for (int32_t i = 0; i <= m_count; ++i) {
    Boundary& boundary = m_boundaries[i];
    if (boundary.attachment == nullptr) continue;
    releaseBlock(m_client, boundary.attachment);
    boundary.attachment = nullptr;
  }
  // Most items own nothing: a character of the shared default style.
  const StyleRecord* shared = sharedDefaultStyle();
  for (int32_t i = 0; i < m_count; ++i) {
    const Item& item = m_items[i];
    const bool ownsRecords = item_flags::kKind.get(item.flags) >= 4 || (item.style != nullptr && item.style != shared);
    if (ownsRecords) releaseItemRecords(this, i);
  }
}

// Arrays, capacity, a recorded error and child runs all stay. The count drops only after the
// release, whose loops read it.
void TextRun::clear(TextRun* run) {
  run->releaseEntries();
  run->m_count = 0;
  run->m_letterSpacing = 0;
  run->m_replacements = 0;
  run->m_leftOut = 0;
}

bool TextRun::reserve(TextRun* run, int32_t n) {
  if (run->m_error != 0) return false;
  if (n <= run->m_capacity) return true;
  if (!run->m_items.resize(n)) {
    setError(run, kRunItemsFailed);
    return false;
  }
  if (!run->m_boundaries.resize(static_cast<int64_t>(n) + 1)) {
    setError(run, kRunBoundariesFailed);
    return false;
  }
  // Set only once both arrays have grown, so a failure halfway leaves the old figure.
  run->m_capacity = n;
  return true;
}

bool TextRun::reserveToAppend(TextRun* run, int64_t n) {
  const int32_t total = static_cast<int32_t>(std::min<int64_t>(n, kMaxItems));
  if (total <= run->m_capacity) return run->m_error == 0;
  // Growing by half spares repeated appends most reallocations: capacity 100 asked for 101 becomes
  // 150. From capacity 1 the half is 0, and the total asked for decides.
  return reserve(run, std::max(total, static_cast<int32_t>(std::min<int64_t>(
                                          kMaxItems, int64_t{run->m_capacity} + run->m_capacity / 2))));
}

void TextRun::appendText(TextRun* run, const void* text, int32_t start, int32_t end,
                         DecodeFunction decode, int32_t tag) {
  appendText(run, text, start, end, decode, tag, MakerFields{});
}

void TextRun::appendText(TextRun* run, const void* text, int32_t start, int32_t end, DecodeFunction decode, int32_t tag,
                         const MakerFields& fields) {
  if (decode == nextUtf8) return appendDecoded(run, text, start, end, InlineUtf8{}, tag, fields);
  appendDecoded(run, text, start, end, decode, tag, fields);
}

template <typename Decode>
void TextRun::appendDecoded(TextRun* run, const void* text, int32_t start, int32_t end, Decode decode, int32_t tag,
                            const MakerFields& fields) {
  if (start >= end || run->m_error != 0) return;
  // Because the whole range is checked first, ill-formed text adds no items, even where it lies
  // beyond the room left.
  int64_t n = countCodePoints(text, start, end, decode);
  if (n < 0) {
    setError(run, kRunInvalidText);
    return;
  }
  const int64_t room = kMaxItems - run->m_count;
  if (n > room) {
    // With room for 3 of 5 code points, m_leftOut grows by 2 and end moves to just after the
    // third.
    run->m_leftOut += n - room;
    end = positionAfter(text, start, end, room, decode);
    n = room;
    if (n == 0) return;
  }
  if (!reserveToAppend(run, run->m_count + n)) return;
  // Every item is a copy of one made here, its code and user value apart.
  Item made;
  initItem(&made);
  made.object = fields.object;
  made.font = fields.font;
  made.size = fields.scale;
  made.userData = fields.userData;
  made.fallback = fields.fallback;
  made.flags = item_flags::kLevel.put(made.flags, fields.level);
  // Fetched after reserving, which may move the arrays.
  Item* items = run->m_items.get();
  Boundary* boundaries = run->m_boundaries.get();
  int32_t i = run->m_count;
  int32_t userValue = fields.firstUserValue;
  int32_t position = start;
  uint32_t source = static_cast<uint32_t>(tag);
  // Only the value is rewritten: this boundary also closes the text before it, so its settings and
  // attachment stay.
  boundaries[i].value = (source & kTagMask) | kCharacterStart;
  while (position < end) {
    const int32_t before = position;
    Item& item = items[i];
    item = made;
    item.code = decode(text, &position, end);
    item.character = item.code;
    item.userValue = userValue;
    userValue += fields.userValueStep;
    source += static_cast<uint32_t>(position - before);
    // With tag 10, a one-byte and then a two-byte character give positions 10, 11 and 13.
    boundaries[++i] = {(source & kTagMask) | kCharacterStart, kFreshBoundarySettings, nullptr};
  }
  run->m_count = i;
}

void RunRecords::moveItems(TextRun* r, int32_t from, int32_t to, int32_t n) {
  if (n > 0) {
    std::memmove(&r->m_items[to], &r->m_items[from], static_cast<size_t>(n) * sizeof(Item));
  }
}

// Copies attachment pointers without transferring ownership: slots left behind still hold them, so
// the caller must overwrite those before releaseEntries could free a block twice.
void RunRecords::moveBoundaries(TextRun* r, int32_t from, int32_t to, int32_t n) {
  if (n > 0) {
    std::memmove(&r->m_boundaries[to], &r->m_boundaries[from],
                 static_cast<size_t>(n) * sizeof(Boundary));
  }
}

}  // namespace mtext::cts
