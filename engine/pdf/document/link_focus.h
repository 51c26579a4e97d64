#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pdf/document/destination.h"
#include "platform/renderer.h"

namespace empdf {

class PDFRenderer;

// The links of a renderer's current page, the link under a view point, and
// the focus that the keys move from link to link (codes 0 first, 1 last,
// 2 next, 3 previous, 9 none, 10 follow): on the current page, or through
// the whole document in scrollable mode. The focused link's box is the
// renderer's focus highlight.
//
// Part of its renderer, which outlives it. Nothing here throws but where
// said.
class LinkFocus {
 public:
  explicit LinkFocus(PDFRenderer& renderer) : m_renderer(renderer) {}
  LinkFocus(const LinkFocus&) = delete;
  LinkFocus& operator=(const LinkFocus&) = delete;

  // The current page's links, read when first asked for (reported, and
  // none, when they cannot be read).
  [[nodiscard]] const std::vector<PageLink>& currentLinks();
  // Forgets the links read for the page that was current.
  void pageChanged() { m_links.reset(); }
  // The internal (or external) links of the current page; 0 when the
  // document is not open.
  [[nodiscard]] int count(bool external);
  // The index-th internal (or external) link of the current page: its two
  // ends (item locations of its place among all the page's links) and its
  // target or address. False when there is none.
  bool info(int index, bool external, dpdoc::LinkInfo* info);
  // The destination of the last link of `page` whose rectangle holds the
  // view point (x, y), bounds included; null when none.
  [[nodiscard]] DestinationHolder linkAt(int32_t page, double x, double y);
  // Follows a link: an address through the client, a destination in the
  // renderer.
  void follow(const Destination& destination);

  // Whether the focus keys also stop at external links (they skip them at
  // first).
  void setExternalLinkFocus(bool focus) { m_externalLinkFocus = focus; }
  // The focused link's page and index among its page's links (-1: none).
  [[nodiscard]] int32_t focusedLinkPage() const { return m_focusedLinkPage; }
  [[nodiscard]] int32_t focusedLink() const { return m_focusedLink; }
  // A focus key; an unknown key, or one that finds no link, is marked
  // rejected. Raises when the document client stops the walk through the
  // document.
  void handleKey(dpdoc::Event& event);

 private:
  // The index-th internal (or external) link of the current page and its
  // place among all of them in `item`; null when there is none.
  [[nodiscard]] const PageLink* linkOfKind(int index, bool external, int32_t& item);
  // The focus on link `index` of `page`, its box highlighted.
  void focusLink(int32_t page, int32_t index, const std::vector<PageLink>& links);
  [[nodiscard]] bool focusable(const PageLink& link) const;

  PDFRenderer& m_renderer;
  std::optional<std::vector<PageLink>> m_links;
  int32_t m_focusedLink = -1;
  int32_t m_focusedLinkPage = 0;
  bool m_externalLinkFocus = false;
};

}  // namespace empdf
