#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace layout {

// The master of a page: the regions its flows are poured into, by name.
class PageMaster {
 public:
  PageMaster() = default;
  PageMaster(const PageMaster&) = delete;
  PageMaster& operator=(const PageMaster&) = delete;
  virtual ~PageMaster() = default;

  // The region stored under the name, or null.
  [[nodiscard]] virtual uft::Value region(const uft::Value& name) const = 0;
  // A new Vector of the regions that lie above region, or null for none.
  [[nodiscard]] virtual uft::Value regionsAbove(const uft::Value& region) const = 0;
  // The value stored under any key (the background-color configuration), or null.
  [[nodiscard]] virtual uft::Value entry(const uft::Value& key) const = 0;
};

// A page master read from the document: one dictionary of its regions
// ("host", null for the page, "content" and each named region) and its
// background colour.
class DictPageMaster : public PageMaster {
 public:
  explicit DictPageMaster(const uft::Value& master) : m_master(master) {}
  DictPageMaster(const DictPageMaster& other) : PageMaster(), m_master(other.m_master) {}

  [[nodiscard]] uft::Value region(const uft::Value& name) const override { return entry(name); }
  [[nodiscard]] uft::Value regionsAbove(const uft::Value& region) const override;
  [[nodiscard]] uft::Value entry(const uft::Value& key) const override;
  [[nodiscard]] const uft::Value& dictionary() const { return m_master; }

 private:
  uft::Value m_master;
};

// Answers which master each page of a page sequence uses.
class MasterSelector {
 public:
  MasterSelector() = default;
  MasterSelector(const MasterSelector&) = delete;
  MasterSelector& operator=(const MasterSelector&) = delete;
  virtual ~MasterSelector() = default;
  // The master of page number page (1 the sequence's first) when the flows
  // of the Set waitingFlows have content waiting; null for none.
  [[nodiscard]] virtual const PageMaster* select(int32_t page, const uft::Value& waitingFlows) = 0;
};

}  // namespace layout
