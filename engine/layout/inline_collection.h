#pragma once

namespace layout {

class InlineProcessor;

// One step of collecting the inline content of the processor's container
// into its run list: entering the top node (text becomes runs, inline
// elements box edges), descending into it, or leaving it for its next
// sibling. Sets the processor's state to compose at the end of the
// container or at a block-level element. Always true: call again.
bool collectStep(InlineProcessor& processor);

}  // namespace layout
