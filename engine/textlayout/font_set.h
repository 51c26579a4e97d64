#pragma once

#include <cstdint>
#include <vector>

#include "foundation/value.h"
#include "textlayout/text_engine.h"

// A document's font set (the faces of its font-face rules, by family, style,
// variant and weight) and the resolved font of a set of CSS font properties.
namespace mtext {

// Descriptor codes.
enum GenericFamily : int32_t {
  kSerif = 0,
  kSansSerif = 1,
  kCursive = 2,
  kFantasy = 3,
  kMonospace = 4,
  kUaDefault = 5,  // the user agent's default faces; the first rule wins
};
enum FontStyleCode : int32_t { kStyleNormal = 1, kStyleItalic = 2, kStyleOblique = 4 };
enum FontVariantCode : int32_t { kVariantNormal = 1, kVariantSmallCaps = 2 };

// One face for one style, variant and weight; its face is a FontDict.
struct FontFaceInfo {
  int32_t style;
  int32_t variant;
  int32_t weight;
  // How many faces of the family with the same style, variant and weight
  // were registered before this one (the latest is used first).
  int32_t rank;
  uft::Value face;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static const FontFaceInfo* fromValue(const uft::Value& value);
};
[[nodiscard]] uft::Value makeFontFaceInfo(int32_t style, int32_t variant, int32_t weight,
                                          const uft::Value& face, int32_t rank = 0);

// What a font-face rule or a set of font properties describes. Families
// are family-name strings or GenericFamily integers; an empty style,
// variant or weight list means every style, the normal variant, every
// weight (weight 0 also means every weight).
struct FaceDescription {
  std::vector<uft::Value> families;
  std::vector<int32_t> styles;
  std::vector<int32_t> variants;
  std::vector<int32_t> weights;
};

// A document's font set: family atom or generic code -> Set of FontFaceInfo.
[[nodiscard]] uft::Value makeFontSet();
// The family table of a font set, shared (a Dict), or null.
[[nodiscard]] uft::Value fontSetFamilyTable(const uft::Value& fontSet);
// Adds a face under every family, style, variant and weight of the
// description; a later face comes before an earlier one of the same style,
// variant and weight, which stays for the characters the later lacks,
// except under -ua-default, where the first stays alone.
void registerFontFace(const uft::Value& fontSet, const FaceDescription& description,
                      const uft::Value& face);
// The faces of a family in a family table (a family-name string is looked
// up by its atom), with a reference, or null.
[[nodiscard]] uft::Value familyFaces(const uft::Value& family, const uft::Value& faceTable);

// Parsers of font-face descriptor values (null appends nothing): font-family
// (a tuple, a Vector or one string, not split at commas; generic keywords
// become codes, "inherit" nothing), and the keyword Vectors of font-style,
// font-variant and font-weight ("all" is weight 0).
bool parseFontFamilies(FaceDescription& description, const uft::Value& value);
void parseFontStyles(FaceDescription& description, const uft::Value& value);
void parseFontVariants(FaceDescription& description, const uft::Value& value);
void parseFontWeights(FaceDescription& description, const uft::Value& value);

// The font entry of a resolved font: its description (one style, variant
// and weight), the document's family table and the font size, and the
// quality and speed engines' font instances once loaded (one reference each
// held here).
struct FontInfo {
  FaceDescription properties;
  uft::Value faceTable;
  float size = 0;
  Ref<FontInstance> qualityInstance;
  Ref<FontInstance> speedInstance;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static const FontInfo* fromValue(const uft::Value& value);
  // The entry as the engines fill its instance word.
  [[nodiscard]] static FontInfo* mutableFromValue(const uft::Value& value);
};

// A resolved font ("CSSFontInternal"): the CSS properties as given, its
// entry and the document's text context.
struct CSSFontInternal {
  uft::Value fontFamily;
  uft::Value fontSize;
  uft::Value fontStyle;
  uft::Value fontWeight;
  uft::Value fontVariant;
  uft::Value entry;
  uft::Value textContext;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static const CSSFontInternal* fromValue(const uft::Value& value);
};

// The description of a Dict of CSS font properties ("font-family",
// "font-style", "font-variant", "font-weight"; other keys ignored): no
// family found gives serif ("fantasy" alone gives fantasy, serif); a
// quoted family is a name even when it spells a keyword; style normal,
// italic or oblique (else normal); weight "bold" 700, a number from 100 to
// 900 its integer part, anything else 400; variant small-caps or normal.
// *size receives the "font-size" value.
[[nodiscard]] FaceDescription describeCSSFont(const uft::Value& properties, uft::Value* size);
// A resolved font of the properties in the document of textContext; a font
// made before the document's first face was registered keeps an empty
// family table of its own.
[[nodiscard]] uft::Value createCSSFont(const uft::Value& properties, const uft::Value& textContext);

}  // namespace mtext
