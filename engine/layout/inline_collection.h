#pragma once

namespace layout {

class InlineProcessor;

// One step of collecting the inline content of the processor's container
// into its run list: entering the top node (text becomes runs, inline
// elements box edges), descending into it, or leaving it for its next
// sibling. Sets the processor's state to compose at the end of the
// container or at a block-level element. Always true: call again.
bool collectStep(InlineProcessor& processor);

class LayoutContext;

// Whether the top element, a float, is laid out as a block of the flow: a
// float that filled the whole line of a flow this wide or wider leaves no
// room beside it, so it goes in the flow, where it can break over pages.
[[nodiscard]] bool floatsInFlow(const LayoutContext& context, float inlineSize);

}  // namespace layout
