// Attaching one item to another through anchor points (GPOS mark and
// cursive attachment), in font units.

#include "text/text_run.h"

namespace mtext::cts {

void ItemStyle::attachItems(TextRun* run, int32_t anchorItem, int32_t ax, int32_t ay,
                            int32_t attachedItem, int32_t bx, int32_t by, int32_t cursive,
                            int32_t rightToLeft) {
  bool odd = (TextRun::itemBidiLevel(run, anchorItem) & 1) != 0;
  int32_t axp = itemXOffsetUnits(run, anchorItem);
  int32_t ayp = itemYOffsetUnits(run, anchorItem);
  int32_t bxp = itemXOffsetUnits(run, attachedItem);
  int32_t byp = itemYOffsetUnits(run, attachedItem);
  if (cursive != 0) {
    int32_t axa = TextRun::itemAdvanceUnits(run, anchorItem);
    int32_t aya = itemAcrossAdvanceUnits(run, anchorItem);
    int32_t bxa = TextRun::itemAdvanceUnits(run, attachedItem);
    int32_t bya = itemAcrossAdvanceUnits(run, attachedItem);
    if (!odd) {
      // The current glyph ends at its exit; the next starts at its entry.
      setItemAdjustUnits(run, anchorItem, axp, ayp, axp + ax, ay - ayp);
      setItemAdjustUnits(run, attachedItem, -bx, -by, (bxa - bxp) - bx, (bya - byp) - by);
    } else {
      setItemAdjustUnits(run, anchorItem, -ax, -ay, (axa - axp) - ax, (aya - ayp) + ay);
      setItemAdjustUnits(run, attachedItem, bxp, byp, bx + bxp, by + byp);
    }
    TextRun::setItemCursiveRoot(run, rightToLeft != 0 ? anchorItem : attachedItem, 0);
  } else {
    int32_t dx = ax + axp - bx - bxp;
    int32_t dy = ay + ayp - by - byp;
    // The mark is placed from its own pen position: the advances between
    // the anchor item and it are taken back (left to right) or added (right
    // to left, where the mark's own advance lies between).
    if (!odd) {
      for (int32_t i = anchorItem; i < attachedItem; ++i) {
        dx -= TextRun::itemAdvanceUnits(run, i);
        dy -= itemAcrossAdvanceUnits(run, i);
      }
    } else {
      for (int32_t i = anchorItem + 1; i <= attachedItem; ++i) {
        dx += TextRun::itemAdvanceUnits(run, i);
        dy += itemAcrossAdvanceUnits(run, i);
      }
    }
    addItemOffsets(run, attachedItem, dx, dy, 0, 0);
    TextRun::setItemCursiveRoot(run, attachedItem, 0);
  }
  for (int32_t i = anchorItem + 1; i <= attachedItem; ++i) TextRun::setBoundaryBit8(run, i, 1);
}

}  // namespace mtext::cts
