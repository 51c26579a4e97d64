/*
 * Feeds short texts to the vocabulary's value parsers and compares the Values that come back, then
 * calls the functions that compute a value from one or two inputs. Text goes in through parse(),
 * which passes a null context, and range results are turned back into text by rangesOf() so that a
 * table row can state them. Rejected input shows as a null Value in the range and module list
 * tests. The tests that read style text call initElementDefinitions() first and look declarations
 * up by configuration, not by property name.
 */
#include "vocabulary/vocabulary_parsers.h"

#include <gtest/gtest.h>

#include <string>

#include "dom/link_value.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "foundation/value_parsers.h"
#include "foundation/vector.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/element_definitions.h"
#include "vocabulary/vocabulary_style_sheets.h"
#include "vocabulary_test_util.h"

namespace xda {
namespace {

using test::textOf;

uft::Value parse(uft::ValueParser* parser, const char* text) {
  return parser->parse(nullptr, uft::String::fromCString(text));
}

// "low-high" per range, joined by ","; "null" for no result.
std::string rangesOf(const uft::Value& ranges) {
  // A null result is kept apart from an empty vector, which would give an empty string.
  if (ranges.isNull()) return "null";
  std::string out;
  for (uint32_t i = 0; i < uft::Vector::length(ranges); ++i) {
    const uft::Value& range = *uft::Vector::at(ranges, i);
    char text[40];
    // Both bounds are printed in hexadecimal without padding, so "U+0025-00FF" is expected as
    // "25-ff". The comma goes before every range but the first.
    std::snprintf(text, sizeof text, "%s%x-%x", i ? "," : "", uft::Tuple::at(range, 0).asInt(),
                  uft::Tuple::at(range, 1).asInt());
    out += text;
  }
  return out;
}

TEST(VocabularyParsersTest, UnicodeRange) {
  struct Case {
    const char* text;
    const char* ranges;
  };
  const Case kCases[] = {
      {"U+0025-00FF", "25-ff"},
      {"U+4??", "400-4ff"},
      {"U+41", "41-41"},
      {"U+0-7F, U+2000", "0-7f,2000-2000"},
      {" U+0-7F,U+2000", "0-7f,2000-2000"},
      {"U+0041 ", "41-41"},
      {"U+10- 20", "10-20"},
      {"U+1FFFFFF", "1ffffff-1ffffff"},  // 2^25 - 1, the highest bound
      {"u+0041", "null"},                // lower-case u
      {"U+4?-50", "null"},               // a wildcard before "-"
      {"U+40-5?", "null"},               // a wildcard after it
      {"U+0041 X", "null"},
      {"U+2000000", "null"},  // 2^25
      {"U+1FFFFF?", "1fffff0-1ffffff"},
      {"U+2FFFFF?", "null"},
      {"U+", "null"},
      {"", "null"},
      {"U+41,", "null"},
      {"U+41  ,U+42", "null"},  // at most one blank
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rangesOf(parse(unicodeRangeParser(), c.text)), c.ranges);
  }
  // Blank and upper-case U are the characters that a range text may start with, which agrees with
  // the accepted " U+0-7F" and the rejected "u+0041" above.
  EXPECT_STREQ(unicodeRangeParser()->firstChars(), " U");
}

TEST(VocabularyParsersTest, QuotedList) {
  // Only double quotes make a quoted item: they are removed and the item becomes a string. Single
  // quotes stay in the text, and that item is an atom like the unquoted serif. Blanks around the
  // items are dropped.
  uft::Value items = parse(quotedListParser(), "'Times New', \"Open Sans\" , serif ");
  ASSERT_EQ(uft::Vector::length(items), 3u);
  const uft::Value& first = *uft::Vector::at(items, 0);
  const uft::Value& second = *uft::Vector::at(items, 1);
  const uft::Value& third = *uft::Vector::at(items, 2);
  EXPECT_EQ(first, test::atom("'Times New'"));
  EXPECT_EQ(textOf(second), "Open Sans");
  EXPECT_EQ(second.atomIndex(), 0u);  // a string, not an atom
  EXPECT_EQ(third, test::atom("serif"));
  // One double quote is no quoted item; an empty text is one empty atom.
  EXPECT_EQ(*uft::Vector::at(parse(quotedListParser(), " a\"b "), 0), test::atom("a\"b"));
  EXPECT_EQ(uft::Vector::length(parse(quotedListParser(), "")), 1u);
}

TEST(VocabularyParsersTest, ModuleList) {
  // Items are trimmed and put in lower case, and empty ones are skipped, so four commas here leave
  // two modules. The text is kept as written beside the list.
  uft::Value parsed = parse(moduleListParser(), " SVG , ,MathML,");
  const mdom::GenericAttributeValue* generic = mdom::GenericAttributeValue::fromValue(parsed);
  ASSERT_NE(generic, nullptr);
  ASSERT_EQ(uft::Vector::length(generic->value), 2u);
  EXPECT_EQ(*uft::Vector::at(generic->value, 0), test::atom("svg"));
  EXPECT_EQ(*uft::Vector::at(generic->value, 1), test::atom("mathml"));
  EXPECT_EQ(textOf(generic->text), " SVG , ,MathML,");
  // With no item left the whole result is null, not an empty list.
  EXPECT_TRUE(parse(moduleListParser(), " , ").isNull());
}

TEST(VocabularyParsersTest, StyleNameSelector) {
  // What it selects is shown on a document in real_documents_test.cc.
  EXPECT_FALSE(parse(styleNameSelectorParser(), "Heading_20_1").isNull());
  EXPECT_EQ(styleNameSelectorParser()->firstChars(), nullptr);
}

TEST(VocabularyParsersTest, StyleTextKeysDeclarationsByConfiguration) {
  initElementDefinitions();
  uft::Value declarations =
      parse(vocabularyStyleSheetParser(), "fill: red; width: 3px; bogus: 1; x: 4");
  ASSERT_TRUE(uft::Dict::isDict(declarations));
  EXPECT_EQ(uft::Dict::length(declarations), 2u);  // x is an attribute, not a property
  // The keys of the dictionary are the configuration Values themselves, so the lookup needs the
  // configuration and not the name "fill".
  const uft::Value* fill = uft::Dict::find(declarations, attributeConfig(kFillOrdinal));
  ASSERT_NE(fill, nullptr);
  EXPECT_NE(fill->descriptor(), nullptr);  // parsed by the paint parser
  EXPECT_NE(uft::Dict::find(declarations, attributeConfig(kWidthOrdinal)), nullptr);
}

// Books spell hyphenation the CSS way; a display the engine does not lay
// out is dropped, so the declaration before it holds.
TEST(VocabularyParsersTest, StyleTextAliasesAndDisplayKeywords) {
  initElementDefinitions();
  // All spellings of hyphenation land on ordinal 129, so a later one replaces an earlier one
  // across spellings: "kelvane-hyphenate: none; hyphens: auto" gives auto. Display is ordinal 157,
  // where a dropped keyword replaces nothing and the earlier none or inline stays.
  struct Case {
    const char* text;
    int32_t ordinal;
    const char* value;  // null: no declaration of the property
  } const kCases[] = {
      {"hyphens: none", 129, "none"},
      {"-webkit-hyphens: none", 129, "none"},
      {"-epub-hyphens: none", 129, "none"},
      {"kelvane-hyphenate: none; hyphens: auto", 129, "auto"},
      {"display: none; display: oeb-page-head", 157, "none"},
      {"display: oeb-page-head", 157, nullptr},
      {"display: table-cell", 157, "table-cell"},
      {"display: annotation-ruby-text", 157, "annotation-ruby-text"},
      {"display: inline; display: flex", 157, "inline"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    uft::Value declarations = parse(vocabularyStyleSheetParser(), c.text);
    // Text whose only declaration is dropped still gives a dictionary, so the lookup below works
    // for the null case too.
    ASSERT_TRUE(uft::Dict::isDict(declarations));
    const uft::Value* found = uft::Dict::find(declarations, attributeConfig(c.ordinal));
    if (c.value == nullptr) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(*found, test::atom(c.value));
    }
  }
}

TEST(VocabularyParsersTest, ValueFunctions) {
  uft::Value middle = test::atom("middle");
  uft::Value right = test::atom("right");
  uft::Value left = test::atom("left");
  uft::Value none = test::atom("none");
  uft::Value red = test::atom("red");
  struct Case {
    const char* name;
    // All functions under test share this signature, which lets one table hold them.
    uft::Value (*function)(int, const uft::Value&, const uft::Value&);
    uft::Value first;
    uft::Value second;
    uft::Value expected;
  };
  const Case kCases[] = {
      {"align middle, text-align right", alignOrTextAlign, middle, right, right},
      {"align left wins", alignOrTextAlign, left, right, left},
      {"auto kept", keywordOrNone, test::atom("auto"), uft::Value(), test::atom("auto")},
      {"strict kept", keywordOrNone, test::atom("strict"), uft::Value(), test::atom("strict")},
      {"other is none", keywordOrNone, test::atom("loose"), uft::Value(), none},
      {"first input", firstInput, red, right, red},
      {"second when set", secondOrFirst, red, right, right},
      {"first when second null", secondOrFirst, red, uft::Value(), red},
      {"visible is none", overflowClip, test::atom("visible"), uft::Value(), none},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The first argument is 2 for every row, also where the second input is null, so secondOrFirst
    // has to look at the input itself to fall back to red.
    EXPECT_EQ(c.function(2, c.first, c.second), c.expected);
  }
  // For hidden the test fixes only that the result is neither null nor none, and leaves its form
  // open.
  uft::Value clip = overflowClip(1, test::atom("hidden"), uft::Value());
  EXPECT_FALSE(clip.isNull());
  EXPECT_NE(clip, none);
}

}  // namespace
}  // namespace xda
