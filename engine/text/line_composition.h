#pragma once

#include <cstdint>

// Setting one line of a classified, shaped run: the run is measured from the
// line start cluster by cluster; the last break opportunity that still fits
// the width and the first that does not become candidates; the line breaker
// chooses between them, hyphenated forms of the overflowing word may be
// tried, and the chosen line's glue is resolved and written into the items.
namespace mtext::cts {

class TextRun;
struct LineBreaker;

// The width that stands for an unbounded line (the largest float).
constexpr float kUnboundedWidth = 3.4028235e38f;

// Allocation failure of a line's accumulator, stored in the run.
constexpr int32_t kLineAccumulatorFailed = 0x00614101;

struct TabStop {
  float position;
  int32_t alignment;  // 1 start, 2 centre, 3 decimal, 4 end
  intptr_t values[2];  // handed on to the decimal test
};

// The client's tab stops: find fills `out` with the stop for a line whose
// natural length so far is `length` and returns non-zero when one exists.
struct TabStopQuery {
  int32_t (*find)(TabStopQuery* self, float length, TabStop* out);
};

// Non-zero when the item whose boundary tag is `tag` is the decimal
// separator for a tab stop with the given values.
struct DecimalTest {
  int32_t (*isSeparator)(DecimalTest* self, int32_t tag, intptr_t a, intptr_t b);
};

// Hyphenation points of one word, walked from the word start onward. Each
// call may store a non-zero status, which ends composition with that error.
struct HyphenationPoints {
  int32_t (*hasNext)(HyphenationPoints* self, int32_t* status);
  void (*advance)(HyphenationPoints* self, int32_t* status);
  // A classified, shaped run whose items [*first, *last) (some, all within
  // the run) replace the word when it is hyphenated at the current point
  // (prefix, hyphen, rest); it is handed back with releaseReplacement once
  // its items were taken over. Another range is a fault of the run.
  TextRun* (*replacement)(HyphenationPoints* self, int32_t* status, int32_t* first,
                          int32_t* last);
  void (*releaseReplacement)(HyphenationPoints* self, int32_t* status, TextRun* run);
};

struct Hyphenator {
  // The points of the text between the two boundary tags, or null.
  HyphenationPoints* (*openPoints)(Hyphenator* self, int32_t* status, int32_t startTag,
                                   int32_t endTag);
  void (*closePoints)(Hyphenator* self, int32_t* status, HyphenationPoints* points);
};

// forceProgress of a line whose words break only at break opportunities: a
// word wider than the line overflows it (CSS overflow-wrap: normal).
constexpr int32_t kKeepWordsWhole = 2;

struct LineResult {
  int32_t contentEnd;  // end of the measured content; deferred trailing clusters excluded
  int32_t nextStart;   // where the next line starts
  float naturalLength;
  float setLength;  // after the glue was resolved
  int32_t hasTab;
  int32_t hyphenated;
};

// What composeLines writes into the items of the line it sets: kSetItems
// the shares of the resolved glue, which drawing the line reads, and the
// lines of the nested runs it holds; kBreakOnly neither (a line with
// annotations still gets its glue, which they are placed over), for a line
// of which only the break and the widths are read, such as one whose pages
// are only counted. Both choose the same line and give the same result.
enum class LineSetting { kSetItems, kBreakOnly };

// Sets the line starting at `start` of the item range [start, end) at
// `width` (kUnboundedWidth for the natural width of the text up to the next
// mandatory break). forceProgress non-zero takes at least the first cluster
// when nothing fits; kKeepWordsWhole takes the first word whole instead,
// overflowing the width, when no break opportunity fits. hyphenationMode 0 may always try hyphenation; other
// values only when the breaker's choice fits badly. tabStops, decimalTest
// and hyphenator may be null. Returns the range end after composition (end
// changed by the items that restoring an earlier hyphenation and a new one
// added); the next line is composed from result->nextStart to it. With an
// error in the run, on entry or raised here, returns end and leaves result
// unwritten.
int32_t composeLines(TextRun* run, int32_t start, int32_t end, float width,
                     int32_t forceProgress, int32_t hyphenationMode, LineBreaker* breaker,
                     TabStopQuery* tabStops, DecimalTest* decimalTest, Hyphenator* hyphenator,
                     LineResult* result, LineSetting setting = LineSetting::kSetItems);

}  // namespace mtext::cts
