#include "pdf/paint/program_cache.h"

#include <algorithm>

namespace quorrin::pdf::render {

namespace {

uint32_t editCountOf(const store::Dictionary& stream) {
  return stream.heap() != nullptr ? stream.heap()->editCount : 0;
}

}  // namespace

std::shared_ptr<content::ContentParser> ProgramCache::find(
    const store::Dictionary& stream, const store::OptionalObject<store::Dictionary>& parentResources) {
  const Key key{stream.heap(), stream.slot()};
  auto found = m_entries.find(key);
  if (found != m_entries.end() && found->second.editCount == editCountOf(stream)) {
    found->second.lastUse = ++m_clock;
    // A program running now (a glyph that shows itself) is not replayed
    // inside its own replay: the nested run gets a parser of its own.
    if (found->second.program.use_count() > 1) {
      return content::makeStreamContentParser(m_context, stream, nullptr, parentResources);
    }
    return found->second.program;
  }
  std::shared_ptr<content::ContentParser> program =
      content::makeStreamContentParser(m_context, stream, nullptr, parentResources);
  if (found != m_entries.end()) {
    found->second.editCount = editCountOf(stream);
    found->second.lastUse = ++m_clock;
    found->second.program = program;
    return program;
  }
  if (m_entries.size() >= kMaxEntries) {
    m_entries.erase(std::min_element(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
      return a.second.lastUse < b.second.lastUse;
    }));
  }
  m_entries.emplace(key, Entry{stream, editCountOf(stream), ++m_clock, program});
  return program;
}

}  // namespace quorrin::pdf::render
