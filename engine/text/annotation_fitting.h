#pragma once

#include <cstdint>

#include "text/glue_accumulator.h"

// Fitting annotations (interlinear text such as ruby, a child run attached
// at the boundary where its base starts, slot 0, where it ends, slot 2, and
// inside the base where its text is divided, slot 1) into composed lines: a
// base counts as wide as a wider annotation, which may reach over the
// neighbouring text only as far as its fit allows; once the line is set,
// each annotation is placed over its base and the spacing that the
// placement needs is written into the base and annotation items.
namespace mtext::cts {

class TextRun;
struct ChildRunNode;
struct GlueResolution;
struct LineBreaker;
struct LineState;

// One annotation of a line: the base [baseStart, baseEnd) and the text
// [textFirst, textLast) of the child run.
struct AnnotationSpan {
  int32_t baseStart;
  int32_t baseEnd;
  const ChildRunNode* node;
  int32_t textFirst;
  int32_t textLast;
};

// The child run of the annotation whose base starts at boundary i (slot 0),
// or ends there (slot 2); null when none.
const void* annotationStartingAt(const TextRun* run, int32_t i);
const void* annotationEndingAt(const TextRun* run, int32_t i);
// The child run of the annotation that may go on over a line end at
// boundary i, inside its base (slot 1); null when none.
const void* annotationContinuingAt(const TextRun* run, int32_t i);

// An annotation placed at a boundary, ready to be drawn before the item
// that follows it: [start, end) of its text run, drawn xOffset along and
// yOffset across the line from the pen there.
struct PlacedAnnotation {
  TextRun* text;
  int32_t start;
  int32_t end;
  float xOffset;
  float yOffset;
};

// The annotation placed at boundary i of the run; false when none is (or
// its recorded range lies outside its text run).
bool placedAnnotationAt(const TextRun* run, int32_t i, PlacedAnnotation* out);

// The first annotation of [from, hi] whose base starts at or after `from`
// and ends at or before hi: an attachment in the middle slot counts as a
// start at lo and as an end at hi (an annotation that continues from or into
// another line). False when there is none.
bool findAnnotation(const TextRun* run, int32_t from, int32_t lo, int32_t hi,
                    AnnotationSpan* out);

// A copy of the state's accumulator in which the base of every annotation of
// the measured line (from the line start, or from its tab on) that is
// narrower than its annotation is replaced by its widened form; null when no
// annotation is wider. Marks the state as holding annotations. The caller
// owns the copy. An accumulator that cannot be had stores its failure
// in the run (first error wins), here and in the placement below, which
// then leaves the items as far as they were written.
OwnedAccumulator applyAnnotations(LineState* state, TextRun* run, const LineBreaker* breaker);

// Lays out one annotation over its base after the line [lineStart, lineEnd)
// was resolved (glue of a frozen line at its natural value) and returns the
// annotation's x offset from the start of its base.
float placeAnnotation(TextRun* run, const GlueResolution* resolution, int32_t frozen,
                      int32_t lineStart, int32_t lineEnd, const LineBreaker* breaker,
                      const AnnotationSpan& annotation);

// Places every annotation of the set line [lineStart, contentEnd]. An
// annotation split by middle attachments into parts is placed part by part
// when every part fits its base part, else once over its whole base. Each
// placement is stored at the boundary where its base starts, with the end of
// its text and its offset, where the emission and the program builder meet
// it before the base's first item.
void placeLineAnnotations(TextRun* run, const GlueResolution* resolution, int32_t lineStart,
                          int32_t contentEnd, int32_t tabItem, const LineBreaker* breaker);

}  // namespace mtext::cts
