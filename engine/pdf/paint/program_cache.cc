#include "pdf/paint/program_cache.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "pdf/content/page_content_source.h"
#include "pdf/store/store.h"
#include "runtime/app_context.h"

namespace quorrin::pdf::render {

namespace {

// The entries of a page dictionary its content comes from: the streams,
// the resources (inherited through the parent) and the structure key its
// marked content reads. An edit of other entries ("Annots") leaves the
// page's recording in place.
constexpr std::string_view kPageContentKeys[] = {"Contents", "Resources", "Parent", "StructParents"};

}  // namespace

template <typename Parse, typename NoteObject>
std::shared_ptr<content::ContentParser> ProgramCache::parseNoting(
    const store::Dictionary& object, const store::OptionalObject<store::Dictionary>& parent, Parse parse,
    NoteObject noteObject) {
  store::ObjectReads setUp;
  std::shared_ptr<content::ContentParser> program;
  {
    const store::ObjectReadScope scope(object.store(), setUp);
    program = parse();
  }
  store::ObjectReads& reads = program->reads();
  reads.noteAll(setUp);
  noteObject(reads);
  // A form without resources of its own reads its parent's, which may sit
  // inside another object (a page's own "Resources").
  if (parent) reads.noteEntries(*parent, nullptr, 0);
  return program;
}

template <typename Parse, typename NoteObject>
std::shared_ptr<content::ContentParser> ProgramCache::findOrParse(
    const store::Dictionary& object, const store::OptionalObject<store::Dictionary>& parent, Parse parse,
    NoteObject noteObject) {
  const auto word = [](const void* address) { return reinterpret_cast<uintptr_t>(address); };
  const Key key{word(object.heap()), word(object.slot()), parent ? word(parent->heap()) : 0,
                parent ? word(parent->slot()) : 0};
  store::Store* const document = object.store();
  auto found = m_entries.find(key);
  std::shared_ptr<content::ContentParser> program;
  if (found != m_entries.end() && found->second.program->reads().current()) {
    Entry& entry = found->second;
    entry.lastUse = ++m_clock;
    m_context.caches().touch(entry.node);
    // A program running now (a glyph that shows itself) is not replayed
    // inside its own replay: the nested run gets a parser of its own.
    program = held(entry) ? parseNoting(object, parent, parse, noteObject) : lend(entry);
  } else {
    std::shared_ptr<content::ContentParser> parsed = parseNoting(object, parent, parse, noteObject);
    // A purge while it parsed may have dropped the entry.
    found = m_entries.find(key);
    if (found == m_entries.end()) {
      found = m_entries.emplace(key, Entry{object, parent, 0, nullptr, {}}).first;
      Node& node = found->second.node;
      node.owner = this;
      node.lookupKey = key;
      m_cache.insert(&node.lookupKey, node, &found->second, 0, 0);
    } else {
      m_context.caches().touch(found->second.node);
    }
    found->second.lastUse = ++m_clock;
    found->second.program = std::move(parsed);
    evict(found->second);
    program = lend(found->second);
  }
  if (document != nullptr) document->noteReads(program->reads());
  return program;
}

void ProgramCache::evict(const Entry& kept) {
  size_t bytes = 0;
  std::vector<std::map<Key, Entry>::iterator> idle;
  for (auto entry = m_entries.begin(); entry != m_entries.end();) {
    const auto next = std::next(entry);
    const bool running = &entry->second == &kept || held(entry->second);
    // A recording read before an edit is never replayed again: it goes at
    // once.
    if (!running && !entry->second.program->reads().current()) {
      m_cache.drop(entry->second.node);
    } else {
      bytes += recordingBytes(entry->second);
      if (!running) idle.push_back(entry);
    }
    entry = next;
  }
  std::sort(idle.begin(), idle.end(),
            [](const auto& a, const auto& b) { return a->second.lastUse < b->second.lastUse; });
  for (const auto& entry : idle) {
    if (m_entries.size() <= kMaxEntries && bytes <= m_maxBytes) break;
    bytes -= entry->second.node.entrySize;
    m_cache.drop(entry->second.node);
  }
}

std::shared_ptr<content::ContentParser> ProgramCache::lend(const Entry& entry) {
  return std::shared_ptr<content::ContentParser>(entry.program.get(),
                                                 Release{m_self, entry.node.lookupKey, entry.program});
}

void ProgramCache::Release::operator()(content::ContentParser*) const noexcept {
  ProgramCache* const owner = *cache;
  if (owner == nullptr) return;
  // The entry may have gone. One that holds a program parsed again after an
  // edit is charged what that program holds, as any recount does.
  const auto found = owner->m_entries.find(key);
  if (found != owner->m_entries.end()) owner->recount(found->second);
}

size_t ProgramCache::recordingBytes(const Entry& entry) {
  return sizeof(content::ContentParser) + entry.program->heap().totalBytes();
}

void ProgramCache::recount(Entry& entry) {
  m_context.caches().resize(entry.node, static_cast<uint32_t>(recordingBytes(entry)));
}

int ProgramCache::compareNode(const void* key, const CacheEntry& node) {
  const Key& wanted = *static_cast<const Key*>(key);
  const Key& present = static_cast<const Node&>(node).lookupKey;
  return wanted < present ? -1 : (present < wanted ? 1 : 0);
}

void ProgramCache::releaseNode(AppContext&, void*, CacheEntry* node) {
  const Node& entryNode = static_cast<const Node&>(*node);
  const Key key = entryNode.lookupKey;
  entryNode.owner->m_entries.erase(key);
}

bool ProgramCache::purgeableEntry(const void* entry) {
  return !held(*static_cast<const Entry*>(entry));
}

float ProgramCache::recordingScore(const void*, int64_t, uint32_t, uint32_t age) { return -static_cast<float>(age); }

ProgramCache::~ProgramCache() {
  // Programs still lent out outlive the cache without reaching it.
  *m_self = nullptr;
  // The nodes live in the entries: each leaves the accounting before its
  // entry goes.
  while (!m_entries.empty()) m_cache.drop(m_entries.begin()->second.node);
}

std::shared_ptr<content::ContentParser> ProgramCache::find(
    const store::Dictionary& stream, const store::OptionalObject<store::Dictionary>& parentResources) {
  return findOrParse(
      stream, parentResources,
      [&] { return content::makeStreamContentParser(m_context, stream, nullptr, parentResources); },
      [&](store::ObjectReads& reads) { reads.noteObject(stream); });
}

std::shared_ptr<content::ContentParser> ProgramCache::findPage(store::Store& store, const store::Dictionary& page) {
  return findOrParse(
      page, std::nullopt,
      [&] {
        return std::make_shared<content::ContentParser>(
            m_context, std::make_unique<store::PageContentSource>(store, page), nullptr);
      },
      [&](store::ObjectReads& reads) { reads.noteEntries(page, kPageContentKeys, std::size(kPageContentKeys)); });
}

}  // namespace quorrin::pdf::render
