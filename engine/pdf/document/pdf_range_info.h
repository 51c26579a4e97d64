#pragma once

#include <vector>

#include "base/rect.h"
#include "platform/document.h"

namespace empdf {

class PDFLocation;
class PDFRenderer;

// The boxes a range of text covers on its renderer's current page. Holds
// a reference on both ends; the renderer must outlive it. Owned by the
// caller; release destroys it.
class PDFTextRangeInfo final : public dpdoc::RangeInfo {
 public:
  PDFTextRangeInfo(PDFRenderer* renderer, PDFLocation* start, PDFLocation* end);
  PDFTextRangeInfo(const PDFTextRangeInfo&) = delete;
  PDFTextRangeInfo& operator=(const PDFTextRangeInfo&) = delete;

  void release() override { delete this; }
  [[nodiscard]] bool startsBeforeThisScreen() override;
  [[nodiscard]] bool endsBeforeThisScreen() override;
  [[nodiscard]] bool startsAfterThisScreen() override;
  [[nodiscard]] bool endsAfterThisScreen() override;
  [[nodiscard]] int getBoxCount() override;
  // Box `index` on the current page: in page space when `flags` is not 0,
  // else in view space.
  bool getBox(int index, int flags, double* box) override;
  // The page-to-view matrix of the current page.
  bool getBoxMatrix(int index, double* matrix) override;
  void queryBox(int index, int* exists) override;

 private:
  ~PDFTextRangeInfo() override;
  [[nodiscard]] const std::vector<quorrin::FloatRect>& boxes();

  PDFRenderer* m_renderer;
  PDFLocation* m_start;
  PDFLocation* m_end;
  // The boxes of the page they were computed for.
  int32_t m_boxesPage = -1;
  std::vector<quorrin::FloatRect> m_boxes;
};

// The box of a link: its rectangle on its page. The renderer must outlive
// it. Owned by the caller; release destroys it.
class PDFLinkRangeInfo final : public dpdoc::RangeInfo {
 public:
  // `boxes`: the link's rectangle, or on a reflowed page its pieces on the
  // words.
  PDFLinkRangeInfo(PDFRenderer* renderer, int32_t page, std::vector<quorrin::FloatRect> boxes)
      : m_renderer(renderer), m_page(page), m_boxes(std::move(boxes)) {}

  void release() override { delete this; }
  [[nodiscard]] bool startsBeforeThisScreen() override;
  [[nodiscard]] bool endsBeforeThisScreen() override { return startsBeforeThisScreen(); }
  [[nodiscard]] bool startsAfterThisScreen() override;
  [[nodiscard]] bool endsAfterThisScreen() override { return startsAfterThisScreen(); }
  [[nodiscard]] int getBoxCount() override { return static_cast<int>(m_boxes.size()); }
  // In page space when `flags` is not 0, else in view space.
  bool getBox(int index, int flags, double* box) override;
  // The page-to-view matrix of the link's page.
  bool getBoxMatrix(int index, double* matrix) override;
  void queryBox(int index, int* exists) override;

 private:
  ~PDFLinkRangeInfo() override = default;

  PDFRenderer* m_renderer;
  int32_t m_page;
  std::vector<quorrin::FloatRect> m_boxes;
};

}  // namespace empdf
