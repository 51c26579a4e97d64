/*
 * Turns a colour space named in PDF data into a ColorSpaceRef by walking names and arrays
 * recursively. A name is first sorted into a kind; Pattern, Indexed and resource names go to their
 * own parsers, and createFamily builds the object for the rest. Those parsers come back through
 * parse for the space beneath them, while ICC alternates and resource defaults come back through
 * createFamily. A ColorSpaceBuild carries the context, the resources and the depth along, and the
 * steps down take a nested copy of it, which ends a loop of references. The flags decide which
 * names are accepted and are narrowed for alternates and defaults.
 */
#include "pdf/colorspace/color_space_parser.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pdf/colorspace/color_space_internal.h"
#include "pdf/colorspace/indexed_color_space.h"
#include "pdf/colorspace/separation_color_space.h"
#include "pdf/store/object.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::render {

using store::Array;
using store::ArrayReader;
using store::Dictionary;
using store::Object;
using store::ObjectType;

namespace {

// A name that is no family is looked up among the resources.
constexpr int32_t kResourceName = 16;

struct KindRow {
  std::string_view name;
  int32_t kind;
  bool inlineOnly;
};
constexpr std::array<KindRow, 16> kKinds{{
    {"DeviceGray", kColorSpaceWithComponents, false},
    {"DeviceRGB", kColorSpaceWithComponents, false},
    {"ICCBased", kColorSpaceWithComponents, false},
    {"CalGray", kColorSpaceWithComponents, false},
    {"CalRGB", kColorSpaceWithComponents, false},
    {"Lab", kColorSpaceWithComponents, false},
    {"DeviceCMYK", kColorSpaceWithComponents, false},
    {"CalCMYK", kColorSpaceWithComponents, false},
    {"Pattern", kColorSpacePattern, false},
    {"Indexed", kColorSpaceIndexed, false},
    {"Separation", kColorSpaceSpecial, false},
    {"DeviceN", kColorSpaceSpecial, false},
    {"G", kColorSpaceWithComponents, true},
    {"RGB", kColorSpaceWithComponents, true},
    {"CMYK", kColorSpaceWithComponents, true},
    {"I", kColorSpaceIndexed, true},
}};

// How a family's object is made; several names can share one creator, as CalCMYK and DeviceCMYK
// do.
enum class Creator { kGray, kRgb, kCmyk, kCalGray, kCalRgb, kLab, kIccBased, kSpecial };

// One family createFamily can build. Pattern and Indexed have no row because parse handles them
// earlier, so an ICC Alternate or a default space that names one of them is refused.
struct FamilyRow {
  std::string_view name;
  Creator creator;
  bool inlineOnly;
  bool special;
  // The component count a default space needs to replace the family (0:
  // never replaced), and the resource key of that default.
  int32_t defaultComponents;
  std::string_view defaultKey;
};
constexpr std::array<FamilyRow, 13> kFamilies{{
    {"DeviceGray", Creator::kGray, false, false, 1, "DefaultGray"},
    {"DeviceRGB", Creator::kRgb, false, false, 3, "DefaultRGB"},
    {"DeviceCMYK", Creator::kCmyk, false, false, 4, "DefaultCMYK"},
    {"CalGray", Creator::kCalGray, false, false, 0, {}},
    {"CalRGB", Creator::kCalRgb, false, false, 0, {}},
    {"CalCMYK", Creator::kCmyk, false, false, 0, "DefaultCMYK"},
    {"Lab", Creator::kLab, false, false, 0, {}},
    {"ICCBased", Creator::kIccBased, false, false, 0, {}},
    {"Separation", Creator::kSpecial, false, true, 1, {}},
    {"DeviceN", Creator::kSpecial, false, true, 0, {}},
    {"G", Creator::kGray, true, false, 1, "DefaultGray"},
    {"RGB", Creator::kRgb, true, false, 3, "DefaultRGB"},
    {"CMYK", Creator::kCmyk, true, false, 4, "DefaultCMYK"},
}};

// The kinds are single bits, so the caller can test the answer against a mask of refused kinds. A
// misspelt family name counts as a resource name and fails later, in the resource lookup.
int32_t kindOf(std::string_view name, bool inlineNames) {
  for (const KindRow& row : kKinds) {
    if (row.name == name && (inlineNames || !row.inlineOnly)) return row.kind;
  }
  return kResourceName;
}

// For families that need parameters: a bare /Lab or /CalRGB comes without an array and is refused.
const ArrayReader& requireArray(const ArrayReader* array) {
  if (array == nullptr) raiseMalformedData();
  return *array;
}

// The errors after which a default space is simply not used.
bool isRecoverable(const ErrorRecord& error) {
  return error.category == kRuntimeDomain &&
         (error.code == kOutOfMemory || error.code == kMalformedData || error.code == kUnsupported);
}

RCPtr<imaging::ColorSpace> labSpace(const ColorSpaceBuild& build, const ArrayReader& array,
                                    uint32_t flags) {
  Dictionary parameters(array.objectAt(1));
  Object range = parameters.get("Range");
  // Without a Range the context's own Lab space serves, and the halving below does not apply.
  if (range.isNull()) return imaging::getDeviceColorSpace(build.context, imaging::kFamilyLab);
  Array values(range);
  float ab[4];
  for (uint32_t i = 0; i < 4; ++i) {
    ab[i] = values.getNumber(i);
    // Under kSixteenBitSamples a Range of [-100 100 -100 100] is stored as [-50 50 -50 50].
    if ((flags & kSixteenBitSamples) != 0) ab[i] /= 2;
  }
  return newCounted<imaging::DeviceColorSpace>(build.context, imaging::kFamilyLab,
                                               imaging::LabRange{ab[0], ab[1], ab[2], ab[3]});
}

// The components of the colour space an ICC profile's header names (the
// signature at bytes 16 to 19); 0 for another or a short profile.
int32_t profileHeaderComponents(const Dictionary& profile) {
  if (profile.store() == nullptr) return 0;
  RCPtr<BlockStream> data = profile.store()->openStreamData(profile, false);
  uint8_t header[20];
  size_t have = 0;
  // Blocks can be of any length, so the header is gathered piecewise: blocks of 8 and 30 bytes
  // contribute 8 and then 12.
  while (have < sizeof header) {
    BlockRef block = data->nextBlock();
    if (!block || block->length() == 0) break;
    const size_t n = std::min(sizeof header - have, block->length());
    std::memcpy(header + have, block->data(), n);
    have += n;
  }
  // A header cut short answers 0, which the switch in iccBasedSpace refuses as malformed.
  if (have < sizeof header) return 0;
  const std::string_view signature(reinterpret_cast<const char*>(header + 16), 4);
  if (signature == "GRAY") return 1;
  if (signature == "RGB ") return 3;
  if (signature == "CMYK") return 4;
  return 0;
}

// An ICC profile is not interpreted: the space is its "Alternate", or the
// device space of its "N" components. Without N (which files omit) the
// components are the Alternate's, else those of the profile header's space.
RCPtr<imaging::ColorSpace> iccBasedSpace(const ColorSpaceBuild& build, const ArrayReader& array,
                                         uint32_t flags) {
  // A default space based on an ICC profile is given up here; defaultSpace catches this error and
  // the device family keeps its own space.
  if ((flags & kResolvingDefault) != 0) raiseRuntimeError(kUnsupported);
  Dictionary profile(array.objectAt(1));
  const bool counted = !profile.get("N").isNull();
  int32_t n = counted ? profile.getInteger("N") : 0;
  Object alternate = profile.get("Alternate");
  // The profile's stream is opened only when neither N nor an Alternate can tell the component
  // count.
  if (!counted && alternate.isNull()) n = profileHeaderComponents(profile);
  // Taken before the Alternate is examined, so a profile at the depth limit is refused even
  // without one.
  ColorSpaceBuild inner = build.nested();
  RCPtr<imaging::ColorSpace> space;
  if (alternate.is(ObjectType::kName)) {
    // Only the sample-size flag goes down. An Alternate can therefore use neither the inline
    // abbreviations nor Separation or DeviceN, but a device name in it can still be replaced by a
    // default of the resources.
    space = createFamily(inner, alternate.nameText(), nullptr, flags & kSixteenBitSamples);
  } else if (alternate.is(ObjectType::kArray)) {
    ArrayReader reader{Array(alternate)};
    if (reader.typeAt(0) != ObjectType::kName) raiseMalformedData();
    space = createFamily(inner, reader.nameAt(0), &reader, flags & kSixteenBitSamples);
  } else if (!alternate.isNull()) {
    raiseMalformedData();
  } else {
    switch (n) {
      case 1: return imaging::getDeviceColorSpace(build.context, imaging::kFamilyGray);
      case 3: return imaging::getDeviceColorSpace(build.context, imaging::kFamilyRgb);
      case 4: return imaging::getDeviceColorSpace(build.context, imaging::kFamilyCmyk);
      default: raiseMalformedData();
    }
  }
  // An N of 3 beside a DeviceGray Alternate is a contradiction and is refused; without N the
  // Alternate's own count stands.
  if (counted && space->components() != n) raiseMalformedData();
  return space;
}

RCPtr<imaging::ColorSpace> create(const ColorSpaceBuild& build, const FamilyRow& row,
                                  const ArrayReader* array, uint32_t flags) {
  switch (row.creator) {
    case Creator::kGray: return imaging::getDeviceColorSpace(build.context, imaging::kFamilyGray);
    case Creator::kRgb: return imaging::getDeviceColorSpace(build.context, imaging::kFamilyRgb);
    case Creator::kCmyk: return imaging::getDeviceColorSpace(build.context, imaging::kFamilyCmyk);
    case Creator::kCalGray:
    case Creator::kCalRgb:
      // The calibration dictionary must be there; it is not used.
      (void)requireArray(array).objectAt(1);
      return imaging::getDeviceColorSpace(
          build.context, row.creator == Creator::kCalGray ? imaging::kFamilyGray : imaging::kFamilyRgb);
    case Creator::kLab: return labSpace(build, requireArray(array), flags);
    case Creator::kIccBased: return iccBasedSpace(build, requireArray(array), flags);
    case Creator::kSpecial: return createSeparationSpace(build, array, flags);
  }
  raiseMalformedData();
}

// The resources' default space for `row`, when there is one of the right
// component count. `special` is set when building the default failed in a
// way that leaves the family to its own creator.
RCPtr<imaging::ColorSpace> defaultSpace(const ColorSpaceBuild& build, const FamilyRow& row,
                                        uint32_t flags, bool& special) {
  std::optional<Dictionary> spaces = build.resources->getOptionalDictionary("ColorSpace");
  if (!spaces) return {};
  Object entry = spaces->get(row.defaultKey);
  // A default given as a bare name is ignored; only an array can replace the family.
  if (!entry.is(ObjectType::kArray)) return {};
  ArrayReader reader{Array(entry)};
  if (reader.typeAt(0) != ObjectType::kName) raiseMalformedData();
  std::string_view name = reader.nameAt(0);
  // A default that names the family it stands for would change nothing.
  if (name == row.name) return {};
  try {
    // Caller flags of 3 become 9 here: the inline names stay accepted, Separation and DeviceN are
    // refused, and kResolvingDefault prevents a second replacement.
    RCPtr<imaging::ColorSpace> space = createFamily(
        build.nested(), name, &reader, (flags & ~uint32_t{kSpecialFamilies}) | kResolvingDefault);
    // A DefaultRGB that turns out to have one component is dropped and DeviceRGB stays in use.
    if (space->components() == row.defaultComponents) return space;
  } catch (const ErrorRecord& error) {
    if (!isRecoverable(error)) throw;
    special = true;
  }
  return {};
}

// The one place a result is written, reached after everything that can raise. An error on the way
// therefore leaves the caller's descriptor as it was.
void fill(ColorSpaceRef& result, int32_t kind, const RCPtr<imaging::ColorSpace>& space,
          int32_t components, bool none, bool underlying) {
  result.kind = kind;
  result.space = space;
  result.components = components;
  result.none = none;
  result.underlying = underlying;
}

// Element 1 is a single name for Separation and an array of names for DeviceN, so a DeviceN over
// [/None /Cyan] answers false. The array's shape is examined only after createFamily has accepted
// the space.
bool allNone(const ArrayReader* array, std::string_view name) {
  if (array == nullptr) return false;
  if (name == "Separation") return array->typeAt(1) == ObjectType::kName && array->nameAt(1) == "None";
  ArrayReader names = array->arrayAt(1);
  for (uint32_t i = 0; i < names.count(); ++i) {
    if (names.nameAt(i) != "None") return false;
  }
  return true;
}

void parse(ColorSpaceRef& result, const ColorSpaceBuild& build, std::string_view name,
           const ArrayReader* array, uint32_t flags, int32_t disallowed);

// A space given as element `i` of `array`: a name, or an array naming its
// family in element 0.
void parseElement(ColorSpaceRef& result, const ColorSpaceBuild& build, const ArrayReader& array,
                  uint32_t i, uint32_t flags, int32_t disallowed) {
  // Counts the step down, so an element that refers back to its own array ends at the depth limit.
  ColorSpaceBuild inner = build.nested();
  switch (array.typeAt(i)) {
    case ObjectType::kName: return parse(result, inner, array.nameAt(i), nullptr, flags, disallowed);
    case ObjectType::kArray: {
      ArrayReader element = array.arrayAt(i);
      return parse(result, inner, element.nameAt(0), &element, flags, disallowed);
    }
    default: raiseMalformedData();
  }
}

void parsePattern(ColorSpaceRef& result, const ColorSpaceBuild& build, const ArrayReader* array,
                  uint32_t flags) {
  // Both /Pattern and [/Pattern] give a space with no object and 0 components.
  if (array == nullptr || array->count() == 1) {
    fill(result, kColorSpacePattern, {}, 0, false, false);
    return;
  }
  ColorSpaceRef under;
  // The refusal of Pattern also holds when the element is a resource name, because parseResource
  // passes the mask on.
  parseElement(under, build, *array, 1, flags, kColorSpacePattern);
  if (under.kind != kColorSpaceWithComponents && under.kind != kColorSpaceIndexed) raiseMalformedData();
  // [/Pattern /DeviceRGB] ends with the RGB object, 3 components and underlying set.
  fill(result, kColorSpacePattern, under.space, under.components, under.none, true);
}

void parseIndexed(ColorSpaceRef& result, const ColorSpaceBuild& build, const ArrayReader* array,
                  uint32_t flags) {
  if (array == nullptr || array->count() == 1) raiseMalformedData();
  ColorSpaceRef base;
  // The mask is 2 | 4 = 6. Separation and DeviceN have kind 8 at this point, so they pass it and
  // come back as kColorSpaceWithComponents.
  parseElement(base, build, *array, 1, flags, kColorSpacePattern | kColorSpaceIndexed);
  if (base.kind != kColorSpaceWithComponents) raiseMalformedData();
  const int32_t hival = array->integerAt(2);
  RCPtr<imaging::ColorSpace> space;
  if (array->typeAt(3) == ObjectType::kString) {
    std::string_view lookup = array->stringAt(3);
    // Bounded before it enters the size below, where a hival of -5 would wrap to a huge size_t.
    if (hival < 0 || hival > 255) raiseMalformedData();
    // An RGB base with hival 255 needs 256 x 3 = 768 bytes; a longer string is accepted and its
    // surplus ignored.
    if (lookup.size() < static_cast<size_t>(hival + 1) * static_cast<size_t>(base.components)) {
      raiseMalformedData();
    }
    // The constructor copies the palette bytes, so the new space does not depend on the array's
    // string afterwards.
    space = newCounted<IndexedColorSpace>(build.context, base.space, hival,
                                          reinterpret_cast<const uint8_t*>(lookup.data()));
  } else {
    // No range test is needed in this branch, as the stream reader checks hival itself.
    space = readIndexedLookupStream(build.context, base.space, hival, Dictionary(array->objectAt(3)));
  }
  // A sample is a single index whatever the base, hence 1 component; the base's count matters only
  // inside the palette.
  fill(result, kColorSpaceIndexed, space, 1, base.none, false);
}

void parseResource(ColorSpaceRef& result, const ColorSpaceBuild& build, std::string_view name,
                   uint32_t flags, int32_t disallowed) {
  if (build.resources == nullptr) raiseMalformedData();
  Object entry = build.resources->getDictionary("ColorSpace").getRequired(name);
  ColorSpaceBuild inner = build.nested();
  if (entry.is(ObjectType::kName)) {
    // With kResourceName in the mask an entry can name a family but not another entry, so a chain
    // from one resource name to the next is refused at once. parsePattern and parseIndexed set
    // masks of their own, so a space nested in the entry's array can be a resource name again;
    // there the depth limit ends a loop.
    return parse(result, inner, entry.nameText(), nullptr, flags, disallowed | kResourceName);
  }
  ArrayReader reader{Array(entry)};
  parse(result, inner, reader.nameAt(0), &reader, flags, disallowed | kResourceName);
}

void parse(ColorSpaceRef& result, const ColorSpaceBuild& build, std::string_view name,
           const ArrayReader* array, uint32_t flags, int32_t disallowed) {
  const int32_t kind = kindOf(name, (flags & kInlineImageNames) != 0);
  // Tested before anything is built and on the kind as parsed, so a mask with kColorSpaceSpecial
  // refuses Separation and DeviceN although finished results never show that kind.
  if ((kind & disallowed) != 0) raiseMalformedData();
  switch (kind) {
    case kColorSpacePattern: return parsePattern(result, build, array, flags);
    case kColorSpaceIndexed: return parseIndexed(result, build, array, flags);
    case kResourceName: return parseResource(result, build, name, flags, disallowed);
    default: break;
  }
  RCPtr<imaging::ColorSpace> space = createFamily(build, name, array, flags);
  const bool none = kind == kColorSpaceSpecial && allNone(array, name);
  // The count is asked of the object, since a default space or an ICC Alternate may have supplied
  // it.
  fill(result, kColorSpaceWithComponents, space, space->components(), none, false);
}

}  // namespace

// The depth starts at 0 and the limit is 8, so eight steps down succeed and a ninth raises.
ColorSpaceBuild ColorSpaceBuild::nested() const {
  if (depth >= kMaxColorSpaceNesting) raiseMalformedData();
  return ColorSpaceBuild{context, resources, depth + 1};
}

// Offers the resources' default space first and falls back to the family's own creator. A
// Separation or DeviceN row met without kSpecialFamilies is passed over; no other row has its
// name, so the loop runs out and the name is refused.
RCPtr<imaging::ColorSpace> createFamily(const ColorSpaceBuild& build, std::string_view name,
                                        const ArrayReader* array, uint32_t flags) {
  bool special = (flags & kSpecialFamilies) != 0;
  for (const FamilyRow& row : kFamilies) {
    if (row.name != name || (row.inlineOnly && (flags & kInlineImageNames) == 0)) continue;
    // A default space is never replaced by a default again: DefaultGray and
    // DefaultRGB naming each other would otherwise recurse without end.
    if (!row.defaultKey.empty() && build.resources != nullptr && (flags & kResolvingDefault) == 0) {
      RCPtr<imaging::ColorSpace> replaced = defaultSpace(build, row, flags, special);
      if (replaced) return replaced;
    }
    if (special || !row.special) return create(build, row, array, flags);
  }
  raiseMalformedData();
}

void parseColorSpace(ColorSpaceRef& result, AppContext& context, std::string_view name,
                     const Dictionary* resources, const ArrayReader* array, uint32_t flags,
                     int32_t disallowedKinds) {
  parse(result, ColorSpaceBuild{context, resources, 0}, name, array, flags, disallowedKinds);
}

void colorSpaceFromObject(ColorSpaceRef& result, AppContext& context, const Object& object,
                          const Dictionary* resources) {
  constexpr uint32_t kFlags = kInlineImageNames | kSpecialFamilies;
  if (object.is(ObjectType::kName)) {
    return parseColorSpace(result, context, object.nameText(), resources, nullptr, kFlags, 0);
  }
  if (!object.is(ObjectType::kArray)) raiseMalformedData();
  ArrayReader reader{Array(object)};
  if (reader.typeAt(0) != ObjectType::kName) raiseMalformedData();
  parseColorSpace(result, context, reader.nameAt(0), resources, &reader, kFlags, 0);
}

}  // namespace quorrin::pdf::render
