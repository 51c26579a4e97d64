#pragma once

// Which standard structure type each structure type name of a tagged
// document stands for, by the document's "RoleMap".

#include <map>
#include <string>
#include <string_view>

namespace quorrin::pdf::store {
class Dictionary;
}

namespace quorrin::pdf::text {

class StructRoleMap {
 public:
  // The 49 standard types stand for themselves; each "RoleMap" entry of
  // the catalog's "StructTreeRoot" maps its name to the standard type its
  // chain of names reaches (a chain through entries that come later gets
  // as many steps as entries follow; cycles and chains out of steps map
  // nothing). An entry may remap a standard type. Raises runtime code 2 for
  // a value, or a chain element, that is neither a name nor null.
  explicit StructRoleMap(const store::Dictionary& catalog);

  // The standard type `name` stands for, or empty when it is none.
  [[nodiscard]] std::string_view standardType(std::string_view name) const;

 private:
  std::map<std::string, std::string_view, std::less<>> m_roles;
};

}  // namespace quorrin::pdf::text
