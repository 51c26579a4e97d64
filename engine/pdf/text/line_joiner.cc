/*
 * Answers for single code points which ones a joined text leaves out and whether a line change
 * between two of them needs a space supplied.
 */
#include "pdf/text/line_joiner.h"

#include "pdf/content/text_range_sink.h"

namespace quorrin::pdf::text {

bool isControlChar(int32_t c) { return c <= 31 || (c >= 127 && c <= 159); }

bool suppliesSpace(int32_t previous, int32_t current) {
  return previous > 32 && !(previous >= 127 && previous <= 159) &&
         isNonSpaceChar(static_cast<uint32_t>(previous)) != 0 && !isNoSpaceChar(static_cast<uint32_t>(previous)) &&
         !isNoSpaceChar(static_cast<uint32_t>(current));
}

}  // namespace quorrin::pdf::text
