#include "pdf/text/struct_role_map.h"

#include <optional>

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

}  // namespace

StructRoleMap::StructRoleMap(const store::Dictionary& catalog) {
  for (std::string_view type : kStandardTypes) m_roles.emplace(type, type);
  const auto root = catalog.getOptionalDictionary("StructTreeRoot");
  if (!root) return;
  const auto roleMap = root->getOptionalDictionary("RoleMap");
  if (!roleMap) return;
  const uint32_t entries = roleMap->count();
  for (uint32_t k = 0; k < entries; ++k) {
    const auto [key, value] = roleMap->entryAt(k);
    if (!value.is(store::ObjectType::kName)) raiseMalformedData();
    // Later entries are not entered yet: the chain may pass through each.
    std::string current(value.nameText());
    std::optional<std::string_view> result;
    for (uint32_t step = 0; step < entries - k; ++step) {
      const auto known = m_roles.find(current);
      if (known != m_roles.end()) {
        result = known->second;
        break;
      }
      const store::Object next = roleMap->get(current);
      if (next.isNull()) break;
      if (!next.is(store::ObjectType::kName)) raiseMalformedData();
      current = std::string(next.nameText());
    }
    if (result) m_roles.insert_or_assign(std::string(key), *result);
  }
}

std::string_view StructRoleMap::standardType(std::string_view name) const {
  const auto found = m_roles.find(name);
  return found == m_roles.end() ? std::string_view() : found->second;
}

}  // namespace quorrin::pdf::text
