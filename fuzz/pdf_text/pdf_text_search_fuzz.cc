// Search patterns over page texts: the first byte holds the search flags,
// the second the unit flags; then the search text up to a NUL byte, then
// the pages (split at form feeds), their lines split at newlines. Every
// match is searched forwards and backwards and tapped, and the pages are
// read unit by unit both ways.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../../tests/pdf/text/page_lines_fixture.h"
#include "pdf/text/page_text_search.h"
#include "pdf/text/text_selection.h"
#include "pdf/text/text_units.h"
#include "runtime/app_context.h"

using namespace quorrin;
using namespace quorrin::pdf::text;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t searchFlags = data[0] & 0x1F;
  const uint32_t unitFlags = data[1] & 0x1F;
  const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const size_t nul = rest.find('\0');
  if (nul == std::string::npos) return 0;
  const std::string pattern = rest.substr(0, nul);
  std::vector<PageLines> pages;
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = nul + 1; i <= rest.size(); ++i) {
    const char c = i < rest.size() ? rest[i] : '\f';
    if (c == '\n' || c == '\f') {
      lines.push_back(line);
      line.clear();
      if (c == '\f') {
        pages.push_back(testing::linesOf(lines));
        lines.clear();
      }
    } else {
      line += c;
    }
  }
  if (pages.size() > 16) return 0;
  AppContext context;
  const auto count = static_cast<int32_t>(pages.size());
  PageTextLookup lookup = [&](int32_t page) {
    return newCounted<CachedPageText>(context, pages[static_cast<size_t>(page)]);
  };
  SearchRequest request;
  request.pattern = buildSearchPattern(pattern, searchFlags);
  request.flags = searchFlags & ~static_cast<uint32_t>(kSearchBackwards);
  request.end = {count - 1, TextPosition::kPageEnd};
  TextMatch found;
  for (int guard = 0; guard < 64 && searchText(context, request, count, lookup, [] { return true; }, found) ==
                                        SearchStatus::kFound;
       ++guard) {
    if (found.end < found.start) __builtin_trap();
    const PageCharacters chars(pages[static_cast<size_t>(found.start.page)]);
    std::string text;
    appendRangeText(chars, found.start.ordinal, found.end.page == found.start.page ? found.end.ordinal : chars.size(),
                    text);
    // A tap at the middle of the match's first box finds a character of
    // the page and a word around it.
    const std::vector<FloatRect> boxes = rangeBoxes(chars, found.start.ordinal, found.end.ordinal);
    if (!boxes.empty()) {
      const std::optional<CharacterHit> hit =
          hitCharacter(chars, (boxes[0].x0 + boxes[0].x1) / 2, (boxes[0].y0 + boxes[0].y1) / 2, true);
      if (!hit || hit->ordinal >= chars.size()) __builtin_trap();
      const WordRange word = wordAround(chars, hit->ordinal);
      if (word.from > hit->ordinal || word.to <= hit->ordinal) __builtin_trap();
    }
    request.start = TextPosition{found.start.page, found.start.ordinal + 1};
  }
  request.flags |= kSearchBackwards | (searchFlags & kSearchWrap);
  request.start = {count - 1, TextPosition::kPageEnd};
  request.end = {0, 0};
  request.wrapping = (searchFlags & kSearchWrap) != 0;
  (void)searchText(context, request, count, lookup, [] { return true; }, found);
  TextUnitIterator units(context, count, lookup, {0, 0});
  size_t forwards = 0;
  while (units.next(unitFlags) && forwards < 100000) ++forwards;
  size_t backwards = 0;
  while (units.previous(unitFlags) && backwards < 100000) ++backwards;
  if (forwards != backwards) __builtin_trap();
  return 0;
}
