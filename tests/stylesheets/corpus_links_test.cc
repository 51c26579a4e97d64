// The chapters of corpus books with their own style sheets, loaded through
// the service: the elements linked to each styling rule are the elements
// that cssselect matches with the rule's selector in the same chapter.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../definitions/definitions_test_util.h"
#include "styled_services.h"
#include "../style/style_test_util.h"
#include "dom/link_value.h"
#include "expansion/binding_pass.h"
#include "foundation/buffer.h"
#include "foundation/url.h"
#include "style/css_selector.h"
#include "stylesheets/style_sheet_service.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"

#ifdef BOOKENGINE_CORPUS_DIR
namespace xda {
namespace {

using css::testing::lines;
using css::testing::oracle;
using css::testing::readFile;

// A path without a slash comes back whole: rfind then gives npos, and npos + 1 wraps to 0.
std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Wraps text as one shell word. Nothing is special to the shell inside single quotes except the
// quote itself, which closes the word, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The chapter's own elements in document order, and the rules linked to
// each (the service's additions, in transparent containers, are skipped).
struct Links {
  // An element's position here is the number that stands for it in the comparison with the oracle,
  // so an extra or missing entry would shift every later index.
  std::vector<mdom::Node> elements;
  // The set drops repeats of an element and keeps the indexes ascending, the order in which they
  // are later joined to text.
  std::map<uintptr_t, std::set<size_t>> matchesByRule;  // rule handle -> element indexes
  std::map<uintptr_t, std::string> selectorOfRule;
};

// Walks the tree twice: first to number the elements and collect the rules linked to each, then to
// find the rules themselves.
Links linksOf(const mdom::Node& root) {
  Links links;
  mdom::Node current;
  int flags = mdom::kStepStart | mdom::kStepReportEntries | mdom::kStepElementsModifier;
  for (;;) {
    flags = root.traversal()->step(root, &current, flags);
    if ((flags & mdom::kStepDone) != 0 || current.isNull()) break;
    int type = current.traversal()->nodeType(current);
    if (type == mdom::kTransparentNode) {
      flags |= mdom::kStepSkipChildren;
      continue;
    }
    // Clears a skip requested at an earlier transparent node, which would otherwise hide this
    // node's children.
    flags &= ~mdom::kStepSkipChildren;
    if (mdom::nodeKind(type) != mdom::kElementNode) continue;
    size_t index = links.elements.size();
    links.elements.push_back(current);
    mdom::Node rule;
    const uft::Value* config = nullptr;
    // The returned state is the cursor for the next call; 0 both starts the enumeration and ends
    // it.
    for (intptr_t state = current.traversal()->nextLinkTarget(current, 64, 0, &rule, &config);
         state != 0; state = current.traversal()->nextLinkTarget(current, 64, state, &rule, &config)) {
      uft::Value selector;
      rule.traversal()->getAttribute(&selector, rule, attributeConfig(kSelectorOrdinal));
      // Targets without a compiled selector are passed over, as in the second walk, so both maps
      // speak of the same kind of rule.
      if (css::Selector::fromValue(mdom::Link::parsedValue(selector)) == nullptr) continue;
      links.matchesByRule[rule.handle()].insert(index);
    }
  }
  // Every rule of the sheets, also those that match nothing.
  flags = mdom::kStepStart | mdom::kStepReportEntries | mdom::kStepElementsModifier;
  // Unlike the first walk, this one enters the transparent containers.
  for (;;) {
    flags = root.traversal()->step(root, &current, flags);
    if ((flags & mdom::kStepDone) != 0 || current.isNull()) break;
    if (static_cast<NameId>(current.traversal()->nodeType(current)) != nameIdOf(kKvqStylingRule)) {
      continue;
    }
    uft::Value selector;
    current.traversal()->getAttribute(&selector, current, attributeConfig(kSelectorOrdinal));
    const css::Selector* compiled = css::Selector::fromValue(mdom::Link::parsedValue(selector));
    if (compiled != nullptr) links.selectorOfRule[current.handle()] = test::text(compiled->text);
  }
  return links;
}

TEST(CorpusLinksTest, LinkedElementsAreTheElementsCssselectMatches) {
  // A writable array, since mkdtemp replaces the X's in place.
  char folder[] = "/tmp/corpus_links_testXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  int compared = 0;
  for (const char* book : {"moby-dick.epub", "wasteland.epub", "childrens-literature.epub",
                           "epub2-metamorphosis.epub", "georgia-cfi.epub"}) {
    SCOPED_TRACE(book);
    std::vector<std::string> files =
        lines(oracle(std::string("extract '") + BOOKENGINE_CORPUS_DIR + "/epub/" + book + "' " +
                     folder),
              false);
    std::vector<std::string> chapters;
    for (const std::string& path : files) {
      // Takes the first three extracted files of each book that are not sheets.
      if (path.size() > 4 && path.compare(path.size() - 4, 4, ".css") != 0 && chapters.size() < 3) {
        chapters.push_back(path);
      }
    }
    for (const std::string& chapter : chapters) {
      SCOPED_TRACE(chapter);
      // Drops the first four characters of the extracted file's name, as the sheet lookup below
      // does.
      std::string url = "epub://book/text/" + baseName(chapter).substr(4);
      test::Book doc(readFile(chapter), 600, 800, url.c_str(), test::styledServices());
      mdom::Node root;
      doc.dom->getRootNode(&root);
      doc.processor->documentLoad().attachUserStyleSheet(root);
      // The owner serves the extracted sheets by file name, imports too;
      // the oracle reads the namespace prefixes of the same sheets.
      std::string arguments = "select " + quoted(chapter);
      // The size is read again each round because a delivered sheet may append requests for its
      // imports; 32 bounds the rounds.
      for (size_t i = 0; i < doc.owner.requests.size() && i < 32; ++i) {
        std::string wanted = baseName(test::text(uft::URL::text(doc.owner.requests[i].url)));
        std::string sheet;
        for (const std::string& path : files) {
          if (path.size() > wanted.size() + 4 && baseName(path).substr(4) == wanted) {
            sheet = readFile(path);
            arguments += " --sheet " + quoted(path);
          }
        }
        // A request that matches no extracted file is answered with an empty sheet.
        notifyResourceLoaded(*doc.processor, doc.owner.requests[i].node,
                             uft::Buffer::fromBytes(sheet.data(), static_cast<uint32_t>(sheet.size())),
                             doc.owner.requests[i].url, uft::Value());
      }
      Links links = linksOf(root);
      if (links.selectorOfRule.empty()) continue;
      std::vector<uintptr_t> rules;
      // rules and the selectors in arguments grow in step, so answer i of the oracle belongs to
      // rules[i]; a selector skipped here must be left out of both.
      for (const auto& [rule, selector] : links.selectorOfRule) {
        // "[epub\:type]" names an attribute "epub:type" in no namespace,
        // which no XML document has; the oracle reads the colon as a prefix.
        if (selector.find("\\:") != std::string::npos) continue;
        rules.push_back(rule);
        arguments += " " + quoted(selector);
      }
      std::vector<std::string> theirs = lines(oracle(arguments), true);
      // A different count would pair answers with the wrong rules.
      ASSERT_EQ(theirs.size(), rules.size());
      for (size_t i = 0; i < rules.size(); ++i) {
        // Selectors the oracle answers with "error" are neither compared nor counted.
        if (theirs[i] == "error") continue;
        SCOPED_TRACE(links.selectorOfRule[rules[i]]);
        std::string ours;
        // For a rule that matched nothing, the lookup creates an empty set and ours stays empty;
        // indexes 2 and 5 give "2 5".
        for (size_t index : links.matchesByRule[rules[i]]) {
          ours += (ours.empty() ? "" : " ") + std::to_string(index);
        }
        EXPECT_EQ(ours, theirs[i]);
        ++compared;
      }
    }
  }
  // Keeps the test from passing when nearly every chapter or selector was skipped.
  EXPECT_GT(compared, 20);
  css::testing::runCommand(std::string("rm -rf ") + folder);
}

}  // namespace
}  // namespace xda
#endif
