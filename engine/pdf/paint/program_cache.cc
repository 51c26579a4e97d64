#include "pdf/paint/program_cache.h"

#include <algorithm>
#include <vector>

#include "pdf/content/page_content_source.h"
#include "pdf/store/store.h"

namespace quorrin::pdf::render {

namespace {

uint32_t editCountOf(const store::Dictionary& object) {
  return object.heap() != nullptr ? object.heap()->editCount : 0;
}

// What a recording of `object` under the resources `parent` was read under:
// the document's edit generation, which every edit of an object of the
// store moves, plus the edit counts of the object and of the parent, which
// alone follow objects outside any store (a form without resources of its
// own reads its parent's when it is recorded). Each only grows, so the sum
// moves with every edit of any of them.
uint64_t versionOf(const store::Dictionary& object, const store::OptionalObject<store::Dictionary>& parent) {
  const uint64_t generation = object.store() != nullptr ? object.store()->editGeneration() : 0;
  return generation + editCountOf(object) + (parent ? editCountOf(*parent) : 0);
}

}  // namespace

template <typename Parse>
std::shared_ptr<content::ContentParser> ProgramCache::findOrParse(
    const store::Dictionary& object, const store::OptionalObject<store::Dictionary>& parent, Parse parse) {
  const auto word = [](const void* address) { return reinterpret_cast<uintptr_t>(address); };
  const Key key{word(object.heap()), word(object.slot()), parent ? word(parent->heap()) : 0,
                parent ? word(parent->slot()) : 0};
  const uint64_t version = versionOf(object, parent);
  auto found = m_entries.find(key);
  if (found != m_entries.end() && found->second.version == version) {
    found->second.lastUse = ++m_clock;
    // A program running now (a glyph that shows itself) is not replayed
    // inside its own replay: the nested run gets a parser of its own.
    if (found->second.program.use_count() > 1) return parse();
    return found->second.program;
  }
  std::shared_ptr<content::ContentParser> program = parse();
  if (found == m_entries.end()) {
    found = m_entries.emplace(key, Entry{object, parent, 0, 0, nullptr}).first;
  }
  found->second.version = version;
  found->second.lastUse = ++m_clock;
  found->second.program = program;
  evict(found->second);
  return program;
}

void ProgramCache::evict(const Entry& kept) {
  // Recordings grow while they are replayed, so their bytes are counted
  // anew each time a program comes in.
  const auto bytesOf = [](const Entry& entry) {
    return sizeof(content::ContentParser) + entry.program->heap().totalBytes();
  };
  size_t bytes = 0;
  std::vector<std::map<Key, Entry>::iterator> idle;
  for (auto entry = m_entries.begin(); entry != m_entries.end();) {
    const bool running = &entry->second == &kept || entry->second.program.use_count() > 1;
    // A recording read before an edit is never replayed again: it goes at
    // once.
    if (!running && entry->second.version != versionOf(entry->second.object, entry->second.parent)) {
      entry = m_entries.erase(entry);
      continue;
    }
    bytes += bytesOf(entry->second);
    if (!running) idle.push_back(entry);
    ++entry;
  }
  std::sort(idle.begin(), idle.end(),
            [](const auto& a, const auto& b) { return a->second.lastUse < b->second.lastUse; });
  for (const auto& entry : idle) {
    if (m_entries.size() <= kMaxEntries && bytes <= m_maxBytes) break;
    bytes -= bytesOf(entry->second);
    m_entries.erase(entry);
  }
}

std::shared_ptr<content::ContentParser> ProgramCache::find(
    const store::Dictionary& stream, const store::OptionalObject<store::Dictionary>& parentResources) {
  return findOrParse(stream, parentResources,
                     [&] { return content::makeStreamContentParser(m_context, stream, nullptr, parentResources); });
}

std::shared_ptr<content::ContentParser> ProgramCache::findPage(store::Store& store, const store::Dictionary& page) {
  return findOrParse(page, std::nullopt, [&] {
    return std::make_shared<content::ContentParser>(m_context, std::make_unique<store::PageContentSource>(store, page),
                                                    nullptr);
  });
}

}  // namespace quorrin::pdf::render
