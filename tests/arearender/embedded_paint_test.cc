// Embed elements of the area tree: their object's renderer paints straight
// into the client's pixels when it takes their layout, else through a BGRA
// layer; either way the picture is the decoder's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "area_document.h"
#include "arearender/area_attributes.h"
#include "arearender/area_renderer.h"
#include "arearender/hit_test.h"
#include "arearender/screen_walk.h"
#include "embedding_owner.h"
#include "foundation/bitmap.h"
#include "foundation/buffer.h"
#include "render_test_support.h"
#include "vocabulary/attribute_ordinals.h"

#ifdef BOOKENGINE_CORPUS_DIR

namespace mrend {
namespace {

constexpr int32_t kView = 64;
constexpr int32_t kLeft = 5;
constexpr int32_t kTop = 7;

// One picture file shown by an embed element at its natural size.
struct Embedded {
  xda::test::EmbeddingOwner owner;
  uft::Value object;
  test::AreaDocument doc;

  // groupMore and embedMore: more attributes of the group and the embed;
  // after: elements after the embed.
  Embedded(const std::string& file, const std::string& type, int32_t width, int32_t height,
           const std::string& groupMore = "", const std::string& embedMore = "", const std::string& after = "")
      : doc("<rvt:group xmlns:rvt='http://ns.trelvik.com/2004/rvt' " + groupMore + "><rvt:embed width='" +
            std::to_string(width) + "' height='" + std::to_string(height) + "' transform='translate(" +
            std::to_string(kLeft) + "," + std::to_string(kTop) + ")' " + embedMore + "/>" + after + "</rvt:group>") {
    const std::string url = "epub://book/" + file;
    owner.add(url, xda::test::readFile(std::string(BOOKENGINE_CORPUS_DIR) + "/images/" + file), type);
    object = owner.loadExternalDocument(uft::URL::parse(uft::String::fromCString(url.c_str())), uft::Value());
    mdom::Node embed = doc.root();
    embed.traversal()->moveToChild(embed, 0, true);
    embed.traversal()->moveToChild(embed, 0, true);
    embed.traversal()->setAttribute(embed, xda::attributeConfig(xda::kObjectDataOrdinal), object);
  }

  [[nodiscard]] mdom::Node embed() const {
    mdom::Node node = doc.root();
    node.traversal()->moveToChild(node, 0, true);
    node.traversal()->moveToChild(node, 0, true);
    return node;
  }

  // The view's bytes painted in a client layout of `bytes` bytes per pixel,
  // under the level table `levels` (or none).
  std::vector<uint8_t> paintBytes(int32_t layout, int32_t bytes, const uint8_t* levels = nullptr) {
    test::TestSource source(doc.root());
    Renderer renderer{quorrin::defaultAppContext()};
    renderer.setTreeSource(&source);
    renderer.setBackgroundColor(css::RGBColor::make(1, 1, 1, uft::Value()));
    std::vector<uint8_t> pixels(size_t(kView * kView * bytes), 0x55);
    RenderRequest request = test::viewRequest(layout, bytes, kView, kView, pixels.data());
    request.levelTable = levels;
    renderer.renderTo(request);
    EXPECT_TRUE(source.errors.empty());
    return pixels;
  }

  // The view painted in a client layout of `bytes` bytes per pixel, as RGB.
  test::Picture paint(int32_t layout, int32_t bytes) {
    const std::vector<uint8_t> pixels = paintBytes(layout, bytes);
    test::Picture p{kView, kView, std::vector<uint8_t>(size_t(kView * kView * 3))};
    for (size_t i = 0; i < size_t(kView * kView); ++i) {
      for (size_t k = 0; k < 3; ++k) p.rgb[i * 3 + k] = pixels[i * size_t(bytes) + k];
    }
    return p;
  }

  // The alpha of the decoded picture's pixel (x, y): 255 without an alpha
  // channel.
  int alpha(int32_t x, int32_t y) {
    auto* document = static_cast<image::ImageDocument*>(xda::EmbeddedObject::of(object)->document());
    const uft::BitmapImageStruct* bitmap = uft::BitmapImageStruct::payload(document->decodedImage());
    if (test::TestSource::text(bitmap->format) != "RGBA") return 255;
    return uft::Buffer::data(bitmap->pixels)[size_t(y) * size_t(bitmap->stride) + size_t(x) * 4 + 3];
  }

  // The decoded picture's pixel (x, y) as RGB.
  std::vector<uint8_t> decoded(int32_t x, int32_t y) {
    auto* document = static_cast<image::ImageDocument*>(xda::EmbeddedObject::of(object)->document());
    const uft::BitmapImageStruct* bitmap = uft::BitmapImageStruct::payload(document->decodedImage());
    const uint8_t* row = uft::Buffer::data(bitmap->pixels) + size_t(y) * size_t(bitmap->stride);
    const std::string format = test::TestSource::text(bitmap->format);
    const size_t step = format == "RGB" ? 3 : format == "RGBA" ? 4 : 1;
    const uint8_t* p = row + size_t(x) * step;
    return step == 1 ? std::vector<uint8_t>{p[0], p[0], p[0]} : std::vector<uint8_t>{p[0], p[1], p[2]};
  }
};

TEST(EmbeddedPaintTest, DirectAndLayerPaintGiveTheDecodersPixels) {
  const struct {
    const char* file;
    const char* type;
    int32_t w, h;
  } kFiles[] = {
      {"png/basn2c08.png", "image/png", 32, 32},
      {"png/basn0g08.png", "image/png", 32, 32},
      {"jpeg/jpg-size-17x17.jpg", "image/jpeg", 17, 17},
      {"jpeg/testorig.jpg", "image/jpeg", 227, 149},
  };
  // RGB: the image renderer paints straight into the client's pixels. RGBA
  // is a layout it does not take: it paints into the BGRA layer.
  const struct {
    int32_t layout;
    int32_t bytes;
  } kLayouts[] = {{dpdoc::kPixelRGB, 3}, {dpdoc::kPixelRGBA, 4}};
  for (const auto& f : kFiles) {
    for (const auto& l : kLayouts) {
      SCOPED_TRACE(std::string(f.file) + " layout " + std::to_string(l.layout));
      Embedded embedded(f.file, f.type, f.w, f.h);
      const test::Picture picture = embedded.paint(l.layout, l.bytes);
      int differing = 0;
      for (int32_t y = 0; y < kView; ++y) {
        for (int32_t x = 0; x < kView; ++x) {
          const uint8_t* got = picture.at(x, y);
          const bool inside = x >= kLeft && x < kLeft + f.w && y >= kTop && y < kTop + f.h;
          const std::vector<uint8_t> want =
              inside ? embedded.decoded(x - kLeft, y - kTop) : std::vector<uint8_t>{255, 255, 255};
          if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) ++differing;
        }
      }
      EXPECT_EQ(differing, 0);
    }
  }
}

// The group's clip and the embed's own (in the embed's space, moved by its
// transform): each lets (10, 12) to (25, 30) of the view through.
const char kClipPaths[] =
    "<rvt:clip-path id='c'><rvt:shape d='M10 12 H25 V30 H10 Z'/></rvt:clip-path>"
    "<rvt:clip-path id='own'><rvt:shape d='M5 5 H20 V23 H5 Z'/></rvt:clip-path>";
const struct {
  const char* name;
  const char* group;
  const char* embed;
} kClips[] = {
    {"group", "clip-path='url(#c)'", ""},
    {"own", "", "clip-path='url(#own)'"},
    {"both", "clip-path='url(#c)'", "clip-path='url(#own)'"},
};

// A clip cuts the picture, whether the embed's own or its group's, painted
// straight into the client's pixels or through the BGRA layer.
TEST(EmbeddedPaintTest, ClipsCutThePicture) {
  const std::string clip = kClipPaths;
  const struct {
    int32_t layout;
    int32_t bytes;
  } kLayouts[] = {{dpdoc::kPixelRGB, 3}, {dpdoc::kPixelRGBA, 4}};
  for (const auto& c : kClips) {
    for (const auto& l : kLayouts) {
      SCOPED_TRACE(std::string(c.name) + " layout " + std::to_string(l.layout));
      Embedded embedded("png/basn2c08.png", "image/png", 32, 32, c.group, c.embed, clip);
      const test::Picture picture = embedded.paint(l.layout, l.bytes);
      int differing = 0;
      for (int32_t y = 0; y < kView; ++y) {
        for (int32_t x = 0; x < kView; ++x) {
          const uint8_t* got = picture.at(x, y);
          const bool inside = x >= 10 && x < 25 && y >= 12 && y < 30;
          const std::vector<uint8_t> want =
              inside ? embedded.decoded(x - kLeft, y - kTop) : std::vector<uint8_t>{255, 255, 255};
          if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) ++differing;
        }
      }
      EXPECT_EQ(differing, 0);
    }
  }
}

// A picture with an alpha channel is composited once, whichever way it
// reaches the client: straight (RGB), through the BGRA layer in a layout
// the image renderer does not take (RGBA) or under a clip, and inside a
// half-opaque group, whose layer it is composited into first.
TEST(EmbeddedPaintTest, TranslucentPicturesAreCompositedOnce) {
  const std::string clip = kClipPaths;
  const test::Picture straight = Embedded("png/basn6a08.png", "image/png", 32, 32).paint(dpdoc::kPixelRGB, 3);
  const struct {
    const char* name;
    int32_t layout;
    int32_t bytes;
    const char* group;
    bool clipped;
    bool halfOpaque;
  } kCases[] = {
      {"through the layer", dpdoc::kPixelRGBA, 4, "", false, false},
      {"under a clip", dpdoc::kPixelRGB, 3, "clip-path='url(#c)'", true, false},
      {"under a clip, through the layer", dpdoc::kPixelRGBA, 4, "clip-path='url(#c)'", true, false},
      {"in a half-opaque group", dpdoc::kPixelRGB, 3, "opacity='0.5'", false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Embedded embedded("png/basn6a08.png", "image/png", 32, 32, c.group, "", clip);
    const test::Picture picture = embedded.paint(c.layout, c.bytes);
    int worst = 0;
    for (int32_t y = 0; y < kView; ++y) {
      for (int32_t x = 0; x < kView; ++x) {
        const bool cut = c.clipped && !(x >= 10 && x < 25 && y >= 12 && y < 30);
        for (int32_t k = 0; k < 3; ++k) {
          int want = cut ? 255 : straight.at(x, y)[k];
          // Half of the way from the white backdrop, at a byte's 128 levels.
          if (c.halfOpaque) want = 255 - ((255 - want) * 128 + 127) / 255;
          worst = std::max(worst, std::abs(int(picture.at(x, y)[k]) - want));
        }
      }
    }
    EXPECT_LE(worst, 1);
  }
}

// A grey client takes the BGRA layer under a clip too: its RGB is
// converted, and the picture within the clip is the one painted straight.
TEST(EmbeddedPaintTest, AClippedPictureOnAGreyClientIsConverted) {
  const std::string clip = kClipPaths;
  const std::vector<uint8_t> straight = Embedded("png/basn2c08.png", "image/png", 32, 32).paintBytes(dpdoc::kPixelL, 1);
  Embedded clipped("png/basn2c08.png", "image/png", 32, 32, "clip-path='url(#c)'", "", clip);
  const std::vector<uint8_t> got = clipped.paintBytes(dpdoc::kPixelL, 1);
  int worst = 0;
  int inked = 0;
  for (int32_t y = 0; y < kView; ++y) {
    for (int32_t x = 0; x < kView; ++x) {
      const bool inside = x >= 10 && x < 25 && y >= 12 && y < 30;
      const uint8_t g = got[size_t(y * kView + x)];
      worst = std::max(worst, std::abs(int(g) - (inside ? int(straight[size_t(y * kView + x)]) : 255)));
      inked += inside && g != 255 ? 1 : 0;
    }
  }
  EXPECT_LE(worst, 1);
  EXPECT_GT(inked, 200);
}

// A clipped picture with an alpha channel on a grey client with a
// two-level table: the layer it reaches the client through weighs its
// translucent pixels partly, and their grey goes through the table; what
// the clip cuts away keeps the grey it has without the table.
TEST(EmbeddedPaintTest, ALevelTableMapsTheTranslucentPixelsOfAClippedPicture) {
  const std::string clip = kClipPaths;
  uint8_t table[256];
  for (int v = 0; v < 256; ++v) table[v] = v < 128 ? 0 : 255;
  Embedded clipped("png/basn6a08.png", "image/png", 32, 32, "clip-path='url(#c)'", "", clip);
  const std::vector<uint8_t> plain = clipped.paintBytes(dpdoc::kPixelL, 1);
  const std::vector<uint8_t> got = clipped.paintBytes(dpdoc::kPixelL, 1, table);
  int differing = 0;
  int mapped = 0;
  for (int32_t y = 0; y < kView; ++y) {
    for (int32_t x = 0; x < kView; ++x) {
      const size_t at = size_t(y * kView + x);
      const bool inside = x >= 10 && x < 25 && y >= 12 && y < 30;
      const int alpha = inside ? clipped.alpha(x - kLeft, y - kTop) : 0;
      const uint8_t want = alpha > 0 && alpha < 255 ? table[plain[at]] : plain[at];
      differing += got[at] != want ? 1 : 0;
      mapped += want != plain[at] ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(mapped, 50);
}

// The object's renderer answers the hit test of its embed, at the point in
// the view it was painted in; hidden embeds and nearest-text tests skip it.
TEST(EmbeddedPaintTest, TheObjectAnswersHitsOnItsEmbed) {
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "shown" : "hidden");
    Embedded embedded("png/basn2c08.png", "image/png", 32, 32);
    (void)embedded.paint(dpdoc::kPixelRGB, 3);
    if (!shown) {
      // An embed takes its visibility from its parent.
      mdom::Node group = embedded.embed();
      group.traversal()->moveToParent(group);
      group.traversal()->setAttribute(group, xda::attributeConfig(kVisibilityAttribute),
                                      uft::String::fromCString("hidden"));
    }
    test::TestSource source(embedded.doc.root());
    Renderer renderer{quorrin::defaultAppContext()};
    renderer.setTreeSource(&source);
    const struct {
      int32_t x, y, flags;
      bool hit;
    } kPoints[] = {
        {kLeft, kTop, 0, true},          {kLeft + 31, kTop + 31, 0, true}, {kLeft + 32, kTop + 5, 0, false},
        {kLeft - 1, kTop + 5, 0, false}, {kLeft + 5, kTop + 32, 0, false}, {kLeft + 10, kTop + 10, 4, false},
    };
    for (const auto& p : kPoints) {
      SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y) + " flags " + std::to_string(p.flags));
      HitResult hit;
      renderer.hitTest(hit, p.x, p.y, 0, p.flags);
      ASSERT_EQ(!hit.node.isNull(), p.hit && shown);
      if (hit.node.isNull()) continue;
      EXPECT_TRUE(hit.node == embedded.embed());
      EXPECT_EQ(hit.characterIndex, -1);
      EXPECT_EQ(std::vector<float>({hit.x, hit.y, hit.embeddedX, hit.embeddedY}),
                std::vector<float>({float(p.x - kLeft), float(p.y - kTop), float(p.x), float(p.y)}));
    }
    EXPECT_TRUE(source.errors.empty());
  }
}

// What a clip cuts away from the picture is not hit; what it lets through
// is.
TEST(EmbeddedPaintTest, HitsMissWhatTheClipsCutAway) {
  const struct {
    int32_t x, y;
    bool inside;
  } kPoints[] = {{10, 12, true}, {24, 29, true}, {9, 20, false}, {25, 20, false}, {20, 30, false}, {30, 35, false}};
  for (const auto& c : kClips) {
    Embedded embedded("png/basn2c08.png", "image/png", 32, 32, c.group, c.embed, kClipPaths);
    (void)embedded.paint(dpdoc::kPixelRGB, 3);
    test::TestSource source(embedded.doc.root());
    Renderer renderer{quorrin::defaultAppContext()};
    renderer.setTreeSource(&source);
    for (const auto& p : kPoints) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(p.x) + ", " + std::to_string(p.y));
      HitResult hit;
      renderer.hitTest(hit, p.x, p.y, 0, 0);
      EXPECT_EQ(hit.node == embedded.embed(), p.inside);
      EXPECT_EQ(hit.node.isNull(), !p.inside);
    }
    EXPECT_TRUE(source.errors.empty());
  }
}

// The screen walk reports an embed's box when asked for embedded objects.
TEST(EmbeddedPaintTest, TheScreenWalkReportsEmbeds) {
  struct Items final : ScreenWalker {
    void beginItem(ScreenItem& item) override {
      double b[4] = {0, 0, 0, 0};
      double t[6] = {0, 0, 0, 0, 0, 0};
      (void)item.bounds(b);
      (void)item.transform(t);
      seen.push_back({double(item.kind()), b[0], b[1], b[2], b[3], t[4], t[5]});
      nodes.push_back(item.node());
    }
    void endItem(ScreenItem&) override {}
    std::vector<std::vector<double>> seen;
    std::vector<mdom::Node> nodes;
  };
  Embedded embedded("png/basn2c08.png", "image/png", 32, 32);
  test::TestSource source(embedded.doc.root());
  Renderer renderer{quorrin::defaultAppContext()};
  renderer.setTreeSource(&source);
  Items texts;
  renderer.walkScreen(&texts, ScreenItem::kTextRun, nullptr);
  EXPECT_TRUE(texts.seen.empty());
  Items objects;
  renderer.walkScreen(&objects, ScreenItem::kEmbedded, nullptr);
  EXPECT_EQ(objects.seen, (std::vector<std::vector<double>>{{8, 0, 0, 32, 32, kLeft, kTop}}));
  ASSERT_EQ(objects.nodes.size(), 1u);
  EXPECT_TRUE(objects.nodes[0] == embedded.embed());
  EXPECT_TRUE(source.errors.empty());
}

TEST(EmbeddedPaintTest, NothingIsPaintedWithoutSizeOrObject) {
  for (const char* size : {"width='0' height='20'", "width='20' height='0'", "width='20' height='20'"}) {
    SCOPED_TRACE(size);
    test::AreaDocument doc(std::string("<rvt:group xmlns:rvt='http://ns.trelvik.com/2004/rvt'><rvt:embed ") + size +
                           "/></rvt:group>");
    const test::Picture picture = test::paint(doc.root(), 32, 32);
    EXPECT_EQ(picture.rgb, std::vector<uint8_t>(size_t(32 * 32 * 3), 255));
  }
}

}  // namespace
}  // namespace mrend

#endif
