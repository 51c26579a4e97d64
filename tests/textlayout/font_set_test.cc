/*
 * Checks how CSS font properties and font-face descriptors turn into a FaceDescription, how
 * described faces are filed in a font set by family, and which set a created font looks at. Small
 * helpers print family lists and face sets as text, so that one string comparison covers a whole
 * result. Registration and lookup meet in the table that fontSetFamilyTable returns, which the
 * tests hand to familyFaces. The order of registrations matters, because the ranks follow from it.
 */
#include "textlayout/font_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "foundation/vector.h"
#include "style/css_values.h"
#include "textlayout/text_context.h"

namespace mtext {
namespace {

namespace atoms = uft::atoms;

uft::Value atom(const char* text) { return uft::String::atomFromCString(text); }

uft::Value vectorOf(std::initializer_list<uft::Value> items) {
  uft::Value vector = uft::Vector::create(0, 4);
  for (const uft::Value& item : items) uft::Vector::append(vector, item);
  return vector;
}

// Families as text: names as they are, codes as #n.
std::string familiesText(const FaceDescription& description) {
  // Names are not escaped, so a comma inside a name looks like a separator: "A, B,#1" stands for
  // two families, the name "A, B" and the code 1.
  std::string text;
  for (const uft::Value& family : description.families) {
    if (!text.empty()) text += ",";
    text += family.isInt() ? "#" + std::to_string(family.asInt())
                           : std::string(uft::String::data(family));
  }
  return text;
}

TEST(FontSet, DescribesCssProperties) {
  struct Case {
    const char* name;
    uft::Value family, style, weight, variant;
    std::string families;
    int32_t styleCode, weightCode, variantCode;
  };
  const uft::Value none;
  // A missing property yields its default: family code 0, style 1, weight 400, variant 1. Code 0
  // is not appended in every case: fantasy alone gives 3 and then 0, but a quoted name or the
  // monospace and cursive pair ends without it. Weights outside the range fall back to 400, and a
  // fraction is cut off, so 612.5 gives 612.
  const Case cases[] = {
      {"defaults", none, none, none, none, "#0", 1, 400, 1},
      {"name then generic", uft::Tuple::triple(uft::String::fromCString("Times"), atom(","), atom("serif")),
       none, none, none, "Times,#0", 1, 400, 1},
      {"quoted keyword is a name", css::QuotedString::make(uft::String::fromCString("serif")),
       none, none, none, "serif", 1, 400, 1},
      {"fantasy alone", atom("fantasy"), none, none, none, "#3,#0", 1, 400, 1},
      {"inherit", atom("inherit"), none, none, none, "#0", 1, 400, 1},
      {"comma skipped", uft::Tuple::triple(atom("monospace"), atom(","), atom("cursive")), none,
       none, none, "#4,#2", 1, 400, 1},
      // Words without quotes between commas name one family.
      {"two words", uft::Tuple::pair(atom("Book"), atom("Serif")), none, none, none, "Book Serif", 1, 400, 1},
      {"words, then generic",
       vectorOf({atom("Book"), atom("Sans"), atom("Mono"), atom(","), atom("serif"), atom(","), atom("A"),
                 atom("serif")}),
       none, none, none, "Book Sans Mono,#0,A serif", 1, 400, 1},
      {"oblique", none, atom("oblique"), none, none, "#0", 4, 400, 1},
      {"style inherit", none, atom("inherit"), none, none, "#0", 1, 400, 1},
      {"italic small-caps", none, atom("italic"), none, atom("small-caps"), "#0", 2, 400, 2},
      {"450 kept", none, none, uft::Value::fromInt(450), none, "#0", 1, 450, 1},
      {"950 out of range", none, none, uft::Value::fromInt(950), none, "#0", 1, 400, 1},
      {"bolder", none, none, atom("bolder"), none, "#0", 1, 400, 1},
      {"bold", none, none, atom("bold"), none, "#0", 1, 700, 1},
      {"float weight", none, none, uft::Value::fromFloat(612.5f), none, "#0", 1, 612, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uft::Value properties = uft::Dict::create(5);
    const std::pair<uft::AtomIndex, const uft::Value*> fields[] = {
        {atoms::k_font_family, &c.family}, {atoms::k_font_style, &c.style},
        {atoms::k_font_weight, &c.weight}, {atoms::k_font_variant, &c.variant}};
    for (const auto& [key, value] : fields) {
      // A null field is left out of the dictionary altogether, so these rows test an absent key,
      // not a key that holds null.
      if (!value->isNull()) {
        *uft::Dict::lookup(properties, uft::predefinedAtom(key), uft::kLookupFindOrInsert) = *value;
      }
    }
    uft::Value size;
    const FaceDescription description = describeCSSFont(properties, &size);
    EXPECT_EQ(familiesText(description), c.families);
    // Each list must hold exactly one code here, whereas the descriptors in the next test may give
    // several.
    EXPECT_EQ(description.styles, std::vector<int32_t>{c.styleCode});
    EXPECT_EQ(description.weights, std::vector<int32_t>{c.weightCode});
    EXPECT_EQ(description.variants, std::vector<int32_t>{c.variantCode});
    // No row sets a font size, so the out parameter must stay null.
    EXPECT_TRUE(size.isNull());
  }
}

TEST(FontSet, ParsesFontFaceDescriptors) {
  FaceDescription description;
  // Null is refused and adds no family, as the full list compared below confirms.
  EXPECT_FALSE(parseFontFamilies(description, uft::Value()));
  // One string is one family, commas and all; generic names become codes.
  EXPECT_TRUE(parseFontFamilies(description, uft::String::fromCString("A, B")));
  // The second call adds to the same description instead of replacing it. Only "sans-serif" leaves
  // a family, code 1; "inherit" and the integer 3 are dropped, yet the call still reports success.
  EXPECT_TRUE(parseFontFamilies(description, uft::Tuple::triple(uft::String::fromCString("sans-serif"),
                                                                uft::String::fromCString("inherit"),
                                                                uft::Value::fromInt(3))));
  EXPECT_EQ(familiesText(description), "A, B,#1");
  parseFontStyles(description, vectorOf({atom("italic"), atom("all"), atom("oblique")}));
  parseFontVariants(description, vectorOf({atom("small-caps")}));
  // Of five entries three survive, in their given order: bold as 700, "300" as 300 and all as 0. A
  // weight of 450 is dropped here, although describeCSSFont keeps it.
  parseFontWeights(description, vectorOf({atom("bold"), uft::String::fromCString("300"),
                                          atom("bolder"), uft::String::fromCString("450"),
                                          atom("all")}));
  // "all" between the two styles adds no code, unlike "all" among the weights.
  EXPECT_EQ(description.styles, (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(description.variants, (std::vector<int32_t>{2}));
  EXPECT_EQ(description.weights, (std::vector<int32_t>{700, 300, 0}));
}

// The (style, variant, weight) -> face of a family's set, as text.
std::string facesText(const uft::Value& faces) {
  std::string text;
  const uft::Value* member = nullptr;
  std::vector<std::string> lines;
  // The cursor starts at 0, and a returned 0 means the end, so an empty set gives an empty text.
  for (uint32_t i = uft::Set::next(faces, 0, &member); i != 0; i = uft::Set::next(faces, i, &member)) {
    const FontFaceInfo* info = FontFaceInfo::fromValue(*member);
    lines.push_back(std::to_string(info->style) + "/" + std::to_string(info->variant) + "/" +
                    std::to_string(info->weight) + "=" + uft::String::data(info->face) + "#" +
                    std::to_string(info->rank));
  }
  // Sorting makes the text independent of the order in which the set yields its members.
  std::sort(lines.begin(), lines.end());
  // A space follows each line, the last one too, which is why the expected strings end in a space.
  for (const std::string& line : lines) text += line + " ";
  return text;
}

// A later rule's face ranks before the earlier ones of the same style,
// variant and weight, which stay (the same file is not added twice); under
// -ua-default the first face stays alone.
TEST(FontSet, LaterRulesRankFirstExceptUnderUaDefault) {
  uft::Value set = makeFontSet();
  // The lists are families, styles, variants and weights. One description with two families files
  // the same face under both keys.
  FaceDescription a{{uft::String::fromCString("A"), uft::Value::fromInt(kUaDefault)}, {1}, {}, {400}};
  const uft::Value second = uft::String::fromCString("second");
  registerFontFace(set, a, uft::String::fromCString("first"));
  registerFontFace(set, a, second);
  registerFontFace(set, a, second);
  // Taken once, before B is registered, and still used to find B below: it must be the set's live
  // table, not a snapshot.
  const uft::Value table = fontSetFamilyTable(set);
  // The larger rank number is the preferred one: "second" came later and has 1, while "first"
  // keeps 0.
  EXPECT_EQ(facesText(familyFaces(uft::String::fromCString("A"), table)), "1/1/400=first#0 1/1/400=second#1 ");
  EXPECT_EQ(facesText(familyFaces(uft::Value::fromInt(kUaDefault), table)), "1/1/400=first#0 ");
  // No style: all three; no weight: all nine; no variant: normal only.
  FaceDescription b{{uft::String::fromCString("B")}, {}, {}, {}};
  registerFontFace(set, b, uft::String::fromCString("b"));
  // 3 styles x 1 variant x 9 weights = 27. The family was registered as a plain string and is
  // found through an atom, so keys match by their text.
  EXPECT_EQ(uft::Set::length(familyFaces(atom("B"), table)), 27u);
  EXPECT_TRUE(familyFaces(uft::Value::fromInt(0), table).isNull());
  // An empty family list registers nothing.
  registerFontFace(set, FaceDescription{}, uft::String::fromCString("c"));
  // The three keys are A, kUaDefault and B; the failed lookup of code 0 above must not have
  // inserted one.
  EXPECT_EQ(uft::Dict::length(table), 3u);
}

TEST(FontSet, CreatedFontsSeeTheSetThatExistedThen) {
  uft::Value context = makeTextContext(uft::Value(), 1, uft::Value());
  uft::Value properties = uft::Dict::create(2);
  *uft::Dict::lookup(properties, uft::predefinedAtom(atoms::k_font_size), uft::kLookupFindOrInsert) =
      uft::Value::fromInt(12);
  // Made before the context is given its font set, so the assignment that follows must not reach
  // this font.
  uft::Value early = createCSSFont(properties, context);
  TextContext::fromValue(context)->fontSet = makeFontSet();
  uft::Value late = createCSSFont(properties, context);
  const FontInfo* earlyEntry = FontInfo::fromValue(CSSFontInternal::fromValue(early)->entry);
  const FontInfo* lateEntry = FontInfo::fromValue(CSSFontInternal::fromValue(late)->entry);
  // Both fonts come from equal properties and one context, so an entry reused without regard to
  // the face table would fail here.
  EXPECT_NE(earlyEntry->faceTable, lateEntry->faceTable);
  EXPECT_EQ(lateEntry->faceTable, fontSetFamilyTable(TextContext::fromValue(context)->fontSet));
  EXPECT_EQ(lateEntry->size, 12.0f);
  EXPECT_EQ(CSSFontInternal::fromValue(late)->fontStyle.atomIndex(), atoms::k_normal);
}

}  // namespace
}  // namespace mtext
