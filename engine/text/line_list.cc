#include "text/line_list.h"

#include <new>

#include "text/glyph_program.h"

namespace mtext::cts {

LineList* LineList::create(Client* client, int32_t* status) {
  void* block = client->allocate(client, sizeof(LineList));
  if (block == nullptr) {
    setError(status, kLineListFailed);
    return nullptr;
  }
  return new (block) LineList(client);
}

void LineList::destroy(LineList* list) {
  if (list == nullptr) return;
  Client* client = list->m_client;
  for (int32_t i = 0; i < list->m_count; ++i) {
    GlyphProgram::destroy(client, list->m_slots[i].program);
  }
  list->~LineList();
  client->release(client, list);
}

void LineList::addSlot(LineList* l, float width, int32_t forceProgress, float tabOrigin,
                       int32_t repeat) {
  if (!l->m_slots.resize(int64_t(l->m_count) + 1)) {
    setError(&l->m_error, kLineSlotFailed);
    return;
  }
  l->m_slots[l->m_count++] = {width, forceProgress, tabOrigin, 0.0f, 0.0f, 0, repeat,
                              nullptr, -1, -1, -1};
}

void LineList::setTabStops(LineList* l, const TabStop* stops, int32_t count) {
  l->m_tabStops = stops;
  l->m_tabStopCount = count;
}

int32_t LineList::takeNextSlot(LineList* l) {
  int32_t c = l->m_cursor;
  if (c >= l->m_count) return -1;
  if (l->m_slots[c].repeat > 1) {
    if (!l->m_slots.resize(int64_t(l->m_count) + 1)) {
      setError(&l->m_error, kLineSlotSplitFailed);
      return -1;
    }
    for (int32_t k = l->m_count; k > c; --k) {
      l->m_slots[k] = l->m_slots[k - 1];
      l->m_slots[k].program = nullptr;  // slots not yet taken hold none
    }
    ++l->m_count;
    l->m_slots[c + 1].repeat = l->m_slots[c].repeat - 1;
  }
  l->m_slots[c].repeat = 0;
  l->m_cursor = c + 1;
  return c;
}

int32_t LineList::nextTabStop(const LineList* l, int32_t slot, float position, TabStop* out) {
  if (slot < 0 || slot >= l->m_count) return 0;
  float origin = l->m_slots[slot].tabOrigin;
  float d = position - origin;
  for (int32_t k = 0; k < l->m_tabStopCount; ++k) {
    if (l->m_tabStops[k].position > d) {
      *out = l->m_tabStops[k];
      out->position += origin;
      return 1;
    }
  }
  return 0;
}

int32_t tabStopSource(TabStopQuery* source, float position, TabStop* out) {
  auto* s = reinterpret_cast<LineListTabStops*>(source);
  return LineList::nextTabStop(s->list, s->slot, position, out);
}

LineSlot* LineList::slot(int32_t i, int32_t code) {
  if (i < 0 || i >= m_count) {
    setError(&m_error, code);
    return nullptr;
  }
  return &m_slots[i];
}

template <typename T>
T LineList::field(int32_t i, T LineSlot::*member, int32_t code) {
  LineSlot* s = slot(i, code);
  return s == nullptr ? T() : s->*member;
}

template <typename T>
void LineList::setField(int32_t i, T LineSlot::*member, int32_t code, T value) {
  if (LineSlot* s = slot(i, code)) s->*member = value;
}

float LineList::slotWidth(LineList* l, int32_t i) {
  return l->field(i, &LineSlot::width, 0x00821E02);
}
int32_t LineList::slotForceProgress(LineList* l, int32_t i) {
  return l->field(i, &LineSlot::forceProgress, 0x00961E02);
}
void LineList::setSlotNaturalLength(LineList* l, int32_t i, float v) {
  l->setField(i, &LineSlot::naturalLength, 0x00B31E02, v);
}
void LineList::setSlotSetLength(LineList* l, int32_t i, float v) {
  l->setField(i, &LineSlot::setLength, 0x00C61E02, v);
}
void LineList::setSlotHasTab(LineList* l, int32_t i, int32_t v) {
  l->setField(i, &LineSlot::hasTab, 0x00D91E02, v);
}
void LineList::slotRange(LineList* l, int32_t i, int32_t* start, int32_t* contentEnd,
                         int32_t* nextStart) {
  LineSlot* s = l->slot(i, 0x01151E02);
  *start = s == nullptr ? 0 : s->lineStart;
  *contentEnd = s == nullptr ? 0 : s->contentEnd;
  *nextStart = s == nullptr ? 0 : s->nextStart;
}
void LineList::setSlotRange(LineList* l, int32_t i, int32_t start, int32_t contentEnd,
                            int32_t nextStart) {
  if (LineSlot* s = l->slot(i, 0x01081E02)) {
    s->lineStart = start;
    s->contentEnd = contentEnd;
    s->nextStart = nextStart;
  }
}
void LineList::setSlotProgram(LineList* l, int32_t i, GlyphProgram* program) {
  LineSlot* s = l->slot(i, 0x01211E02);
  if (s == nullptr) return;
  GlyphProgram* old = s->program;
  s->program = program;
  if (old != program) GlyphProgram::destroy(l->m_client, old);
}

}  // namespace mtext::cts
