/*
 * Turns CSS font descriptions into codes and keeps the table from family to registered faces. For
 * a font-face element, the parseFont functions fill a FaceDescription, and registerFontFace
 * spreads it over its combinations of style, variant and weight, each stored as a ranked
 * FontFaceInfo. For styled text, createCSSFont reads a property dictionary through describeCSSFont
 * and pairs the description with the family table of the text context. Registration and lookup
 * both pass the family through familyKey, so they meet at the same entry.
 */
#include "textlayout/font_set.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/struct_type.h"
#include "foundation/tuple.h"
#include "foundation/vector.h"
#include "style/css_values.h"
#include "textlayout/text_context.h"

namespace mtext {
namespace {

namespace atoms = uft::atoms;

constexpr int32_t kAllWeights[] = {100, 200, 300, 400, 500, 600, 700, 800, 900};
constexpr int32_t kDefaultWeight = 400;

// The table maps a family key, either a generic code as an integer or the atom of a name, to a Set
// of FontFaceInfo values.
struct FontSetPayload {
  uft::Value familyTable;
};

const uft::StructDescriptor* fontSetDescriptor() {
  static const uft::StructDescriptor kDescriptor =
      uft::StructTypeOps<FontSetPayload>::make("CSSFontDescriptions");
  return &kDescriptor;
}

// The elements of a list value: a tuple or Vector element by element, any
// other non-null value as a list of itself.
std::vector<uft::Value> listOf(const uft::Value& value) {
  std::vector<uft::Value> items;
  // Gives callers an empty loop for an attribute or property that is absent.
  if (value.isNull()) return items;
  if (uft::Tuple::isTuple(value)) {
    for (size_t i = 0; i < uft::Tuple::length(value); ++i) items.push_back(uft::Tuple::at(value, i));
  } else if (uft::Vector::isVector(value)) {
    for (uint32_t i = 0; i < uft::Vector::length(value); ++i) items.push_back(*uft::Vector::at(value, i));
  } else {
    items.push_back(value);
  }
  return items;
}

struct Keyword {
  uft::AtomIndex atom;
  int32_t code;
};

constexpr Keyword kGenericFamilies[] = {
    {atoms::k_serif, kSerif},         {atoms::k_sans_serif, kSansSerif},
    {atoms::k_cursive, kCursive},     {atoms::k_fantasy, kFantasy},
    {atoms::k_monospace, kMonospace}, {atoms::k__ua_default, kUaDefault}};

// The generic code of a keyword atom, or -1.
int32_t genericCode(uft::AtomIndex atom) {
  // Compares atom indexes, so only the predefined atom itself matches. keywordCode compares the
  // spelling and does not need the string to be an atom.
  for (const Keyword& keyword : kGenericFamilies) {
    if (keyword.atom == atom) return keyword.code;
  }
  return -1;
}

// The code of a string spelling a keyword, or -1.
template <size_t N>
int32_t keywordCode(const uft::Value& text, const Keyword (&keywords)[N]) {
  for (const Keyword& keyword : keywords) {
    if (uft::String::equalsCString(text, uft::predefinedAtomText(keyword.atom))) return keyword.code;
  }
  return -1;
}

// Appends the code of every string item that spells one of the keywords.
template <size_t N>
void appendKeywordCodes(std::vector<int32_t>& out, const uft::Value& value,
                        const Keyword (&keywords)[N]) {
  for (const uft::Value& item : listOf(value)) {
    const int32_t code = item.isString() ? keywordCode(item, keywords) : -1;
    // Unknown words are passed over without a trace. If no word is known, the list stays empty,
    // and registerFontFace treats the descriptor as absent.
    if (code >= 0) out.push_back(code);
  }
}

uft::Value familyKey(const uft::Value& family) {
  // Generic codes are their own key. A name becomes an atom, so that equal names give one key
  // whether the string came from an attribute or from a style sheet.
  if (!family.isString()) return family;
  return uft::String::atomFromCString(uft::String::data(family));
}

// A later face of the same style, variant and weight is put in front of the
// earlier ones, which stay for the characters it lacks (a family often
// comes in several files: the text's, then a small one for a few symbols);
// the one face of the same file is not added twice.
void registerOne(uft::Value& faces, bool firstWins, int32_t style, int32_t variant, int32_t weight,
                 const uft::Value& face) {
  // One more than the highest rank among the faces of the same kind. Three files registered in
  // turn for one family, style, variant and weight get ranks 0, 1 and 2; latestOfWeight then picks
  // rank 2, and earlierFaces gives 1 and 0.
  int32_t rank = 0;
  const uft::Value* member = nullptr;
  for (uint32_t i = uft::Set::next(faces, 0, &member); i != 0; i = uft::Set::next(faces, i, &member)) {
    const FontFaceInfo* info = FontFaceInfo::fromValue(*member);
    if (info == nullptr || info->style != style || info->variant != variant || info->weight != weight) {
      continue;
    }
    // With firstWins, the first face of a kind keeps its place and later ones are refused. The set
    // has not been changed yet when this returns.
    if (firstWins || info->face == face) return;
    rank = std::max(rank, info->rank + 1);
  }
  // Inserted after the walk, so that the set does not change while it is being iterated.
  uft::Set::lookup(faces, makeFontFaceInfo(style, variant, weight, face, rank), uft::kLookupFindOrInsert);
}

int32_t styleCode(const uft::Value& value) {
  switch (value.atomIndex()) {
    case atoms::k_italic: return kStyleItalic;
    case atoms::k_oblique: return kStyleOblique;
    // Takes in every other value, so an unknown keyword is treated as normal.
    default: return kStyleNormal;
  }
}

int32_t weightCode(const uft::Value& value) {
  // Among keywords only bold has a weight of its own; others, such as bolder and lighter, count as
  // 400.
  if (value.atomIndex() != 0) return value.atomIndex() == atoms::k_bold ? 700 : kDefaultWeight;
  if (!value.isNumber()) return kDefaultWeight;
  // The fraction goes before the range test: 900.5 becomes 900 and passes, 99.9 becomes 99 and
  // gives 400. A value such as 650 is kept as it is, and matchFace rounds it down later.
  const double weight = std::trunc(value.toDouble());
  return weight >= 100 && weight <= 900 ? static_cast<int32_t>(weight) : kDefaultWeight;
}

// The families of a font-family value: quoted names, generic keywords, and
// names of several words without quotes (the words between two commas
// joined by blanks, "Book Serif" as one family).
void appendDescribedFamilies(FaceDescription& description, const uft::Value& fontFamily) {
  // Tells whether serif must still be added at the end. A lone fantasy does not set it, so that
  // list becomes fantasy, then serif.
  bool found = false;
  std::vector<uft::Value> words;
  // Closes the name gathered so far and does nothing when there are no words, so it may be called
  // at each comma and quoted name. The items Book, Serif, comma, quoted "Title", comma, monospace
  // give "Book Serif", "Title" and the monospace code.
  auto endName = [&]() {
    if (words.size() == 1) {
      const uft::AtomIndex atom = words[0].atomIndex();
      // Here inherit stands for serif, whereas parseFontFamilies skips it. Keywords are recognised
      // only when they stand alone; as part of a longer name they are plain words.
      const int32_t code = atom == atoms::k_inherit ? kSerif : genericCode(atom);
      description.families.push_back(code >= 0 ? uft::Value::fromInt(code) : words[0]);
      if (code != kFantasy) found = true;
    } else if (!words.empty()) {
      std::string name;
      for (const uft::Value& word : words) {
        if (!name.empty()) name.push_back(' ');
        name.append(uft::String::data(word), uft::String::length(word));
      }
      description.families.push_back(uft::String::atomFromBytes(name.data(), name.size()));
      found = true;
    }
    words.clear();
  };
  for (const uft::Value& item : listOf(fontFamily)) {
    if (const css::QuotedString* quoted = css::QuotedString::fromValue(item)) {
      // A quoted name also ends the unquoted words before it, even if no comma stands between
      // them.
      endName();
      if (quoted->text.isString()) {
        description.families.push_back(quoted->text);
        found = true;
      }
      continue;
    }
    if (!item.isString()) continue;
    if (item.atomIndex() == atoms::kComma) {
      endName();
      continue;
    }
    words.push_back(item);
  }
  // The last name has no comma after it and would be lost without this call.
  endName();
  if (!found) description.families.push_back(uft::Value::fromInt(kSerif));
}

}  // namespace

const uft::StructDescriptor* FontFaceInfo::descriptor() {
  static const uft::StructDescriptor kDescriptor =
      uft::StructTypeOps<FontFaceInfo>::make("FontFaceInfo");
  return &kDescriptor;
}

const FontFaceInfo* FontFaceInfo::fromValue(const uft::Value& value) {
  return uft::structPayload<FontFaceInfo>(value, descriptor());
}

uft::Value makeFontFaceInfo(int32_t style, int32_t variant, int32_t weight, const uft::Value& face, int32_t rank) {
  // The struct's fields take rank before face, the reverse of this function's parameters.
  return uft::makeStruct<FontFaceInfo>(FontFaceInfo::descriptor(), style, variant, weight, rank, face);
}

uft::Value makeFontSet() {
  return uft::makeStruct<FontSetPayload>(fontSetDescriptor(), uft::Dict::create(10));
}

uft::Value fontSetFamilyTable(const uft::Value& fontSet) {
  const FontSetPayload* set = uft::structPayload<FontSetPayload>(fontSet, fontSetDescriptor());
  return set != nullptr ? set->familyTable : uft::Value();
}

void registerFontFace(const uft::Value& fontSet, const FaceDescription& description,
                      const uft::Value& face) {
  auto* set = uft::structPayload<FontSetPayload>(fontSet, fontSetDescriptor());
  if (set == nullptr) return;
  // A missing style stands for all three, a missing weight for all nine, but a missing variant for
  // normal only. A face described by its family alone thus gets 3 x 1 x 9 = 27 entries, and is
  // found for each of those styles and weights.
  static const std::vector<int32_t> kAllStyles = {kStyleNormal, kStyleItalic, kStyleOblique};
  static const std::vector<int32_t> kNormalVariant = {kVariantNormal};
  static const std::vector<int32_t> kEveryWeight(std::begin(kAllWeights), std::end(kAllWeights));
  const std::vector<int32_t>& styles = description.styles.empty() ? kAllStyles : description.styles;
  const std::vector<int32_t>& variants =
      description.variants.empty() ? kNormalVariant : description.variants;
  // A weight of 0 is how parseFontWeights stores "all"; it is looked for in first place only.
  const bool everyWeight = description.weights.empty() || description.weights[0] == 0;
  const std::vector<int32_t>& weights = everyWeight ? kEveryWeight : description.weights;
  for (const uft::Value& family : description.families) {
    // Gives the place in the table itself, null for a new family, so the set stored through it
    // stays in the table. It is looked up afresh for each family because an insertion may come
    // between.
    uft::Value* faces = uft::Dict::lookup(set->familyTable, familyKey(family), uft::kLookupFindOrInsert);
    if (faces->isNull()) *faces = uft::Set::fromArray(nullptr, 0, 4);
    // For -ua-default the first face registered for a style, variant and weight stays; for other
    // families later faces take the lead.
    const bool firstWins = family.isInt() && family.asInt() == kUaDefault;
    for (int32_t style : styles) {
      for (int32_t variant : variants) {
        for (int32_t weight : weights) registerOne(*faces, firstWins, style, variant, weight, face);
      }
    }
  }
}

uft::Value familyFaces(const uft::Value& family, const uft::Value& faceTable) {
  // Null means that the table knows nothing of the family, and attemptFamily then turns to the
  // built-in faces. A family with an entry gives its set, even if no face in it will match.
  if (!uft::Dict::isDict(faceTable)) return uft::Value();
  const uft::Value* faces = uft::Dict::find(faceTable, familyKey(family));
  return faces != nullptr ? *faces : uft::Value();
}

bool parseFontFamilies(FaceDescription& description, const uft::Value& value) {
  // The only case that gives false. A value of nothing but inherit gives true and adds no family,
  // so the face is then registered under none.
  if (value.isNull()) return false;
  for (const uft::Value& item : listOf(value)) {
    if (!item.isString() || uft::String::equalsCString(item, "inherit")) continue;
    const int32_t code = keywordCode(item, kGenericFamilies);
    // Generic names are stored as integer codes, so that they share a key with the codes
    // describeCSSFont produces and can reach the built-in faces.
    description.families.push_back(code >= 0 ? uft::Value::fromInt(code) : item);
  }
  return true;
}

void parseFontStyles(FaceDescription& description, const uft::Value& value) {
  static constexpr Keyword kStyles[] = {{atoms::k_normal, kStyleNormal},
                                        {atoms::k_italic, kStyleItalic},
                                        {atoms::k_oblique, kStyleOblique}};
  appendKeywordCodes(description.styles, value, kStyles);
}

void parseFontVariants(FaceDescription& description, const uft::Value& value) {
  static constexpr Keyword kVariants[] = {{atoms::k_normal, kVariantNormal},
                                          {atoms::k_small_caps, kVariantSmallCaps}};
  appendKeywordCodes(description.variants, value, kVariants);
}

void parseFontWeights(FaceDescription& description, const uft::Value& value) {
  for (const uft::Value& item : listOf(value)) {
    if (!item.isString()) continue;
    const char* text = uft::String::data(item);
    if (uft::String::equalsCString(item, "bold")) description.weights.push_back(700);
    if (uft::String::equalsCString(item, "normal")) description.weights.push_back(kDefaultWeight);
    // Not a real weight but a mark that registerFontFace widens to all nine.
    if (uft::String::equalsCString(item, "all")) description.weights.push_back(0);
    for (int32_t weight : kAllWeights) {
      // The whole spelling must agree: "400" is taken, while "450" and "400.0" add nothing.
      if (std::to_string(weight) == text) description.weights.push_back(weight);
    }
  }
}

const uft::StructDescriptor* FontInfo::descriptor() {
  static const uft::StructDescriptor kDescriptor = uft::StructTypeOps<FontInfo>::make("FontInfo");
  return &kDescriptor;
}

const FontInfo* FontInfo::fromValue(const uft::Value& value) {
  return uft::structPayload<FontInfo>(value, descriptor());
}

FontInfo* FontInfo::mutableFromValue(const uft::Value& value) {
  return uft::structPayload<FontInfo>(value, descriptor());
}

const uft::StructDescriptor* CSSFontInternal::descriptor() {
  static const uft::StructDescriptor kDescriptor =
      uft::StructTypeOps<CSSFontInternal>::make("CSSFontInternal");
  return &kDescriptor;
}

const CSSFontInternal* CSSFontInternal::fromValue(const uft::Value& value) {
  return uft::structPayload<CSSFontInternal>(value, descriptor());
}

FaceDescription describeCSSFont(const uft::Value& properties, uft::Value* size) {
  // Stands when the dictionary has no font-family or when properties is no dictionary at all, so
  // there is always a family to describe.
  uft::Value family = uft::predefinedAtom(atoms::k_serif);
  uft::Value style, weight, variant;
  const uft::Value* key = nullptr;
  uft::Value* value = nullptr;
  const uft::DictPayload* dict = uft::Dict::isDict(properties) ? uft::Dict::payload(properties) : nullptr;
  for (uint32_t i = dict != nullptr ? uft::Dict::next(dict, 0, &key, &value) : 0; i != 0;
       i = uft::Dict::next(dict, i, &key, &value)) {
    switch (key->atomIndex()) {
      case atoms::k_font_family: family = *value; break;
      // Written only when the property is present; otherwise the caller's value stays as it was.
      // The size pointer must not be null.
      case atoms::k_font_size: *size = *value; break;
      case atoms::k_font_style: style = *value; break;
      case atoms::k_font_variant: variant = *value; break;
      case atoms::k_font_weight: weight = *value; break;
      default: break;
    }
  }
  FaceDescription description;
  appendDescribedFamilies(description, family);
  // Each of the three lists gets exactly one code, the one that selectFaces reads from the front.
  description.styles.push_back(styleCode(style));
  description.weights.push_back(weightCode(weight));
  description.variants.push_back(variant.atomIndex() == atoms::k_small_caps ? kVariantSmallCaps
                                                                             : kVariantNormal);
  return description;
}

uft::Value createCSSFont(const uft::Value& properties, const uft::Value& textContext) {
  uft::Value size;
  FaceDescription description = describeCSSFont(properties, &size);
  const TextContext* context = TextContext::fromValue(textContext);
  uft::Value faceTable = context != nullptr ? fontSetFamilyTable(context->fontSet) : uft::Value();
  // Without a text context or font set the font gets an empty table of its own. It then relies on
  // built-in faces and does not see faces that a set made later receives.
  if (faceTable.isNull()) faceTable = uft::Dict::create(10);
  uft::Value entry =
      uft::makeStruct<FontInfo>(FontInfo::descriptor(), std::move(description), faceTable,
                                static_cast<float>(size.toDouble()), Ref<FontInstance>(),
                                Ref<FontInstance>());
  // Hands on the property as it was written, or the given keyword if it is absent. The codes
  // derived from the same properties are in entry.
  auto get = [&](uft::AtomIndex atom, uft::AtomIndex fallback) {
    const uft::Value* found = uft::Dict::isDict(properties)
                                  ? uft::Dict::find(properties, uft::predefinedAtom(atom))
                                  : nullptr;
    return found != nullptr ? *found : uft::predefinedAtom(fallback);
  };
  return uft::makeStruct<CSSFontInternal>(
      CSSFontInternal::descriptor(), get(atoms::k_font_family, atoms::k_serif),
      uft::predefinedAtom(atoms::k_medium), get(atoms::k_font_style, atoms::k_normal),
      get(atoms::k_font_weight, atoms::k_normal), get(atoms::k_font_variant, atoms::k_normal),
      entry, textContext);
}

}  // namespace mtext
