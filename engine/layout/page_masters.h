#pragma once

#include <cstdint>
#include <memory>

#include "foundation/value.h"
#include "layout/page_master.h"

namespace uft {
struct StructDescriptor;
}

namespace layout {

class LayoutContext;

// An entry of a master sequence that serves up to maximumRepeats pages
// (2147483647: unbounded) with the first of its alternatives that matches.
struct MasterRepeatableAlternatives {
  uft::Value alternatives;  // Tuple of sequence entries
  int32_t maximumRepeats = 2147483647;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
};

// An entry of a master sequence that gives one page its master when the
// page meets the conditions.
struct MasterConditionalReference {
  enum Condition : int32_t { kFirst = 1, kLast = 2, kRest = 4, kEven = 8, kOdd = 16 };

  DictPageMaster pageMaster;
  float minPageWidth = 0;   // 0: no condition
  float minPageHeight = 0;  // 0: no condition
  int32_t condition = 0;    // Condition bits; 0 any page
  int32_t page = -1;        // the only page it applies to; 0 or less every page
  uft::Value requiredFlows;  // Set of flow names that must all have content waiting, or null

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
};

// The masters of a paginated document, read from its atf:layout and
// atf:master-sequencing definitions through the layout context: named
// master dictionaries and master sequences (a later definition of a name
// replaces the earlier one). xda:container elements are passed through.
class PageMasters {
 public:
  explicit PageMasters(LayoutContext& context) : m_context(context) {}
  PageMasters(const PageMasters&) = delete;
  PageMasters& operator=(const PageMasters&) = delete;

  // Reads the definitions among the children of the context's top element;
  // pageMargins (Insets or null) are the least margins of every master.
  void collectMasters(const uft::Value& pageMargins);
  // A selector for the master or sequence of that name; null when none.
  [[nodiscard]] std::unique_ptr<MasterSelector> makeSelector(const uft::Value& name) const;
  [[nodiscard]] const uft::Value& masters() const { return m_masters; }

  // The pages are vertical: the minimum page sizes of conditional
  // references are read swapped.
  bool verticalPage = false;

 private:
  void readLayout(const uft::Value& pageMargins);
  void readRegions(uft::Value& master, float x, float y, float width, float height);
  void readSequencingRules();
  void readSequenceEntries(uft::Value& out);
  // Calls visit for each element child of the top element, pushed, with
  // the children of xda:container elements in its place.
  template <typename Visit>
  void forEachChild(Visit visit);

  LayoutContext& m_context;
  uft::Value m_masters;  // Dict: interned name to master Dict or sequence Tuple
};

}  // namespace layout
