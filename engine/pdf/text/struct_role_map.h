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
  // the catalog's "StructTreeRoot", in stored order, maps its name to what
  // the first name already entered on its chain of names stands for, which
  // is always a standard type. Chains that end in an unknown name or run in
  // a cycle map nothing. An entry may remap a standard type. The map is
  // built in time linear in the entries (times a lookup), however long the
  // chains. Raises runtime code 2 for a value that is not a name.
  explicit StructRoleMap(const store::Dictionary& catalog);

  // The standard type `name` stands for, or empty when it is none.
  [[nodiscard]] std::string_view standardType(std::string_view name) const;

 private:
  std::map<std::string, std::string_view, std::less<>> m_roles;
};

}  // namespace quorrin::pdf::text
