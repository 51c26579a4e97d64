#include "pdf/document/pdf_toc_item.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "document_test_support.h"

namespace empdf::testing {
namespace {

// Three top-level items reaching their pages by an explicit destination, a
// GoTo action and a named destination of the name tree; the first has a
// child whose destination is a name of the catalog's "Dests".
std::string outlineFile() {
  return simpleFile(
      3, "/Outlines 3 0 R /Dests << /Old [101 0 R /Fit] >> /Names << /Dests 8 0 R >>", "",
      {{3, "<< /Type /Outlines /First 4 0 R /Last 6 0 R /Count 3 >>"},
       {4, "<< /Title (One) /Parent 3 0 R /Next 5 0 R /Dest [100 0 R /Fit] /First 7 0 R /Last 7 0 R >>"},
       {5, "<< /Title <FEFF00540077006F> /Parent 3 0 R /Prev 4 0 R /Next 6 0 R"
           " /A << /S /GoTo /D [101 0 R /XYZ 0 792 0] >> >>"},
       {6, "<< /Title (Thr\\223ee) /Parent 3 0 R /Prev 5 0 R /Dest (named) >>"},
       {7, "<< /Title (Child) /Parent 4 0 R /Dest /Old >>"},
       {8, "<< /Names [(named) << /D [102 0 R /FitH 700] >>] >>"}});
}

TEST(PDFTOCItemTest, WalksTitlesNestingAndDestinations) {
  OpenedDocument opened(outlineFile());
  Held<dpdoc::TOCItem> root(opened.document->getTOCRoot());
  ASSERT_TRUE(root);
  EXPECT_EQ(textOf(root->getTitle()), "<null>");
  EXPECT_EQ(root->getLocation(), nullptr);
  ASSERT_EQ(root->getChildCount(), 3);
  struct Want {
    const char* title;
    double page;
    int children;
  };
  const Want wants[] = {{"One", 0, 1}, {"Two", 1, 0}, {"Thr\xEF\xAC\x81" "ee", 2, 0}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Held<dpdoc::TOCItem> item(root->getChild(i));
    ASSERT_TRUE(item);
    EXPECT_EQ(textOf(item->getTitle()), wants[i].title);
    Held<dpdoc::Location> location(item->getLocation());
    ASSERT_TRUE(location);
    EXPECT_EQ(location->getPagePosition(), wants[i].page);
    EXPECT_EQ(item->getChildCount(), wants[i].children);
  }
  Held<dpdoc::TOCItem> first(root->getChild(0));
  Held<dpdoc::TOCItem> child(first->getChild(0));
  ASSERT_TRUE(child);
  EXPECT_EQ(textOf(child->getTitle()), "Child");
  Held<dpdoc::Location> childLocation(child->getLocation());
  ASSERT_TRUE(childLocation);
  EXPECT_EQ(childLocation->getPagePosition(), 1.0);
  EXPECT_TRUE(opened.listed().empty());
  EXPECT_TRUE(opened.client->errors.empty());
}

// A long outline over a flat page tree, each item naming its page: every
// location answers the page's place in the tree, the last pages as well as
// the first.
TEST(PDFTOCItemTest, ManyItemsOverAFlatTreeFindTheirPages) {
  constexpr int kPages = 300;
  std::vector<std::pair<int, std::string>> items{
      {3, "<< /Type /Outlines /First 1000 0 R /Last " + std::to_string(999 + kPages) + " 0 R >>"}};
  for (int i = 0; i < kPages; ++i) {
    // Items run from the last page back to the first.
    const std::string next = i + 1 < kPages ? " /Next " + std::to_string(1001 + i) + " 0 R" : "";
    items.push_back({1000 + i, "<< /Title (I) /Parent 3 0 R" + next + " /Dest [" + std::to_string(99 + kPages - i) +
                                   " 0 R /Fit] >>"});
  }
  OpenedDocument opened(simpleFile(kPages, "/Outlines 3 0 R", "", items));
  Held<dpdoc::TOCItem> root(opened.document->getTOCRoot());
  ASSERT_TRUE(root);
  ASSERT_EQ(root->getChildCount(), kPages);
  for (int i = 0; i < kPages; ++i) {
    Held<dpdoc::TOCItem> item(root->getChild(i));
    ASSERT_TRUE(item);
    Held<dpdoc::Location> location(item->getLocation());
    ASSERT_TRUE(location);
    ASSERT_EQ(location->getPagePosition(), kPages - 1 - i) << i;
  }
  EXPECT_TRUE(opened.client->errors.empty());
}

// Items whose destination names no page of the document (an object that is
// missing, one that is no page, a page number past the end) have no
// location; the items around them keep theirs and nothing is reported.
TEST(PDFTOCItemTest, DestinationsToMissingPagesGiveNoLocation) {
  const char* const dests[] = {"[100 0 R /Fit]", "[999 0 R /Fit]", "[3 0 R /Fit]", "[7 /Fit]", "[101 0 R /Fit]"};
  std::vector<std::pair<int, std::string>> items{{3, "<< /Type /Outlines /First 10 0 R /Last 14 0 R >>"}};
  for (int i = 0; i < 5; ++i) {
    const std::string next = i < 4 ? " /Next " + std::to_string(11 + i) + " 0 R" : "";
    items.push_back({10 + i, std::string("<< /Title (I) /Parent 3 0 R") + next + " /Dest " + dests[i] + " >>"});
  }
  OpenedDocument opened(simpleFile(2, "/Outlines 3 0 R", "", items));
  Held<dpdoc::TOCItem> root(opened.document->getTOCRoot());
  ASSERT_TRUE(root);
  ASSERT_EQ(root->getChildCount(), 5);
  const double pages[] = {0, -1, -1, -1, 1};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(dests[i]);
    Held<dpdoc::TOCItem> item(root->getChild(i));
    ASSERT_TRUE(item);
    Held<dpdoc::Location> location(item->getLocation());
    if (pages[i] < 0) {
      EXPECT_FALSE(location);
    } else {
      ASSERT_TRUE(location);
      EXPECT_EQ(location->getPagePosition(), pages[i]);
    }
  }
  EXPECT_TRUE(opened.listed().empty());
  EXPECT_TRUE(opened.client->errors.empty());
}

TEST(PDFTOCItemTest, ChildIndicesOutsideTheListGiveNullAndBackwardsRestarts) {
  OpenedDocument opened(outlineFile());
  Held<dpdoc::TOCItem> root(opened.document->getTOCRoot());
  EXPECT_EQ(root->getChild(3), nullptr);
  EXPECT_EQ(root->getChild(-1), nullptr);
  Held<dpdoc::TOCItem> third(root->getChild(2));
  Held<dpdoc::TOCItem> second(root->getChild(1));
  ASSERT_TRUE(third && second);
  EXPECT_EQ(textOf(second->getTitle()), "Two");
  EXPECT_TRUE(opened.listed().empty());
}

TEST(PDFTOCItemTest, NoOutlineGivesNoRoot) {
  OpenedDocument opened(simpleFile(1));
  EXPECT_EQ(opened.document->getTOCRoot(), nullptr);
  EXPECT_TRUE(opened.listed().empty());
}

// A damaged outline: a "Next" chain that returns to its start, a child
// without a title, a destination to a page outside the document.
TEST(PDFTOCItemTest, DamagedOutlinesEndAndReport) {
  OpenedDocument opened(simpleFile(
      2, "/Outlines 3 0 R", "",
      {{3, "<< /First 4 0 R >>"},
       {4, "<< /Title (A) /Next 5 0 R /Dest [200 0 R /Fit] >>"},
       {5, "<< /Next 6 0 R >>"},
       {6, "<< /Title (C) /Next 4 0 R /First 6 0 R /Dest [7 /Fit] >>"}}));
  Held<dpdoc::TOCItem> root(opened.document->getTOCRoot());
  ASSERT_EQ(root->getChildCount(), 3);
  EXPECT_EQ(root->getChild(1), nullptr);
  EXPECT_EQ(opened.listed(), std::vector<std::string>{"W_PDF_ZR_DOC_EXCEPTION file:///test/doc.pdf "
                                                      "PDFTOCItem::getChild quorrin_runtime 2"});
  Held<dpdoc::TOCItem> first(root->getChild(0));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->getLocation(), nullptr);  // object 200 is no page of this document
  // An item that contains itself nests until the depth limit, then stops.
  Held<dpdoc::TOCItem> item(root->getChild(2));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->getLocation(), nullptr);  // page number 7 is past the end
  int depth = 1;
  while (item->getChildCount() > 0) {
    item.reset(item->getChild(0));
    ASSERT_TRUE(item);
    ++depth;
  }
  EXPECT_EQ(depth, PDFTOCItem::kMaxDepth);
}

}  // namespace
}  // namespace empdf::testing
