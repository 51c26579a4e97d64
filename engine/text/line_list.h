#pragma once

#include <cstdint>

#include "text/client_array.h"
#include "text/line_composition.h"

// The line slots that paragraph composition fills: the caller describes
// each line to come (width, progress flag, tab origin, how many lines of
// that shape follow) and composition writes back each line's lengths, tab
// flag and item range; the list owns each slot's glyph program. It also
// holds the tab stops and answers composition's tab-stop queries. Errors
// go to the list's own error word; the list keeps working after one.
namespace mtext::cts {

struct GlyphProgram;

constexpr int32_t kLineListFailed = 0x00511E01;
constexpr int32_t kLineSlotFailed = 0x006A1E01;
constexpr int32_t kLineSlotSplitFailed = 0x00F11E01;

struct LineSlot {
  float width;
  int32_t forceProgress;
  float tabOrigin;  // x of the line start; tab stops are relative to it
  float naturalLength;
  float setLength;
  int32_t hasTab;
  int32_t repeat;  // lines of this shape; a slot above 1 is split when taken
  GlyphProgram* program;  // owned
  int32_t lineStart;
  int32_t contentEnd;
  int32_t nextStart;
};

class LineList {
 public:
  // A list owned by the caller, or null after kLineListFailed in *status.
  static LineList* create(Client* client, int32_t* status);
  // Destroys every slot's program, then the slots and the list.
  static void destroy(LineList* list);
  // Appends a slot (the array grows by one); kLineSlotFailed adds nothing.
  static void addSlot(LineList* list, float width, int32_t forceProgress, float tabOrigin,
                      int32_t repeat);
  // The caller's stops, ascending by position; not copied, not owned.
  static void setTabStops(LineList* list, const TabStop* stops, int32_t count);
  // The next slot to set, splitting off a copy for the following line when
  // it repeats; -1 when none is left or after kLineSlotSplitFailed.
  static int32_t takeNextSlot(LineList* list);
  // The first stop after `position` for the slot, in absolute terms.
  static int32_t nextTabStop(const LineList* list, int32_t slot, float position, TabStop* out);

  static int32_t errorCode(const LineList* l) { return l->m_error; }
  static int32_t cursor(const LineList* l) { return l->m_cursor; }
  static int32_t count(const LineList* l) { return l->m_count; }

  // Slot fields; an index outside the list stores the accessor's code (kind
  // 2) and the getter returns 0, the setter nothing.
  static float slotWidth(LineList* l, int32_t i);
  static int32_t slotForceProgress(LineList* l, int32_t i);
  static void setSlotNaturalLength(LineList* l, int32_t i, float v);
  static void setSlotSetLength(LineList* l, int32_t i, float v);
  static void setSlotHasTab(LineList* l, int32_t i, int32_t v);
  static void slotRange(LineList* l, int32_t i, int32_t* start, int32_t* contentEnd,
                        int32_t* nextStart);
  static void setSlotRange(LineList* l, int32_t i, int32_t start, int32_t contentEnd,
                           int32_t nextStart);
  // Destroys the slot's previous program first.
  static void setSlotProgram(LineList* l, int32_t i, GlyphProgram* program);

 private:
  explicit LineList(Client* client) : m_client(client), m_slots(client) {}
  LineSlot* slot(int32_t i, int32_t code);
  template <typename T>
  T field(int32_t i, T LineSlot::*member, int32_t code);
  template <typename T>
  void setField(int32_t i, T LineSlot::*member, int32_t code, T value);

  int32_t m_error = 0;
  Client* m_client;
  int32_t m_count = 0;
  int32_t m_cursor = 0;
  ClientArray<LineSlot> m_slots;
  int32_t m_tabStopCount = 0;
  const TabStop* m_tabStops = nullptr;
};

// The tab-stop query that composition calls for one slot of a list.
struct LineListTabStops {
  TabStopQuery base;
  LineList* list;
  int32_t slot;
};
int32_t tabStopSource(TabStopQuery* source, float position, TabStop* out);

}  // namespace mtext::cts
