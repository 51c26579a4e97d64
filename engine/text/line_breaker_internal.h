#pragma once

#include "text/line_breaker.h"

// Shared by the two rule sets of the line breaker.
namespace mtext::cts {

// The operations a rule set installs in a new breaker.
struct BreakerRules {
  int32_t (*trimClass)(const LineBreaker*, int32_t, int32_t);
  void (*classifyRange)(LineBreaker*, TextRun*, int32_t, int32_t);
  int32_t (*defersAtLineEnd)(const LineBreaker*, int32_t, int32_t);
  const GlueSpec* (*classGlue)(const LineBreaker*, int32_t);
  const GlueSpec* (*pairGlue)(const LineBreaker*, int32_t, int32_t, int32_t);
  int32_t (*prefersPlainFirst)(const LineBreaker*, int32_t, int32_t);
  int32_t (*acceptsCandidate)(const LineBreaker*, const GlueAccumulator*);
  const GlueSpec* (*annotationSpreadGlue)(const LineBreaker*);
  int32_t (*letterSpacingApplies)(const LineBreaker*, int32_t, int32_t, int32_t);
  float (*edgeWeight)(int32_t, int32_t, int32_t);
  void (*chooseBreak)(const LineBreaker*, const GlueAccumulator*, int32_t,
                      const GlueAccumulator*, int32_t, float, const TextRun*, int32_t*,
                      int32_t*);
};

// A zeroed breaker allocated through the client with the common header set
// (justify 1, mode 0, no class override) and the rules installed; null after
// `errorCode` in *status.
LineBreaker* newLineBreaker(Client* client, int32_t* status, int32_t errorCode,
                            const BreakerRules& rules);

}  // namespace mtext::cts
