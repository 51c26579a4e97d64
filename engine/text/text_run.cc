#include "text/text_run.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "text/locale_record.h"
#include "text/text_run_internal.h"

namespace mtext::cts {
namespace {

constexpr uint32_t kCharacterStart = 0x80000000u;
constexpr uint32_t kTagMask = 0x0FFFFFFFu;

void release(Client* client, void* block) {
  if (block != nullptr) client->release(client, block);
}

// Counts the code points of text[start, end); -1 when the decoder rejects the
// text or does not move forward within [start, end].
template <typename Decode>
int64_t countCodePoints(const void* text, int32_t start, int32_t end, Decode decode) {
  int64_t n = 0;
  int32_t position = start;
  while (position < end) {
    int32_t before = position;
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

void TextRun::initItem(Item* item) {
  std::memset(item, 0, sizeof *item);
  item->code = 0x20;
  item->character = 0x14;
  item->mirroredGlyph = -1;
  item->size = 1.0f;
  item->traits = item_traits::kScript.put(item_traits::kOrientation.put(0, 3), 127);
  item->style = defaultStyleSlot();
}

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
    release(m_client, node);
    node = next;
  }
}

void TextRun::destroy(TextRun* run) {
  if (run == nullptr) return;
  Client* client = run->m_client;
  run->~TextRun();
  release(client, run);
}

void TextRun::releaseEntries() {
  if (!m_items || !m_boundaries) return;
  for (int32_t i = 0; i < m_count; ++i) {
    release(m_client, m_boundaries[i].attachment);
    m_boundaries[i].attachment = nullptr;
    releaseItemRecords(this, i);
  }
  release(m_client, m_boundaries[m_count].attachment);
  m_boundaries[m_count].attachment = nullptr;
}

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
  run->m_capacity = n;
  return true;
}

bool TextRun::reserveToAppend(TextRun* run, int64_t n) {
  const int32_t total = static_cast<int32_t>(std::min<int64_t>(n, kMaxItems));
  if (total <= run->m_capacity) return run->m_error == 0;
  return reserve(run, std::max(total, static_cast<int32_t>(std::min<int64_t>(
                                          kMaxItems, int64_t{run->m_capacity} + run->m_capacity / 2))));
}

void TextRun::appendText(TextRun* run, const void* text, int32_t start, int32_t end,
                         DecodeFunction decode, int32_t tag) {
  // UTF-8, the engine's own text, is read with its one-byte characters in
  // line: two decoder calls per character cost more than most of them.
  if (decode == nextUtf8) {
    auto utf8 = [](const void* bytes, int32_t* position, int32_t stop) {
      return nextUtf8Inline(bytes, position, stop);
    };
    return appendDecoded(run, text, start, end, utf8, tag);
  }
  appendDecoded(run, text, start, end, decode, tag);
}

template <typename Decode>
void TextRun::appendDecoded(TextRun* run, const void* text, int32_t start, int32_t end, Decode decode, int32_t tag) {
  if (start >= end || run->m_error != 0) return;
  int64_t n = countCodePoints(text, start, end, decode);
  if (n < 0) {
    setError(run, kRunInvalidText);
    return;
  }
  const int64_t room = kMaxItems - run->m_count;
  if (n > room) {
    run->m_leftOut += n - room;
    end = positionAfter(text, start, end, room, decode);
    n = room;
    if (n == 0) return;
  }
  if (!reserveToAppend(run, run->m_count + n)) return;
  int32_t position = start;
  uint32_t source = static_cast<uint32_t>(tag);
  while (position < end) {
    int32_t i = run->m_count;
    run->m_boundaries[i].value = (source & kTagMask) | kCharacterStart;
    Item* item = &run->m_items[i];
    initItem(item);
    int32_t before = position;
    item->code = decode(text, &position, end);
    item->character = item->code;
    run->m_boundaries[i + 1] = {0, kFreshBoundarySettings, nullptr};
    source += static_cast<uint32_t>(position - before);
    run->m_count = i + 1;
  }
  run->m_boundaries[run->m_count] = {(source & kTagMask) | kCharacterStart,
                                     kFreshBoundarySettings, nullptr};
}

void TextRun::releaseItemRecords(TextRun* run, int32_t i) {
  Item* item = &run->m_items[i];
  int32_t kind = itemKind(run, i);
  if (kind == 4) {
    destroy(static_cast<TextRun*>(item->object));
    item->object = nullptr;
    release(run->m_client, item->font);
    item->font = nullptr;
  } else if (kind == 5 || kind == 6) {
    release(run->m_client, item->object);
    item->object = nullptr;
  }
  releaseStyle(run, i);
  item->style = nullptr;
}

int32_t TextRun::setItemSpaceAfter(TextRun* run, int32_t i, float value) {
  int32_t c = run->m_items[i].character;
  float stored = value;
  if (value != 0.0f && c >= 0x0590 && c <= 0x05CF) stored = 0.0f;
  run->m_items[i].spaceAfter = stored;
  return value == 0.0f ? 1 : 0;
}

int32_t TextRun::isHebrewOrArabicItem(const TextRun* run, int32_t i) {
  if (itemKind(run, i) > 3) return 0;
  const auto* locale = static_cast<const LocaleRecord*>(run->m_items[i].object);
  if (locale == nullptr) return 0;
  const char* language = localeLanguage(locale);
  return (std::strcmp(language, "he") == 0 || std::strcmp(language, "ar") == 0) ? 1 : 0;
}

void TextRun::setItemRecord32(TextRun* run, int32_t i, const uint32_t record[8]) {
  Item* item = &run->m_items[i];
  if (item->font == nullptr) {
    item->font = run->m_client->allocate(run->m_client, 8 * sizeof(uint32_t));
    if (item->font == nullptr) {
      setError(run, kRunRecord32Failed);
      return;
    }
  }
  std::memcpy(item->font, record, 8 * sizeof(uint32_t));
}

void TextRun::itemRecord32(const TextRun* run, int32_t i, uint32_t out[8]) {
  const void* record = run->m_items[i].font;
  if (record != nullptr) std::memcpy(out, record, 8 * sizeof(uint32_t));
}

void TextRun::setItemObjectBox(TextRun* run, int32_t i, intptr_t a, intptr_t b, intptr_t c,
                               intptr_t d) {
  Item* item = &run->m_items[i];
  if (item->object == nullptr) {
    item->object = run->m_client->allocate(run->m_client, 4 * sizeof(intptr_t));
    if (item->object == nullptr) {
      setError(run, kRunObjectBoxFailed);
      return;
    }
  }
  intptr_t* box = static_cast<intptr_t*>(item->object);
  box[0] = a;
  box[1] = b;
  box[2] = c;
  box[3] = d;
}

void TextRun::itemObjectBox(const TextRun* run, int32_t i, intptr_t* a, intptr_t* b,
                            intptr_t* c, intptr_t* d) {
  const intptr_t* box = static_cast<const intptr_t*>(run->m_items[i].object);
  *a = box == nullptr ? 0 : box[0];
  *b = box == nullptr ? 0 : box[1];
  *c = box == nullptr ? 0 : box[2];
  *d = box == nullptr ? 0 : box[3];
}

int32_t TextRun::clusterStart(const TextRun* run, int32_t i) {
  // Part of no cluster when no entry at or before i has the flag: entry 0.
  while (i > 0 && boundaryBit29(run->m_boundaries[i].value) == 0) --i;
  return i;
}

int32_t TextRun::nextBoundaryBit5(const TextRun* run, int32_t i, int32_t end) {
  if (i >= end) return i;
  for (int32_t j = i + 1; j < end; ++j) {
    if (boundaryBit5(run, j) != 0) return j;
  }
  return end;
}

int32_t TextRun::nextNestedItem(const TextRun* run, int32_t i, int32_t end) {
  if (i >= end) return i;
  for (int32_t j = i; j < end; ++j) {
    if (itemKind(run, j) == 4) return j;
  }
  return end;
}

namespace {

template <typename Same>
int32_t spanEnd(const TextRun* run, int32_t i, int32_t end, Same same) {
  if (i + 1 >= end) return i + 1;
  for (int32_t j = i + 1; j < end; ++j) {
    if (!same(RunRecords::item(run, i), RunRecords::item(run, j), j)) return j;
  }
  return end;
}

}  // namespace

int32_t TextRun::scriptSpanEnd(const TextRun* run, int32_t i, int32_t end) {
  return spanEnd(run, i, end, [&](const Item&, const Item&, int32_t j) {
    return itemScript(run, i) == itemScript(run, j);
  });
}

int32_t TextRun::fontSpanEnd(const TextRun* run, int32_t i, int32_t end) {
  return spanEnd(run, i, end,
                 [](const Item& a, const Item& b, int32_t) { return a.font == b.font; });
}

int32_t TextRun::scaleSpanEnd(const TextRun* run, int32_t i, int32_t end) {
  return spanEnd(run, i, end,
                 [](const Item& a, const Item& b, int32_t) { return a.size == b.size; });
}

void RunRecords::moveItems(TextRun* r, int32_t from, int32_t to, int32_t n) {
  if (n > 0) {
    std::memmove(&r->m_items[to], &r->m_items[from], static_cast<size_t>(n) * sizeof(Item));
  }
}

void RunRecords::moveBoundaries(TextRun* r, int32_t from, int32_t to, int32_t n) {
  if (n > 0) {
    std::memmove(&r->m_boundaries[to], &r->m_boundaries[from],
                 static_cast<size_t>(n) * sizeof(Boundary));
  }
}

}  // namespace mtext::cts
