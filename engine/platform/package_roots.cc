/*
 * Counts the open packages per URL prefix in one process-wide map, so that a document's URL can be
 * traced back to its package.
 */
#include "platform/package_roots.h"

#include <map>

#include "platform/never_destroyed.h"

namespace dpdoc {
namespace {

// Each open prefix with the number of packages open under it.
std::map<std::string, int, std::less<>>& openRoots() {
  static dp::NeverDestroyed<std::map<std::string, int, std::less<>>> roots;
  return roots.get();
}

}  // namespace

void addPackageRoot(const std::string& prefix) {
  if (!prefix.empty()) ++openRoots()[prefix];
}

void removePackageRoot(const std::string& prefix) {
  auto found = openRoots().find(prefix);
  // An unknown prefix is ignored; one added twice drops from 2 to 1 here and stays.
  if (found != openRoots().end() && --found->second == 0) openRoots().erase(found);
}

std::string packageRootOf(std::string_view url) {
  for (const auto& [prefix, count] : openRoots()) {
    if (url.substr(0, prefix.size()) == prefix) return prefix;
  }
  return std::string();
}

}  // namespace dpdoc
