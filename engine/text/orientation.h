#pragma once

#include <cstdint>

// Resolves the automatic item rotation (4) cluster by cluster: a cluster
// whose first character is East Asian wide or fullwidth takes `upright`, any
// other `other`. Inside nested runs automatic clusters always take 0, since a
// nested run is laid out as one block.
namespace mtext::cts {

class TextRun;

// [start, end) of the run and the whole of every run on its child list.
void markClusters(TextRun* run, int32_t start, int32_t end, int32_t upright, int32_t other);
// The resolution inside nested runs: automatic clusters take 0.
void resolveOrientations(TextRun* run, int32_t start, int32_t end);

}  // namespace mtext::cts
