#include "pdf/text/struct_role_map.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "pdf/store/object.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::text {

namespace {

constexpr std::string_view kStandardTypes[] = {
    "Document", "Part",  "Art",     "Sect",      "Div",      "BlockQuote", "Caption", "TOC",   "TOCI",  "Index",
    "NonStruct", "Private", "P",    "H",         "H1",       "H2",         "H3",      "H4",    "H5",    "H6",
    "L",        "Lbl",   "LI",      "LBody",     "Table",    "TR",         "TH",      "TD",    "THead", "TBody",
    "TFoot",    "Span",  "Quote",   "Note",      "Reference", "BibEntry",  "Code",    "Link",  "Annot", "Ruby",
    "RB",       "RT",    "RP",      "Warichu",   "WT",       "WP",         "Figure",  "Formula", "Form"};

constexpr uint32_t kNoEntry = std::numeric_limits<uint32_t>::max();

struct RoleEntry {
  std::string key;
  std::string value;
};

// Where the chain of names from an entry's value ends: the first standard
// type on it (empty for a chain that ends in an unknown name or a cycle),
// and the earliest entry among this one and those it passes through.
struct ChainEnd {
  std::string_view standard;
  uint32_t earliest = kNoEntry;
};

// The chain end of every entry, each entry walked once: a walk stops at an
// entry already done and hands its end back along its path, so the whole
// map costs one step per entry whatever the chains' lengths. `standards`
// maps each standard type to its own text.
std::vector<ChainEnd> chainEnds(const std::vector<RoleEntry>& entries,
                                const std::map<std::string_view, uint32_t, std::less<>>& entryOf,
                                const std::map<std::string, std::string_view, std::less<>>& standards) {
  enum class Walk : uint8_t { kUnseen, kOnPath, kDone };
  std::vector<Walk> walks(entries.size(), Walk::kUnseen);
  std::vector<ChainEnd> ends(entries.size());
  std::vector<uint32_t> path;
  for (uint32_t first = 0; first < entries.size(); ++first) {
    ChainEnd end;
    for (uint32_t current = first; walks[current] != Walk::kDone;) {
      // An entry met again on this walk closes a cycle: its chain has no end.
      if (walks[current] == Walk::kOnPath) break;
      walks[current] = Walk::kOnPath;
      path.push_back(current);
      const std::string& value = entries[current].value;
      if (const auto standard = standards.find(value); standard != standards.end()) {
        end.standard = standard->second;
        break;
      }
      const auto next = entryOf.find(value);
      if (next == entryOf.end()) break;
      current = next->second;
      if (walks[current] == Walk::kDone) end = ends[current];
    }
    for (auto entry = path.rbegin(); entry != path.rend(); ++entry) {
      end.earliest = std::min(end.earliest, *entry);
      ends[*entry] = end;
      walks[*entry] = Walk::kDone;
    }
    path.clear();
  }
  return ends;
}

}  // namespace

StructRoleMap::StructRoleMap(const store::Dictionary& catalog) {
  for (std::string_view type : kStandardTypes) m_roles.emplace(type, type);
  const auto root = catalog.getOptionalDictionary("StructTreeRoot");
  if (!root) return;
  const auto roleMap = root->getOptionalDictionary("RoleMap");
  if (!roleMap) return;
  std::vector<RoleEntry> entries(roleMap->count());
  std::map<std::string_view, uint32_t, std::less<>> entryOf;
  for (uint32_t k = 0; k < entries.size(); ++k) {
    const auto [key, value] = roleMap->entryAt(k);
    if (!value.is(store::ObjectType::kName)) raiseMalformedData();
    entries[k] = {std::string(key), std::string(value.nameText())};
    entryOf.emplace(entries[k].key, k);
  }
  // Entries are entered in stored order, and a chain stops at the first name
  // already entered. For a chain reaching a standard type that is the type as
  // it stood when the chain's earliest entry was entered: every entry after
  // that one on the chain hands on that entry's result. So an entry that
  // remaps a standard type counts only for chains whose entries all follow it.
  const std::vector<ChainEnd> ends = chainEnds(entries, entryOf, m_roles);
  std::vector<std::string_view> results(entries.size());
  for (uint32_t k = 0; k < entries.size(); ++k) {
    const ChainEnd& end = ends[k];
    if (end.standard.empty()) continue;
    std::string_view result = end.standard;
    const auto remap = entryOf.find(end.standard);
    if (remap != entryOf.end() && remap->second < end.earliest && !results[remap->second].empty()) {
      result = results[remap->second];
    }
    results[k] = result;
    m_roles.insert_or_assign(entries[k].key, result);
  }
}

std::string_view StructRoleMap::standardType(std::string_view name) const {
  const auto found = m_roles.find(name);
  return found == m_roles.end() ? std::string_view() : found->second;
}

}  // namespace quorrin::pdf::text
