/*
 * Checks the small parts of the renderer and document interfaces that have behaviour of their own:
 * pixel layout codes, rounding of a matrix to float, the default path of a deferred repaint, and
 * the user word of a location. Minimal client and location classes fill in the abstract members,
 * so what the tests see comes from the base classes.
 */
#include "platform/renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../test_renderer.h"

namespace {

TEST(RendererInterfacesTest, PixelLayoutCodes) {
  struct Case {
    int code;
    const char* channels;
    int bytes;
  };
  // In this table a code is a sum: 0, 1 or 2 picks L, RGB or BGR, then 16 puts A in front, 32 puts
  // it behind, 256 puts X in front and 512 puts it behind. So 33 is 32 + 1, "RGBA" with 4 bytes.
  // Codes outside the scheme, 3 and -1, answer "N" with one byte.
  const Case kCases[] = {
      {0, "L", 1},      {1, "RGB", 3},    {2, "BGR", 3},    {16, "AL", 2},    {17, "ARGB", 4},
      {18, "ABGR", 4},  {32, "LA", 2},    {33, "RGBA", 4},  {34, "BGRA", 4},  {257, "XRGB", 4},
      {258, "XBGR", 4}, {513, "RGBX", 4}, {514, "BGRX", 4}, {3, "N", 1},      {-1, "N", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(dpdoc::pixelLayoutChannels(c.code), c.channels);
    EXPECT_EQ(dpdoc::pixelLayoutBytes(c.code), c.bytes);
  }
}

// Every value, e and f as well as the linear part, comes back at float
// precision.
TEST(RendererInterfacesTest, RoundedToFloatRoundsAllSixValues) {
  // The vectors are compared exactly, as doubles. 0.1 and 0.1f differ once widened, so a member
  // left unrounded would fail.
  const dpdoc::Matrix m = dpdoc::roundedToFloat(dpdoc::Matrix{0.1, 0.2, 0.3, 0.7, 1.1, -1e-3});
  EXPECT_EQ(std::vector<double>({m.a, m.b, m.c, m.d, m.e, m.f}),
            std::vector<double>({0.1f, 0.2f, 0.3f, 0.7f, 1.1f, -1e-3f}));
}

// A client that keeps the rectangles it is asked to repaint.
class RepaintLog final : public testrender::QuietRendererClient {
 public:
  // Only the immediate call is overridden; a deferred request is recorded solely because the
  // inherited version forwards to this one.
  void requestRepaint(int x0, int y0, int x1, int y1) override {
    rectangles.push_back(std::to_string(x0) + "," + std::to_string(y0) + "," + std::to_string(x1) +
                         "," + std::to_string(y1));
  }
  std::vector<std::string> rectangles;
};

TEST(RendererInterfacesTest, DeferredRepaintGoesToRepaint) {
  RepaintLog client;
  EXPECT_EQ(client.interfaceId(), 39);
  // The limits must arrive unchanged. The lower one is -2147483647, one above the smallest 32-bit
  // int, so it can be negated without overflow.
  client.requestRepaintDeferred(dpdoc::kRepaintAllMin, dpdoc::kRepaintAllMin,
                                dpdoc::kRepaintAllMax, dpdoc::kRepaintAllMax);
  EXPECT_EQ(client.rectangles,
            std::vector<std::string>{"-2147483647,-2147483647,2147483647,2147483647"});
  EXPECT_EQ(client.getOptionalInterface("anything"), nullptr);
}

// A location that counts its references.
class CountedLocation final : public dpdoc::Location {
 public:
  explicit CountedLocation(bool* deleted) : m_deleted(deleted) {}
  // Reports the deletion through the caller's flag, which must outlive the object.
  ~CountedLocation() override { *m_deleted = true; }
  void addRef() override { ++m_references; }
  void release() override {
    if (--m_references == 0) delete this;
  }
  dp::String getBookmark() override { return dp::String("#point(1)"); }
  int compare(dpdoc::Location*) override { return 0; }
  double getPagePosition() override { return 0; }

 private:
  bool* m_deleted;
  // Starts at 0, so the creator has to call addRef first. A release without it would step to -1
  // and never reach the deletion at 0.
  int32_t m_references = 0;
};

TEST(DocumentInterfacesTest, LocationKeepsOneUserWord) {
  bool deleted = false;
  auto* location = new CountedLocation(&deleted);
  location->addRef();
  EXPECT_EQ(location->interfaceId(), 35);
  EXPECT_EQ(location->getUserData(), 0u);
  // An address serves as a word of full pointer width, so a store that cut it to fewer bits could
  // be noticed.
  uintptr_t word = reinterpret_cast<uintptr_t>(&deleted);
  location->setUserData(word);
  EXPECT_EQ(location->getUserData(), word);
  location->release();
  EXPECT_TRUE(deleted);
}

}  // namespace
