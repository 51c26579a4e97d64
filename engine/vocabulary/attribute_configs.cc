/*
 * Turns a compile-time table of attribute and property rows into configuration Values and hands
 * them out by ordinal, by environment key or through a Dict keyed by property name. The rows hold
 * plain constants; initAttributeConfigs resolves them to a name, a parser and an initial value and
 * files the results in one process-wide set of slots. The accessors only read those slots, so they
 * answer null until it has run. A static_assert checks the row order and the number of environment
 * rows, on which the indexing relies.
 */
#include "vocabulary/attribute_configs.h"

#include <array>
#include <iterator>
#include <vector>

#include "dom/attr_config.h"
#include "dom/xpath/expression_builders.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "foundation/value_parsers.h"
#include "style/css_length.h"
#include "style/css_value_parsers.h"
#include "style/style_sheet.h"
#include "style/svg_value_parsers.h"
#include "vocabulary/dict_helpers.h"
#include "vocabulary/vocabulary_namespaces.h"
#include "vocabulary/vocabulary_parsers.h"
#include "vocabulary/vocabulary_style_sheets.h"

namespace xda {
namespace {

// Stands for a parser in the constant table, since many parsers are reached through function
// calls. A new kind also needs its case in parserOf, or its rows get nullParser.
enum class ParserKind : uint8_t {
  kAtom,
  kLowerCaseAtom,
  kAtomList,
  kString,
  kFloat,
  kInteger,
  kIntegerValue,
  kQualifiedName,
  kNone,
  kDouble,
  kIdentity,
  kLength,
  kURL,
  kTermList,
  kStyleSheet,
  kLengthOrKeyword,
  kColourOrURL,
  kPaint,
  kURLOrKeyword,
  kRectOrKeyword,
  kDashArray,
  kMediaList,
  kTransformList,
  kViewBox,
  kPolylinePoints,
  kPolygonPoints,
  kPathData,
  kModuleList,
  kTargetExpression,
  kStyleNameSelector,
  kUnicodeRange,
  kQuotedList,
  kXPathExpression,
};

uft::ValueParser* parserOf(ParserKind kind) {
  switch (kind) {
    case ParserKind::kAtom:
      return uft::atomParser;
    case ParserKind::kLowerCaseAtom:
      return uft::lowerCaseAtomParser;
    case ParserKind::kAtomList:
      return uft::atomListParser;
    case ParserKind::kString:
      return uft::stringParser;
    case ParserKind::kFloat:
      return uft::floatParser;
    case ParserKind::kInteger:
      return uft::integerParser;
    case ParserKind::kIntegerValue:
      return uft::integerValueParser;
    case ParserKind::kQualifiedName:
      return uft::qnameParser;
    case ParserKind::kNone:
      return uft::nullParser;
    case ParserKind::kDouble:
      return uft::doubleParser;
    case ParserKind::kIdentity:
      return uft::identityParser;
    case ParserKind::kLength:
      return css::lengthParser;
    case ParserKind::kURL:
      return uft::URL::valueParser();
    case ParserKind::kTermList:
      return css::termListParser();
    case ParserKind::kStyleSheet:
      return vocabularyStyleSheetParser();
    case ParserKind::kLengthOrKeyword:
      return css::lengthOrKeywordParser();
    case ParserKind::kColourOrURL:
      return css::colorOrUrlParser();
    case ParserKind::kPaint:
      return css::paintParser();
    case ParserKind::kURLOrKeyword:
      return css::urlOrKeywordParser();
    case ParserKind::kRectOrKeyword:
      return css::rectOrKeywordParser();
    case ParserKind::kDashArray:
      return css::dashArrayParser();
    case ParserKind::kMediaList:
      return css::mediaListParser();
    case ParserKind::kTransformList:
      return svg::transformListParser();
    case ParserKind::kViewBox:
      return svg::viewBoxParser();
    case ParserKind::kPolylinePoints:
      return svg::polylinePointsParser();
    case ParserKind::kPolygonPoints:
      return svg::polygonPointsParser();
    case ParserKind::kPathData:
      return svg::pathDataParser();
    case ParserKind::kModuleList:
      return moduleListParser();
    case ParserKind::kTargetExpression:
      return css::targetExpressionParser();
    case ParserKind::kStyleNameSelector:
      return styleNameSelectorParser();
    case ParserKind::kUnicodeRange:
      return unicodeRangeParser();
    case ParserKind::kQuotedList:
      return quotedListParser();
    case ParserKind::kXPathExpression:
      return xpath::attributeExpressionParser();
  }
  // Reached only by a value that matches no case. The switch has no default, so a compiler can
  // warn about a kind left out.
  return uft::nullParser;
}

// Selects the one initial column of a row that initialValueOf reads: initialText for kText,
// initialAtom for kAtom, initialNumber for the two number kinds.
enum class InitialKind : uint8_t { kNone, kText, kAtom, kFloat, kInteger };

struct ConfigRow {
  int32_t ordinal;
  VocabularyNamespace space;
  uft::AtomIndex name;  // 0 when the name is no predefined atom
  const char* nameText;
  ParserKind parser;
  int32_t flags;
  int32_t changeMask;
  InitialKind initialKind;
  uft::AtomIndex initialAtom;  // 0 when the text is no predefined atom
  const char* initialText;
  // A double holds every int32_t exactly, so one column serves both kinds; floats are narrowed
  // when the Value is made.
  double initialNumber;  // of the float and integer kinds
};

constexpr ConfigRow kConfigRows[] = {
#define VOCAB_CONFIG(ordinal, space, name, nameText, parser, flags, change, initialKind, initialAtom, initialText, \
                     initialNumber)                                                                                \
  {ordinal,      VocabularyNamespace::space,                                                                       \
   name,         nameText,                                                                                         \
   parser,       flags,                                                                                            \
   change,       initialKind,                                                                                      \
   initialAtom,  initialText,                                                                                      \
   initialNumber},
#include "vocabulary/vocabulary_names.inc"
#undef VOCAB_CONFIG
};

constexpr size_t kEnvironmentCount = static_cast<size_t>(EnvironmentKey::kCount);

// Checked at compile time. Gaps pass but repeats do not: 385 followed by 398 is accepted, 398
// followed by 398 is not. Once a row of ordinal 0 is seen, a later numbered row fails, which keeps
// the environment rows together at the end.
constexpr bool rowsAreWellFormed() {
  // Ordinals ascend from 1 to 400 (reserved ones left out), then the
  // environment configurations.
  int32_t previous = 0;
  size_t environment = 0;
  for (const ConfigRow& row : kConfigRows) {
    if (row.ordinal == 0) {
      ++environment;
    } else if (environment != 0 || row.ordinal <= previous || row.ordinal > kMaxConfigOrdinal) {
      return false;
    } else {
      previous = row.ordinal;
    }
  }
  // An exact match, so the running index in initAttributeConfigs cannot pass the end of the
  // environment array and leaves no key without a row.
  return environment == kEnvironmentCount;
}
static_assert(rowsAreWellFormed(), "configurations by ascending ordinal, then the environment");

uft::Value initialValueOf(const ConfigRow& row, uft::ValueParser* parser) {
  switch (row.initialKind) {
    case InitialKind::kNone:
      return uft::Value();
    case InitialKind::kAtom:
      return uft::predefinedAtom(row.initialAtom);
    case InitialKind::kFloat:
      return uft::Value::fromFloat(static_cast<float>(row.initialNumber));
    case InitialKind::kInteger:
      return uft::Value::fromInt(static_cast<int32_t>(row.initialNumber));
    // The text goes through the row's own parser, so the initial value has the same form as a
    // parsed attribute value. There is no document at this point, hence the null first argument.
    case InitialKind::kText: {
      uft::Value text = uft::String::fromCString(row.initialText);
      return parser->parse(nullptr, text);
    }
  }
  return uft::Value();
}

// Released at exit in reverse order of creation: the members from the last,
// each array from its back.
struct ConfigSlots {
  // One slot more than the highest ordinal, so that an ordinal is its own index; slot 0 stays
  // null.
  std::array<uft::Value, kMaxConfigOrdinal + 1> byOrdinal;
  std::array<uft::Value, kEnvironmentCount> environment;
  uft::Value propertyConfigs;
  uft::Value globalAttributeDefs;
};

// Built on the first call, so use does not depend on the order in which static objects of other
// sources are initialized.
ConfigSlots& slots() {
  static ConfigSlots instance;
  return instance;
}

}  // namespace

void initAttributeConfigs() {
  ConfigSlots& all = slots();
  size_t environment = 0;
  std::vector<uft::Value> pairs;
  for (const ConfigRow& row : kConfigRows) {
    // Names without a predefined atom carry index 0 and are made into atoms from their text here.
    uft::Value local = row.name != 0 ? uft::predefinedAtom(row.name) : uft::String::atomFromCString(row.nameText);
    uft::Value name = makeName(row.space, local);
    uft::ValueParser* parser = parserOf(row.parser);
    uft::Value initial = initialValueOf(row, parser);
    uft::Value config =
        mdom::AttrConfig::make(name, parser, row.flags, row.changeMask, initial, row.ordinal);
    if (row.ordinal == 0) {
      // The slot comes from the row's position, not from a key in the row: the environment rows
      // must stand in the order of EnvironmentKey, which the static_assert does not check.
      all.environment[environment++] = config;
      continue;
    }
    // Style properties are filed twice, under their name and under their ordinal. Environment rows
    // never get here, so they stay out of the Dict whatever their flags.
    if (row.flags & kStyleProperty) {
      pairs.push_back(attributeNameOf(config));
      pairs.push_back(config);
    }
    all.byOrdinal[static_cast<size_t>(row.ordinal)] = config;
  }
  // The vector alternates key and configuration, so the pair count is half its size: 178
  // properties give 356 Values and 178 pairs.
  all.propertyConfigs = dictFromPairs(pairs.data(), static_cast<uint32_t>(pairs.size() / 2));
  all.globalAttributeDefs = uft::Dict::empty();
}

const uft::Value& attributeConfig(int32_t ordinal) {
  static const uft::Value kNull;
  // Tested before the cast, which would turn a negative ordinal into a huge index. 0 and 401 get
  // the shared null; a reserved ordinal such as 386 passes and finds its slot never filled.
  if (ordinal < 1 || ordinal > kMaxConfigOrdinal) return kNull;
  return slots().byOrdinal[static_cast<size_t>(ordinal)];
}

// The key is not range-checked: kCount is a count, not a key, and must not be passed.
const uft::Value& environmentConfig(EnvironmentKey key) {
  return slots().environment[static_cast<size_t>(key)];
}

const uft::Value& propertyConfigs() { return slots().propertyConfigs; }

const uft::Value& globalAttributeDefs() { return slots().globalAttributeDefs; }

}  // namespace xda
