// What a document's caches derived before its password opened it (from
// objects read as stored, still encrypted) is never served after.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "../store/pdf_test_support.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/paint/page_painter.h"
#include "pdf/paint/paint_caches.h"
#include "pdf/paint/program_cache.h"
#include "pdf/text/page_text_cache.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::text {
namespace {

// encrypted-box-font.pdf (see tests/pdf/text/make_box_font_fixtures.py): a
// 40 x 40 page showing "A" in an embedded font whose glyph fills x 0-20 and
// y 5-33, read through its ToUnicode map as "X"; user password "user".
class PasswordResultsTest : public store::testing::StoreTestBase {
 protected:
  // Whether the page painted through `caches` covers page point (10, 20).
  bool painted(render::PaintCaches& caches) {
    std::vector<uint8_t> rgb(40 * 40 * 3, 255);
    quorrin::imaging::PageTarget target{rgb.data(), 40 * 3, 40, 40, 3, {0, 1, 2}, false};
    render::drawPageContent(*m_store, m_store->pages().pageDictionary(0), imaging::Matrix{1, 0, 0, -1, 0, 40}, target, &caches);
    return rgb[(19 * 40 + 10) * 3] < 128;
  }
  // The page's text, or "raised" when building it raised.
  std::string textOf(PageTextCache& texts) {
    return withTryFrame(
        context, [&] { return texts.get(PageTextRequest{})->lines().utf8(); },
        [](const ErrorRecord&) { return std::string("raised"); });
  }
  store::Dictionary font() {
    return store::Dictionary(m_store->pages().pageDictionary(0).getDictionary("Resources").getDictionary("Font").get("F1"));
  }
};

TEST_F(PasswordResultsTest, ResultsReadBeforeThePasswordAreNotServedAfter) {
  const std::string bytes = testio::readFile(BOOKENGINE_TEST_DATA "/render/encrypted-box-font.pdf");
  ASSERT_FALSE(bytes.empty());
  store::Store& store = open(bytes);
  render::ProgramCache programs(context);
  render::PaintCaches caches(context, programs);
  FontCache textFonts(context);
  PageTextCache texts(store, textFonts, programs);
  const auto unicode = [&](const store::Dictionary& dictionary) {
    const auto* code = reinterpret_cast<const uint8_t*>("A");
    return textFonts.textMap(dictionary)->nextUnicode(code, code + 1, nullptr).value;
  };

  // Read as stored: the content, the font program and the map are noise.
  EXPECT_FALSE(painted(caches));
  EXPECT_NE(textOf(texts), "X\n");
  const RCPtr<Font> before = textFonts.get(font());
  EXPECT_FALSE(before->embedded());
  EXPECT_NE(unicode(font()), static_cast<uint32_t>('X'));

  ASSERT_TRUE(store.encryption().openSecurityHandler("Standard", "user"));
  EXPECT_TRUE(painted(caches));
  EXPECT_EQ(textOf(texts), "X\n");
  const RCPtr<Font> after = textFonts.get(font());
  EXPECT_NE(after.get(), before.get());
  EXPECT_TRUE(after->embedded());
  EXPECT_EQ(unicode(font()), static_cast<uint32_t>('X'));
}

}  // namespace
}  // namespace quorrin::pdf::text
