#include "text/text_run.h"

#include <cstddef>
#include <cstring>
#include <limits>

#include "text/locale_record.h"

namespace mtext::cts {
namespace {

constexpr uint32_t kCharacterStart = 0x80000000u;
constexpr uint32_t kTagMask = 0x0FFFFFFFu;

const StyleRecord kDefaultStyle = {0.0f, 0x0303, nullptr, 0, 0.0f, 0.0f, 0.0f, nullptr,
                                   0,    1,      0,       0, 0,    0,    0.0f, 0};

void* allocate(Client* client, size_t size) { return client->allocate(client, size); }
void release(Client* client, void* block) {
  if (block != nullptr) client->release(client, block);
}

// Byte size of n records of `size` bytes, or 0 when it does not fit size_t.
size_t arrayBytes(int64_t n, size_t size) {
  if (n < 0 || static_cast<uint64_t>(n) > std::numeric_limits<size_t>::max() / size) return 0;
  return static_cast<size_t>(n) * size;
}

void releaseEntries(TextRun* run) {
  if (run->items == nullptr || run->boundaries == nullptr) return;
  for (int32_t i = 0; i < run->count; ++i) {
    release(run->m_client, run->boundaries[i].attachment);
    run->boundaries[i].attachment = nullptr;
    TextRun::releaseItemRecords(run, i);
  }
  release(run->m_client, run->boundaries[run->count].attachment);
  run->boundaries[run->count].attachment = nullptr;
}

// Counts the code points of text[start, end); -1 when the decoder rejects the
// text or does not move forward within [start, end].
int64_t countCodePoints(const void* text, int32_t start, int32_t end, DecodeFunction decode) {
  int64_t n = 0;
  int32_t position = start;
  while (position < end) {
    int32_t before = position;
    if (decode(text, &position, end) < 0 || position <= before || position > end) return -1;
    ++n;
  }
  return n;
}

template <typename T>
bool sameValue(T a, T b) {
  return a == b;
}

}  // namespace

const StyleRecord* TextRun::sharedDefaultStyle() { return &kDefaultStyle; }

void TextRun::initItem(Item* item) {
  std::memset(item, 0, sizeof *item);
  item->code = 0x20;
  item->character = 0x14;
  item->mirroredGlyph = -1;
  item->size = 1.0f;
  item->traits = 3u | (127u << 12);
  item->style = const_cast<StyleRecord*>(&kDefaultStyle);
}

TextRun* TextRun::create(Client* client, int32_t* status, int32_t paragraphLevel) {
  TextRun* run = static_cast<TextRun*>(allocate(client, sizeof(TextRun)));
  if (run == nullptr) {
    cts::setError(status, kRunRecordFailed);
    return nullptr;
  }
  std::memset(run, 0, sizeof *run);
  run->m_client = client;
  run->paragraphLevelValue = paragraphLevel;
  run->items = static_cast<Item*>(allocate(client, sizeof(Item)));
  run->boundaries = static_cast<Boundary*>(allocate(client, 2 * sizeof(Boundary)));
  if (run->items == nullptr || run->boundaries == nullptr) {
    setError(run, run->items == nullptr ? kRunItemsFailed : kRunBoundariesFailed);
    release(client, run->items);
    release(client, run->boundaries);
    run->items = nullptr;
    run->boundaries = nullptr;
    return run;
  }
  run->capacity = 1;
  run->boundaries[0] = {0, kFreshBoundarySettings, nullptr};
  return run;
}

void TextRun::destroy(TextRun* run) {
  if (run == nullptr) return;
  Client* client = run->m_client;
  releaseEntries(run);
  release(client, run->items);
  release(client, run->boundaries);
  ChildRunNode* node = run->childList;
  while (node != nullptr) {
    ChildRunNode* next = node->next;
    destroy(node->run);
    release(client, node);
    node = next;
  }
  if (run->indexCount != 0) release(client, run->index);
  release(client, run);
}

void TextRun::clear(TextRun* run) {
  releaseEntries(run);
  run->count = 0;
  run->letterSpacing = 0;
}

bool TextRun::reserve(TextRun* run, int32_t n) {
  if (run->error != 0) return false;
  if (n <= run->capacity) return true;
  size_t itemBytes = arrayBytes(n, sizeof(Item));
  size_t boundaryBytes = arrayBytes(static_cast<int64_t>(n) + 1, sizeof(Boundary));
  Item* items = itemBytes == 0 ? nullptr
                               : static_cast<Item*>(run->m_client->reallocate(
                                     run->m_client, run->items, itemBytes));
  if (items == nullptr) {
    setError(run, kRunItemsFailed);
    return false;
  }
  run->items = items;
  Boundary* boundaries = boundaryBytes == 0 ? nullptr
                                            : static_cast<Boundary*>(run->m_client->reallocate(
                                                  run->m_client, run->boundaries, boundaryBytes));
  if (boundaries == nullptr) {
    setError(run, kRunBoundariesFailed);
    return false;
  }
  run->boundaries = boundaries;
  run->capacity = n;
  return true;
}

void TextRun::appendText(TextRun* run, const void* text, int32_t start, int32_t end,
                         DecodeFunction decode, int32_t tag) {
  if (start >= end || run->error != 0) return;
  int64_t n = countCodePoints(text, start, end, decode);
  if (n < 0) {
    setError(run, kRunInvalidText);
    return;
  }
  int64_t total = run->count + n;
  if (total > std::numeric_limits<int32_t>::max() - 1) {
    setError(run, kRunItemsFailed);
    return;
  }
  if (!reserve(run, static_cast<int32_t>(total))) return;
  int32_t position = start;
  uint32_t source = static_cast<uint32_t>(tag);
  while (position < end) {
    int32_t i = run->count;
    run->boundaries[i].value = (source & kTagMask) | kCharacterStart;
    Item* item = &run->items[i];
    initItem(item);
    int32_t before = position;
    item->code = decode(text, &position, end);
    item->character = item->code;
    run->boundaries[i + 1] = {0, kFreshBoundarySettings, nullptr};
    source += static_cast<uint32_t>(position - before);
    run->count = i + 1;
  }
  run->boundaries[run->count] = {(source & kTagMask) | kCharacterStart, kFreshBoundarySettings,
                                 nullptr};
}

void TextRun::releaseItemRecords(TextRun* run, int32_t i) {
  Item* item = &run->items[i];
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
  if (item->style != nullptr && item->style != &kDefaultStyle) {
    destroy(item->style->savedRun);
    release(run->m_client, item->style->mergedList);
    release(run->m_client, item->style);
  }
  item->style = nullptr;
}

StyleRecord* TextRun::privateStyle(TextRun* run, int32_t i) {
  Item* item = &run->items[i];
  if (item->style != &kDefaultStyle && item->style != nullptr) return item->style;
  StyleRecord* style = static_cast<StyleRecord*>(allocate(run->m_client, sizeof(StyleRecord)));
  if (style == nullptr) {
    setError(run, kRunStyleFailed);
    return nullptr;
  }
  *style = kDefaultStyle;
  item->style = style;
  return style;
}

namespace {

// Stores value into the style member unless it is unchanged; false when the
// private record could not be made.
template <typename T>
bool storeStyle(TextRun* run, int32_t i, T StyleRecord::*member, T value) {
  if (sameValue(run->items[i].style->*member, value)) return true;
  StyleRecord* style = TextRun::privateStyle(run, i);
  if (style == nullptr) return false;
  style->*member = value;
  return true;
}

// Position values compared as integers or as floats.
bool storeUnits(TextRun* run, int32_t i, uint32_t StyleRecord::*member, int32_t value) {
  return storeStyle(run, i, member, static_cast<uint32_t>(value));
}

bool storeFloat(TextRun* run, int32_t i, uint32_t StyleRecord::*member, float value) {
  if (TextRun::asFloat(run->items[i].style->*member) == value) return true;
  StyleRecord* style = TextRun::privateStyle(run, i);
  if (style == nullptr) return false;
  style->*member = TextRun::fromFloat(value);
  return true;
}

}  // namespace

int32_t TextRun::setItemSpaceAfter(TextRun* run, int32_t i, float value) {
  int32_t c = run->items[i].character;
  float stored = value;
  if (value != 0.0f && c >= 0x0590 && c <= 0x05CF) stored = 0.0f;
  run->items[i].spaceAfter = stored;
  return value == 0.0f ? 1 : 0;
}

int32_t TextRun::isHebrewOrArabicItem(const TextRun* run, int32_t i) {
  if (itemKind(run, i) > 3) return 0;
  const auto* locale = static_cast<const LocaleRecord*>(run->items[i].object);
  if (locale == nullptr) return 0;
  const char* language = localeLanguage(locale);
  return (std::strcmp(language, "he") == 0 || std::strcmp(language, "ar") == 0) ? 1 : 0;
}

void TextRun::setItemStyleValues(TextRun* run, int32_t i, float shift, uint16_t codes) {
  if (!storeStyle(run, i, &StyleRecord::shift, shift)) return;
  storeStyle(run, i, &StyleRecord::baselineCodes, codes);
}

int32_t TextRun::setItemLetterSpacingBefore(TextRun* run, int32_t i, float value) {
  if (storeStyle(run, i, &StyleRecord::letterSpacingBefore, value) && value != 0.0f) {
    run->letterSpacing = 1;
  }
  return value == 0.0f ? 1 : 0;
}

int32_t TextRun::setItemLetterSpacingAfter(TextRun* run, int32_t i, float value) {
  if (storeStyle(run, i, &StyleRecord::letterSpacingAfter, value) && value != 0.0f) {
    run->letterSpacing = 1;
  }
  return value == 0.0f ? 1 : 0;
}

void TextRun::setItemBaselineShift(TextRun* run, int32_t i, float value) {
  storeStyle(run, i, &StyleRecord::baselineShift, value);
}

void TextRun::setItemLigatureComponent(TextRun* run, int32_t i, int32_t value) {
  storeStyle(run, i, &StyleRecord::ligatureComponent, static_cast<uint16_t>(value));
}

void TextRun::setItemComponentCount(TextRun* run, int32_t i, int32_t value) {
  storeStyle(run, i, &StyleRecord::componentCount, static_cast<uint16_t>(value));
}

void TextRun::setItemSpaceBefore(TextRun* run, int32_t i, float value) {
  storeStyle(run, i, &StyleRecord::spaceBefore, value);
}

void TextRun::setSetting(TextRun* run, int32_t i, int shift, int width, int32_t value) {
  uint16_t settings = run->items[i].style->settings;
  uint32_t word = settings;
  putBits(&word, shift, width, value);
  storeStyle(run, i, &StyleRecord::settings, static_cast<uint16_t>(word));
}

void TextRun::setItemAdjustUnits(TextRun* run, int32_t i, int32_t x, int32_t y,
                                 int32_t advance, int32_t across) {
  run->items[i].advance = static_cast<uint32_t>(advance);
  if (!storeUnits(run, i, &StyleRecord::xOffset, x)) return;
  if (!storeUnits(run, i, &StyleRecord::yOffset, y)) return;
  storeUnits(run, i, &StyleRecord::acrossAdvance, across);
}

void TextRun::setItemAdjust(TextRun* run, int32_t i, float x, float y, float advance,
                            float across) {
  run->items[i].advance = fromFloat(advance);
  if (!storeFloat(run, i, &StyleRecord::xOffset, x)) return;
  if (!storeFloat(run, i, &StyleRecord::yOffset, y)) return;
  storeFloat(run, i, &StyleRecord::acrossAdvance, across);
}

void TextRun::addItemOffsets(TextRun* run, int32_t i, int32_t dx, int32_t dy, int32_t dAdvance,
                             int32_t dAcross) {
  Item* item = &run->items[i];
  item->advance = static_cast<uint32_t>(item->advance + static_cast<uint32_t>(dAdvance));
  if (dx != 0 || dy != 0 || dAcross != 0) {
    StyleRecord* style = privateStyle(run, i);
    if (style == nullptr) return;
    style->xOffset += static_cast<uint32_t>(dx);
    style->yOffset += static_cast<uint32_t>(dy);
    style->acrossAdvance += static_cast<uint32_t>(dAcross);
  }
  if (dy != 0) setItemCursiveRoot(run, i, 0);
}

void TextRun::addItemAdjust(TextRun* run, int32_t i, float dx, float dy, float dAdvance,
                            float dAcross) {
  Item* item = &run->items[i];
  item->advance = fromFloat(asFloat(item->advance) + dAdvance);
  if (dx != 0.0f || dy != 0.0f || dAcross != 0.0f) {
    StyleRecord* style = privateStyle(run, i);
    if (style == nullptr) return;
    style->xOffset = fromFloat(asFloat(style->xOffset) + dx);
    style->yOffset = fromFloat(asFloat(style->yOffset) + dy);
    style->acrossAdvance = fromFloat(asFloat(style->acrossAdvance) + dAcross);
  }
  if (dy != 0.0f) setItemCursiveRoot(run, i, 0);
}

void TextRun::setItemExtraUnits(TextRun* run, int32_t i, int32_t left, int32_t right) {
  run->items[i].extent = static_cast<uint32_t>(right);
  storeUnits(run, i, &StyleRecord::extentLeft, left);
}

void TextRun::setItemExtra(TextRun* run, int32_t i, float left, float right) {
  run->items[i].extent = fromFloat(right);
  storeFloat(run, i, &StyleRecord::extentLeft, left);
}

void TextRun::addItemExtra(TextRun* run, int32_t i, float dLeft, float dRight) {
  StyleRecord* style = privateStyle(run, i);
  if (style == nullptr) return;
  style->extentLeft = fromFloat(asFloat(style->extentLeft) + dLeft);
  run->items[i].extent = fromFloat(asFloat(run->items[i].extent) + dRight);
}

void TextRun::setItemRecord32(TextRun* run, int32_t i, const uint32_t record[8]) {
  Item* item = &run->items[i];
  if (item->font == nullptr) {
    item->font = allocate(run->m_client, 8 * sizeof(uint32_t));
    if (item->font == nullptr) {
      setError(run, kRunRecord32Failed);
      return;
    }
  }
  std::memcpy(item->font, record, 8 * sizeof(uint32_t));
}

void TextRun::itemRecord32(const TextRun* run, int32_t i, uint32_t out[8]) {
  const void* record = run->items[i].font;
  if (record != nullptr) std::memcpy(out, record, 8 * sizeof(uint32_t));
}

void TextRun::setItemObjectBox(TextRun* run, int32_t i, intptr_t a, intptr_t b, intptr_t c,
                               intptr_t d) {
  Item* item = &run->items[i];
  if (item->object == nullptr) {
    item->object = allocate(run->m_client, 4 * sizeof(intptr_t));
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
  const intptr_t* box = static_cast<const intptr_t*>(run->items[i].object);
  *a = box == nullptr ? 0 : box[0];
  *b = box == nullptr ? 0 : box[1];
  *c = box == nullptr ? 0 : box[2];
  *d = box == nullptr ? 0 : box[3];
}

int32_t TextRun::clusterStart(const TextRun* run, int32_t i) {
  // Part of no cluster when no entry at or before i has the flag: entry 0.
  while (i > 0 && boundaryBit29(run->boundaries[i].value) == 0) --i;
  return i;
}

int32_t TextRun::clusterEnd(const TextRun* run, int32_t i, int32_t end) {
  if (i + 1 >= end) return i + 1;
  for (int32_t j = i + 1; j < end; ++j) {
    if (boundaryBit29(run->boundaries[j].value) != 0) return j;
  }
  return end;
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
    if (!same(run->items[i], run->items[j], j)) return j;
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

int32_t TextRun::userValueSpanEnd(const TextRun* run, int32_t i, int32_t end) {
  return spanEnd(run, i, end, [](const Item& a, const Item& b, int32_t) {
    return a.userValue == b.userValue;
  });
}

int32_t TextRun::userDataSpanEnd(const TextRun* run, int32_t i, int32_t end) {
  return spanEnd(run, i, end,
                 [](const Item& a, const Item& b, int32_t) { return a.userData == b.userData; });
}

int32_t TextRun::objectSpanEnd(const TextRun* run, int32_t i, int32_t end) {
  return spanEnd(run, i, end,
                 [](const Item& a, const Item& b, int32_t) { return a.object == b.object; });
}

int32_t TextRun::bidiLevelSpanEnd(const TextRun* run, int32_t i, int32_t end) {
  return spanEnd(run, i, end, [&](const Item&, const Item&, int32_t j) {
    return itemBidiLevel(run, i) == itemBidiLevel(run, j);
  });
}

int32_t TextRun::levelSpanEnd(const TextRun* run, int32_t i, int32_t end) {
  return spanEnd(run, i, end, [&](const Item&, const Item&, int32_t j) {
    return itemLevel(run, i) == itemLevel(run, j);
  });
}

int32_t TextRun::styleValuesSpanEnd(const TextRun* run, int32_t i, int32_t end) {
  return spanEnd(run, i, end, [](const Item& a, const Item& b, int32_t) {
    return a.style->shift == b.style->shift && a.style->baselineCodes == b.style->baselineCodes;
  });
}

}  // namespace mtext::cts
