#include "pdf/content/page_content_source.h"

#include <memory>

#include "pdf/content/content_parser.h"
#include "pdf/store/concatenating_stream.h"

namespace quorrin::pdf::store {

PageContentSource::PageContentSource(Store& store, const Dictionary& page) : m_store(store), m_page(page) {
  Object resources = getInheritedPageAttribute(page, "Resources");
  if (!resources.isNull()) m_resources.emplace(resources);
}

RCPtr<BlockStream> PageContentSource::openContents() { return openPageContents(m_store, m_page); }

// A member of the page list that lives with the content layer, which the
// store does not depend on.
std::unique_ptr<content::ContentParser> PageList::createPageContentParser(const Dictionary& page, void* owner) {
  return std::make_unique<content::ContentParser>(m_store.context(),
                                                  std::make_unique<PageContentSource>(m_store, page), owner);
}

}  // namespace quorrin::pdf::store
