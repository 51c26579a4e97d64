#include "pdf/colorspace/color_space_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../store/pdf_test_support.h"
#include "pdf/colorspace/indexed_color_space.h"

namespace quorrin::pdf::render {
namespace {

using store::testing::PdfBuilder;
using store::testing::raisedCode;

// A 1-input 1-output function, a 2-input 1-output calculator and a 1-input
// 4-output function (tint to cyan).
constexpr char kOneToOne[] = "<< /FunctionType 2 /Domain [0 1] /N 1 >>";
constexpr char kTwoToOne[] = "4 0 R";
constexpr char kToCyan[] = "<< /FunctionType 2 /Domain [0 1] /N 1 /C0 [0 0 0 0] /C1 [1 0 0 0] >>";

class ColorSpaceParserTest : public store::testing::StoreTestBase {
 protected:
  // Object 1 is the resource dictionary, 2 the colour space, 3 a profile
  // stream of `profile` (a dictionary body) holding the 20 bytes of a
  // profile header naming CMYK, 4 the 2-input calculator.
  store::Object build(const std::string& resources, const std::string& space,
                      const std::string& profile = "/N 3") {
    const std::string calculator = "{ add 2 div }";
    PdfBuilder pdf;
    pdf.object(1, resources);
    pdf.object(2, space);
    pdf.object(3, "<< " + profile + " /Length 20 >>\nstream\n0123456789abcdefCMYK\nendstream");
    pdf.object(4, "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1] /Length " +
                      std::to_string(calculator.size()) + " >>\nstream\n" + calculator + "\nendstream");
    open(pdf.classic(""));
    return get(2);
  }

  // "k<kind> c<components> f<family>" with " none" and " under" when set, or
  // "code N".
  std::string describe(const store::Object& object, const store::Dictionary* resources) {
    ColorSpaceRef result;
    std::string text;
    int code = raisedCode([&] {
      colorSpaceFromObject(result, context, object, resources);
      text = "k" + std::to_string(result.kind) + " c" + std::to_string(result.components);
      if (result.space) text += " f" + std::to_string(result.space->family());
      if (result.none) text += " none";
      if (result.underlying) text += " under";
    });
    return code >= 0 ? "code " + std::to_string(code) : text;
  }
};

struct Case {
  const char* space;
  const char* want;
  const char* resources = "<< >>";
  const char* profile = "/N 3";
};

TEST_F(ColorSpaceParserTest, FamiliesIndexedPatternAndResources) {
  const Case cases[] = {
      {"/DeviceRGB", "k1 c3 f1"},
      {"/CalRGB", "code 2"},  // a calibrated family needs its dictionary
      {"[/CalGray << >>]", "k1 c1 f0"},
      {"[/CalCMYK]", "k1 c4 f2"},
      {"[/Lab << >>]", "k1 c3 f6"},
      {"/Nothing", "code 2"},
      // Indexed: the lookup must hold (hival + 1) x base components bytes.
      {"[/Indexed /DeviceRGB 1 <FF000000FF00>]", "k4 c1 f100"},
      {"[/Indexed /DeviceRGB 1 <FF000000FF>]", "code 2"},
      {"[/Indexed /DeviceGray 256 <00>]", "code 2"},
      {"[/Indexed /DeviceGray -1 <00>]", "code 2"},
      {"[/Indexed /DeviceGray 0 3 0 R]", "k4 c1 f100"},
      {"[/Indexed /DeviceRGB 0 3 0 R]", "k4 c1 f100"},
      {"[/Indexed /DeviceRGB 7 3 0 R]", "code 2"},  // 20 of 24 bytes
      {"[/Indexed /Pattern 1 <0000>]", "code 2"},
      {"[/Indexed [/Indexed /DeviceGray 0 <00>] 0 <00>]", "code 2"},
      {"[/Indexed]", "code 2"},
      // Pattern, with and without an underlying space.
      {"/Pattern", "k2 c0"},
      {"[/Pattern]", "k2 c0"},
      {"[/Pattern /DeviceRGB]", "k2 c3 f1 under"},
      {"[/Pattern [/Indexed /DeviceRGB 0 <000000>]]", "k2 c1 f100 under"},
      {"[/Pattern /Pattern]", "code 2"},
      // Resource names; one may not lead to another.
      {"/A", "k1 c4 f2", "<< /ColorSpace << /A [/DeviceCMYK] >> >>"},
      {"/A", "code 2", "<< /ColorSpace << /A /B /B /DeviceRGB >> >>"},
      {"/A", "code 2", "<< >>"},
      // Default spaces replace a device family of the same component count.
      {"/DeviceRGB", "k1 c3 f6", "<< /ColorSpace << /DefaultRGB [/Lab << >>] >> >>"},
      {"/DeviceGray", "k1 c1 f0", "<< /ColorSpace << /DefaultGray [/DeviceRGB] >> >>"},
      {"/DeviceGray", "k1 c1 f0", "<< /ColorSpace << /DefaultGray /DeviceRGB >> >>"},
      {"/DeviceGray", "code 2", "<< /ColorSpace << /DefaultGray [1] >> >>"},
      // Two defaults naming each other end after one step.
      {"/DeviceRGB", "k1 c3 f1",
       "<< /ColorSpace << /DefaultGray [/DeviceRGB] /DefaultRGB [/DeviceGray] >> >>"},
      // ICC profiles fall back on their Alternate or their N.
      {"[/ICCBased 3 0 R]", "k1 c3 f1"},
      {"[/ICCBased 3 0 R]", "k1 c4 f2", "<< >>", "/N 4"},
      {"[/ICCBased 3 0 R]", "code 2", "<< >>", "/N 2"},
      {"[/ICCBased 3 0 R]", "k1 c3 f6", "<< >>", "/N 3 /Alternate [/Lab << >>]"},
      {"[/ICCBased 3 0 R]", "code 2", "<< >>", "/N 1 /Alternate /DeviceRGB"},
      {"[/ICCBased 3 0 R]", "code 2", "<< >>", "/N 3 /Alternate [/ICCBased 3 0 R]"},
      // Without N: the Alternate's components, else the header's space.
      {"[/ICCBased 3 0 R]", "k1 c1 f0", "<< >>", "/Alternate /DeviceGray"},
      {"[/ICCBased 3 0 R]", "k1 c4 f2", "<< >>", ""},
      // An ICC default space is not taken; the family stays.
      {"/DeviceRGB", "k1 c3 f1", "<< /ColorSpace << /DefaultRGB [/ICCBased 3 0 R] >> >>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.space) + " with " + c.resources + " " + c.profile);
    store::Object space = build(c.resources, c.space, c.profile);
    store::Dictionary resources(get(1));
    EXPECT_EQ(describe(space, &resources), c.want);
  }
}

TEST_F(ColorSpaceParserTest, SeparationAndDeviceN) {
  const std::string oneToOne = kOneToOne;
  const std::string twoToOne = kTwoToOne;
  const std::string toCyan = kToCyan;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[/Separation /Spot /DeviceGray " + oneToOne + "]", "k1 c1 f101"},
      {"[/Separation /None /DeviceGray " + oneToOne + "]", "k1 c1 f101 none"},
      {"[/Separation /Spot /DeviceCMYK " + toCyan + "]", "k1 c1 f101"},
      {"[/Separation /Spot /DeviceRGB " + toCyan + "]", "code 2"},  // 4 outputs for 3
      // "All" needs no transform: the fourth element is not examined.
      {"[/Separation /All /DeviceGray 5]", "k1 c1 f101"},
      {"[/DeviceN [/All] /DeviceGray 5]", "k1 c1 f101"},
      {"[/DeviceN [/All /Cyan] /DeviceGray 5]", "code 2"},
      {"[/DeviceN [/None /None] /DeviceGray " + twoToOne + "]", "k1 c2 f101 none"},
      {"[/DeviceN [/Cyan /None] /DeviceGray " + twoToOne + "]", "k1 c2 f101"},
      {"[/DeviceN [/A /B /C] /DeviceRGB /Identity]", "k1 c3 f101"},
      {"[/Separation /Spot /DeviceCMYK /Identity]", "code 2"},
      {"[/Separation /Spot /DeviceGray /Other]", "code 2"},
      // The transform must read one input per colorant.
      {"[/DeviceN [/A /B] /DeviceGray " + oneToOne + "]", "code 2"},
      {"[/Separation /Spot /DeviceGray " + twoToOne + "]", "code 2"},
      // The alternate is a plain family: no Separation, Indexed or Pattern.
      {"[/Separation /A [/Separation /B /DeviceGray " + oneToOne + "] " + oneToOne + "]", "code 2"},
      {"[/Separation /A [/Indexed /DeviceGray 0 <00>] " + oneToOne + "]", "code 2"},
      {"[/Separation /A /DeviceGray]", "code 2"},
      {"[/Separation 7 /DeviceGray " + oneToOne + "]", "code 2"},
  };
  for (const auto& [space, want] : cases) {
    SCOPED_TRACE(space);
    store::Object object = build("<< >>", space);
    EXPECT_EQ(describe(object, nullptr), want);
  }
}

TEST_F(ColorSpaceParserTest, InlineNamesAndSpecialFamiliesFollowTheFlags) {
  store::Object space = build("<< /ColorSpace << /G /DeviceRGB >> >>", "[/Separation /S /DeviceGray 5]");
  store::Dictionary resources(get(1));
  struct FlagCase {
    const char* name;
    uint32_t flags;
    const char* want;
  };
  const FlagCase cases[] = {
      {"G", kInlineImageNames, "k1 c1"},
      {"G", 0, "k1 c3"},  // not an abbreviation here: a resource name
      {"I", 0, "code 2"},
      {"CMYK", kInlineImageNames, "k1 c4"},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.name);
    ColorSpaceRef result;
    std::string text;
    int code = raisedCode([&] {
      parseColorSpace(result, context, c.name, &resources, nullptr, c.flags, 0);
      text = "k" + std::to_string(result.kind) + " c" + std::to_string(result.components);
    });
    EXPECT_EQ(code >= 0 ? "code " + std::to_string(code) : text, c.want);
  }
  // Separation and DeviceN only with the special flag.
  store::ArrayReader reader{store::Array(space)};
  ColorSpaceRef result;
  EXPECT_EQ(raisedCode([&] { parseColorSpace(result, context, "Separation", nullptr, &reader, 0, 0); }), 2);
  EXPECT_EQ(raisedCode([&] {
              parseColorSpace(result, context, "Separation", nullptr, &reader, kSpecialFamilies,
                              kColorSpaceSpecial);
            }),
            2);
}

TEST_F(ColorSpaceParserTest, LabRangeIsHalvedForSixteenBitSamples) {
  store::Object space = build("<< >>", "[/Lab << /Range [-100 100 -100 100] >>]");
  store::ArrayReader reader{store::Array(space)};
  for (uint32_t flags : {0u, uint32_t{kSixteenBitSamples}}) {
    ColorSpaceRef result;
    parseColorSpace(result, context, "Lab", nullptr, &reader, flags, 0);
    const auto& lab = static_cast<const imaging::DeviceColorSpace&>(*result.space).labRange();
    const float edge = flags != 0 ? 50.0f : 100.0f;
    EXPECT_EQ(lab.aMin, -edge);
    EXPECT_EQ(lab.aMax, edge);
    EXPECT_EQ(lab.bMin, -edge);
    EXPECT_EQ(lab.bMax, edge);
  }
}

TEST_F(ColorSpaceParserTest, DeviceSpacesAreShared) {
  store::Object space = build("<< >>", "[/Indexed /DeviceRGB 0 <000000>]");
  ColorSpaceRef indexed;
  colorSpaceFromObject(indexed, context, space, nullptr);
  ColorSpaceRef rgb;
  parseColorSpace(rgb, context, "DeviceRGB", nullptr, nullptr, 0, 0);
  EXPECT_EQ(&static_cast<const IndexedColorSpace&>(*indexed.space).base(), rgb.space.get());
}

}  // namespace
}  // namespace quorrin::pdf::render
