/*
 * Tests hyphenation from loading a dictionary's bytes up to finding the right dictionary for a
 * document's locale. Break positions are compared with those that pyphen, run as a Python script,
 * finds in the same dictionary files. The lookup tests observe caching through the request counter
 * of the shared resources, so they compare counts taken before and after a call instead of totals.
 * In those tests the order of calls is part of what is checked, since each lookup can leave a
 * dictionary loaded for the next.
 */
#include "textlayout/hyphenation.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../test_io.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "hyphen_leak_suppression.h"
#include "resource_folder.h"
#include "textlayout/locale.h"
#include "textlayout/text_context.h"

namespace mtext::cts {
namespace {

using textlayout_test::FolderResources;

// The folder and its resources are set up once for the suite and shared by its tests, so the
// request counter carries over from one test to another.
class Hyphenation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_folder = textlayout_test::resourceFolder(false);
    // With no folder, s_resources stays null; SetUp then skips each test before its body could use
    // the pointer.
    if (!s_folder.empty()) s_resources = textlayout_test::installFolderResources(s_folder);
  }
  void SetUp() override {
    if (s_folder.empty()) GTEST_SKIP() << "hyphen-* packages or python3 missing";
  }

  // The file's bytes are gone when this returns, so the dictionary must not keep pointers into
  // them. A refused file gives null.
  static std::unique_ptr<HyphenDictionary> loadFile(const std::string& path) {
    const std::string bytes = testio::readFile(path);
    return HyphenDictionary::load(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  static uft::Value locale(const char* tag) { return parseLocale(uft::String::fromCString(tag)); }

  static inline std::string s_folder;
  static inline FolderResources* s_resources = nullptr;
};

// "first|second" per break, as the oracle prints them.
std::string describe(const std::string& word, const std::vector<HyphenationBreak>& breaks) {
  std::string text;
  for (const HyphenationBreak& b : breaks) {
    if (!text.empty()) text += ' ';
    // The offsets count bytes, not characters, which matters for words such as "straße". The last
    // byte of the hyphen text, the "-" itself, gives way to "|", and letters before it are kept.
    // For "kisasszony", a prefix of 5, the hyphen "z-", no continuation and a resume at 5 would
    // print "kisasz|szony".
    text += word.substr(0, b.prefixBytes) + b.hyphen.substr(0, b.hyphen.size() - 1) + "|" +
            b.continuation + word.substr(b.resumeBytes);
  }
  return text;
}

TEST_F(Hyphenation, BreaksEqualPyphenOnTheSameDictionaries) {
  const std::map<std::string, std::vector<std::string>> words = {
      {"hyph_en_US.dic",
       {"hyphenation", "example", "computer", "typography", "dictionary", "reasonable",
        "encyclopedia", "ordinary", "characteristically", "relativity", "on", "a"}},
      {"hyph_de.dic",
       {"schiffahrt", "bindestrich", "silbentrennung", "donaudampfschiffahrt", "straße",
        "häuser", "übermäßig", "zucker", "eisenbahn", "wörterbuch"}},
      {"hyph_hu.dic",
       {"kisasszony", "loggia", "asszonnyal", "elefánt", "számítógép", "összefüggés",
        "meggyőződés", "hosszú", "friss", "tizennyolc"}},
  };
  for (const auto& [file, list] : words) {
    SCOPED_TRACE(file);
    const std::string path = s_folder + "/hyphenDicts/" + file;
    std::string input;
    for (const std::string& word : list) input += word + "\n";
    const std::string wordsPath = s_folder + "/pyphen_words.txt";
    testio::writeFile(wordsPath, input);
    const std::string oracle = testio::commandOutput(
        "/usr/bin/python3 " BOOKENGINE_TEST_DATA "/../textlayout/pyphen_breaks.py " + path + " < " +
        wordsPath);
    // Empty output is taken as a missing oracle. The skip leaves the whole test, so the
    // dictionaries after this one are not compared either.
    if (oracle.empty()) GTEST_SKIP() << "python3-pyphen missing";
    std::unique_ptr<HyphenDictionary> dictionary = loadFile(path);
    ASSERT_NE(dictionary, nullptr);
    std::istringstream lines(oracle);
    std::string line;
    size_t compared = 0;
    while (std::getline(lines, line)) {
      // Each line holds the word, a tab and the expected breaks, which may be empty.
      const std::string word = line.substr(0, line.find('\t'));
      const std::string want = line.substr(line.find('\t') + 1);
      SCOPED_TRACE(word);
      EXPECT_EQ(describe(word, dictionary->breaks(word)), want);
      ++compared;
    }
    // Without this count, words that the oracle left out would go unnoticed.
    EXPECT_EQ(compared, list.size());
  }
}

TEST_F(Hyphenation, SoftHyphensAndWordLimits) {
  std::unique_ptr<HyphenDictionary> english = loadFile(s_folder + "/hyphenDicts/hyph_en_US.dic");
  ASSERT_NE(english, nullptr);
  // U+00AD takes two bytes in UTF-8. A break at the first one in "hy", soft hyphen, "phen"
  // therefore keeps 2 bytes and resumes at byte 4.
  const std::string shy = "\xC2\xAD";
  struct Case {
    std::string word;
    int32_t mode;
    std::string want;
  };
  const Case cases[] = {
      // Three soft hyphens: three breaks in either mode, the dictionary unasked.
      {"hy" + shy + "phen" + shy + "a" + shy + "tion", kHyphenateAuto,
       "hy|phen" + shy + "a" + shy + "tion hy" + shy + "phen|a" + shy + "tion hy" + shy +
           "phen" + shy + "a|tion"},
      {"hy" + shy + "phen" + shy + "a" + shy + "tion", kHyphenateExplicit,
       "hy|phen" + shy + "a" + shy + "tion hy" + shy + "phen|a" + shy + "tion hy" + shy +
           "phen" + shy + "a|tion"},
      // A soft hyphen as the first or last character offers no break, and the
      // word is then not given to the dictionary.
      {shy + "hyphenation", kHyphenateAuto, ""},
      {"hyphenation" + shy, kHyphenateAuto, ""},
      {"hyphenation", kHyphenateExplicit, ""},
      {"hyphenation", kHyphenateNone, ""},
      {"hyphenation", kHyphenateAuto, "hy|phenation hyphen|ation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word + " mode " + std::to_string(c.mode));
    // Show the breaks as the lines keep them: the kept bytes, then the rest.
    std::string text;
    for (const HyphenationBreak& b : wordBreaks(c.word, c.mode, english.get())) {
      if (!text.empty()) text += ' ';
      EXPECT_EQ(b.hyphen, "-");
      // The soft hyphen at the break itself falls between the two offsets and vanishes, while the
      // others stay in the text.
      text += c.word.substr(0, b.prefixBytes) + "|" + c.word.substr(b.resumeBytes);
    }
    EXPECT_EQ(text, c.want);
  }
  // 199 bytes go to the dictionary; 200 do not.
  std::string word;
  while (word.size() < 189) word += "hyphenation";
  // The loop stops at 198 bytes, eighteen copies of the 11-byte word, and this adds a single "a"
  // to reach the last accepted length.
  word.resize(199, 'a');
  EXPECT_FALSE(english->breaks(word).empty());
  EXPECT_TRUE(english->breaks(word + "a").empty());
}

TEST_F(Hyphenation, RefusesDictionariesThatAreNotUtf8OrTooLarge) {
  // The file's first line names its encoding. The check makes sure that the refusal below is
  // really about the encoding and not about some other change in the installed file.
  const std::string latin1 = testio::readFile("/usr/share/hyphen/hyph_de_DE.dic");
  if (latin1.compare(0, 9, "ISO8859-1") != 0) GTEST_SKIP() << "hyphen-de's file changed";
  EXPECT_EQ(HyphenDictionary::load(reinterpret_cast<const uint8_t*>(latin1.data()), latin1.size()),
            nullptr);
  // A charset line and one pattern are enough for a dictionary to load.
  const std::string utf8 = "UTF-8\n1ba\n";
  EXPECT_NE(HyphenDictionary::load(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()),
            nullptr);
  // The stated length far exceeds the real buffer, so load has to reject the size before it reads
  // any bytes.
  EXPECT_EQ(HyphenDictionary::load(reinterpret_cast<const uint8_t*>(utf8.data()),
                                   kMaxDictionaryBytes + 1),
            nullptr);
  EXPECT_EQ(HyphenDictionary::load(nullptr, 0), nullptr);
}

TEST_F(Hyphenation, FindsDictionariesByTagThenLanguageAndKeepsTheEngines) {
  const uft::Value bookA = makeTextContext(uft::Value(), 501, uft::Value());
  const uft::Value bookB = makeTextContext(uft::Value(), 502, uft::Value());
  // en-US has its own file; en-GB falls back to hyph_en; fr and he have none.
  const HyphenDictionary* us = findHyphenDict(locale("en-US"), bookA);
  ASSERT_NE(us, nullptr);
  const int requests = s_resources->requests();
  // Comparing pointers shows that the very same object comes back, not an equal copy loaded again.
  EXPECT_EQ(findHyphenDict(locale("en-US"), bookA), us);
  EXPECT_EQ(s_resources->requests(), requests);  // two comparisons, no load
  EXPECT_NE(findHyphenDict(locale("en-GB"), bookA), nullptr);
  EXPECT_EQ(findHyphenDict(locale("fr"), bookA), nullptr);
  EXPECT_EQ(findHyphenDict(locale("fr"), bookA), nullptr);
  // The engine's dictionaries stay loaded: after a language that found
  // nothing, the first is not read again.
  const int afterFrench = s_resources->requests();
  EXPECT_EQ(findHyphenDict(locale("en-US"), bookA), us);
  // Another book gets the same object, so the engine's dictionaries are shared between contexts.
  EXPECT_EQ(findHyphenDict(locale("en-US"), bookB), us);
  EXPECT_EQ(s_resources->requests(), afterFrench);
  EXPECT_NE(findHyphenDict(locale("de-DE"), bookB), nullptr);
  EXPECT_NE(findHyphenDict(locale("hu"), bookB), nullptr);
  EXPECT_EQ(findHyphenDict(uft::Value(), bookB), nullptr);
  // English does have a dictionary, so the null result comes from the missing context.
  EXPECT_EQ(findHyphenDict(locale("en"), uft::Value()), nullptr);
  releaseHyphenDict();  // an engine dictionary stays loaded
  EXPECT_NE(findHyphenDict(locale("hu"), bookB), nullptr);
}

TEST_F(Hyphenation, DocumentDictionariesStayWithTheirDocument) {
  // Two books name the same URL for their own dictionary: each loads its own
  // bytes; two documents of one package share what the first loaded.
  const uft::Value url = uft::URL::parse(uft::String::fromCString("doc:///hyphenDicts/hyph_hu.dic"));
  // The table is keyed by the bare language, while the lookups below ask for hu-HU, so the match
  // has to fall back from the full tag.
  uft::Value table = uft::Dict::create(2);
  *uft::Dict::lookup(table, uft::String::atomFromCString("hu"), uft::kLookupFindOrInsert) = url;
  const uft::Value package = uft::String::atomFromCString("urn:isbn:1");
  const uft::Value contexts[] = {makeTextContext(uft::Value(), 601, uft::Value()),
                                 makeTextContext(uft::Value(), 602, uft::Value()),
                                 makeTextContext(uft::Value(), 603, package),
                                 makeTextContext(uft::Value(), 604, package)};
  // Expected requests per context: 601 and 602 have no package and each read the file, 603 reads
  // it for its package, and 604 finds it there.
  const int loads[] = {1, 1, 1, 0};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    TextContext::fromValue(contexts[i])->hyphenationDictionaries = table;
    // The counter is read anew in each round, so only this lookup's own loads are counted.
    const int before = s_resources->requests();
    const HyphenDictionary* own = findHyphenDict(locale("hu-HU"), contexts[i]);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(s_resources->requests() - before, loads[i]);
    // The second break changes the spelling: the ten letters of the word become "kisasz" and
    // "szony", eleven in all.
    EXPECT_EQ(describe("kisasszony", own->breaks("kisasszony")), "kis|asszony kisasz|szony");
  }
  // Released with its document, unless a package keeps it.
  releaseHyphenDict();
  const int before = s_resources->requests();
  // This context never loaded the file itself, so finding it without a request shows that what 603
  // loaded outlived the release.
  EXPECT_NE(findHyphenDict(locale("hu-HU"), contexts[3]), nullptr);
  EXPECT_EQ(s_resources->requests(), before);
}

}  // namespace
}  // namespace mtext::cts
