// The renderer's link records, its point conversions between view and page
// space, and its current location.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_test_support.h"
#include "pdf/document/destination.h"
#include "pdf/document/pdf_location.h"
#include "pdf/document/pdf_renderer.h"

namespace empdf::testing {
namespace {

// Page 0 (of 3) with links internal (to page 2), external, internal (to
// page 1), and a link to nowhere that is no link.
std::string linkedFile() {
  return simpleFile(3, "", "",
                    {{10, "<< /Subtype /Link /Rect [0 0 10 10] /Dest [102 0 R /Fit] >>"},
                     {11, "<< /Subtype /Link /Rect [20 0 30 10] /A << /S /URI /URI (https://example.org/a?q=1#sec-2) >> >>"},
                     {12, "<< /Subtype /Link /Rect [40 0 50 10] /A << /S /GoTo /D [101 0 R /XYZ 0 792 0] >> >>"},
                     {13, "<< /Subtype /Link /Rect [60 0 70 10] /A << /S /URI /URI (javascript:alert) >> >>"},
                     {20, "[10 0 R 11 0 R 12 0 R 13 0 R]"}});
}

const LocationFields& fieldsOf(dpdoc::Location* location) { return static_cast<PDFLocation*>(location)->fields(); }

class RendererLinksTest : public ::testing::Test {
 protected:
  RendererLinksTest() : opened(linkedFile()) {
    opened.pdf()->store()->pages().pageDictionary(0).setReference("Annots", {20, 0});
    renderer.reset(static_cast<PDFRenderer*>(opened.document->createRenderer(&client)));
  }
  OpenedDocument opened;
  RecordingRendererClient client;
  Held<PDFRenderer> renderer;
};

TEST_F(RendererLinksTest, LinkRecordsNameTheirItemsInThePageListAndTheirTargets) {
  ASSERT_EQ(renderer->getLinkCount(), 2);
  ASSERT_EQ(renderer->getExternalLinkCount(), 1);
  dpdoc::LinkInfo record;
  // Out of range: false, the record left alone.
  for (int index : {-1, 2}) EXPECT_FALSE(renderer->getLinkInfo(index, &record));
  for (int index : {-1, 1}) EXPECT_FALSE(renderer->getExternalLinkInfo(index, &record));
  EXPECT_EQ(record.start, nullptr);
  EXPECT_TRUE(record.url.isNull());

  // The second internal link is item 2 of the page's list.
  ASSERT_TRUE(renderer->getLinkInfo(1, &record));
  EXPECT_EQ(fieldsOf(record.start).kind, LocationKind::kItemStart);
  EXPECT_EQ(fieldsOf(record.start).index, 2);
  EXPECT_EQ(fieldsOf(record.end).kind, LocationKind::kItemEnd);
  EXPECT_EQ(fieldsOf(record.end).index, 2);
  EXPECT_EQ(fieldsOf(record.target).kind, LocationKind::kDestination);
  EXPECT_EQ(fieldsOf(record.target).page, 1);
  // Filled again: the locations it held are released.
  ASSERT_TRUE(renderer->getLinkInfo(0, &record));
  EXPECT_EQ(fieldsOf(record.start).index, 0);
  EXPECT_EQ(fieldsOf(record.target).page, 2);
  // Following the target shows its page.
  renderer->navigateToLocation(record.target);
  EXPECT_EQ(renderer->view().currentPage(), 2);
  renderer->navigateToLocation(record.start);
  EXPECT_EQ(renderer->view().currentPage(), 0);

  ASSERT_TRUE(renderer->getExternalLinkInfo(0, &record));
  EXPECT_EQ(fieldsOf(record.start).index, 1);
  // The address keeps its query and fragment.
  EXPECT_EQ(textOf(record.url), "https://example.org/a?q=1#sec-2");
}

TEST_F(RendererLinksTest, PointsConvertBetweenViewAndPageSpace) {
  renderer->setNavigationMatrix(dpdoc::Matrix{2, 0, 0, 2, 10, 20});
  double vx = 0, vy = 0, px = 0, py = 0;
  ASSERT_EQ(renderer->convertPointFromDocumentSpaceToDeviceSpace(100, 700, &vx, &vy), 1);
  EXPECT_DOUBLE_EQ(vx, 2 * 100 + 10);
  EXPECT_DOUBLE_EQ(vy, 2 * (792 - 700) + 20);
  ASSERT_EQ(renderer->convertPointFromDeviceSpaceToDocumentSpace(vx, vy, &px, &py), 1);
  EXPECT_NEAR(px, 100, 1e-4);
  EXPECT_NEAR(py, 700, 1e-4);
  // With the caller's navigation matrix; one that scales by 0 is refused.
  ASSERT_EQ(renderer->convertPointFromDocumentSpaceToDeviceSpace(100, 700, &vx, &vy, dpdoc::Matrix{}), 1);
  EXPECT_DOUBLE_EQ(vx, 100);
  EXPECT_DOUBLE_EQ(vy, 92);
  vx = vy = -1;
  EXPECT_EQ(renderer->convertPointFromDocumentSpaceToDeviceSpace(1, 1, &vx, &vy, dpdoc::Matrix{0, 0, 0, 0, 0, 0}), 0);
  EXPECT_EQ(vx, -1);
  EXPECT_EQ(client.errors.size(), 1u);
  // A view of zero width cannot be mapped back.
  renderer->setViewMatrix(dpdoc::Matrix{0, 0, 0, 1, 0, 0});
  EXPECT_EQ(renderer->convertPointFromDeviceSpaceToDocumentSpace(1, 1, &px, &py), 0);
}

TEST_F(RendererLinksTest, CurrentLocationIsThePageStart) {
  Held<dpdoc::Location> location(renderer->getCurrentLocation());
  ASSERT_NE(location, nullptr);
  EXPECT_EQ(static_cast<PDFLocation*>(location.get())->fields().kind, LocationKind::kPageStart);
  const std::string bookmark = textOf(location->getBookmark());
  EXPECT_EQ(bookmark.substr(bookmark.size() - 3), ",0)") << bookmark;
}

// What a link on the middle page of three leads to: a page, an address, or
// nothing (no link).
TEST(PageLinksTest, ActionsLeadToTheirPageOrAddress) {
  struct Case {
    const char* action;
    int32_t page;         // -1: no internal link
    const char* address;  // null: no external link
  };
  const Case cases[] = {
      {"/S /Named /N /NextPage", 2, nullptr},
      {"/S /Named /N /PrevPage", 0, nullptr},
      {"/S /Named /N /FirstPage", 0, nullptr},
      {"/S /Named /N /LastPage", 2, nullptr},
      {"/S /Named /N /Print", -1, nullptr},
      // Escapes are part of the address.
      {"/S /URI /URI (https://example.org/a%2Cb?q=%20x)", -1, "https://example.org/a%2Cb?q=%20x"},
      {"/S /URI /URI (https://example.org/a b\n)", -1, "https://example.org/a%20b%0A"},
      // Without a scheme: beside the document.
      {"/S /URI /URI (www.example.org/x)", -1, "file:///test/www.example.org/x"},
      {"/S /URI /URI (javascript:alert\\(1\\))", -1, nullptr},
      {"/S /URI /URI (file:///etc/passwd)", -1, nullptr},
      {"/S /GoToR /F (other.pdf) /D [0 /Fit]", -1, nullptr},
  };
  for (const Case& c : cases) {
    OpenedDocument opened(simpleFile(
        3, "", "",
        {{10, std::string("<< /Subtype /Link /Rect [0 0 10 10] /A << ") + c.action + " >> >>"}, {20, "[10 0 R]"}}));
    opened.pdf()->store()->pages().pageDictionary(1).setReference("Annots", {20, 0});
    const std::vector<PageLink> links = pageLinks(*opened.pdf(), 1);
    if (c.page < 0 && c.address == nullptr) {
      EXPECT_TRUE(links.empty()) << c.action;
      continue;
    }
    ASSERT_EQ(links.size(), 1u) << c.action;
    const Destination& to = *links[0].destination;
    EXPECT_EQ(to.external(), c.address != nullptr) << c.action;
    if (c.address != nullptr) EXPECT_EQ(to.address, c.address) << c.action;
    if (c.page >= 0) EXPECT_EQ(to.page, c.page) << c.action;
  }
}

TEST(RendererStateTest, OpenShowsTheViewTheDocumentOpensWith) {
  struct Case {
    std::string catalog;
    const char* command;
    int answer;
    int32_t page;
  };
  const Case cases[] = {{"/OpenAction << /S /GoTo /D [101 0 R /Fit] >>", "open", 2, 1},
                        {"/OpenAction [102 0 R /XYZ 0 792 0]", "open", 2, 2},
                        {"", "open", 1, 0},
                        {"/OpenAction [101 0 R /Fit]", "close", 0, 0}};
  for (const Case& c : cases) {
    OpenedDocument opened(simpleFile(3, c.catalog));
    Held<dpdoc::Renderer> renderer(opened.document->createRenderer(nullptr));
    EXPECT_EQ(renderer->queryRendererState(dp::String(c.command)), c.answer) << c.catalog;
    EXPECT_EQ(static_cast<PDFRenderer*>(renderer.get())->view().currentPage(), c.page) << c.catalog;
  }
}

}  // namespace
}  // namespace empdf::testing
