// Page sets over a stand-in layout result: a tree of page sets and pages as
// the layout code will hand them to the splicing layer, its numbers set on
// the source elements.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion_test_util.h"
#include "runtime/app_context.h"
#include "vocabulary/attribute_ordinals.h"

namespace xda {
namespace {

constexpr const char* kRvt = "http://ns.trelvik.com/2004/rvt";
constexpr const char* kXda = "http://ns.trelvik.com/2004/xda";

// A result of page sets with the given page counts, numbered by chunks (a
// null text: no number), inside one container; "loose" pages come first.
struct Result {
  std::unique_ptr<test::Expanded> doc;

  Result(int loosePages, const std::vector<int>& pages, const std::vector<const char*>& chunks,
         const std::vector<bool>& finished) {
    std::string xml = std::string("<xda:container xmlns:xda='") + kXda + "' xmlns:rvt='" + kRvt + "'>";
    for (int i = 0; i < loosePages; ++i) xml += "<rvt:page/>";
    for (int p : pages) {
      xml += "<rvt:pageset>";
      for (int i = 0; i < p; ++i) xml += "<rvt:page/>";
      xml += "</rvt:pageset>";
    }
    xml += "</xda:container>";
    doc = std::make_unique<test::Expanded>(xml);
    for (size_t s = 0; s < pages.size(); ++s) {
      mdom::Node set = test::at(doc->source.root, {0, static_cast<int>(s) + loosePages});
      if (chunks[s] != nullptr) {
        std::string text = chunks[s];
        uft::Value value = text.find_first_not_of("0123456789") == std::string::npos
                               ? uft::Value::fromInt(std::stoi(text))
                               : test::atom(chunks[s]);
        set.traversal()->setAttribute(set, attributeConfig(kXdaChunksOrdinal), value);
      }
      if (finished[s]) set.traversal()->setAttribute(set, test::atom("finished"), test::atom("true"));
    }
  }
  Processor& processor() { return *doc->processor; }
};

TEST(PageSetsTest, CountsOfEverySet) {
  struct Case {
    const char* name;
    int loose;
    std::vector<int> pages;
    std::vector<const char*> chunks;
    int32_t count;
    std::vector<int32_t> want;
  };
  const Case cases[] = {
      {"three sets, a fourth record untouched", 0, {3, 5, 2}, {"0", "1", "2"}, 4, {3, 5, 2, 0}},
      {"the walk stops at a set past the records", 0, {3, 4, 2}, {"0", "7", "1"}, 3, {3, 0, 0}},
      {"a set number that is no integer is set 0", 0, {2, 1}, {"x", "1"}, 2, {2, 1}},
      {"pages before the first set count into record 0", 2, {1}, {"0"}, 1, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result result(c.loose, c.pages, c.chunks, std::vector<bool>(c.pages.size(), false));
    std::vector<PageSetRecord> records(static_cast<size_t>(c.count));
    records[0].pageCount = 99;
    result.processor().pageSets().countPages(records.data(), c.count);
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].pageCount, c.want[i]) << i;
  }
  // No records: loose pages are written nowhere.
  Result loose(2, {}, {}, {});
  PageSetRecord guard;
  guard.pageCount = 5;
  loose.processor().pageSets().countPages(&guard, 0);
  EXPECT_EQ(guard.pageCount, 5);
}

TEST(PageSetsTest, OneSetAndSetNumbers) {
  Result result(0, {3, 5, 2}, {"0", "1", "32770"}, {true, false, false});
  bool finished = false;
  EXPECT_EQ(result.processor().pageSets().countPagesOfSet(0, &finished), 3);
  EXPECT_TRUE(finished);
  EXPECT_EQ(result.processor().pageSets().countPagesOfSet(1, &finished), 5);
  EXPECT_FALSE(finished);
  EXPECT_EQ(result.processor().pageSets().countPagesOfSet(4, &finished), 0);
  EXPECT_FALSE(finished);

  struct Case {
    std::initializer_list<int> path;
    int32_t want;
  };
  const Case cases[] = {
      {{0}, 0},         // the container has no number
      {{0, 1, 2}, 1},   // a page of set 1
      {{0, 2}, -1},     // past the largest set number: no set, not set 2
  };
  // A number past the limit is told to the diagnostic log, once.
  static std::vector<std::string> logged;
  logged.clear();
  const quorrin::DiagnosticLog previous = quorrin::diagnosticLog();
  quorrin::setDiagnosticLog([](const char* text) { logged.emplace_back(text); });
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      mdom::Node node = test::at(result.doc->splicedRoot(), c.path);
      EXPECT_EQ(result.processor().pageSets().chunkNumberOf(node), c.want);
    }
  }
  quorrin::setDiagnosticLog(previous);
  EXPECT_EQ(logged, (std::vector<std::string>{
                        "a document has more than 32767 page sets: the later ones have no number"}));
  EXPECT_EQ(result.processor().pageSets().chunkNumberOf(mdom::Node()), 0);
}

}  // namespace
}  // namespace xda
