// The Indic engine (Bengali, Devanagari, Gujarati, Gurmukhi, Kannada,
// Malayalam, Oriya, Sinhala, Tamil, Telugu) and the Khmer engine, which is
// the same after one decomposition step. The analysis gives every item of a
// syllable a shaping class from the category table and records on the
// boundaries where joiners and non-joiners asked for half forms or explicit
// viramas; the shaping applies the basic features one at a time, reorders
// each syllable into visual order, applies the presentation features and
// ends in the generic shaping.
#include <array>
#include <iterator>

#include "fontscaler/font.h"
#include "text/locale_record.h"
#include "text/script_engines.h"
#include "text/text_run.h"

namespace mtext::cts {
namespace {

// Category byte: bits 0-2 the category, bit 3 a multi-part vowel sign, bits
// 4-5 the position of a sign (0 before the base, 1 after, 2 above, 3
// below), bits 6-7 the consonant forms (1 below, 2 post, 3 pre) or, for
// vowel signs, the upper signs of Telugu and Kannada and, for nuktas, the
// Khmer register shifters.
enum Category : int32_t {
  kOther = 0,
  kConsonant = 1,
  kVirama = 2,
  kIndependentVowel = 3,
  kVowelSign = 4,
  kNukta = 5,
  kModifier = 6,
};
constexpr int32_t kMultiPart = 0x08;

// Class patterns and the masks they are read under.
constexpr int32_t kFormMask = 0xC7;
// The form mask drops bits 3 to 5, so the position does not matter: 0x51 reads as 0x41, a
// below-base form.
constexpr int32_t kPreBaseForm = 0xC1;
constexpr int32_t kBelowBaseForm = 0x41;
constexpr int32_t kPostBaseForm = 0x81;
// Category plus bit 4. The bytes 0x51 and 0x71 both read as 0x11, so such a consonant can be a
// reph and also have a below-base form.
constexpr int32_t kRephMask = 0x17;
constexpr int32_t kReph = 0x11;
constexpr int32_t kSignMask = 0x37;
// Category plus bit 6, which tells a register shifter (0x65, read as 0x45) from a plain nukta
// (0x35, read as 0x05). A shifter rewritten to 0x35 therefore no longer matches.
constexpr int32_t kRegisterShifterMask = 0x47;
constexpr int32_t kRegisterShifter = 0x45;
constexpr int32_t kBelowRegisterShifter = 0x35;
// Read under kRegisterShifterMask: a vowel sign with bit 6 set, such as 0x54, 0x64 or 0x74.
constexpr int32_t kUpperSign = 0x44;

// Both ends are inclusive, and a range must lie wholly inside one of the two blocks of the table.
struct CategoryRange {
  uint16_t first;
  uint16_t last;
  uint8_t value;
};

// Every non-zero entry of the category table.
constexpr CategoryRange kCategoryRanges[] = {
    {0x0915, 0x092F, 0x01}, {0x0931, 0x0939, 0x01}, {0x0958, 0x0961, 0x01}, {0x097B, 0x097F, 0x01},
    {0x0995, 0x09A8, 0x01}, {0x09AA, 0x09AB, 0x01}, {0x09AD, 0x09AE, 0x01}, {0x09B2, 0x09B2, 0x01},
    {0x09B6, 0x09B9, 0x01}, {0x09CE, 0x09CE, 0x01}, {0x09DC, 0x09DD, 0x01}, {0x09DF, 0x09E1, 0x01},
    {0x09F1, 0x09F1, 0x01}, {0x0A15, 0x0A28, 0x01}, {0x0A2A, 0x0A2E, 0x01}, {0x0A32, 0x0A33, 0x01},
    {0x0A36, 0x0A36, 0x01}, {0x0A38, 0x0A38, 0x01}, {0x0A59, 0x0A5C, 0x01}, {0x0A5E, 0x0A5E, 0x01},
    {0x0A95, 0x0AA8, 0x01}, {0x0AAA, 0x0AAF, 0x01}, {0x0AB2, 0x0AB3, 0x01}, {0x0AB5, 0x0AB9, 0x01},
    {0x0B95, 0x0B95, 0x01}, {0x0B99, 0x0B9A, 0x01}, {0x0B9C, 0x0B9C, 0x01}, {0x0B9E, 0x0B9F, 0x01},
    {0x0BA3, 0x0BA4, 0x01}, {0x0BA8, 0x0BAA, 0x01}, {0x0BAE, 0x0BB9, 0x01}, {0x0D15, 0x0D28, 0x01},
    {0x0D2A, 0x0D2E, 0x01}, {0x0D31, 0x0D31, 0x01}, {0x0D33, 0x0D34, 0x01}, {0x0D36, 0x0D39, 0x01},
    {0x0D9A, 0x0DB1, 0x01}, {0x0DB3, 0x0DBB, 0x01}, {0x0DBD, 0x0DBD, 0x01}, {0x0DC0, 0x0DC6, 0x01},
    {0x17B4, 0x17B5, 0x01},
    {0x094D, 0x094D, 0x02}, {0x09CD, 0x09CD, 0x02}, {0x0A4D, 0x0A4D, 0x02}, {0x0ACD, 0x0ACD, 0x02},
    {0x0B4D, 0x0B4D, 0x02}, {0x0BCD, 0x0BCD, 0x02}, {0x0C4D, 0x0C4D, 0x02}, {0x0CCD, 0x0CCD, 0x02},
    {0x0D4D, 0x0D4D, 0x02}, {0x0DCA, 0x0DCA, 0x02}, {0x17D2, 0x17D2, 0x02},
    {0x0904, 0x0914, 0x03}, {0x0985, 0x098C, 0x03}, {0x098F, 0x0990, 0x03}, {0x0993, 0x0994, 0x03},
    {0x0A05, 0x0A0A, 0x03}, {0x0A0F, 0x0A10, 0x03}, {0x0A13, 0x0A14, 0x03}, {0x0A85, 0x0A8D, 0x03},
    {0x0A8F, 0x0A91, 0x03}, {0x0A93, 0x0A94, 0x03}, {0x0AE0, 0x0AE1, 0x03}, {0x0B05, 0x0B0C, 0x03},
    {0x0B0F, 0x0B10, 0x03}, {0x0B13, 0x0B14, 0x03}, {0x0B60, 0x0B61, 0x03}, {0x0B85, 0x0B8A, 0x03},
    {0x0B8E, 0x0B90, 0x03}, {0x0B92, 0x0B94, 0x03}, {0x0C05, 0x0C0C, 0x03}, {0x0C0E, 0x0C10, 0x03},
    {0x0C12, 0x0C14, 0x03}, {0x0C60, 0x0C61, 0x03}, {0x0C85, 0x0C8C, 0x03}, {0x0C8E, 0x0C90, 0x03},
    {0x0C92, 0x0C94, 0x03}, {0x0CE0, 0x0CE1, 0x03}, {0x0D05, 0x0D0C, 0x03}, {0x0D0E, 0x0D10, 0x03},
    {0x0D12, 0x0D14, 0x03}, {0x0D60, 0x0D61, 0x03}, {0x0D85, 0x0D96, 0x03},
    {0x093F, 0x093F, 0x04}, {0x09BF, 0x09BF, 0x04}, {0x09C7, 0x09C8, 0x04}, {0x0A3F, 0x0A3F, 0x04},
    {0x0ABF, 0x0ABF, 0x04}, {0x0B47, 0x0B47, 0x04}, {0x0BC6, 0x0BC8, 0x04}, {0x0D46, 0x0D48, 0x04},
    {0x0DD9, 0x0DD9, 0x04}, {0x0DDB, 0x0DDB, 0x04}, {0x17C1, 0x17C3, 0x04},
    {0x09CB, 0x09CC, 0x0C}, {0x0B48, 0x0B48, 0x0C}, {0x0B4B, 0x0B4C, 0x0C}, {0x0BCA, 0x0BCC, 0x0C},
    {0x0C48, 0x0C48, 0x0C}, {0x0CC0, 0x0CC0, 0x0C}, {0x0CC7, 0x0CC8, 0x0C}, {0x0CCA, 0x0CCB, 0x0C},
    {0x0D4A, 0x0D4C, 0x0C}, {0x0DDA, 0x0DDA, 0x0C}, {0x0DDC, 0x0DDE, 0x0C},
    {0x093E, 0x093E, 0x14}, {0x0940, 0x0940, 0x14}, {0x0949, 0x094C, 0x14}, {0x09BE, 0x09BE, 0x14},
    {0x09C0, 0x09C0, 0x14}, {0x09D7, 0x09D7, 0x14}, {0x0A3E, 0x0A3E, 0x14}, {0x0A40, 0x0A40, 0x14},
    {0x0ABE, 0x0ABE, 0x14}, {0x0AC0, 0x0AC0, 0x14}, {0x0AC9, 0x0AC9, 0x14}, {0x0ACB, 0x0ACC, 0x14},
    {0x0B3E, 0x0B3E, 0x14}, {0x0B40, 0x0B40, 0x14}, {0x0B57, 0x0B57, 0x14}, {0x0BBE, 0x0BBF, 0x14},
    {0x0BD7, 0x0BD7, 0x14}, {0x0C43, 0x0C44, 0x14}, {0x0D3E, 0x0D43, 0x14}, {0x0D57, 0x0D57, 0x14},
    {0x0DCF, 0x0DD1, 0x14}, {0x0DD8, 0x0DD8, 0x14}, {0x0DDF, 0x0DDF, 0x14}, {0x0DF2, 0x0DF3, 0x14},
    {0x17B6, 0x17B6, 0x14}, {0x17BF, 0x17C0, 0x14}, {0x17C4, 0x17C5, 0x14}, {0x17C7, 0x17C8, 0x14},
    {0x0903, 0x0903, 0x16}, {0x0982, 0x0983, 0x16}, {0x0A03, 0x0A03, 0x16}, {0x0A83, 0x0A83, 0x16},
    {0x0B03, 0x0B03, 0x16}, {0x0C01, 0x0C03, 0x16}, {0x0C82, 0x0C83, 0x16}, {0x0D02, 0x0D03, 0x16},
    {0x0D82, 0x0D83, 0x16},
    {0x0945, 0x0948, 0x24}, {0x0A47, 0x0A48, 0x24}, {0x0A4B, 0x0A4C, 0x24}, {0x0AC5, 0x0AC5, 0x24},
    {0x0AC7, 0x0AC8, 0x24}, {0x0B3F, 0x0B3F, 0x24}, {0x0B56, 0x0B56, 0x24}, {0x0BC0, 0x0BC0, 0x24},
    {0x0DD2, 0x0DD3, 0x24}, {0x17B7, 0x17BA, 0x24}, {0x17BE, 0x17BE, 0x24}, {0x17C6, 0x17C6, 0x24},
    {0x0901, 0x0902, 0x26}, {0x0951, 0x0951, 0x26}, {0x0953, 0x0954, 0x26}, {0x0981, 0x0981, 0x26},
    {0x0A01, 0x0A02, 0x26}, {0x0A70, 0x0A71, 0x26}, {0x0A81, 0x0A82, 0x26}, {0x0B01, 0x0B02, 0x26},
    {0x0B82, 0x0B82, 0x26}, {0x17CB, 0x17D1, 0x26}, {0x17D3, 0x17D3, 0x26},
    {0x0941, 0x0944, 0x34}, {0x0962, 0x0963, 0x34}, {0x09C1, 0x09C4, 0x34}, {0x09E2, 0x09E3, 0x34},
    {0x0A41, 0x0A42, 0x34}, {0x0AC1, 0x0AC4, 0x34}, {0x0AE2, 0x0AE3, 0x34}, {0x0B41, 0x0B43, 0x34},
    {0x0BC1, 0x0BC2, 0x34}, {0x0DD4, 0x0DD4, 0x34}, {0x0DD6, 0x0DD6, 0x34}, {0x17BB, 0x17BD, 0x34},
    {0x093C, 0x093C, 0x35}, {0x09BC, 0x09BC, 0x35}, {0x0A3C, 0x0A3C, 0x35}, {0x0ABC, 0x0ABC, 0x35},
    {0x0B3C, 0x0B3C, 0x35}, {0x0CBC, 0x0CBC, 0x35},
    {0x0952, 0x0952, 0x36},
    {0x09AC, 0x09AC, 0x41}, {0x0A30, 0x0A30, 0x41}, {0x0A35, 0x0A35, 0x41}, {0x0A39, 0x0A39, 0x41},
    {0x0B15, 0x0B28, 0x41}, {0x0B2A, 0x0B2F, 0x41}, {0x0B32, 0x0B33, 0x41}, {0x0B35, 0x0B39, 0x41},
    {0x0B5C, 0x0B5D, 0x41}, {0x0C15, 0x0C28, 0x41}, {0x0C2A, 0x0C33, 0x41}, {0x0C35, 0x0C39, 0x41},
    {0x0C95, 0x0CA8, 0x41}, {0x0CAA, 0x0CAF, 0x41}, {0x0CB1, 0x0CB3, 0x41}, {0x0CB5, 0x0CB9, 0x41},
    {0x0CDE, 0x0CDE, 0x41}, {0x0D32, 0x0D32, 0x41}, {0x1780, 0x1782, 0x41}, {0x1784, 0x1787, 0x41},
    {0x1789, 0x178C, 0x41}, {0x178E, 0x1793, 0x41}, {0x1795, 0x1798, 0x41}, {0x179B, 0x179D, 0x41},
    {0x17A0, 0x17B3, 0x41},
    {0x09B0, 0x09B0, 0x51}, {0x09F0, 0x09F0, 0x51}, {0x0B30, 0x0B30, 0x51},
    {0x0C41, 0x0C42, 0x54}, {0x0CBE, 0x0CBE, 0x54}, {0x0CC1, 0x0CC4, 0x54}, {0x0CD5, 0x0CD6, 0x54},
    {0x0C3E, 0x0C40, 0x64}, {0x0C46, 0x0C47, 0x64}, {0x0C4A, 0x0C4C, 0x64}, {0x0C55, 0x0C55, 0x64},
    {0x0CBF, 0x0CBF, 0x64}, {0x0CC6, 0x0CC6, 0x64}, {0x0CCC, 0x0CCC, 0x64},
    {0x17C9, 0x17CA, 0x65},
    {0x0930, 0x0930, 0x71}, {0x0AB0, 0x0AB0, 0x71}, {0x0CB0, 0x0CB0, 0x71},
    {0x0C56, 0x0C56, 0x74}, {0x0CE2, 0x0CE3, 0x74},
    {0x09AF, 0x09AF, 0x81}, {0x0A2F, 0x0A2F, 0x81}, {0x0B5F, 0x0B5F, 0x81}, {0x0D2F, 0x0D2F, 0x81},
    {0x0D35, 0x0D35, 0x81}, {0x1783, 0x1783, 0x81}, {0x1788, 0x1788, 0x81}, {0x178D, 0x178D, 0x81},
    {0x1794, 0x1794, 0x81}, {0x1799, 0x1799, 0x81}, {0x179E, 0x179F, 0x81},
    {0x0D30, 0x0D30, 0xC1}, {0x179A, 0x179A, 0xC1},
};

// The table proper: U+0900-U+0DFF, then U+1780-U+17FF.
constexpr int32_t kIndicFirst = 0x0900;
constexpr int32_t kIndicCount = 0x0500;
constexpr int32_t kKhmerFirst = 0x1780;
constexpr int32_t kKhmerCount = 0x80;
// Built at compile time from the ranges; characters not listed stay 0, which is kOther. The Khmer
// block follows the Indic one directly, so U+17D2 lands in slot 0x500 + 0x52 = 0x552.
constexpr std::array<uint8_t, kIndicCount + kKhmerCount> kCategories = [] {
  std::array<uint8_t, kIndicCount + kKhmerCount> t{};
  for (const CategoryRange& r : kCategoryRanges) {
    for (int32_t c = r.first; c <= r.last; ++c) {
      int32_t slot = c >= kKhmerFirst ? kIndicCount + (c - kKhmerFirst) : c - kIndicFirst;
      t[size_t(slot)] = r.value;
    }
  }
  return t;
}();

int32_t categoryByte(int32_t c) {
  if (c >= kIndicFirst && c < kIndicFirst + kIndicCount) return kCategories[size_t(c - kIndicFirst)];
  if (c >= kKhmerFirst && c < kKhmerFirst + kKhmerCount) {
    return kCategories[size_t(kIndicCount + (c - kKhmerFirst))];
  }
  // The dotted circle, the space and the no-break space count as consonants, so signs can attach
  // to them as to a base.
  return c == 0x25CC || c == 0x20 || c == 0xA0 ? kConsonant : kOther;
}

int32_t categoryOf(int32_t byte) { return byte & 7; }

// The parts of the vowel signs that carry kMultiPart in the category table. No part is multi-part
// itself, so one split is enough. A part may have another category: U+0DDA ends in U+0DCA, a
// virama.
constexpr Decomposition kSplitVowels[] = {
    {0x09CB, {0x09C7, 0x09BE}},         {0x09CC, {0x09C7, 0x09D7}}, {0x0B48, {0x0B47, 0x0B56}},
    {0x0B4B, {0x0B47, 0x0B3E}},         {0x0B4C, {0x0B47, 0x0B57}}, {0x0BCA, {0x0BC6, 0x0BBE}},
    {0x0BCB, {0x0BC7, 0x0BBE}},         {0x0BCC, {0x0BC6, 0x0BD7}}, {0x0C48, {0x0C46, 0x0C56}},
    {0x0CC0, {0x0CBF, 0x0CD5}},         {0x0CC7, {0x0CC6, 0x0CD5}}, {0x0CC8, {0x0CC6, 0x0CD6}},
    {0x0CCA, {0x0CC6, 0x0CC2}},         {0x0CCB, {0x0CC6, 0x0CC2, 0x0CD5}},
    {0x0D4A, {0x0D46, 0x0D3E}},         {0x0D4B, {0x0D47, 0x0D3E}}, {0x0D4C, {0x0D46, 0x0D57}},
    {0x0DDA, {0x0DD9, 0x0DCA}},         {0x0DDC, {0x0DD9, 0x0DCF}},
    {0x0DDD, {0x0DD9, 0x0DCF, 0x0DCA}}, {0x0DDE, {0x0DD9, 0x0DDF}},
};

bool isJoinControl(int32_t c) { return c == 0x200C || c == 0x200D; }
// The join mark of a deleted joiner (1) or non-joiner (0).
int32_t joinMark(int32_t c) { return c == 0x200D ? 1 : 0; }

// Works on category bytes and on shaping classes. A consonant with the reph bit passes too, so
// callers that must leave rephs out test for them separately.
bool isFormClass(int32_t v) {
  int32_t f = v & kFormMask;
  return f == kPreBaseForm || f == kBelowBaseForm || f == kPostBaseForm;
}

// One syllable being analysed: [s, c) with the segment's end, both moving
// with every insertion and deletion.
struct Syllable {
  TextRun* run;
  int32_t c;
  int32_t end;

  int32_t code(int32_t i) const { return TextRun::itemCode(run, i); }
  int32_t category(int32_t i) const { return categoryByte(code(i)); }
  void setClass(int32_t i, int32_t v) { TextRun::setItemShapingClass(run, i, v); }
  // Boundary b lies before item b, so b = i + 1 is the one after item i. Level 2 means that no
  // join control stood there, 1 a joiner and 0 a non-joiner.
  void setLevel(int32_t b, int32_t v) { TextRun::setBoundaryBits0to2(run, b, v); }
  int32_t level(int32_t b) const { return TextRun::boundaryBits0to2(run, b); }
  // A split lengthens the cluster and the segment alike; without both updates the loops would miss
  // the last items.
  void split(int32_t i) {
    int32_t added = splitVowel(run, i, code(i));
    c += added;
    end += added;
  }
  // Deletes a joiner or non-joiner at i when there is one; its join mark,
  // or -1.
  int32_t takeJoinControl(int32_t i) {
    // The test against c comes first, so a control that belongs to the next cluster is not taken.
    if (i >= c || !isJoinControl(code(i))) return -1;
    // Read before the removal, after which index i holds the following item.
    int32_t mark = joinMark(code(i));
    TextRun::removeItem(run, i);
    --c;
    --end;
    return mark;
  }
};

// The base part from s: consonants with their nuktas, viramas and join
// marks, up to the first vowel sign, modifier or other character. Returns
// its end; the register shifter met on the way, or -1, goes to *shifter.
int32_t analyzeBasePart(Syllable& y, int32_t s, int32_t* shifter) {
  int32_t i = s;
  while (i < y.c && TextRun::errorCode(y.run) == 0) {
    // Split before the category is read, so the first part decides: U+09CB becomes U+09C7 and
    // U+09BE, and U+09C7 ends the base part as a vowel sign.
    if ((y.category(i) & kMultiPart) != 0) y.split(i);
    int32_t category = y.category(i);
    int32_t kind = categoryOf(category);
    if (kind == kOther || kind == kVowelSign || kind == kModifier) break;
    y.setClass(i, category);
    int32_t n = i + 1;
    int32_t joined = y.takeJoinControl(n);
    int32_t j = joined < 0 ? 2 : joined;
    // A join control that ended the cluster is recorded on the cluster's end boundary, and no
    // nukta or virama can follow.
    if (joined >= 0 && n == y.c) {
      y.setLevel(n, j);
      i = n;
      break;
    }
    if (n < y.c && categoryOf(y.category(n)) == kNukta) {
      int32_t nukta = y.category(n);
      if ((nukta & kRegisterShifterMask) == kRegisterShifter) *shifter = n;
      // After a non-joiner the nukta gets 0x25, which fails the register shifter test.
      // analyzeSyllable then forgets the shifter, and an above sign does not push it below.
      y.setClass(n, j == 0 ? 0x25 : nukta);
      // The join mark has been used for the nukta's class, so both boundaries around the nukta go
      // back to plain joining.
      y.setLevel(n, 2);
      y.setLevel(n + 1, 2);
      n = i + 2;
    } else {
      y.setLevel(n, j);
    }
    if (n < y.c && categoryOf(y.category(n)) == kVirama) {
      y.setClass(n, y.category(n));
      int32_t mark = y.takeJoinControl(n + 1);
      if (mark >= 0) {
        // The mark goes before the virama and a 0 behind it. For KA, virama, joiner, SSA the
        // boundaries become 1 and 0: the half form of KA is allowed because its inner boundary is
        // not 0, but no conjunct crosses to SSA. A non-joiner gives 0 and 0, which refuses the
        // half form too.
        y.setLevel(n, mark);
        y.setLevel(n + 1, 0);
      } else {
        y.setLevel(n + 1, 2);
      }
      i = n + 1;
    } else {
      i = n;
    }
  }
  return i;
}

// Explicit virama, reph and consonant forms of the base part [s, i).
void classifyBasePart(Syllable& y, int32_t s, int32_t i) {
  int32_t b = i - s;
  // A virama that ends the base part has no consonant to join. Level 0 before it refuses the half
  // form, so the virama stays explicit. This must run before the reph test: RA and virama alone
  // then have level 0 at s + 1 and form no reph.
  if (b >= 2 && categoryOf(y.category(i - 1)) == kVirama && y.level(i - 1) == 2 &&
      y.level(i) == 2) {
    y.setLevel(i - 1, 0);
  }
  int32_t first = s;
  if ((y.category(s) & kRephMask) == kReph && b > 1 && categoryOf(y.category(s + 1)) == kVirama &&
      y.level(s + 1) == 2) {
    y.setClass(s, y.category(s));
    // The virama takes the class of the RA, so that both items satisfy the rphf predicate and
    // travel together in the reordering.
    y.setClass(s + 1, y.category(s));
    // The pair leaves the count, so the loop below cannot take it for a consonant form.
    b -= 2;
    first = s + 2;
  } else if ((y.category(s) & kRephMask) == kReph) {
    // An RA that forms no reph is a plain consonant: with its reph class
    // the reordering would move it behind the signs of its own syllable.
    y.setClass(s, kConsonant);
  }
  // Walks back over virama and consonant pairs while the consonant has a form and is joined to its
  // virama. The test b > 1 keeps the first consonant as the base. In TA, virama, RA of Devanagari
  // the last two items get a form class and TA remains.
  while (b > 1) {
    int32_t last = first + b - 1;
    int32_t form = y.category(last);
    if (categoryOf(form) != kConsonant || !isFormClass(form) ||
        categoryOf(y.category(last - 1)) != kVirama || y.level(last) != 2) {
      break;
    }
    // Clearing bit 4 keeps a below-base RA from being read as a reph: 0x71 becomes 0x61, which
    // still matches the below-base form. The virama gets the same class because the font forms the
    // glyph from the pair.
    y.setClass(last, form & ~0x10);
    y.setClass(last - 1, form & ~0x10);
    b -= 2;
  }
}

// Vowel signs, modifiers and other characters after the base part.
void analyzeSignPart(Syllable& y, int32_t i, int32_t shifter) {
  for (int32_t k = i; k < y.c && TextRun::errorCode(y.run) == 0; ++k) {
    // Done before the category is read. The added parts lie inside the lengthened cluster, so the
    // following turns classify them.
    y.split(k);
    int32_t category = y.category(k);
    // A register shifter gives way to a vowel sign above the base and takes the below position,
    // where the blwf predicate accepts it.
    if ((category & kSignMask) == 0x24 && shifter >= 0) y.setClass(shifter, kBelowRegisterShifter);
    y.setClass(k, category);
    int32_t mark = y.takeJoinControl(k + 1);
    y.setLevel(k + 1, mark >= 0 ? mark : 2);
  }
}

// The items of the cluster [s, c): returns the cluster's new end.
int32_t analyzeSyllable(Syllable& y, int32_t s) {
  int32_t first = y.code(s);
  // A line end is shown as a space, and the rest of its cluster becomes marks on it, so the
  // cluster stays one unit.
  if (isLineEndCharacter(first)) {
    TextRun::setItemCode(y.run, s, 0x20);
    for (int32_t k = s + 1; k < y.c; ++k) {
      TextRun::setItemCode(y.run, k, 0x20);
      TextRun::setItemIsMark(y.run, k, 1);
    }
    return y.c;
  }
  if (isHiddenCharacter(first)) {
    TextRun::setItemIsMark(y.run, s, 1);
    TextRun::setItemIsIgnorable(y.run, s, 1);
    // Either the item is removed and s already points to the next one, or it stays and s steps
    // over it. If that empties the cluster, there is no base to analyse.
    if (hideCharacter(y.run, s, s - 1) != 0) {
      TextRun::removeMergedAway(y.run, s, s + 1);
      --y.c;
      --y.end;
    } else {
      ++s;
    }
    if (s >= y.c) return y.c;
  }
  int32_t shifter = -1;
  int32_t i = analyzeBasePart(y, s, &shifter);
  classifyBasePart(y, s, i);
  // The shifter goes behind the subjoined consonants: consonant, shifter, virama, consonant
  // becomes consonant, virama, consonant, shifter. This waits until classifyBasePart has read the
  // pairs at their old indexes.
  if (shifter >= 0 && shifter < i - 1) {
    TextRun::moveItems(y.run, shifter, shifter + 1, i);
    shifter = i - 1;
  }
  if (shifter >= 0 &&
      (TextRun::itemShapingClass(y.run, shifter) & kRegisterShifterMask) != kRegisterShifter) {
    shifter = -1;
  }
  analyzeSignPart(y, i, shifter);
  return y.c;
}

// Reordering of one cluster [cs, ce) of glyphs into visual order.
class SyllableOrder {
 public:
  SyllableOrder(TextRun* run, int32_t cs, int32_t ce) : m_run(run), m_cs(cs), m_ce(ce) {}

  // The steps depend on each other through the slot counters. Items before k are already in their
  // slots and an item is moved towards the front, so a move shifts placed items but not those
  // still to come. The reph goes last because its target is a sum of the final counters.
  void reorder() {
    int32_t r = 0;
    while (m_cs + r < m_ce && (classOf(m_cs + r) & kRephMask) == kReph) ++r;
    m_base0 = m_cs + r;
    int32_t k = countBase(&r);
    k = placeForms(k);
    while (k < m_ce && categoryOf(classOf(k)) == kNukta) {
      // A nukta behind the forms stays where it is but counts as a below form, so that later slots
      // start after it.
      ++m_below;
      ++k;
    }
    for (; k < m_ce; ++k) placeSign(k);
    if (r > 0) placeReph(r);
  }

 private:
  int32_t classOf(int32_t i) const { return TextRun::itemShapingClass(m_run, i); }
  void moveTo(int32_t i, int32_t target) { TextRun::moveItems(m_run, i, i + 1, target); }

  // The base: the first consonant whatever forms it has, then plain
  // consonants, viramas, nuktas and other items. A virama met while the
  // syllable has a reph counts the reph with the base, where it stays.
  int32_t countBase(int32_t* r) {
    // On return m_base0 + m_base equals k, the index of the first item that is not part of the
    // base. The other slots are measured from there.
    int32_t k = m_base0;
    if (k < m_ce && categoryOf(classOf(k)) == kConsonant) {
      ++m_base;
      ++k;
    }
    for (; k < m_ce; ++k) {
      int32_t v = classOf(k);
      int32_t kind = categoryOf(v);
      if (v != kConsonant && kind != kVirama && kind != kOther && kind != kNukta) break;
      if (kind == kVirama) {
        m_lastVirama = k;
        // With a reph at 0, KA at 1 and a virama at 2, the base grows from 1 to 2 and starts at 0;
        // counting the virama makes it 3. Setting *r to 0 makes reorder() skip placeReph.
        if (*r > 0) {
          m_base += *r;
          m_base0 = m_cs;
          *r = 0;
        }
      }
      ++m_base;
    }
    return k;
  }

  // Takes the run of form classes behind the base and sorts it into pre-base, below-base and
  // post-base slots, keeping the order inside a slot.
  int32_t placeForms(int32_t k) {
    for (; k < m_ce && isFormClass(classOf(k)); ++k) {
      switch (classOf(k) & kFormMask) {
        case kPreBaseForm:
          // Without a visible virama the form goes before the whole base. With one it goes right
          // behind the last virama and becomes part of the base: KA, virama, SSA, form turns into
          // KA, virama, form, SSA. m_lastVirama then points at the form, so a second one lands
          // after it.
          if (m_lastVirama < 0) {
            moveTo(k, m_base0 + m_pref++);
          } else {
            moveTo(k, ++m_lastVirama);
            ++m_base;
          }
          break;
        case kBelowBaseForm:
          // Post forms are left out of the target, so a below form that comes after a post form is
          // still put in front of it.
          moveTo(k, m_base0 + m_pref + m_base + m_below++);
          break;
        default:
          moveTo(k, m_base0 + m_pref + m_base + m_below + m_post++);
          break;
      }
    }
    return k;
  }

  // Moves the sign at k to the slot of its class; a class without a slot
  // stays where it is, inside the syllable.
  void placeSign(int32_t k) {
    int32_t v = classOf(k);
    bool upper = (v & kRegisterShifterMask) == kUpperSign;
    // The slots in visual order: pre-base signs, pre-base forms, base, upper signs (above, below,
    // post), below forms, below signs, below modifiers, above signs, post forms, post signs, above
    // modifiers, post modifiers. A new slot must be added to every sum behind it, the one in
    // placeReph included.
    int32_t p = m_base0 + m_pref + m_pre + m_base;
    int32_t afterUpper = p + m_aboveUpper + m_belowUpper + m_postUpper;
    int32_t afterBelowSigns = afterUpper + m_below + m_belowSign;
    int32_t afterAbove = afterBelowSigns + m_belowModifier + m_above;
    switch (v & kSignMask) {
      case 0x04:
        // m_pref is left out of the target, so the sign lands before the pre-base forms. Behind a
        // visible virama it joins the base instead: KA, virama, SSA, U+093F becomes KA, virama,
        // U+093F, SSA.
        if (m_lastVirama < 0) {
          moveTo(k, m_base0 + m_pre++);
        } else {
          moveTo(k, ++m_lastVirama);
          ++m_base;
        }
        return;
      case 0x24:
        if (upper) {
          moveTo(k, p + m_aboveUpper++);
        } else {
          moveTo(k, afterAbove);
          ++m_above;
        }
        return;
      case 0x34:
        if (upper) {
          moveTo(k, p + m_aboveUpper + m_belowUpper++);
        } else {
          moveTo(k, afterBelowSigns);
          ++m_belowSign;
        }
        return;
      case 0x14:
        if (upper) {
          moveTo(k, p + m_aboveUpper + m_belowUpper + m_postUpper++);
        } else {
          moveTo(k, afterAbove + m_post + m_postSign++);
        }
        return;
      case 0x36:
        moveTo(k, afterBelowSigns + m_belowModifier++);
        return;
      case 0x26:
        moveTo(k, afterAbove + m_post + m_postSign + m_aboveModifier++);
        return;
      case 0x16:
        moveTo(k, afterAbove + m_post + m_postSign + m_aboveModifier + m_postModifier++);
        return;
      default:
        return;
    }
  }

  // The reph glyphs at [cs, cs + r) go after the above signs, or for a
  // reph of the below position after the post forms and signs too.
  void placeReph(int32_t r) {
    // Counted with the reph still in front; m_base0 already includes its r items.
    int32_t target = m_base0 + m_pref + m_pre + m_base + m_aboveUpper + m_belowUpper +
                     m_postUpper + m_below + m_belowSign + m_belowModifier + m_above;
    // Bits 4 and 5 give the position: 0x71 reads as 0x31, the below position, while 0x51 reads as
    // 0x11 and stops after the above signs.
    if ((classOf(m_cs) & kSignMask) == 0x31) target += m_post + m_postSign;
    // An RA and virama that the font did not join move as a pair and keep their order. The target
    // stays valid on later turns, since the items are taken from in front of it and put back
    // before it.
    while (r > 0) {
      int32_t m = r >= 2 ? 2 : 1;
      TextRun::moveItems(m_run, m_cs, m_cs + m, target);
      r -= m;
    }
  }

  TextRun* m_run;
  int32_t m_cs;
  int32_t m_ce;
  // Index of the first base item: behind the reph glyphs, or m_cs once countBase has taken them
  // into the base.
  int32_t m_base0 = 0;
  // Index of the last virama still visible in the base, or of the last item put behind it; -1 when
  // there is none.
  int32_t m_lastVirama = -1;
  // From here on, the number of items already placed in each slot.
  int32_t m_base = 0;
  int32_t m_pref = 0;
  int32_t m_below = 0;
  int32_t m_post = 0;
  int32_t m_pre = 0;
  int32_t m_aboveUpper = 0;
  int32_t m_belowUpper = 0;
  int32_t m_postUpper = 0;
  int32_t m_belowSign = 0;
  int32_t m_belowModifier = 0;
  int32_t m_above = 0;
  int32_t m_postSign = 0;
  int32_t m_aboveModifier = 0;
  int32_t m_postModifier = 0;
};

// Feature predicates over the classes and join marks the analysis wrote.
int32_t insideLevelIs2(const TextRun* run, const int32_t* positions, int32_t count) {
  return everyInsideBoundary(positions, count,
                             [&](int32_t b) { return TextRun::boundaryBits0to2(run, b) == 2; });
}

int32_t insideLevelNot0(const TextRun* run, const int32_t* positions, int32_t count, int32_t) {
  return everyInsideBoundary(positions, count,
                             [&](int32_t b) { return TextRun::boundaryBits0to2(run, b) != 0; });
}

// Gives insideLevelIs2 the parameter list of a feature predicate; the value is not used.
int32_t joinedInside(const TextRun* run, const int32_t* positions, int32_t count, int32_t) {
  return insideLevelIs2(run, positions, count);
}

// The second mask and pattern are an alternative. Their defaults switch it off: v & 0 is 0, which
// does not equal -1.
template <int32_t Mask, int32_t Pattern, int32_t OrMask = 0, int32_t OrPattern = -1>
int32_t classesAre(const TextRun* run, const int32_t* positions, int32_t count, int32_t) {
  return everyPosition(positions, count, [&](int32_t i) {
    int32_t v = TextRun::itemShapingClass(run, i);
    return (v & Mask) == Pattern || (v & OrMask) == OrPattern;
  });
}

// Uses the category alone, so consonants with any form class can join, provided no join control
// stood between the matched items.
int32_t akhand(const TextRun* run, const int32_t* positions, int32_t count, int32_t) {
  return everyPosition(positions, count,
                       [&](int32_t i) {
                         int32_t kind = categoryOf(TextRun::itemShapingClass(run, i));
                         return kind == kConsonant || kind == kVirama;
                       }) &&
         insideLevelIs2(run, positions, count);
}

// Below-base forms; with an old-style script tag such as 'deva' (value 1)
// the forms are wherever the syllable is joined.
int32_t belowForms(const TextRun* run, const int32_t* positions, int32_t count, int32_t oldTag) {
  if (oldTag != 0) return insideLevelIs2(run, positions, count);
  return classesAre<kFormMask, kBelowBaseForm, kSignMask, kBelowRegisterShifter>(run, positions,
                                                                                 count, 0);
}

// Tests the boundary before each matched item, for the init feature.
int32_t wordStarts(const TextRun* run, const int32_t* positions, int32_t count, int32_t) {
  return everyPosition(positions, count, [&](int32_t i) {
    return boundaryBit30(TextRun::boundaryValue(run, i)) != 0;
  });
}

// The array reference takes four characters and the terminator, so a tag literal of another length
// does not compile.
constexpr uint32_t tag(const char (&s)[5]) { return makeTag(s[0], s[1], s[2], s[3]); }

// A null predicate means that the step has no test of classes or join marks.
struct StepFeature {
  uint32_t tag;
  FeaturePredicate predicate;
};

// The order is significant: shapeIndic runs one layout call per entry, so later features see the
// glyphs that earlier ones made. An akhand ligature, for example, is formed before half could take
// its first consonant and virama.
const StepFeature kBasicFeatures[] = {
    {tag("ccmp"), nullptr},
    {tag("locl"), nullptr},
    {tag("nukt"), nullptr},
    {tag("akhn"), akhand},
    {tag("rphf"), classesAre<kRephMask, kReph>},
    {tag("rkrf"), joinedInside},
    {tag("pref"), classesAre<kFormMask, kPreBaseForm>},
    {tag("blwf"), belowForms},
    {tag("abvf"), classesAre<kSignMask, 0x24>},
    {tag("pstf"), classesAre<kFormMask, kPostBaseForm, kSignMask, 0x14>},
    {tag("half"), insideLevelNot0},
    {tag("vatu"), nullptr},
    {tag("cjct"), joinedInside},
};

// Applied after the reordering, so these lookups match glyphs in visual order, with a pre-base
// sign already before its base.
const StepFeature kPresentationFeatures[] = {
    {tag("init"), wordStarts},      {tag("pres"), joinedInside},    {tag("clig"), joinedInside},
    {tag("abvs"), insideLevelNot0}, {tag("blws"), insideLevelNot0}, {tag("psts"), insideLevelNot0},
    {tag("haln"), nullptr},
};

// Parallel to kIndicGposRecords. The length 3 is repeated in indicGposFeatures and in the last
// argument of shapeIndic's final call, and these must change together.
const uint32_t kIndicGposTags[] = {tag("abvm"), tag("blwm"), tag("dist")};
const FeatureRecord kIndicGposRecords[] = {{nullptr, 0}, {nullptr, 0}, {nullptr, 0}};

// The script tags of the current Indic shaping model ('dev2', ...) and the
// old-style tags ('deva', ...) that older fonts list instead.
struct ScriptTagPair {
  // The tag that is looked up, such as 'dev2'; first is the tag that replaces it.
  uint32_t second;
  uint32_t first;
};
const ScriptTagPair kOldScriptTags[] = {
    {tag("dev2"), tag("deva")}, {tag("bng2"), tag("beng")}, {tag("gjr2"), tag("gujr")},
    {tag("gur2"), tag("guru")}, {tag("knd2"), tag("knda")}, {tag("mlm2"), tag("mlym")},
    {tag("ory2"), tag("orya")}, {tag("tel2"), tag("telu")}, {tag("tml2"), tag("taml")},
};

// Runs one feature over [s, e) and returns the segment's new end, which the caller must carry on
// with because substitutions change the item count. The record and filter live on the stack for
// this one call.
int32_t applyStep(const Font* font, uint32_t script, uint32_t language, const StepFeature& f,
                  int32_t value, TextRun* run, int32_t s, int32_t e) {
  FeatureRecord record{f.predicate, uint32_t(value)};
  ShapingFilter filter{{approveLookup}, 1, &record};
  return font->applyLayout(kTagGSUB, script, language, &f.tag, 1, run, s, e, s, e, &filter.base);
}

// With an old-style tag the font expects the virama after the
// consonant of each form pair: the pairs that end a base part (a run of
// form classes, less its first item when the run is odd, which is the
// base consonant) exchange their codes.
void exchangeFormPairs(TextRun* run, int32_t s, int32_t e) {
  for (int32_t i = s; i < e;) {
    int32_t v = TextRun::itemShapingClass(run, i);
    // Reph items are passed over, so RA and its virama keep their logical order.
    if (!isFormClass(v) || (v & kRephMask) == kReph) {
      ++i;
      continue;
    }
    int32_t j = i;
    int32_t cluster = TextRun::clusterEnd(run, i, e);
    while (j < cluster && isFormClass(TextRun::itemShapingClass(run, j)) &&
           (TextRun::itemShapingClass(run, j) & kRephMask) != kReph) {
      ++j;
    }
    // An odd run starts with a base that has a form class itself. In Telugu KA, virama, RA all
    // three items have one: KA is skipped, and virama and RA change places.
    if ((j - i) % 2 != 0) ++i;
    for (; i + 1 < j; i += 2) {
      // Swapping the codes is enough, because classifyBasePart gave both items of a pair the same
      // class.
      int32_t a = TextRun::itemCode(run, i);
      TextRun::setItemCode(run, i, TextRun::itemCode(run, i + 1));
      TextRun::setItemCode(run, i + 1, a);
    }
    i = j;
  }
}

}  // namespace

int32_t splitVowel(TextRun* run, int32_t i, int32_t character) {
  // Nothing is split when the item no longer holds the expected character. The result is the
  // number of items added, which callers add to their ends.
  if (TextRun::itemCode(run, i) != character) return 0;
  return decomposeItem(run, i, kSplitVowels, int32_t(std::size(kSplitVowels)));
}

// Writes the classes and levels that shapeIndic reads, so it must run first. Returns the segment's
// new end, since splits add items and join controls are deleted.
int32_t analyzeIndic(TextRun* run, int32_t start, int32_t end) {
  Syllable y{run, 0, end};
  for (int32_t s = start; s < y.end && TextRun::errorCode(run) == 0;) {
    y.c = TextRun::clusterEnd(run, s, y.end);
    // Items of a non-zero kind are stepped over together with their cluster. A cluster that was
    // emptied leaves y.c at s, but y.end has shrunk as well, so the loop still ends.
    if (TextRun::itemKind(run, s) == 0) analyzeSyllable(y, s);
    s = y.c;
  }
  return y.end;
}

// These vowels have a part before the base and a part elsewhere. U+17C1 is put in front and the
// vowel itself stays as the second part, so KA, U+17C4 becomes KA, U+17C1, U+17C4, and the
// reordering later moves U+17C1 before KA.
int32_t analyzeKhmer(TextRun* run, int32_t start, int32_t end) {
  for (int32_t i = start; i < end && TextRun::errorCode(run) == 0; ++i) {
    int32_t c = TextRun::itemCode(run, i);
    if (TextRun::itemKind(run, i) != 0 ||
        !(c == 0x17BE || c == 0x17BF || c == 0x17C0 || c == 0x17C4 || c == 0x17C5)) {
      continue;
    }
    const int32_t parts[] = {0x17C1, c};
    TextRun::replaceItemWithCodes(run, i, parts, 2);
    if (TextRun::errorCode(run) != 0) break;
    ++end;
    // Steps over the second part, which has the same code as before and would otherwise be split
    // again on every turn.
    ++i;
  }
  return analyzeIndic(run, start, end);
}

int32_t indicGposFeatures(const uint32_t settings[2], uint32_t* tags, FeatureRecord* records) {
  copyFeatureList(settings, tags, records, kIndicGposTags, kIndicGposRecords, 3);
  return 3;
}

// Font, script and language are read from the first item and used for the whole segment, so the
// caller must pass a segment in which they do not change.
int32_t shapeIndic(TextRun* run, int32_t start, int32_t end, int32_t resolution) {
  const Font* font = static_cast<const Font*>(TextRun::itemFont(run, start));
  if (font == nullptr || start >= end) return end;
  uint32_t script = scriptTag(TextRun::itemScript(run, start));
  uint32_t language =
      localeOpenTypeTag(static_cast<const LocaleRecord*>(TextRun::itemObject(run, start)));
  int32_t status = 0;
  int32_t oldTag = 0;
  if (font->hasLayoutScript(&status, 1, script) == 0) {
    // No replacement tag is itself listed as a current one, so going on after a hit cannot replace
    // the script twice.
    for (const ScriptTagPair& p : kOldScriptTags) {
      if (p.second != script) continue;
      script = p.first;
      oldTag = 1;
    }
    exchangeFormPairs(run, start, end);
  }
  if (status != 0) TextRun::setError(run, status);
  if (font->hasGSUB()) {
    for (const StepFeature& f : kBasicFeatures) {
      // The end is updated after each step; with the old value the next feature would cover too
      // many or too few items.
      end = applyStep(font, script, language, f, oldTag, run, start, end);
    }
    // Reordering sits between the two feature lists: the basic forms must exist as glyphs before
    // they can be moved. It moves items without adding or removing them, so end stays as it is.
    for (int32_t cs = start; cs < end;) {
      int32_t ce = TextRun::clusterEnd(run, cs, end);
      SyllableOrder(run, cs, ce).reorder();
      cs = ce;
    }
    for (const StepFeature& f : kPresentationFeatures) {
      end = applyStep(font, script, language, f, 0, run, start, end);
    }
  }
  // Passes on the script tag that was found above, so an old-style font is also looked up under
  // its old tag here.
  return shapeWithFeatures(run, start, end, resolution, script, nullptr, 0, indicGposFeatures, 3);
}

// Nothing differs here, because analyzeKhmer has already split the vowels and the classes carry
// the rest.
int32_t shapeKhmer(TextRun* run, int32_t start, int32_t end, int32_t resolution) {
  return shapeIndic(run, start, end, resolution);
}

}  // namespace mtext::cts
