/*
 * Checks the reading of style sheets at two levels. At the lower one, the events that
 * StyleSheetReader reports become text lines, which are compared one by one with what a Python
 * oracle prints for the same file. At the upper one, sheets and declaration lists are parsed into
 * values, and the tests look up rules, dictionary entries and page margins in them. The corpus
 * comparison is built only when BOOKENGINE_CORPUS_DIR is defined, and unpacks its books into a
 * temporary folder that it removes at the end.
 */
#include "style/style_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/dict.h"
#include "foundation/number_format.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/tuple.h"
#include "foundation/vector.h"
#include "style/css_color.h"
#include "style/css_length.h"
#include "style/css_selector.h"
#include "style/css_values.h"
#include "style/style_sheet_reader.h"
#include "style_test_util.h"

namespace css {
namespace {

using uft::Value;
using testing::lines;
using testing::oracle;
using testing::readFile;
using testing::textOf;

// Shorthand for the atoms that the tests use as dictionary keys and as expected values.
Value atom(const char* text) { return uft::String::atomFromCString(text); }
// Tokens written the way the oracle writes them: blanks collapsed, numbers
// with %g (a sign before a number joins it), strings in double quotes.
std::string canonical(const TokenRange& range) {
  std::string out;
  for (const Token* t = range.begin; t < range.end; ++t) {
    // Number text is made from the parsed double and not copied from the source, so different
    // spellings of one value compare equal.
    auto number = [&](double value) {
      uft::NumberText text = uft::formatDouble(value);
      out.append(text.text, text.length);
    };
    bool numeric = t->is(TokenKind::kNumber) || t->is(TokenKind::kPercentage) ||
                   t->is(TokenKind::kDimension);
    double sign = 1;
    // The sign joins only a number that is the very next token: "-" and "5" give "-5", "+" and "5"
    // give "5", while in "- 5" the blank token comes between and the delimiter is written as it
    // stands. Checking t + 1 first keeps t[1] inside the range.
    if ((t->isDelim('-') || t->isDelim('+')) && t + 1 < range.end &&
        (t[1].is(TokenKind::kNumber) || t[1].is(TokenKind::kPercentage) ||
         t[1].is(TokenKind::kDimension))) {
      sign = t->isDelim('-') ? -1 : 1;
      // Steps onto the number itself, so that the code below reads its value and unit and the loop
      // does not visit it again.
      ++t;
      numeric = true;
    }
    if (numeric) {
      number(sign * t->number);
      if (t->is(TokenKind::kPercentage)) out += "%";
      // For a dimension, text holds the unit: -2em is written as "-2" and then "em".
      if (t->is(TokenKind::kDimension)) out += t->text;
      continue;
    }
    switch (t->kind) {
      case TokenKind::kWhitespace: out += ' '; break;
      case TokenKind::kIdent: out += t->text; break;
      case TokenKind::kAtKeyword: out += "@" + t->text; break;
      case TokenKind::kHash: out += "#" + t->text; break;
      case TokenKind::kString: out += "\"" + t->text + "\""; break;
      case TokenKind::kUri: out += "url(" + t->text + ")"; break;
      case TokenKind::kFunction: out += t->text + "("; break;
      // Both kinds of broken token get one fixed mark, so their contents play no part in the
      // comparison.
      case TokenKind::kBadString:
      case TokenKind::kBadUri: out += "<bad>"; break;
      case TokenKind::kDelim: out += t->delim; break;
      // The remaining kinds are copied byte for byte from the source.
      default: out.append(t->begin, t->end); break;
    }
  }
  // Collapse runs of ASCII blanks and trim, as the oracle does.
  std::string result;
  bool blank = false;
  for (char c : out) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      // A blank is only remembered here and is written when a later character follows. Leading
      // blanks are dropped because the result is still empty, trailing ones because nothing
      // follows: " a \n b " becomes "a b". Since this runs over the finished text, blanks inside
      // quoted strings are collapsed too.
      blank = !result.empty();
      continue;
    }
    if (blank) result += ' ';
    blank = false;
    result += c;
  }
  return result;
}

// What the reader reports, in the oracle's format.
class DumpHandler final : public StyleSheetHandler {
 public:
  std::vector<std::string> out;

  // No selector is parsed here: the prelude is logged as tokens and the rule is accepted whatever
  // it holds.
  bool beginStyleRule(const TokenRange& prelude) override {
    out.push_back("rule " + canonical(prelude));
    return true;
  }
  // The line is logged before the kind of block is chosen, so a skipped at-rule still leaves its
  // "at" line in the dump. The return value tells the reader how to take the block: nested rules
  // for media, declarations for page and font-face, and nothing for other names.
  Block beginAtRule(const std::string& name, const TokenRange& prelude, bool) override {
    out.push_back("at " + name + " " + canonical(prelude));
    if (name == "media") return Block::kRules;
    if (name == "page" || name == "font-face") return Block::kDeclarations;
    return Block::kSkip;
  }
  void declaration(const std::string& name, const TokenRange& value, bool important) override {
    // The flag stands between name and value, as in "decl color 1 green".
    out.push_back("decl " + name + (important ? " 1 " : " 0 ") + canonical(value));
  }
  void endRule() override { out.push_back("end"); }
};

// The reader is given bare pointers into text, which must outlive the read. The handler stores its
// own strings, so the returned lines do not depend on text.
std::vector<std::string> dump(const std::string& text) {
  StyleSheetReader reader(text.data(), text.data() + text.size());
  DumpHandler handler;
  reader.read(&handler);
  return handler.out;
}

// Trailing blanks of an oracle line ("at charset " has an empty prelude)
// are not significant.
std::vector<std::string> trimmedLines(const std::string& text) {
  std::vector<std::string> result = lines(text, false);
  for (std::string& line : result) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
  }
  return result;
}

// Compares both dumps of one file. The path is put between single quotes in a shell command, so it
// must not contain one.
void expectSameAsOracle(const std::string& path) {
  SCOPED_TRACE(path);
  std::vector<std::string> mine = dump(readFile(path));
  // The same trimming as in trimmedLines, since an empty prelude or value leaves a blank at the
  // end of our lines as well.
  for (std::string& line : mine) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
  }
  std::vector<std::string> theirs = trimmedLines(oracle("sheet '" + path + "'"));
  // An oracle that printed nothing is reported here as such, not as a difference at item 0. The
  // assertion leaves this helper only; the calling test goes on.
  ASSERT_FALSE(theirs.empty());
  // The first difference, with its line number.
  for (size_t i = 0; i < std::max(mine.size(), theirs.size()); ++i) {
    // The shorter list is padded with "<end>", so items missing at the end of either side count as
    // a difference.
    std::string a = i < mine.size() ? mine[i] : "<end>";
    std::string b = i < theirs.size() ? theirs[i] : "<end>";
    if (a != b) {
      ADD_FAILURE() << "item " << i << ": " << a << "\n    oracle: " << b;
      // One lost or extra item shifts all that follow, so later differences would tell nothing
      // new.
      return;
    }
  }
}

TEST(StyleSheetReaderTest, BrokenSheetMatchesOracle) {
  expectSameAsOracle(std::string(BOOKENGINE_TEST_DATA) + "/style/recovery.css");
}

#ifdef BOOKENGINE_CORPUS_DIR
// Every style sheet inside the corpus EPUBs reads as the oracle reads it.
TEST(StyleSheetReaderTest, CorpusSheetsMatchOracle) {
  // mkdtemp writes the chosen name over the X characters, which is why this is a writable array
  // and not a pointer to a literal.
  char folder[] = "/tmp/style_sheet_testXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  int sheets = 0;
  for (const char* book : {"moby-dick.epub", "wasteland.epub", "childrens-literature.epub",
                           "epub2-metamorphosis.epub", "kusamakura-vertical.epub",
                           "israelsailing-hebrew.epub", "regime-anticancer-arabic.epub",
                           "georgia-cfi.epub", "cole-voyage-of-life-fxl.epub",
                           "svg-in-spine.epub", "epub2-dtbook.epub"}) {
    std::string listing = oracle(std::string("extract '") + BOOKENGINE_CORPUS_DIR + "/epub/" +
                                 book + "' " + folder);
    for (const std::string& path : lines(listing, false)) {
      // The length test comes first because size() - 4 would wrap around for a shorter path.
      if (path.size() < 4 || path.compare(path.size() - 4, 4, ".css") != 0) continue;
      expectSameAsOracle(path);
      ++sheets;
    }
  }
  // Without this count the test would pass without comparing anything if the extraction listed no
  // style sheets.
  EXPECT_GT(sheets, 5);
  testing::runCommand(std::string("rm -rf ") + folder);
}
#endif

// The values a parsed sheet keeps.
TEST(StyleSheetTest, RulesAndRecovery) {
  std::string text = readFile(std::string(BOOKENGINE_TEST_DATA) + "/style/recovery.css");
  Value sheet = parseStyleSheet(text.data(), text.data() + text.size(), defaultPropertyTable());
  const StyleSheet* parsed = StyleSheet::fromValue(sheet);
  ASSERT_NE(parsed, nullptr);
  std::vector<std::string> kinds;
  for (uint32_t i = 0; i < uft::Vector::length(parsed->rules); ++i) {
    // The type name in the descriptor tells the kinds of rule apart without trying each fromValue
    // in turn.
    const Value& rule = *uft::Vector::at(parsed->rules, i);
    kinds.push_back(rule.descriptor()->typeName);
  }
  // @three-dee, "p @here", the rule after the stray "}" and the unclosed
  // last rule are dropped; @import comes first, so it is kept.
  const std::vector<std::string> kWant = {
      "css::ImportRule", "css::StyleRule", "css::StyleRule", "css::StyleRule", "css::StyleRule",
      "css::StyleRule",  "css::StyleRule", "css::StyleRule", "css::StyleRule", "css::StyleRule",
      "css::StyleRule",  "css::StyleRule", "css::MediaRule", "css::PageRule",  "css::FontFaceRule",
      "css::StyleRule",  "css::StyleRule", "css::StyleRule"};
  // The fixed indices used below (1, 3, 12, 13, 14 and 15) rely on this order.
  EXPECT_EQ(kinds, kWant);

  // p { color: green; color{;color:maroon}; background: white }
  const StyleRule* first = StyleRule::fromValue(*uft::Vector::at(parsed->rules, 1));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*uft::Dict::find(first->declarations, atom("color")), atom("green"));
  EXPECT_EQ(*uft::Dict::find(first->declarations, atom("background")), atom("white"));
  // Two entries show that the nested block was thrown away whole, with the semicolons inside it,
  // and that reading resumed at background.
  EXPECT_EQ(uft::Dict::length(first->declarations), 2u);
  // "color: green !important" wins over nothing, and is kept apart.
  const StyleRule* third = StyleRule::fromValue(*uft::Vector::at(parsed->rules, 3));
  // An important declaration is found in both dictionaries, declarations and important.
  EXPECT_EQ(*uft::Dict::find(third->declarations, atom("color")), atom("green"));
  EXPECT_EQ(*uft::Dict::find(third->important, atom("color")), atom("green"));
  EXPECT_EQ(*uft::Dict::find(third->declarations, atom("font-weight")), atom("bold"));

  const MediaRule* media = MediaRule::fromValue(*uft::Vector::at(parsed->rules, 12));
  ASSERT_NE(media, nullptr);
  EXPECT_FALSE(media->condition.isNull());
  EXPECT_EQ(uft::Vector::length(media->rules), 2u);

  const PageRule* page = PageRule::fromValue(*uft::Vector::at(parsed->rules, 13));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->pseudo, atom("first"));

  const FontFaceRule* face = FontFaceRule::fromValue(*uft::Vector::at(parsed->rules, 14));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(textOf(*uft::Dict::find(face->descriptors, atom("font-family"))), "My Face");
  // Sources keep their order and their own types, here a quoted name and then a URL. The assertion
  // makes the two lookups below stay in range.
  ASSERT_EQ(uft::Vector::length(face->sources), 2u);
  EXPECT_EQ(textOf(QuotedString::fromValue(*uft::Vector::at(face->sources, 0))->text), "Georgia");
  EXPECT_EQ(textOf(URLValue::fromValue(*uft::Vector::at(face->sources, 1))->url), "f.woff");

  // x { a: b !IMPORTANT; c: d ! important; e: f !ie; 9: g; h : i }: "!ie"
  // is no term, "9" no name.
  const StyleRule* x = StyleRule::fromValue(*uft::Vector::at(parsed->rules, 15));
  ASSERT_NE(x, nullptr);
  // The three are a, c and h; a and c are also the two important ones.
  EXPECT_EQ(uft::Dict::length(x->declarations), 3u);
  EXPECT_EQ(uft::Dict::length(x->important), 2u);
  EXPECT_EQ(*uft::Dict::find(x->declarations, atom("h")), atom("i"));
}

TEST(StyleSheetTest, PageMarginsGoIntoThePageLayout) {
  // The shorthand sets top and bottom to 1in, right and left to 2cm. The :first rule then replaces
  // the top margin alone, and the margin of p must not reach the layout.
  const char text[] =
      "@page { margin: 1in 2cm } @page :first { margin-top: 3pt } p { margin: 9px }";
  Value sheet = parseStyleSheet(text, text + sizeof text - 1, defaultPropertyTable());
  Value layout = PageLayout::make();
  applyPageRules(sheet, layout);
  const Value& data = PageLayout::fromValue(layout)->data;
  // The lookup is dereferenced at once, so each side asked for must be present in the layout.
  auto margin = [&](const char* side) { return textOf(*uft::Dict::find(data, atom(side))); };
  EXPECT_EQ(margin("margin-top"), "3pt");
  EXPECT_EQ(margin("margin-right"), "2cm");
  EXPECT_EQ(margin("margin-bottom"), "1in");
  EXPECT_EQ(margin("margin-left"), "2cm");
}

TEST(StyleSheetTest, StyleAttributes) {
  uft::ValueParser* parser = styleSheetParser();
  Value declarations = parser->parse(
      nullptr, uft::String::fromCString("color: red; margin: 0 1em; bad; x:; border: 1px/**/solid"));
  ASSERT_TRUE(uft::Dict::isDict(declarations));
  // Color, margin and border remain: "bad" has no colon and "x:" has no value.
  EXPECT_EQ(uft::Dict::length(declarations), 3u);
  // A comment separates the two terms.
  EXPECT_EQ(uft::Tuple::length(*uft::Dict::find(declarations, atom("border"))), 2u);
  // Either form of the colour will do, a color value or the plain atom.
  EXPECT_TRUE(RGBColor::isColor(*uft::Dict::find(declarations, atom("color"))) ||
              *uft::Dict::find(declarations, atom("color")) == atom("red"));
  // The same parser turns text with a rule in it into a sheet, and hands back values that are
  // already parsed unchanged.
  Value sheet = parser->parse(nullptr, uft::String::fromCString("p { color: red }"));
  EXPECT_NE(StyleSheet::fromValue(sheet), nullptr);
  EXPECT_EQ(parser->parse(nullptr, sheet), sheet);
  EXPECT_EQ(parser->parse(nullptr, declarations), declarations);
}

// A property table that knows two properties with their own parsers.
class TwoProperties final : public PropertyTable {
 public:
  // Width is the one name found. Its key is the integer 120 and not an atom, which shows that the
  // dictionary uses the key the table supplies.
  bool lookup(const std::string& name, Value* configuration,
              const uft::ValueParser** parser) const override {
    if (name == "width") {
      *configuration = uft::Value::fromInt(120);
      *parser = lengthParser;
      return true;
    }
    return false;
  }
};

TEST(StyleSheetTest, PropertyTableChoosesKeysAndParsers) {
  TwoProperties table;
  const char text[] = "width: 5em; height: 3px; width: auto";
  Value declarations = parseStyleDeclarations(text, text + sizeof text - 1, &table);
  // The lookup fails for height, so that declaration adds no entry.
  ASSERT_EQ(uft::Dict::length(declarations), 1u);
  // "auto" is no length: that declaration is dropped and 5em stays.
  EXPECT_TRUE(Length::equals(*uft::Dict::find(declarations, Value::fromInt(120)),
                             Length::make(5, "em")));
}

TEST(StyleSheetTest, InheritIsAValueOfEveryProperty) {
  TwoProperties table;
  // "inherit" with another term is no value: that declaration is dropped.
  const struct {
    const char* text;
    bool inherit;
  } kCases[] = {{"width: 5em; width: inherit", true},
                {"width: 5em; width:  INHERIT ", true},
                {"width: 5em; width: inherit 2px", false}};
  // Inherit is accepted in any letter case and with extra blanks, although the table names a
  // length parser for width. In the last case the earlier 5em must survive, so an entry is found
  // but is not the inherit atom.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    Value declarations = parseStyleDeclarations(c.text, c.text + std::strlen(c.text), &table);
    const Value* width = uft::Dict::find(declarations, Value::fromInt(120));
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(*width == uft::predefinedAtom(uft::atoms::k_inherit), c.inherit);
  }
}

}  // namespace
}  // namespace css
