// The engine's tables against the published name lists: every record, rule
// and configuration that extract_name_lists.py read from the lists
// (tests/data/vocabulary/name_lists.txt) must be what the engine builds.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "../test_io.h"
#include "dom/attr_config.h"
#include "dom/xpath/expression_builders.h"
#include "foundation/qname.h"
#include "foundation/url.h"
#include "foundation/value_parsers.h"
#include "style/css_length.h"
#include "style/css_value_parsers.h"
#include "style/style_sheet.h"
#include "style/svg_value_parsers.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/element_definitions.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/vocabulary_parsers.h"
#include "vocabulary/vocabulary_style_sheets.h"
#include "vocabulary_test_util.h"

namespace xda {
namespace {

using test::textOf;

// The lists write flag words as "0x" and lower-case digits, so flags are compared as text. The
// literal prefix matters for zero: this gives "0x0", where the "%#x" form would give a bare "0".
// The longest result, "0xffffffff", needs 11 of the 16 characters with its terminator.
std::string hex(uint32_t word) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", word);
  return text;
}

// A null Value becomes the "-" that the lists write for an absent prefix or namespace, so both
// cases need only one string comparison.
std::string orDash(const uft::Value& value) { return value.isNull() ? "-" : textOf(value); }

// Gives the word that the last field of a record line uses for the handler. The switch has no
// default, so a compiler can warn when a new enumerator lacks a word; kCount and values outside
// the enumeration end in "?".
const char* handlerName(HandlerKind kind) {
  switch (kind) {
    case HandlerKind::kNone:
      return "-";
    case HandlerKind::kLink:
      return "link";
    case HandlerKind::kEmbeddedObject:
      return "embedded-object";
    case HandlerKind::kPageLayout:
      return "page-layout";
    case HandlerKind::kScript:
      return "script";
    case HandlerKind::kStyleSheet:
      return "style-sheet";
    case HandlerKind::kHandlerElement:
      return "handler-element";
    case HandlerKind::kXblDefinition:
      return "xbl-definition";
    case HandlerKind::kXblContent:
      return "xbl-content";
    case HandlerKind::kFontFace:
      return "font-face";
    case HandlerKind::kCount:
      break;
  }
  return "?";
}

TEST(NameListsTest, EveryRecordAsListed) {
  auto lines = test::nameListLines("record");
  // An addition with the index of a listed record replaces that line in nameListLines, so it
  // leaves this count as it was.
  ASSERT_EQ(lines.size(), kKnownNameCount);
  for (const auto& line : lines) {
    SCOPED_TRACE(line[1] + " " + line[3]);
    uint32_t index = static_cast<uint32_t>(std::stoul(line[1]));
    const KnownNameRecord& record = knownNameRecordAt(index);
    const uft::Value& name = record.qualifiedName;
    // A "-" for the local name lists a record without a name. Its Value must be null, and the
    // QName accessors are not called on it; flags and handler are still compared below.
    if (line[3] == "-") {
      EXPECT_TRUE(name.isNull());
    } else {
      EXPECT_EQ(orDash(uft::QName::prefix(name)), line[2]);
      EXPECT_EQ(textOf(uft::QName::localName(name)), line[3]);
      EXPECT_EQ(orDash(uft::QName::namespaceURI(name)), line[4]);
    }
    EXPECT_EQ(hex(record.flags), line[5]);
    EXPECT_STREQ(handlerName(record.handler), line[6].c_str());
  }
}

TEST(NameListsTest, EveryRuleAsListed) {
  std::map<uint32_t, int32_t> seen;  // record -> rules compared
  for (const auto& line : test::nameListLines("rule")) {
    uint32_t index = static_cast<uint32_t>(std::stoul(line[1]));
    // Rule lines carry no position of their own: the order of the lines with one index is the
    // order in record.rules. The first "rule 382" line is compared with rules[0] and the second
    // with rules[1].
    int32_t position = seen[index]++;
    SCOPED_TRACE(testing::Message() << "record " << index << " rule " << position);
    const KnownNameRecord& record = knownNameRecordAt(index);
    // Ends the test before rules[position] can read past the rules the record has.
    ASSERT_LT(position, record.ruleCount);
    const ExpansionRule& rule = record.rules[position];
    // In "rule 382 6 6 257 0x5 17" mode and content mode are 6, the target is 257, the rule flags
    // are 0x5 and the result flags 17. Only the rule flags are hexadecimal, so only they go
    // through hex().
    EXPECT_EQ(rule.mode, std::stoi(line[2]));
    EXPECT_EQ(rule.contentMode, std::stoi(line[3]));
    EXPECT_EQ(rule.target, std::stoul(line[4]));
    EXPECT_EQ(hex(rule.ruleFlags), line[5]);
    EXPECT_EQ(rule.resultFlags, std::stoul(line[6]));
  }
  // The loop above finds listed rules that the engine lacks; this one finds rules that the engine
  // has beyond the listed ones. A record without any rule line must have a count of 0.
  for (uint32_t index = 0; index < kKnownNameCount; ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(knownNameRecordAt(index).ruleCount, seen.count(index) ? seen[index] : 0);
  }
}

// The parser each label of the lists stands for.
uft::ValueParser* parserOfLabel(const std::string& label) {
  // The caller compares parsers by address, so each function called here has to return the same
  // pointer that the configuration was built with.
  static const std::map<std::string, uft::ValueParser*> kParsers = {
      {"atom", uft::atomParser},
      {"lower-case-atom", uft::lowerCaseAtomParser},
      {"atom-list", uft::atomListParser},
      {"string", uft::stringParser},
      {"float", uft::floatParser},
      {"integer", uft::integerParser},
      {"integer-value", uft::integerValueParser},
      {"qualified-name", uft::qnameParser},
      {"none", uft::nullParser},
      {"double", uft::doubleParser},
      {"identity", uft::identityParser},
      {"length", css::lengthParser},
      {"URL", uft::URL::valueParser()},
      {"term-list", css::termListParser()},
      // Style text is read against the vocabulary's own property table.
      {"style-sheet", vocabularyStyleSheetParser()},
      {"length-or-keyword", css::lengthOrKeywordParser()},
      {"colour-or-URL", css::colorOrUrlParser()},
      {"paint", css::paintParser()},
      {"URL-or-keyword", css::urlOrKeywordParser()},
      {"rect-or-keyword", css::rectOrKeywordParser()},
      {"dash-array", css::dashArrayParser()},
      {"media-list", css::mediaListParser()},
      {"transform-list", svg::transformListParser()},
      {"view-box", svg::viewBoxParser()},
      {"polyline-points", svg::polylinePointsParser()},
      {"polygon-points", svg::polygonPointsParser()},
      {"path-data", svg::pathDataParser()},
      {"module-list", moduleListParser()},
      {"target-expression", css::targetExpressionParser()},
      {"style-name-selector", styleNameSelectorParser()},
      {"unicode-range", unicodeRangeParser()},
      {"quoted-list", quotedListParser()},
      {"XPath-expression", xpath::attributeExpressionParser()},
  };
  auto found = kParsers.find(label);
  // An unknown label gives nullptr, which the caller reports as a failure together with the label.
  return found != kParsers.end() ? found->second : nullptr;
}

// Compares an initial value with its listed form: "-" for null, otherwise "kind:text" with the
// kind atom, float, integer or text. The parser is used for the kind "text" alone.
void expectInitialValue(const uft::Value& initial, const std::string& listed,
                        uft::ValueParser* parser) {
  // The split is at the first colon, so the text may hold further ones. For "-" find() gives npos,
  // and both parts become "-", which the first branch below handles.
  std::string kind = listed.substr(0, listed.find(':'));
  std::string text = listed.substr(listed.find(':') + 1);
  if (listed == "-") {
    EXPECT_TRUE(initial.isNull()) << textOf(initial);
  } else if (kind == "atom") {
    EXPECT_EQ(initial, test::atom(text.c_str()));
  } else if (kind == "float") {
    ASSERT_TRUE(initial.isFloat());
    EXPECT_EQ(initial.asFloat(), std::stof(text));
  } else if (kind == "integer") {
    ASSERT_TRUE(initial.isInt());
    EXPECT_EQ(initial.asInt(), std::stoi(text));
  } else {
    ASSERT_EQ(kind, "text");
    // A "text" value is checked by running the attribute's own parser on the listed text. The
    // results are compared by descriptor and by text, not with ==.
    uft::Value parsed = parser->parse(nullptr, uft::String::fromCString(text.c_str()));
    ASSERT_FALSE(initial.isNull());
    EXPECT_EQ(initial.descriptor(), parsed.descriptor());
    EXPECT_EQ(textOf(initial), textOf(parsed));
  }
}

// Where the engine parts from the lists on purpose: ordinal, parser label.
// A styling rule's condition is an XPath expression; read as an atom it
// would never be evaluated and the rule would apply everywhere.
const std::map<int32_t, std::string> kParserChanges = {{352, "XPath-expression"}};

TEST(NameListsTest, EveryConfigurationAsListed) {
  initElementDefinitions();
  auto lines = test::nameListLines("config");
  // Configurations listed with ordinal 0 belong to the environment and are told apart by order
  // alone: the first such line is key 0, the next key 1, and so on.
  int32_t environment = 0;
  std::map<int32_t, bool> listed;
  for (const auto& line : lines) {
    SCOPED_TRACE(line[1] + " " + line[3]);
    int32_t ordinal = std::stoi(line[1]);
    const uft::Value& config = ordinal == 0
                                   ? environmentConfig(static_cast<EnvironmentKey>(environment++))
                                   : attributeConfig(ordinal);
    listed[ordinal] = true;
    const mdom::AttrConfig* payload = mdom::AttrConfig::fromValue(config);
    ASSERT_NE(payload, nullptr);
    // In "config 389 - overflow-wrap - atom 0x4300 0x1 -" the fields are ordinal, prefix, local
    // name, namespace, parser label, flags, kind and initial value.
    EXPECT_EQ(orDash(uft::QName::prefix(payload->name)), line[2]);
    EXPECT_EQ(textOf(uft::QName::localName(payload->name)), line[3]);
    EXPECT_EQ(orDash(uft::QName::namespaceURI(payload->name)), line[4]);
    // For an ordinal in kParserChanges the listed label is ignored, and the replacement also reads
    // the initial value below.
    auto changed = kParserChanges.find(ordinal);
    const std::string& label = changed != kParserChanges.end() ? changed->second : line[5];
    uft::ValueParser* parser = parserOfLabel(label);
    ASSERT_NE(parser, nullptr) << label;
    EXPECT_EQ(payload->parser, parser);
    EXPECT_EQ(hex(static_cast<uint32_t>(payload->flags)), line[6]);
    EXPECT_EQ(hex(static_cast<uint32_t>(payload->kind)), line[7]);
    EXPECT_EQ(payload->ordinal, ordinal);
    EXPECT_EQ(payload->spare, 0);
    expectInitialValue(payload->initial, line[8], parser);
  }
  // The counter must end at kCount, so a key without a line in the lists fails here.
  EXPECT_EQ(environment, static_cast<int32_t>(EnvironmentKey::kCount));
  // An ordinal that no line names must give a null configuration, and a listed one must not.
  // Ordinal 0 is left out because it stands for the environment lines.
  for (int32_t ordinal = 1; ordinal <= kMaxConfigOrdinal; ++ordinal) {
    SCOPED_TRACE(ordinal);
    EXPECT_EQ(attributeConfig(ordinal).isNull(), listed.count(ordinal) == 0);
  }
}

TEST(NameListsTest, GeneratedTableMatchesItsGenerator) {
  // The script's error output is joined to its normal output, so the failure message below can
  // show what differed.
  std::string command = std::string("python3 '") + BOOKENGINE_TEST_DATA +
                        "/../../engine/vocabulary/vocabulary_names.py' --check 2>&1";
  testio::CommandResult run = testio::runCommand(command);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace
}  // namespace xda
