#pragma once

namespace layout {

class InlineProcessor;

// Composes the next line of the processor's run list: places the floats
// before it, finds the line box beside the floats, lets the text engine
// break the line, places the runs and their areas, aligns the line and
// advances the flow past it, then offers the flow a break after it. True
// while items remain; false when the content is finished or the flow went
// back to its checkpoint.
bool composeLine(InlineProcessor& processor);

}  // namespace layout
