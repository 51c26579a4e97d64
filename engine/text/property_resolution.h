#pragma once

#include <cstdint>

// The first itemisation pass over a run: bidirectional levels, grapheme
// cluster starts (boundary bit 29), word starts (bit 30), scripts and join
// states, read from the character tables. Nested runs (kind 4) are processed
// by every step where they stand.
namespace mtext::cts {

class TextRun;

// Processes every run on the run's child list, then [start, end) of the run.
// Failures (only the bidirectional step allocates) go to the run's error word.
void resolveCharacterProperties(TextRun* run, int32_t start, int32_t end);
// All steps over [0, count) of a child-list run, after its own child list.
void resolveChildRunProperties(TextRun* run, int32_t count);

void markGraphemeClusters(TextRun* run, int32_t start, int32_t end);
void markWordBoundaries(TextRun* run, int32_t start, int32_t end);
void resolveScripts(TextRun* run, int32_t start, int32_t end);
void resolveJoinStates(TextRun* run, int32_t start, int32_t end);

// Class source of the word segmenter: its first member is the callback.
struct WordClassSource {
  int32_t (*classAt)(const WordClassSource* source, int32_t index);
  const TextRun* run;
};

// The word-break class of item index: the character's class for kind 0,
// ALetter (3) for an object that stays inside a word (kind 6), Other (7) else.
int32_t wordBreakClassSource(const WordClassSource* source, int32_t index);

// End of the word segment that begins at position: never above end, and
// above position whenever position < end.
int32_t nextWordBoundary(int32_t position, int32_t end, const WordClassSource* source);

}  // namespace mtext::cts
