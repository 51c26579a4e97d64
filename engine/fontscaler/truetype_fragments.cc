// Table fragments of the TrueType kind of glyph renderer: byte ranges of the
// font's TrueType tables lent to the TrueType glyph loader.
#include "fontscaler/font.h"
#include "fontscaler/font_instance.h"

namespace mtext::cts {

namespace {

constexpr uint32_t kFreeTag = 1;

FontTable tableOfTag(uint32_t tag) {
  switch (tag) {
    case makeTag('c', 'v', 't', ' '): return kTableCvt;
    case makeTag('f', 'p', 'g', 'm'): return kTableFpgm;
    case makeTag('g', 'l', 'y', 'f'): return kTableGlyf;
    case makeTag('h', 'd', 'm', 'x'): return kTableHdmx;
    case makeTag('l', 'o', 'c', 'a'): return kTableLoca;
    case makeTag('m', 'a', 'x', 'p'): return kTableMaxp;
    case makeTag('p', 'r', 'e', 'p'): return kTablePrep;
    default: return kFontTableCount;
  }
}

}  // namespace

const uint8_t* FontInstance::getTableFragment(uint32_t tag, uint32_t offset, uint32_t length, void* client) {
  auto* r = static_cast<FontInstance*>(client);
  FontTable table = tableOfTag(tag);
  TableWindow* window = table == kFontTableCount ? nullptr : r->m_font->tableWindow(table);
  if (window == nullptr) {
    setError(&r->m_status, kStatusTrueTypeFragmentTable);
    return nullptr;
  }
  // The first node without a locked span, else a new one at the end.
  FragmentNode** link = &r->m_fragments;
  FragmentNode* node = r->m_fragments;
  while (node != nullptr && node->span.base != nullptr) {
    link = &node->next;
    node = node->next;
  }
  if (node == nullptr) {
    node = static_cast<FragmentNode*>(allocZeroed(r->m_memory, sizeof(FragmentNode)));
    if (node == nullptr) {
      setError(&r->m_status, r->m_fragments == nullptr ? kStatusTrueTypeFragmentNoMemory : kStatusTrueTypeFragmentsNoMemory);
      return nullptr;
    }
    node->tag = kFreeTag;
    *link = node;
  }
  node->span = TableSpan();
  node->span.offset = offset;
  node->span.length = length;
  node->window = window;
  int32_t status = 0;
  window->lockSpan(&status, &node->span);
  if (status == 0 && node->span.length == int64_t(length) && node->span.pointer != nullptr) {
    node->tag = tag;
    return node->span.pointer;
  }
  if (node->span.base != nullptr) window->unlockSpan(&node->span);
  node->tag = kFreeTag;
  node->span.length = 0;
  node->span.offset = 0;
  return nullptr;
}

void FontInstance::releaseTableFragment(const void* pointer, void* client) {
  auto* r = static_cast<FontInstance*>(client);
  for (FragmentNode* node = r->m_fragments; node != nullptr; node = node->next) {
    if (node->span.base != nullptr && node->span.pointer == pointer) {
      node->window->unlockSpan(&node->span);
      node->tag = kFreeTag;
      return;
    }
  }
  setError(&r->m_status, kStatusTrueTypeFragmentNotFound);
}

void FontInstance::tearDownTrueType() {
  FragmentNode* node = m_fragments;
  while (node != nullptr) {
    FragmentNode* next = node->next;
    if (node->span.base != nullptr) node->window->unlockSpan(&node->span);
    m_memory->free(m_memory, node);
    node = next;
  }
  m_fragments = nullptr;
}

}  // namespace mtext::cts
