#pragma once

#include <string>
#include <string_view>

namespace dpdoc {

// The URL prefixes of the packages open in the process, each ending in "/"
// ("file:///books/a.epub/"). A document whose URL lies under one is a
// chapter of that package and may read everything under the same prefix;
// the package itself refuses what lies outside it. The set is process-wide,
// used under the binding's one lock; a prefix opened twice is kept until it
// is closed twice.
void addPackageRoot(const std::string& prefix);
void removePackageRoot(const std::string& prefix);

// The open package prefix that url lies under, or empty.
[[nodiscard]] std::string packageRootOf(std::string_view url);

}  // namespace dpdoc
