/*
 * Builds PageText objects from parsed page dictionaries and checks their state before any text is
 * added: the inverse rotation, the empty layout and the link boxes read from /Annots. Malformed
 * annotations either count as none or raise code 2, depending on where the fault sits.
 */
#include "pdf/content/page_text.h"

#include <gtest/gtest.h>

#include "content_test_support.h"

namespace quorrin::pdf::text {
namespace {

using content::testing::parseObject;
using content::testing::raisedCode;

class PageTextTest : public ::testing::Test {
 protected:
  AppContext context;
};

TEST_F(PageTextTest, StartsEmptyWithOneLinkBoxEntryPerAnnotation) {
  store::Dictionary page(parseObject(
      context,
      "<< /Annots [ << /Subtype /Link /Rect [10 20 5 40] >> << /Subtype /Text /Rect [0 0 1 1] >>"
      " << /S /URI /Rect [1 2 3 4] >> << /Rect [0 0 1 1] >> ] >>"));
  PageTextRequest request;
  request.rotation = 90;
  PageText text(context, request, page);
  EXPECT_EQ(text.inverseRotation(), 270);
  EXPECT_EQ(text.layoutObjects().count(), 0u);
  EXPECT_EQ(text.lines().count(), 0u);
  EXPECT_EQ(text.currentLine, -1);
  ASSERT_EQ(text.linkBoxes().count(), 4u);
  const LinkBoxes* link = text.linkBoxes().at(0);
  ASSERT_NE(link, nullptr);
  // The /Rect [10 20 5 40] names its x corners in reverse; the smaller one, 5, still ends up as
  // x0.
  EXPECT_EQ(link->rect.x0, 5);
  EXPECT_EQ(link->rect.y1, 40);
  EXPECT_EQ(link->boxes.begin, link->boxes.end);
  // A non-link keeps a null entry, so indexes stay in step with /Annots. The third annotation has
  // no /Subtype and counts as a link through /S /URI.
  EXPECT_EQ(text.linkBoxes().at(1), nullptr);
  ASSERT_NE(text.linkBoxes().at(2), nullptr);
  EXPECT_EQ(text.linkBoxes().at(2)->rect.x1, 3);
  EXPECT_EQ(text.linkBoxes().at(3), nullptr);
}

TEST_F(PageTextTest, RotationsAndMalformedAnnotations) {
  // Angles wrap to a full turn first: -90 is 270, whose inverse is 90, and 450 is 90, giving 270.
  for (auto [rotation, inverse] : {std::pair{0, 0}, {180, 180}, {270, 90}, {-90, 90}, {450, 270}}) {
    PageTextRequest request;
    request.rotation = rotation;
    PageText text(context, request, store::Dictionary(parseObject(context, "<< /Annots 3 >>")));
    EXPECT_EQ(text.inverseRotation(), inverse) << rotation;
    EXPECT_EQ(text.linkBoxes().count(), 0u);
  }
  // Unlike an /Annots that is no array, a bad element inside the array raises.
  for (const char* page : {"<< /Annots [3] >>", "<< /Annots [<< /Subtype (Link) >>] >>",
                           "<< /Annots [<< /S 1 >>] >>", "<< /Annots [<< /Subtype /Link /Rect 1 >>] >>",
                           "<< /Annots [<< /Subtype /Link >>] >>"}) {
    SCOPED_TRACE(page);
    EXPECT_EQ(raisedCode([&] { PageText(context, PageTextRequest{}, store::Dictionary(parseObject(context, page))); }), 2);
  }
}

}  // namespace
}  // namespace quorrin::pdf::text
