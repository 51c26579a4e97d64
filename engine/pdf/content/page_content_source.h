#pragma once

#include "pdf/content/content_source.h"
#include "pdf/store/store.h"

namespace quorrin::pdf::store {

// The content source of a page: its "Contents" streams joined by spaces and
// its inherited "Resources".
class PageContentSource final : public content::ContentSource {
 public:
  // Raises runtime code 2 when the inherited "Resources" is neither null nor
  // a dictionary.
  PageContentSource(Store& store, const Dictionary& page);

  // The page's content bytes (counted); raises runtime code 2 for a
  // "Contents" that is neither a stream nor an array of streams.
  [[nodiscard]] RCPtr<BlockStream> openContents();

  [[nodiscard]] RCPtr<BlockStream> openData() override { return openContents(); }
  [[nodiscard]] Object contentObject() const override { return m_page; }
  [[nodiscard]] const OptionalObject<Dictionary>& resources() const override { return m_resources; }
  [[nodiscard]] const OptionalObject<Dictionary>& secondResources() const override { return m_resources; }

 private:
  Store& m_store;
  Dictionary m_page;
  OptionalObject<Dictionary> m_resources;
};

}  // namespace quorrin::pdf::store
