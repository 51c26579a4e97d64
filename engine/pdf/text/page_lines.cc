/*
 * Writes a page's lines out as UTF-8, with a blank line wherever the block changes.
 */
#include "pdf/text/page_lines.h"

#include "text/text_encoding.h"

namespace quorrin::pdf::text {

std::string PageLines::utf8() const {
  std::string out;
  char bytes[4];
  for (size_t i = 0; i < lines.size(); ++i) {
    const TextLine& line = lines[i];
    if (i > 0 && line.block != lines[i - 1].block) out += '\n';
    // joinHyphens sets the flag only on lines of two or more characters, so the subtraction cannot
    // wrap.
    const size_t count = line.chars.size() - (line.hyphenJoined ? 1 : 0);
    for (size_t k = 0; k < count; ++k) {
      int32_t at = 0;
      if (mtext::cts::putUtf8(line.chars[k].codePoint, bytes, &at, 4)) out.append(bytes, static_cast<size_t>(at));
    }
    if (!line.hyphenJoined) out += '\n';
  }
  return out;
}

}  // namespace quorrin::pdf::text
