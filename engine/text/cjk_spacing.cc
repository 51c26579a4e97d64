/*
 * Provides the callbacks that createCjk hands to a new breaker as its rule table. cjkClassify
 * stores a class number on the items of a run, and the glue, letter spacing and edge rules work
 * from such numbers. cjkChoose reads the stored classes back, so a run has to be classified before
 * its candidates are compared. The alternativeTable value, taken from the client at creation,
 * switches the pair tables and also changes how dashes, spaces and break candidates are treated.
 */
#include "text/line_breaker.h"

#include <climits>
#include <cstring>

#include "text/geometry_helpers.h"
#include "text/line_breaker_internal.h"
#include "text/text_run.h"
#include "text/unicode_properties.h"

// The CJK rule set of the line breaker: 40 spacing classes, trim classes of
// full-width punctuation, pair glue from a two-level table (class to group,
// group pair to spacing pattern, pattern to glue record) and the choice
// between break candidates around punctuation.
namespace mtext::cts {
namespace {

#include "text/cjk_tables.inc"

// Group of each of the 40 spacing classes in the standard pair table.
const uint8_t kStandardGroup[40] = {0, 1, 1, 0, 2, 3, 3, 3, 4, 4, 4, 9, 9, 8, 8, 5, 5, 5, 7, 7, 6, 10, 12, 13, 14, 11, 11, 11, 15, 15, 15, 15, 16, 17, 18, 19, 21, 21, 20, 0};
// Spacing pattern of each (first group, second group) cell.
const uint8_t kStandardCells[22][22] = {
    {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
    {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
    {10, 10, 23, 15, 10, 10, 10, 8, 10, 10, 23, 23, 23, 23, 10, 23, 10, 18, 18, 18, 24, 18},
    {10, 10, 10, 10, 10, 10, 10, 8, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
    {10, 11, 14, 14, 10, 2, 2, 8, 10, 10, 14, 2, 14, 14, 24, 14, 10, 14, 14, 14, 14, 14},
    {10, 10, 24, 15, 10, 10, 10, 8, 10, 10, 24, 10, 24, 24, 24, 24, 10, 24, 24, 24, 24, 24},
    {10, 10, 24, 15, 10, 10, 10, 8, 10, 10, 24, 10, 24, 24, 24, 24, 10, 18, 18, 18, 24, 18},
    {10, 13, 16, 16, 5, 5, 5, 4, 5, 5, 16, 5, 16, 16, 16, 16, 5, 16, 16, 16, 16, 16},
    {10, 0, 20, 20, 10, 3, 3, 1, 10, 10, 20, 3, 20, 20, 20, 20, 10, 20, 20, 20, 20, 20},
    {10, 11, 14, 14, 10, 2, 2, 12, 10, 10, 14, 2, 14, 14, 14, 14, 10, 14, 14, 14, 14, 14},
    {10, 10, 23, 15, 10, 10, 10, 8, 10, 10, 23, 23, 23, 23, 24, 23, 10, 23, 24, 24, 24, 23},
    {10, 10, 23, 15, 10, 10, 10, 8, 10, 10, 24, 23, 23, 23, 24, 23, 10, 18, 18, 18, 24, 18},
    {10, 10, 23, 7, 10, 10, 10, 8, 10, 10, 23, 23, 23, 23, 10, 23, 10, 23, 10, 23, 24, 23},
    {10, 10, 23, 15, 10, 10, 10, 8, 10, 10, 23, 23, 23, 23, 24, 23, 10, 23, 23, 23, 24, 23},
    {10, 10, 24, 24, 10, 10, 10, 8, 10, 10, 24, 10, 24, 24, 24, 24, 10, 24, 24, 24, 24, 24},
    {10, 10, 23, 15, 10, 10, 10, 8, 10, 10, 23, 23, 23, 23, 24, 23, 10, 18, 18, 18, 24, 18},
    {10, 10, 23, 15, 10, 10, 10, 8, 10, 10, 23, 23, 23, 23, 24, 23, 10, 23, 23, 23, 24, 23},
    {10, 10, 19, 15, 10, 10, 10, 8, 10, 10, 23, 19, 23, 23, 24, 19, 10, 23, 23, 23, 24, 23},
    {10, 10, 19, 15, 10, 10, 10, 8, 10, 10, 23, 19, 23, 10, 24, 19, 10, 23, 10, 22, 24, 10},
    {10, 10, 19, 15, 10, 10, 10, 8, 10, 10, 23, 19, 23, 23, 24, 19, 10, 23, 21, 10, 24, 10},
    {10, 10, 10, 15, 10, 24, 24, 17, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 24},
    {10, 10, 9, 15, 10, 10, 10, 8, 10, 10, 23, 19, 23, 23, 10, 19, 10, 10, 10, 6, 24, 10},
};
// Six 5-bit record numbers a pattern: bits 0-14 "before" for variants 0-2,
// bits 15-29 "after" for variants 0-2.
const uint32_t kStandardPatterns[25] = {
    0x1D470000, 0x25188D08, 0x25188000, 0x294A0000, 0x06840D08,
    0x06840000, 0x06A60000, 0x00004A31, 0x00000D08, 0x00000D4C,
    0x00000000, 0x1C070000, 0x24088D08, 0x00030000, 0x20F78842,
    0x042141EF, 0x08738842, 0x042110E7, 0x0AD68000, 0x000015AD,
    0x27398842, 0x08958842, 0x08420842, 0x02108421, 0x04210842,
};
// An entry's position is its number: the patterns, cjkClassGlue (21) and cjkSpreadGlue (1) refer
// to it, so entries cannot be reordered. A 5-bit field can hold 31 but the table ends at 21, so a
// new pattern must stay within that.
const GlueSpec kStandardRecords[] = {
    {0, 0.0f, 0.0f, 0.0f, 0, -1},  // 0: no glue
    {-1, 0.0f, 0.0f, 0.125f, 2, 0},  // 1
    {-1, 0.0f, 0.0f, 0.0f, -1, 0},  // 2
    {-1, 0.25f, 0.25f, 0.25f, -1, -1},  // 3
    {-1, 0.25f, 0.25f, 0.25f, -1, 0},  // 4
    {-1, 0.25f, 0.25f, 0.5f, 1, 0},  // 5
    {2, 0.0f, 0.25f, 0.25f, -1, -1},  // 6
    {3, 0.0f, 0.25f, 0.25f, -1, 0},  // 7
    {3, 0.0f, 0.25f, 0.25f, -1, -1},  // 8
    {3, 0.125f, 0.25f, 0.25f, -1, 0},  // 9
    {3, 0.125f, 0.25f, 0.25f, -1, -1},  // 10
    {5, 0.125f, 0.25f, 0.25f, -1, 0},  // 11
    {5, 0.125f, 0.25f, 0.25f, -1, -1},  // 12
    {5, 0.125f, 0.25f, 0.5f, 1, 0},  // 13
    {1, 0.0f, 0.5f, 0.5f, -1, -1},  // 14
    {4, 0.0f, 0.5f, 0.5f, -1, 0},  // 15
    {4, 0.25f, 0.5f, 0.5f, -1, 0},  // 16
    {4, 0.0f, 0.5f, 0.5f, -1, -1},  // 17
    {4, 0.25f, 0.5f, 0.5f, -1, -1},  // 18
    {-1, 0.5f, 0.5f, 0.5f, -1, 0},  // 19
    {-1, 0.5f, 0.5f, 0.5f, -1, -1},  // 20
    {0, 0.5f, 1.0f, 1.5f, 0, 0},  // 21
};
// Group 0 has an all-zero row and column in the cells below, so classes 0-3, 32-35 and 39 get no
// pair glue on either side.
const uint8_t kAlternativeGroup[40] = {0, 0, 0, 0, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 12, 13, 8, 7, 9, 10, 11, 12, 13, 14, 14, 14, 2, 2, 2, 15, 0, 0, 0, 0, 1, 1, 16, 0};
// "after" record in the high nibble, "before" in the low one.
const uint8_t kAlternativeCells[17][17] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x03, 0x07, 0x00, 0x00, 0x00, 0x04, 0x04, 0x30, 0x00, 0x30, 0x10, 0x00, 0x03, 0x03, 0x00},
    {0x00, 0x30, 0x10, 0x07, 0x10, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x10, 0x10, 0x00},
    {0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x00, 0x10, 0x00},
    {0x00, 0x70, 0x70, 0x70, 0x00, 0x00, 0x00, 0x04, 0x04, 0x70, 0x70, 0x70, 0x70, 0x00, 0x70, 0x70, 0x00},
    {0x00, 0x60, 0x60, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x60, 0x60, 0x60, 0x60, 0x00, 0x60, 0x60, 0x00},
    {0x00, 0x50, 0x50, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x00},
    {0x00, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x04, 0x04, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x00},
    {0x00, 0x40, 0x40, 0x40, 0x40, 0x00, 0x00, 0x04, 0x04, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x00},
    {0x00, 0x30, 0x10, 0x40, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x00, 0x10, 0x00},
    {0x00, 0x00, 0x10, 0x07, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x00, 0x10, 0x10, 0x00, 0x10, 0x10, 0x00},
    {0x00, 0x00, 0x10, 0x07, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x10, 0x10, 0x00},
    {0x00, 0x30, 0x10, 0x07, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x10, 0x10, 0x00},
    {0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x00, 0x10, 0x00},
    {0x00, 0x30, 0x10, 0x07, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x10, 0x10, 0x00},
    {0x00, 0x20, 0x10, 0x07, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x10, 0x10, 0x00},
    {0x00, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
};
// Numbered by the nibbles of kAlternativeCells, which must not exceed 7. cjkPairGlue turns number
// 0 into a null pointer.
const GlueSpec kAlternativeRecords[] = {
    {0, 0.0f, 0.0f, 0.0f, 0, -1},  // 0: no glue
    {0, 0.0f, 0.0f, 1.0f, 0, 0},  // 1
    {0, 0.0f, 0.0f, 0.5f, 0, 0},  // 2
    {0, 0.125f, 0.25f, 0.5f, 0, 0},  // 3
    {1, 0.0f, 0.25f, 0.25f, 1, 1},  // 4
    {0, 0.0f, 0.5f, 0.5f, 0, 0},  // 5
    {2, 0.0f, 0.5f, 0.5f, 2, 2},  // 6
    {3, 0.0f, 0.5f, 0.5f, 3, 3},  // 7
};

// These numbers must agree with the classes in kCjkClassTable and with the positions in both group
// arrays. Class 38, for example, is group 20 in the standard table and group 16 in the alternative
// one.
constexpr int32_t kClassLineBreak = 2;
constexpr int32_t kClassIdeographicSpace = 24;
constexpr int32_t kClassOther = 30;
constexpr int32_t kClassWestern = 37;
constexpr int32_t kClassSpace = 38;

bool usesAlternative(const LineBreaker* b) { return b->alternativeTable == 1; }

// The first code of a cluster decides the class of all its items, so a cluster never carries mixed
// classes. The loop advances by whole clusters and relies on clusterEnd returning more than i.
void cjkClassify(LineBreaker* breaker, TextRun* run, int32_t start, int32_t end) {
  for (int32_t i = start; i < end;) {
    int32_t e = TextRun::clusterEnd(run, i, end);
    int32_t c = TextRun::itemCode(run, i);
    int32_t sideways = isSideways(TextRun::itemLevel(run, i));
    int32_t cls;
    // The en dash bypasses the class table because its class depends on the pair table in use: 17
    // in the standard one, otherwise 30 when sideways and 37 when upright.
    if (c == 0x2013) {
      cls = !usesAlternative(breaker) ? 17 : (sideways != 0 ? kClassOther : kClassWestern);
    } else {
      cls = cjkSpacingClass(c, sideways);
    }
    // A space that shares its cluster with further items must not act as a plain space, or
    // cjkDefers and cjkClassGlue would treat the whole cluster as one.
    if (cls == kClassSpace && e - i > 1) cls = kClassWestern;
    for (int32_t j = i; j < e; ++j) TextRun::setItemBreakClass(run, j, cls);
    i = e;
  }
}

int32_t cjkTrim(const LineBreaker*, int32_t code, int32_t sideways) {
  return cjkTrimClass(code, sideways);
}

int32_t cjkDefers(const LineBreaker* b, int32_t cls, int32_t) {
  if (cls == kClassLineBreak || cls == kClassSpace) return 1;
  // Unlike the two classes above, the ideographic space follows a breaker setting, which createCjk
  // turns on.
  if (cls == kClassIdeographicSpace) return b->ideographicSpaceTrailing;
  return 0;
}

const GlueSpec* cjkClassGlue(const LineBreaker* b, int32_t cls) {
  // The alternative table gives spaces their glue through pair cells instead, where row 16 holds
  // 0x20. This test is for 0 while usesAlternative tests for 1, so any other client answer keeps
  // the standard pairs but gives spaces no class glue.
  return (cls == kClassSpace && b->alternativeTable == 0) ? &kStandardRecords[21] : nullptr;
}

bool validClass(int32_t cls) { return cls >= 0 && cls < 40; }

// Glue on one side of the item of class `own`: side 0 is the space after it, any other side the
// space before it. Class 37 followed by class 30 reads standard cell [21][15], pattern 19
// (0x15AD). Asked for class 37, side 0 yields record 0 and thus null; asked for class 30, side 1
// yields record 13, or record 5 with variant 2.
const GlueSpec* cjkPairGlue(const LineBreaker* b, int32_t own, int32_t neighbour, int32_t side) {
  // The classes index the 40-entry group arrays directly, so anything outside 0 to 39 has to stop
  // here.
  if (!validClass(own) || !validClass(neighbour)) return nullptr;
  // The tables are indexed in text order, so the operands are swapped when the neighbour comes
  // first.
  int32_t first = side == 0 ? own : neighbour;
  int32_t second = side == 0 ? neighbour : own;
  if (usesAlternative(b)) {
    uint8_t cell = kAlternativeCells[kAlternativeGroup[first]][kAlternativeGroup[second]];
    int32_t record = side == 0 ? cell >> 4 : cell & 0x0F;
    return record == 0 ? nullptr : &kAlternativeRecords[record];
  }
  // An unknown variant falls back to 0, which keeps the shift on one of the six 5-bit fields.
  int32_t variant = (b->spacingVariant >= 0 && b->spacingVariant <= 2) ? b->spacingVariant : 0;
  uint32_t pattern = kStandardPatterns[kStandardCells[kStandardGroup[first]][kStandardGroup[second]]];
  int32_t shift = 5 * variant + (side == 0 ? 15 : 0);
  int32_t record = static_cast<int32_t>((pattern >> shift) & 0x1F);
  return record == 0 ? nullptr : &kStandardRecords[record];
}

int32_t cjkLetterSpacing(const LineBreaker*, int32_t own, int32_t neighbour, int32_t) {
  // The test is not symmetric: class 1 suppresses letter spacing on either side, class 2 only as
  // the neighbour.
  return (own == 1 || neighbour == 1 || neighbour == 2) ? 0 : 1;
}

int32_t cjkPlainFirst(const LineBreaker*, int32_t, int32_t) { return 0; }
int32_t cjkAccepts(const LineBreaker*, const GlueAccumulator*) { return 1; }
const GlueSpec* cjkSpreadGlue(const LineBreaker*) { return &kStandardRecords[1]; }

// Mode 0 gives no weight, mode 2 ignores the side and defaults to 1, and any other mode depends on
// the side and defaults to 0. Class 6 gets 0.5 on both sides in mode 2, but in mode 1 only on side
// 0; classes 8 to 14 get it only on the other side.
float cjkEdgeWeight(int32_t cls, int32_t side, int32_t mode) {
  if (mode == 0) return 0.0f;
  if (mode == 2) {
    if (cls >= 5 && cls <= 14) return 0.5f;
    if (cls == 15 || cls == 18 || cls == 19) return 0.25f;
    if (cls == 21 || (cls >= 25 && cls <= 29)) return 0.5f;
    return 1.0f;
  }
  if (cls >= 5 && cls <= 7) return side == 0 ? 0.5f : 0.0f;
  if (cls >= 8 && cls <= 14) return side == 0 ? 0.0f : 0.5f;
  if (cls == 15 || cls == 18 || cls == 19) return 0.25f;
  if (cls == 21 || (cls >= 25 && cls <= 29)) return 0.5f;
  return 0.0f;
}

// Whether a line that would start at item p and end before item q breaks
// badly around punctuation.
bool pairQualifies(const LineBreaker* b, const TextRun* run, int32_t p, int32_t q) {
  int32_t count = TextRun::itemCount(run);
  // A position outside the run becomes class -1, which matches none of the tests below. The end q
  // is exclusive, so the last item of the line is q - 1.
  int32_t c1 = (p >= 0 && p < count) ? TextRun::itemBreakClass(run, p) : -1;
  int32_t c2 = (q - 1 >= 0 && q - 1 < count) ? TextRun::itemBreakClass(run, q - 1) : -1;
  if (c1 >= 5 && c1 <= 7) return true;
  if ((c2 >= 5 && c2 <= 21) || (c2 >= 25 && c2 <= 27)) return true;
  return !usesAlternative(b) && c1 == kClassWestern && c2 == kClassWestern;
}

// *choice is 1 for candidate A and 0 for candidate B. Mode 1 takes the earlier one, mode 2 leaves
// it to chooseByFit, and modes from 3 up take A. Otherwise the earlier one wins unless the items
// between them qualify and the later one can still fit. With standard tables, A at 10, B at 12 and
// a class 5 item at 10, B is chosen if it fits. *fitClass stays 0 except in mode 2.
void cjkChoose(const LineBreaker* b, const GlueAccumulator* a, int32_t positionA,
               const GlueAccumulator* bAcc, int32_t positionB, float width, const TextRun* run,
               int32_t* choice, int32_t* fitClass) {
  // The alternative table counts A as the earlier candidate whatever the positions are, so mode 1
  // then picks A every time.
  bool first = positionA < positionB || usesAlternative(b);
  *fitClass = 0;
  if (b->mode == 1) {
    *choice = first ? 1 : 0;
    return;
  }
  if (b->mode == 2) {
    chooseByFit(a, bAcc, width, choice, fitClass);
    return;
  }
  if (b->mode >= 3) {
    *choice = 1;
    return;
  }
  int32_t p = first ? positionA : positionB;
  int32_t q = first ? positionB : positionA;
  const GlueAccumulator* tested = first ? bAcc : a;
  bool late = pairQualifies(b, run, p, q) && GlueAccumulator::canFit(tested, width) != 0;
  *choice = (late ? !first : first) ? 1 : 0;
}

}  // namespace

int32_t cjkSpacingClass(int32_t code, int32_t sideways) {
  uint32_t entry = findRangeEntry(kCjkClassTable, kCjkClassEnd128, kCjkClassEnd256,
                                  kCjkClassCount, code);
  // Bit 21 enables the entry for upright text and bit 22 for sideways text. A code whose class
  // does not apply in the requested orientation is reported as class 30.
  uint32_t flag = sideways != 0 ? (1u << 22) : (1u << 21);
  if ((entry & flag) == 0) return kClassOther;
  return static_cast<int32_t>(entry >> 23);
}

int32_t cjkTrimClass(int32_t code, int32_t sideways) {
  uint32_t entry = findMaskedEntry(kCjkTrimList, kCjkTrimCount, 0x1FFFFF,
                                   static_cast<uint32_t>(code) & 0x1FFFFF,
                                   (3u << 21) | (3u << 25));
  // The lookup key keeps only 21 bits, so 0x203001 would be found as 0x3001. Codes outside the
  // Unicode range are therefore overridden here and give 3 in both orientations.
  if (code < 0 || code > 0x10FFFF) entry = (3u << 21) | (3u << 25);
  return static_cast<int32_t>(sideways != 0 ? (entry >> 25) & 3 : (entry >> 21) & 3);
}

LineBreaker* LineBreaker::createCjk(Client* client, int32_t* status, const LocaleRecord*) {
  // The initializers are positional, so their order must follow the members of BreakerRules.
  // Static storage keeps the table alive after this call returns.
  static const BreakerRules kCjkRules = {
      cjkTrim,
      cjkClassify,
      cjkDefers,
      cjkClassGlue,
      cjkPairGlue,
      cjkPlainFirst,
      cjkAccepts,
      cjkSpreadGlue,
      cjkLetterSpacing,
      cjkEdgeWeight,
      cjkChoose,
  };
  LineBreaker* b = newLineBreaker(client, status, kCjkBreakerFailed, kCjkRules);
  // Without a breaker there is nothing to configure, so the null goes straight to the caller.
  if (b == nullptr) return nullptr;
  // A client without a query callback gets 0, the standard tables. These fields steer the
  // callbacks above and have to be set before the breaker is used.
  b->alternativeTable = client->query != nullptr ? client->query(client, 1) : 0;
  b->spacingVariant = 0;
  b->ideographicSpaceTrailing = 1;
  return b;
}

}  // namespace mtext::cts
