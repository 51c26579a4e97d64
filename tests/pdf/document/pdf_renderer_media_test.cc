// The renderer's media objects: which annotations of the current page get
// one, their numbers and triggers, form-field hit tests, and screen
// annotations whose media is an embedded document, played and painted in
// the annotation's area.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "../../test_pdf_file.h"
#include "document_test_support.h"
#include "pdf/document/media_annotations.h"
#include "pdf/document/pdf_document_provider.h"
#include "pdf/document/pdf_renderer.h"
#include "pdf/store/store.h"
#include "raster/halftone.h"
#include "render/surface_paint.h"

namespace empdf::testing {
namespace {

// A file of one 612 by 792 page with the given annotations (objects 10,
// 11, ...) and extra objects.
std::string annotatedPage(const std::vector<std::string>& annotations,
                          const std::vector<std::pair<int, std::string>>& extra = {}, const std::string& page = "") {
  PdfBuilder file;
  file.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  file.object(2, "<< /Type /Pages /Kids [100 0 R] /Count 1 /MediaBox [0 0 612 792] >>");
  std::string annots;
  // The annotation at position i becomes object 10 + i and entry i of /Annots, the position that
  // index() gives back in the tests. Extra objects need numbers clear of 1, 2, 100 and this run.
  for (size_t i = 0; i < annotations.size(); ++i) {
    file.object(static_cast<int>(10 + i), annotations[i]);
    annots += std::to_string(10 + i) + " 0 R ";
  }
  for (const auto& [number, body] : extra) file.object(number, body);
  file.object(100, "<< /Type /Page /Parent 2 0 R /Annots [" + annots + "] " + page + " >>");
  return file.classic("/Root 1 0 R");
}

using testpdf::streamObject;

// A rendition action whose clip plays object 50.
std::string rendition(const std::string& parameters = "") {
  // `parameters` must be whole key and value pairs of the rendition dictionary, such as a /P or
  // /SP entry. The clip only refers to object 50; a caller that wants the media opened has to add
  // it.
  return "<< /S /Rendition /R << /S /MR " + parameters +
         " /C << /S /MCD /CT (application/pdf) /D << /EF << /F 50 0 R >> >> >> >> >>";
}

// A 100 by 100 page filled red (even depths) or blue; with `depth` above 0
// it shows the next level in a screen annotation over its lower left
// quarter.
std::string nestedFile(int depth) {
  const std::string fill = depth % 2 == 0 ? "1 0 0 rg 0 0 100 100 re f" : "0 0 1 rg 0 0 100 100 re f";
  std::vector<std::string> annotations;
  std::vector<std::pair<int, std::string>> extra = {{20, streamObject("", fill)}};
  if (depth > 0) {
    annotations.push_back("<< /Subtype /Screen /Rect [0 0 50 50] /AA << /PO " + rendition() + " >> >>");
    // The next level's whole file is embedded as a stream, and with it all the levels below, down
    // to depth 0, which has no annotation. Each level is a file of its own, so the same object
    // numbers serve in all of them.
    extra.emplace_back(50, streamObject("/Type /EmbeddedFile", nestedFile(depth - 1)));
  }
  PdfBuilder file;
  file.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  file.object(2, "<< /Type /Pages /Kids [100 0 R] /Count 1 /MediaBox [0 0 100 100] >>");
  std::string annots;
  for (size_t i = 0; i < annotations.size(); ++i) {
    file.object(static_cast<int>(10 + i), annotations[i]);
    annots += std::to_string(10 + i) + " 0 R ";
  }
  for (const auto& [number, body] : extra) file.object(number, body);
  file.object(100, "<< /Type /Page /Parent 2 0 R /Contents 20 0 R /Annots [" + annots + "] >>");
  return file.classic("/Root 1 0 R");
}

// Members are destroyed in reverse order: the renderer first, then the document that made it, and
// last the client it reports to. open() replaces the document before the renderer, so a test calls
// it once at most.
class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override { registerPDFDocumentProvider(); }
  PDFRenderer* open(const std::string& bytes) {
    opened = std::make_unique<OpenedDocument>(bytes);
    EXPECT_TRUE(opened->loaded());
    renderer.reset(static_cast<PDFRenderer*>(opened->document->createRenderer(&client)));
    return renderer.get();
  }
  RecordingRendererClient client;
  std::unique_ptr<OpenedDocument> opened;
  Held<PDFRenderer> renderer;
};

TEST_F(MediaTest, TheListHoldsFormFieldsModelsAndScreensWithMediaNewestFirst) {
  open(annotatedPage(
      {"<< /Subtype /Widget /Rect [10 10 50 50] /Parent << /FT /Tx >> >>",
       "<< /Subtype /Screen /Rect [100 100 200 200] /AA << /D " + rendition("/P << /BE << /RC 0 /A false >> >>") +
           " >> >>",
       "<< /Subtype /3D /Rect [300 300 400 400] /3DD << /Subtype /PRC >> >>",
       "<< /Subtype /3D /Rect [0 0 1 1] /3DD << /Subtype /VRML >> >>", "<< /Subtype /Screen /Rect [0 0 1 1] >>",
       "<< /Subtype /Text /Rect [0 0 1 1] >>"},
      {{50, streamObject("", "")}}));
  // Annotations 0, 1 and 2 are kept, in reverse; the VRML model, the screen without an action and
  // the text note are passed over. index() stays the position in /Annots and need not match the
  // place in this list.
  const auto& media = renderer->mediaPlayers().annotations();
  ASSERT_EQ(media.size(), 3u);
  EXPECT_EQ(media[0]->index(), 2);
  EXPECT_NE(dynamic_cast<PDFMediaHotspot*>(media[0].get()), nullptr);
  EXPECT_EQ(media[0]->rect().x0, 300);
  auto* screen = dynamic_cast<PDFScreenAnnot*>(media[1].get());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->index(), 1);
  EXPECT_EQ(screen->trigger(), PDFScreenAnnot::kAtPress);
  EXPECT_EQ(screen->playFlags(), PDFScreenAnnot::kRepeat);
  EXPECT_EQ(media[2]->index(), 0);
  EXPECT_EQ(mediaAssetName("file:///test/doc.pdf", 0, 2), "file:///test/doc.pdf/page0/swfannot2");
  EXPECT_TRUE(client.errors.empty());
}

TEST_F(MediaTest, RenditionPlayFlagsAndRotatedAreas) {
  struct Case {
    const char* parameters;
    uint32_t flags;
  };
  // With no parameters the flags are 3. A repeat count /RC of 0 adds 4, giving 7. /A false in /BE
  // takes the 3 away, and /A true in /MH does not bring it back, which leaves 4. /O 0 in the
  // screen parameters adds 16, giving 20.
  const Case cases[] = {{"", 3},
                        {"/P << /MH << /RC 0 >> >>", 7},
                        {"/P << /BE << /RC 0 /A false >> /MH << /A true >> >>", 4},
                        {"/P << /BE << /RC 0 /A false >> >> /SP << /BE << /O 0 >> >>", 20}};
  for (const Case& c : cases) {
    // The action itself stands as object 10, where an annotation would, so that it can be read
    // directly. Object 50 is absent: reading a rendition does not need the clip's data.
    OpenedDocument doc(annotatedPage({rendition(c.parameters)}));
    const quorrin::pdf::store::Dictionary action(doc.pdf()->store()->resolveReference({10, 0}));
    const std::optional<Rendition> read = readRendition(action);
    ASSERT_TRUE(read) << c.parameters;
    EXPECT_EQ(read->playFlags, c.flags) << c.parameters;
  }
  const quorrin::FloatRect box{0, 0, 612, 792};
  const quorrin::FloatRect rect{10, 20, 30, 40};
  struct Turn {
    int32_t rotation;
    quorrin::FloatRect mapped;
  };
  // The box is 612 by 792 with y upwards; the results count from the top left. Unturned, y 20..40
  // becomes 792 - 40 = 752 to 772. At 90 the axes swap, at 180 only x is mirrored (612 - 30 =
  // 582), and at 270 they swap with both mirrored.
  for (const Turn& t : {Turn{0, {10, 752, 30, 772}}, Turn{90, {20, 10, 40, 30}}, Turn{180, {582, 20, 602, 40}},
                        Turn{270, {752, 582, 772, 602}}}) {
    const quorrin::FloatRect got = rotatedTopLeftRect(box, t.rotation, rect);
    EXPECT_EQ(std::vector<float>({got.x0, got.y0, got.x1, got.y1}),
              std::vector<float>({t.mapped.x0, t.mapped.y0, t.mapped.x1, t.mapped.y1}))
        << t.rotation;
  }
}

TEST_F(MediaTest, FormFieldsAnswerHitTestsWithTheirViewRectangleAndFieldType) {
  open(annotatedPage({"<< /Subtype /Widget /Rect [10 10 50 50] /Parent << /FT /Tx >> >>",
                      "<< /Subtype /Widget /Rect [100 100 150 150] /FT /Btn >>"}));
  renderer->setNavigationMatrix(dpdoc::Matrix{2, 0, 0, 2, 0, 0});
  struct Case {
    double x, y;
    const char* type;
    dpdoc::Rectangle rect;
  };
  // The last two numbers of these rectangles are a width and a height, not a corner. The first
  // field spans 10..50, so at zoom 2 it starts at x 20 and y 2 * (792 - 50) = 1484 and measures 80
  // by 80.
  const Case cases[] = {{20, 20, "Tx", {20, 2 * (792 - 50), 80, 80}}, {120, 120, "Btn", {200, 2 * (792 - 150), 100, 100}}};
  for (const Case& c : cases) {
    double vx = 0, vy = 0;
    ASSERT_EQ(renderer->convertPointFromDocumentSpaceToDeviceSpace(c.x, c.y, &vx, &vy), 1);
    dpdoc::Rectangle rect;
    dp::String type;
    ASSERT_NE(renderer->hitTestForAnnotation(static_cast<float>(vx), static_cast<float>(vy), &rect, &type), nullptr);
    EXPECT_EQ(textOf(type), c.type);
    EXPECT_EQ(std::vector<double>({rect.x0, rect.y0, rect.x1, rect.y1}),
              std::vector<double>({c.rect.x0, c.rect.y0, c.rect.x1, c.rect.y1}));
  }
  // A miss, and the upper edge, leave the outputs alone.
  dpdoc::Rectangle rect{1, 2, 3, 4};
  EXPECT_EQ(renderer->hitTestForAnnotation(2 * 300.0f, 2 * 300.0f, &rect, nullptr), nullptr);
  // This is page point (50, 30), on the right edge of the first field, which ends at x = 50: that
  // edge counts as outside. The type output may be null.
  EXPECT_EQ(renderer->hitTestForAnnotation(2 * 50.0f, 2 * (792 - 30.0f), &rect, nullptr), nullptr);
  EXPECT_EQ(rect.x0, 1);
  EXPECT_EQ(renderer->getAnnotationRect(nullptr, &rect), 0);
}

TEST_F(MediaTest, AnEmbeddedDocumentPlaysInTheScreenAreaAndNestsToALimit) {
  // The file holds two more levels than the limit, so the chain ends because of the limit and not
  // because the file runs out.
  open(nestedFile(PDFExternalAnnotation::kMaxNesting + 2));
  renderer->setNavigationMatrix(dpdoc::Matrix{});
  // Each level opened the next while it was built; the chain ends at the
  // nesting limit.
  int levels = 0;
  for (PDFRenderer* level = renderer.get(); level != nullptr && !level->mediaPlayers().annotations().empty();
       ++levels) {
    PDFExternalAnnotation* player = level->mediaPlayers().annotations()[0]->player();
    level = player == nullptr ? nullptr : static_cast<PDFRenderer*>(player->embeddedRenderer());
    // Leaving here skips the loop's increment, so a screen that got no player is not counted and
    // `levels` is the number of players in the chain.
    if (player == nullptr) break;
  }
  EXPECT_EQ(levels, PDFExternalAnnotation::kMaxNesting);
  // The outer page is 100 by 100 at the view's top left; each embedded page
  // fills the area of its screen annotation, the lower left quarter.
  PixelSurface surface(100, 100);
  renderer->paint(0, 0, 100, 100, &surface);
  const std::array<int, 3> red{255, 0, 0};
  const std::array<int, 3> blue{0, 0, 255};
  // The second level fills x 0..50, y 50..100 of the surface and the third x 0..25, y 75..100, so
  // the three points fall on levels one, two and three. The outermost page is red only while
  // kMaxNesting is even; an odd limit would swap the expected colours.
  EXPECT_EQ(surface.rgb(75, 25), red);
  EXPECT_EQ(surface.rgb(25, 60), blue);
  EXPECT_EQ(surface.rgb(10, 80), red);
  EXPECT_TRUE(client.errors.empty());
}

TEST_F(MediaTest, APressOnAScreenLoadsThePlayerItWaitsFor) {
  open(annotatedPage({"<< /Subtype /Screen /Rect [100 100 200 200] /AA << /D " + rendition() + " >> >>"},
                     {{50, streamObject("/Type /EmbeddedFile", nestedFile(0))}}));
  ASSERT_EQ(renderer->mediaPlayers().annotations().size(), 1u);
  PDFMediaAnnot& screen = *renderer->mediaPlayers().annotations()[0];
  double vx = 0, vy = 0;
  ASSERT_EQ(renderer->convertPointFromDocumentSpaceToDeviceSpace(150, 150, &vx, &vy), 1);
  dpdoc::Event event;
  event.type = dpdoc::Event::kPointer;
  // The release comes first, at the same point, to show that only the press sets off a /D action.
  // The point is the centre of the area, so cutting it to whole pixels cannot move it outside.
  event.code = dpdoc::Event::kRelease;
  event.x = static_cast<int>(vx);
  event.y = static_cast<int>(vy);
  renderer->handleEvent(&event);
  EXPECT_EQ(screen.player(), nullptr);
  event.code = dpdoc::Event::kPress;
  renderer->handleEvent(&event);
  ASSERT_NE(screen.player(), nullptr);
  EXPECT_NE(screen.player()->embeddedRenderer(), nullptr);
  // The press went to the media, not to the selection.
  EXPECT_EQ(renderer->getHighlightCount(2), 0);
  EXPECT_TRUE(client.errors.empty());
}

// On a grey surface the embedded page's pixels go through the tone table
// once, as the outer page's do, though two renderers painted them.
TEST_F(MediaTest, AnEmbeddedDocumentOnAGreySurfaceIsToneMappedOnce) {
  open(nestedFile(1));
  renderer->setNavigationMatrix(dpdoc::Matrix{});
  testsurface::GreySurface plain(100, 100, quorrin::imaging::kScreenNone);
  dpdoc::paintSurface(*renderer, 0, 0, 100, 100, &plain);
  const std::set<uint8_t> greys = plain.levels();  // the red page and the blue one
  ASSERT_EQ(greys.size(), 2u);
  uint8_t inverse[256];
  // This table undoes itself: a grey of 100 becomes 155, and a second pass makes it 100 again.
  // Pixels mapped twice would thus show their plain grey and not the inverted one.
  for (int i = 0; i < 256; ++i) inverse[i] = static_cast<uint8_t>(255 - i);
  testsurface::GreySurface toned(100, 100, quorrin::imaging::kScreenNone, inverse);
  dpdoc::paintSurface(*renderer, 0, 0, 100, 100, &toned);
  std::set<uint8_t> inverted;
  for (uint8_t grey : greys) inverted.insert(static_cast<uint8_t>(255 - grey));
  EXPECT_EQ(toned.levels(), inverted);
  EXPECT_TRUE(client.errors.empty());
}

}  // namespace
}  // namespace empdf::testing
