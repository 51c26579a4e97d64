#include <algorithm>
#include <climits>
#include <cstring>

#include "text/text_run.h"

// Structural edits of a run: splitting, merging, removing, moving, replacing
// and restoring items, nesting, child runs, annotation attachments, the
// position index and the trait mask.
namespace mtext::cts {
namespace {

constexpr uint32_t kSplitBoundarySettings = 0x4C;  // level 4, no break, joined

void release(Client* client, void* block) {
  if (block != nullptr) client->release(client, block);
}

void moveItemsTo(TextRun* run, int32_t from, int32_t to, int32_t n) {
  if (n > 0) std::memmove(&run->items[to], &run->items[from], static_cast<size_t>(n) * sizeof(Item));
}

void moveBoundariesTo(TextRun* run, int32_t from, int32_t to, int32_t n) {
  if (n > 0) {
    std::memmove(&run->boundaries[to], &run->boundaries[from],
                 static_cast<size_t>(n) * sizeof(Boundary));
  }
}

void releaseAttachment(TextRun* run, int32_t i) {
  release(run->m_client, run->boundaries[i].attachment);
  run->boundaries[i].attachment = nullptr;
}

// Releases an item's private style record with its saved run and merged list.
void releaseStyle(TextRun* run, int32_t i) {
  StyleRecord* style = run->items[i].style;
  if (style != nullptr && style != TextRun::sharedDefaultStyle()) {
    TextRun::destroy(style->savedRun);
    release(run->m_client, style->mergedList);
    release(run->m_client, style);
  }
  run->items[i].style = const_cast<StyleRecord*>(TextRun::sharedDefaultStyle());
}

// A private copy of a style record without its merged list and saved run.
StyleRecord* copyStyle(TextRun* run, const StyleRecord* source) {
  auto* style = static_cast<StyleRecord*>(run->m_client->allocate(run->m_client, sizeof(StyleRecord)));
  if (style == nullptr) {
    TextRun::setError(run, kRunStyleFailed);
    return nullptr;
  }
  *style = *source;
  style->mergedList = nullptr;
  style->savedRun = nullptr;
  return style;
}

// Clears the ownership of an item that another run has taken over.
void disown(Item* item) {
  item->style = nullptr;
  int32_t kind = static_cast<int32_t>(item->flags & 7);
  if (kind == 4) {
    item->object = nullptr;
    item->font = nullptr;
  } else if (kind == 5 || kind == 6) {
    item->object = nullptr;
  }
}

bool isMarkedBoundary(const TextRun* run, int32_t k) {
  return boundaryBit29or30(run->boundaries[k].value) != 0;
}

// Number of pairs of the merged list of the stretch [a, b).
int32_t mergedPairs(const TextRun* run, int32_t a, int32_t b) {
  int32_t n = 0;
  for (int32_t j = a; j < b; ++j) {
    n += TextRun::itemMergedCount(run, j);
    if (j > a && isMarkedBoundary(run, j)) ++n;
  }
  return n;
}

// Builds the merged-character list of the stretch [a, b) with n pairs.
int32_t* buildMergedList(TextRun* run, int32_t a, int32_t b, int32_t n) {
  size_t words = 2 * static_cast<size_t>(n) + 2;
  auto* list = static_cast<int32_t*>(run->m_client->allocate(run->m_client, words * sizeof(int32_t)));
  if (list == nullptr) {
    TextRun::setError(run, kRunMergedListFailed);
    return nullptr;
  }
  list[0] = n;
  size_t w = 1;
  int32_t flag = 0;
  for (int32_t j = a; j < b; ++j) {
    const int32_t* old = TextRun::itemMergedList(run, j);
    if (old != nullptr && old[0] > 0) {
      for (int32_t k = 0; k < old[0]; ++k) {
        list[w++] = k == 0 ? (old[1] | flag) : old[1 + 2 * k];
        list[w++] = old[2 + 2 * k];
      }
      flag = old[1 + 2 * old[0]];
    } else {
      flag |= TextRun::itemIsIgnorable(run, j) == 0 ? 1 : 0;
    }
    if (j + 1 < b && isMarkedBoundary(run, j + 1)) {
      list[w++] = flag;
      list[w++] = static_cast<int32_t>(run->boundaries[j + 1].value);
      flag = 0;
    }
  }
  list[w] = flag;
  return list;
}

// Gives item a the merged list of the stretch [a, b) when it has pairs.
void storeMergedList(TextRun* run, int32_t a, int32_t b) {
  int32_t n = mergedPairs(run, a, b);
  if (n <= 0) return;
  int32_t* list = buildMergedList(run, a, b, n);
  if (list == nullptr) return;
  StyleRecord* style = TextRun::privateStyle(run, a);
  if (style == nullptr) {
    release(run->m_client, list);
    return;
  }
  release(run->m_client, style->mergedList);
  style->mergedList = list;
}

// Searches the tags of an attached run for the first character-start entry
// with the tag.
int32_t boundaryOfTag(const TextRun* attached, int32_t tag) {
  for (int32_t k = 0; k <= attached->count; ++k) {
    uint32_t v = attached->boundaries[k].value;
    if (boundaryCharacterStart(v) != 0 && boundaryTag(v) == tag) return k;
  }
  return -1;
}

bool buildIndex(TextRun* run) {
  if (run->indexCount != 0) return true;
  int32_t n = collectBoundaryTags(run, run->count, nullptr, 0);
  if (n <= 0) return false;
  auto* index = static_cast<int32_t*>(
      run->m_client->allocate(run->m_client, static_cast<size_t>(n) * sizeof(int32_t)));
  if (index == nullptr) {
    TextRun::setError(run, kRunIndexFailed);
    return false;
  }
  collectBoundaryTags(run, run->count, reinterpret_cast<uint32_t*>(index), 0);
  run->index = index;
  run->indexCount = n;
  return true;
}

// k with tag(index[k]) <= position < tag(index[k + 1]); -1 outside.
int32_t indexInterval(const TextRun* run, int32_t position) {
  int32_t n = run->indexCount;
  auto tagAt = [&](int32_t k) { return boundaryTag(static_cast<uint32_t>(run->index[k])); };
  if (n < 2 || position < tagAt(0) || position >= tagAt(n - 1)) return -1;
  int32_t lo = 0;
  int32_t hi = n - 1;
  while (hi - lo > 1) {
    int32_t mid = lo + (hi - lo) / 2;
    if (tagAt(mid) <= position) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

bool qualifies(int32_t value, int32_t kind) {
  uint32_t v = static_cast<uint32_t>(value);
  return kind != 0 ? boundaryBit30(v) != 0 : boundaryBit29(v) != 0;
}

void orBit(uint32_t* word, int32_t base, int32_t value) {
  int32_t bit = std::min(base + value, 31);
  if (bit >= 0) *word |= 1u << bit;
}

struct TraitPlace {
  int32_t word;
  int32_t base;
};
const TraitPlace kTraitPlaces[14] = {{0, 0},  {0, 0},  {0, 5},  {0, 7},  {0, 10},
                                     {0, 13}, {0, 15}, {0, 19}, {1, 0},  {1, 11},
                                     {1, 13}, {1, 19}, {1, 21}, {1, 23}};
const uint32_t kLigatureLevelBits[8] = {1, 2, 6, 14, 30, 0, 0, 0};

}  // namespace

void TextRun::replaceItemWithCodes(TextRun* run, int32_t i, const int32_t* codes, int32_t n) {
  if (run->error != 0 || n <= 0) return;
  if (n == 1) {
    run->items[i].code = codes[0];
    return;
  }
  if (!reserve(run, run->count + n - 1)) return;
  moveItemsTo(run, i + 1, i + n, run->count - i - 1);
  moveBoundariesTo(run, i + 1, i + n, run->count - i);
  bool privateRecord = hasPrivateStyle(run, i);
  for (int32_t k = i + n - 1; k > i; --k) {
    run->items[k] = run->items[i];
    run->items[k].code = codes[k - i];
    if (privateRecord) {
      StyleRecord* copy = copyStyle(run, run->items[i].style);
      run->items[k].style = copy != nullptr ? copy : const_cast<StyleRecord*>(sharedDefaultStyle());
    }
    run->boundaries[k] = {0, kSplitBoundarySettings, nullptr};
  }
  run->items[i].code = codes[0];
  run->count += n - 1;
}

void TextRun::mergeItemRange(TextRun* run, int32_t start, int32_t end, int32_t code) {
  if (run->error != 0) return;
  run->items[start].code = code;
  if (end <= start + 1) return;
  int32_t mark = 1;
  for (int32_t j = start; j < end; ++j) mark &= itemIsMark(run, j);
  setItemIsMark(run, start, mark);
  storeMergedList(run, start, end);
  for (int32_t j = start + 1; j < end; ++j) {
    releaseStyle(run, j);
    releaseAttachment(run, j);
  }
  moveItemsTo(run, end, start + 1, run->count - end);
  moveBoundariesTo(run, end, start + 1, run->count - end + 1);
  run->count -= end - start - 1;
}

void TextRun::mergeItems(TextRun* run, const int32_t* positions, int32_t n, int32_t code) {
  if (run->error != 0 || n <= 0) return;
  int32_t first = positions[0];
  run->items[first].code = code;
  if (n == 1) return;
  int32_t last = positions[n - 1];
  int32_t mark = 1;
  for (int32_t k = 0; k < n; ++k) mark &= itemIsMark(run, positions[k]);
  setItemIsMark(run, first, mark);
  storeMergedList(run, first, last + 1);
  int32_t w = first + 1;
  int32_t next = 1;
  for (int32_t j = first + 1; j < run->count; ++j) {
    if (next < n && positions[next] == j) {
      ++next;
      releaseStyle(run, j);
      releaseAttachment(run, j);
      continue;
    }
    run->items[w] = run->items[j];
    run->boundaries[w] = run->boundaries[j];
    ++w;
  }
  run->boundaries[w] = run->boundaries[run->count];
  run->count = w;
}

void TextRun::removeItem(TextRun* run, int32_t i) {
  if (run->error != 0) return;
  releaseItemRecords(run, i);
  int32_t entry = i == 0 ? 1 : i;
  releaseAttachment(run, entry);
  moveItemsTo(run, i + 1, i, run->count - i - 1);
  moveBoundariesTo(run, entry + 1, entry, run->count - entry);
  run->count -= 1;
}

void TextRun::moveItems(TextRun* run, int32_t start, int32_t end, int32_t target) {
  int32_t m = end - start >= 2 ? 2 : 1;
  if (run->error != 0 || (start <= target && target <= end)) return;
  Item block[2] = {run->items[start], run->items[start + m - 1]};
  Boundary inner = run->boundaries[start + 1];
  // The entries around the moved items are rotated with them, so that every
  // entry keeps exactly one place.
  if (target < start) {
    Boundary freed = run->boundaries[start];
    moveItemsTo(run, target, target + m, start - target);
    moveBoundariesTo(run, target + 1, target + m + 1, start - target - 1);
    run->items[target] = block[0];
    if (m == 2) {
      run->items[target + 1] = block[1];
      run->boundaries[target + 1] = inner;
    }
    run->boundaries[target + m] = freed;
    return;
  }
  int32_t t = target - m;
  Boundary freed = run->boundaries[start + m];
  moveItemsTo(run, start + m, start, t - start);
  moveBoundariesTo(run, start + m + 1, start + 1, t - start - 1);
  run->boundaries[t] = freed;
  run->items[t] = block[0];
  if (m == 2) {
    run->items[t + 1] = block[1];
    run->boundaries[t + 1] = inner;
  }
}

int32_t TextRun::replaceItems(TextRun* run, int32_t start, int32_t end, TextRun* source,
                              int32_t first, int32_t last) {
  if (run->error != 0) return 0;
  int32_t d = (last - first) - (end - start);
  if (!reserve(run, run->count + std::max(d, 0))) return 0;
  TextRun* saved = create(run->m_client, &run->error, 0);
  if (saved == nullptr) return 0;
  if (!reserve(saved, end - start)) {
    setError(run, saved->error);
    destroy(saved);
    return 0;
  }
  for (int32_t j = start; j < end; ++j) saved->items[j - start] = run->items[j];
  for (int32_t k = start; k <= end; ++k) saved->boundaries[k - start] = run->boundaries[k];
  saved->boundaries[0].attachment = nullptr;  // entries start and end stay in the run
  saved->boundaries[end - start].attachment = nullptr;
  saved->count = end - start;
  moveItemsTo(run, end, end + d, run->count - end);
  moveBoundariesTo(run, end, end + d, run->count - end + 1);
  for (int32_t j = first; j < last; ++j) {
    run->items[start + j - first] = source->items[j];
    disown(&source->items[j]);
  }
  for (int32_t k = first + 1; k < last; ++k) {
    run->boundaries[start + k - first] = source->boundaries[k];
    source->boundaries[k].attachment = nullptr;
  }
  run->count += d;
  StyleRecord* style = privateStyle(run, start);
  if (style == nullptr) {
    destroy(saved);
    return 0;
  }
  destroy(style->savedRun);
  style->savedRun = saved;
  style->replacementCount = last - first;
  return d;
}

int32_t TextRun::restoreReplacedItems(TextRun* run, int32_t start, int32_t repeat) {
  int32_t total = 0;
  while (run->items[start].style != nullptr && run->items[start].style->savedRun != nullptr) {
    TextRun* saved = run->items[start].style->savedRun;
    int32_t r = run->items[start].style->replacementCount;
    int32_t b = saved->count;
    int32_t d = b - r;
    if (!reserve(run, run->count + std::max(d, 0))) return total;
    run->items[start].style->savedRun = nullptr;
    for (int32_t j = start; j < start + r; ++j) releaseItemRecords(run, j);
    for (int32_t k = start + 1; k < start + r; ++k) releaseAttachment(run, k);
    moveItemsTo(run, start + r, start + b, run->count - start - r);
    moveBoundariesTo(run, start + r, start + b, run->count - start - r + 1);
    for (int32_t j = 0; j < b; ++j) {
      run->items[start + j] = saved->items[j];
      disown(&saved->items[j]);
    }
    for (int32_t k = 1; k < b; ++k) {
      run->boundaries[start + k] = saved->boundaries[k];
      saved->boundaries[k].attachment = nullptr;
    }
    destroy(saved);
    run->count += d;
    total += d;
    if (repeat == 0) break;
  }
  return total;
}

void TextRun::nestRange(TextRun* run, int32_t start, int32_t end) {
  TextRun* child = create(run->m_client, &run->error, run->paragraphLevelValue);
  if (child == nullptr) return;
  if (run->error != 0 || !reserve(child, end - start)) {
    setError(run, child->error);
    destroy(child);
    return;
  }
  int32_t n = end - start;
  for (int32_t j = 0; j < n; ++j) child->items[j] = run->items[start + j];
  for (int32_t k = 0; k <= n; ++k) child->boundaries[k] = run->boundaries[start + k];
  child->boundaries[0].attachment = nullptr;  // entries start and end stay in the run
  child->boundaries[n].attachment = nullptr;
  child->count = n;
  child->letterSpacing = run->letterSpacing;
  Item* item = &run->items[start];
  setItemKind(run, start, 4);
  item->object = child;
  item->font = nullptr;
  item->style = const_cast<StyleRecord*>(sharedDefaultStyle());
  if (hasPrivateStyle(child, 0)) {
    StyleRecord* copy = copyStyle(run, child->items[0].style);
    if (copy != nullptr) item->style = copy;
  }
  moveItemsTo(run, end, start + 1, run->count - end);
  moveBoundariesTo(run, end, start + 1, run->count - end + 1);
  run->count -= n - 1;
}

void TextRun::appendNestedRun(TextRun* run, TextRun* child) {
  if (!reserve(run, run->count + 1)) return;
  Item* item = &run->items[run->count];
  initItem(item);
  item->object = child;
  setItemKind(run, run->count, 4);
  run->boundaries[run->count + 1] = {0, kFreshBoundarySettings, nullptr};
  run->count += 1;
}

ChildRunNode* TextRun::addChildRun(TextRun* run, int32_t paragraphLevel) {
  auto* node = static_cast<ChildRunNode*>(run->m_client->allocate(run->m_client, sizeof(ChildRunNode)));
  if (node == nullptr) {
    setError(run, kRunChildNodeFailed);
    return nullptr;
  }
  *node = ChildRunNode{};
  node->run = create(run->m_client, &run->error, paragraphLevel);
  node->next = run->childList;
  run->childList = node;
  return node;
}

void TextRun::setBoundaryAttachment(TextRun* run, int32_t i, int32_t slot, void* record,
                                    int32_t value) {
  if (slot < 0 || slot > 2) return;
  AttachmentRecord* a = run->boundaries[i].attachment;
  if (a == nullptr) {
    a = static_cast<AttachmentRecord*>(run->m_client->allocate(run->m_client, sizeof(AttachmentRecord)));
    if (a == nullptr) {
      setError(run, kRunAttachmentFailed);
      return;
    }
    std::memset(a, 0, sizeof *a);
    run->boundaries[i].attachment = a;
  }
  a->slotRecord[slot] = record;
  a->slotValue[slot] = value;
  a->placed = 0;
  if (slot != 2) return;
  for (int32_t j = i - 1; j >= 0; --j) {
    setFlag(run, j, 30, 1, 1);
    const AttachmentRecord* before = run->boundaries[j].attachment;
    if (before != nullptr && before->slotRecord[0] != nullptr) break;
  }
}

int32_t TextRun::boundaryAttachment(const TextRun* run, int32_t i, int32_t slot, int32_t exact,
                                    void** out) {
  const AttachmentRecord* a = run->boundaries[i].attachment;
  if (a == nullptr || slot < 0 || slot > 2) return -1;
  for (int32_t s : {slot, 1}) {
    if (a->slotRecord[s] != nullptr) {
      if (out != nullptr) *out = a->slotRecord[s];
      return a->slotValue[s];
    }
    if (exact != 0) break;
  }
  return -1;
}

void* TextRun::boundaryChildRun(const TextRun* run, int32_t i, int32_t* start,
                                int32_t* placedEnd, float* placedOffset) {
  const AttachmentRecord* a = run->boundaries[i].attachment;
  if (a == nullptr || a->placed == 0) return nullptr;
  int32_t slot = a->slotRecord[0] != nullptr ? 0 : 1;
  *start = a->slotValue[slot];
  *placedEnd = a->placedEnd;
  *placedOffset = a->placedOffset;
  return a->slotRecord[slot];
}

void TextRun::setAttachmentResult(TextRun* run, int32_t i, int32_t placedEnd, float placedOffset) {
  AttachmentRecord* a = run->boundaries[i].attachment;
  if (a == nullptr) return;
  a->placed = 1;
  a->placedEnd = placedEnd;
  a->placedOffset = placedOffset;
}

void TextRun::clearAttachmentResult(TextRun* run, int32_t i) {
  AttachmentRecord* a = run->boundaries[i].attachment;
  if (a != nullptr) a->placed = 0;
}

void TextRun::resolveAttachmentPositions(TextRun* run) {
  if (run->childList == nullptr) return;
  for (int32_t i = 0; i <= run->count; ++i) {
    AttachmentRecord* a = run->boundaries[i].attachment;
    if (a == nullptr) continue;
    for (int32_t s = 0; s < 3; ++s) {
      if (a->slotRecord[s] == nullptr) continue;
      // A tag that no entry of the attached run carries is left as it is.
      int32_t k = boundaryOfTag(static_cast<const TextRun*>(a->slotRecord[s]), a->slotValue[s]);
      if (k >= 0) a->slotValue[s] = k;
    }
  }
}

int32_t TextRun::nextMarkedPosition(TextRun* run, int32_t position, int32_t kind) {
  if (!buildIndex(run)) return -1;
  int32_t k = indexInterval(run, position);
  if (k < 0) return -1;
  for (int32_t j = k + 1; j < run->indexCount; ++j) {
    if (qualifies(run->index[j], kind)) return boundaryTag(static_cast<uint32_t>(run->index[j]));
  }
  return -1;
}

int32_t TextRun::previousMarkedPosition(TextRun* run, int32_t position, int32_t kind) {
  if (!buildIndex(run)) return -1;
  int32_t k = indexInterval(run, position);
  if (k < 0) return -1;
  for (int32_t j = k; j >= 0; --j) {
    if (qualifies(run->index[j], kind)) return boundaryTag(static_cast<uint32_t>(run->index[j]));
  }
  return -1;
}

void TextRun::collectTraits(const TextRun* run, int32_t start, int32_t end, uint32_t out[2]) {
  out[0] = 0;
  out[1] = 0;
  for (int32_t j = start; j < end; ++j) {
    orBit(&out[0], kTraitPlaces[1].base, itemCaseTransform(run, j));
    orBit(&out[0], kTraitPlaces[2].base, itemTitling(run, j));
    orBit(&out[0], kTraitPlaces[3].base, itemFigureStyle(run, j));
    orBit(&out[0], kTraitPlaces[4].base, itemFigureSpacing(run, j));
    orBit(&out[0], kTraitPlaces[5].base, itemSlashedZero(run, j));
    orBit(&out[1], kTraitPlaces[8].base, itemEastAsianVariant(run, j));
    orBit(&out[1], kTraitPlaces[9].base, itemKanaAlternates(run, j));
    orBit(&out[1], kTraitPlaces[10].base, itemEastAsianWidth(run, j));
    orBit(&out[1], kTraitPlaces[11].base, itemProportionalKana(run, j));
    orBit(&out[1], kTraitPlaces[12].base, itemProportionalAlternates(run, j));
    orBit(&out[1], kTraitPlaces[13].base, itemItalicForms(run, j));
    if (j + 1 < end) {
      orBit(&out[0], kTraitPlaces[6].base, boundaryBits6to7(run, j + 1));
      out[0] |= kLigatureLevelBits[boundaryBits0to2(run, j + 1)] << 19;
    }
  }
}

int32_t traitBit(const uint32_t mask[2], int32_t id, int32_t value) {
  if (id < 0 || id > 13) return 0;
  int32_t bit = std::min(kTraitPlaces[id].base + value, 31);
  if (bit < 0) return 0;
  return static_cast<int32_t>((mask[kTraitPlaces[id].word] >> bit) & 1);
}

int32_t collectBoundaryTags(const TextRun* run, int32_t count, uint32_t* values, int32_t index) {
  for (int32_t i = 0; i <= count; ++i) {
    uint32_t v = run->boundaries[i].value;
    if (boundaryBit29(v) != 0) {
      if (values != nullptr) values[index] = v;
      ++index;
    }
    if (i == count) break;
    int32_t kind = TextRun::itemKind(run, i);
    if (kind <= 3) {
      const int32_t* list = run->items[i].style != nullptr ? run->items[i].style->mergedList : nullptr;
      int32_t n = list != nullptr ? list[0] : 0;
      for (int32_t k = 0; k < n; ++k) {
        if (values != nullptr) values[index] = static_cast<uint32_t>(list[2 + 2 * k]);
        ++index;
      }
    } else if (kind == 4) {
      const TextRun* nested = TextRun::nestedRun(run, i);
      if (nested == nullptr) continue;
      // A position shared by the parent's boundary and the nested run's first
      // (or last) boundary is written once; only a word that was written is
      // stepped back over.
      if (boundaryBit29(v) != 0 && boundaryBit29(nested->boundaries[0].value) != 0) --index;
      index = collectBoundaryTags(nested, nested->count, values, index);
      if (boundaryBit29(nested->boundaries[nested->count].value) != 0 &&
          boundaryBit29(run->boundaries[i + 1].value) != 0) {
        --index;
      }
    }
  }
  return index;
}

}  // namespace mtext::cts
