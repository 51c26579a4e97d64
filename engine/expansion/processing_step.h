#pragma once

#include "foundation/value.h"

namespace xda {

class Processor;

// The processing step of a processor: the update pass over the expanded
// tree, then (after the first step) the splicing layer's pending work, with
// the document's writing mode read anew each time. The first step also
// turns a document that asks for vertical writing. Owned by its processor,
// whose layers and host it reaches through it; nothing raises.
class ProcessingStep {
 public:
  explicit ProcessingStep(Processor& processor);
  ProcessingStep(const ProcessingStep&) = delete;
  ProcessingStep& operator=(const ProcessingStep&) = delete;

  // One step: 2 when the expanded document is complete, which sets
  // configured; 2 as well without layers. Its caller ends the step, once
  // the layout it feeds is done, with flushUpdates, then the processor's
  // postUpdates().dispatch().
  int configureDocument();
  // Tells the host to update, then clears the expanding layer's changes.
  void flushUpdates();
  // Cleared whenever the source or expanded tree reports a change.
  [[nodiscard]] bool configured() const { return m_configured; }
  void setConfigured(bool value) { m_configured = value; }
  // "vertical-rl" or "horizontal-tb" (an atom), as the latest step found it.
  [[nodiscard]] const uft::Value& writingMode() const { return m_writingMode; }

 private:
  Processor& m_processor;
  bool m_configured = false;
  bool m_firstConfiguration = true;
  uft::Value m_writingMode;
};

}  // namespace xda
