// Link following: which "a" elements are links, and that navigation and
// clicks follow the same addresses only: those of the document's package.

#include "expansion/link_following.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expansion/event.h"
#include "expansion/processor_attachment.h"
#include "expansion_test_util.h"

namespace xda {
namespace {

// navigate answers true to every call, so a false result from followLink in the test below means
// that no address was handed over.
class Navigator final : public LinkNavigator {
 public:
  bool navigate(const dp::String& url) override {
    visited.push_back(test::textOf(dp::String::uftString(url)));
    return true;
  }
  std::vector<std::string> visited;
};

// Opens links by recording them.
class LinkOwner final : public ProcessorOwner {
 public:
  void documentChanged() override {}
  uft::Value loadExternalDocument(const uft::Value&, const uft::Value&) override {
    return uft::Value();
  }
  void pageSize(unsigned* width, unsigned* height) override { *width = *height = 100; }
  int canContinueProcessing(int, int) override { return 0; }
  int pageSetCount() override { return 1; }
  int currentPageSet() override { return 0; }
  int pageCountOfSet(int) override { return 1; }
  // Joins address and target with one space. None of the links below has a target attribute, so
  // the second part is the text of a null value, which the test appends to its expected address.
  void openLink(const uft::Value& url, const uft::Value& target) override {
    opened.push_back(test::textOf(uft::URL::toString(url)) + " " + test::textOf(target));
  }
  std::vector<std::string> opened;
};

TEST(LinkFollowingTest, NavigationAndClicksFollowTheSameAddresses) {
  // isLink and followed are separate answers: an address outside the document's package still
  // makes the element a link, but it is not followed. In the last row ../../secret.xhtml climbs
  // from /books/a/ to /secret.xhtml, while ch2.xhtml in the row before stays in the document's
  // folder.
  const struct {
    const char* document;
    const char* link;
    bool isLink;
    const char* followed;  // null: not followed
  } kCases[] = {
      {"epub://book/OEBPS/ch1.xhtml", "<a>no address</a>", false, nullptr},
      {"epub://book/OEBPS/ch1.xhtml", "<a href='ch2.xhtml#p3'>x</a>", true,
       "epub://book/OEBPS/ch2.xhtml#p3"},
      {"epub://book/OEBPS/ch1.xhtml", "<a href='#n1'>x</a>", true,
       "epub://book/OEBPS/ch1.xhtml#n1"},
      {"epub://book/OEBPS/ch1.xhtml", "<a href='http://example.com/'>x</a>", true, nullptr},
      {"epub://book/OEBPS/ch1.xhtml", "<a href='file:///etc/passwd'>x</a>", true, nullptr},
      {"epub://book/OEBPS/ch1.xhtml", "<a href='javascript:alert(1)'>x</a>", true, nullptr},
      {"epub://other/OEBPS/ch1.xhtml", "<a href='epub://book/OEBPS/ch2.xhtml'>x</a>", true,
       nullptr},
      {"file:///books/a/ch1.xhtml", "<a href='ch2.xhtml'>x</a>", true,
       "file:///books/a/ch2.xhtml"},
      {"file:///books/a/ch1.xhtml", "<a href='../../secret.xhtml'>x</a>", true, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.document) + " " + c.link);
    std::string xml = std::string("<html xmlns='http://www.w3.org/1999/xhtml'><body><p>") +
                      c.link + "</p></body></html>";
    // The second argument is the document's own address, against which a relative href is
    // resolved; '#n1' keeps the document's path and adds only the fragment.
    test::Expanded doc(xml, c.document);
    LinkOwner owner;
    doc.processor->setOwner(&owner);
    mdom::Node a = test::at(doc.source.root, {0, 0, 0, 0});
    // Without a navigator the call only tells whether the element is a link.
    EXPECT_EQ(followLink(a, nullptr), c.isLink);
    Navigator navigator;
    EXPECT_EQ(followLink(a, &navigator), c.followed != nullptr);
    std::vector<std::string> expected;
    if (c.followed != nullptr) expected.push_back(c.followed);
    // Comparing the whole list catches a wrong address, a repeated call and a call for an address
    // that must be refused.
    EXPECT_EQ(navigator.visited, expected);
    // A click on the same link hands the same address to the owner.
    LinkHandler handler;
    ProcessorHolder holder(doc.processor.get());
    uft::Value click =
        events::Event::create(makeName(VocabularyNamespace::kEv, "click"), true, true);
    handler.handleEvent(holder, a, nameIdOf(kXhtmlA), click);
    // For a refused address the list is empty, and back() on an empty vector is undefined, hence
    // the condition.
    if (c.followed != nullptr) expected.back() += " <null>";
    EXPECT_EQ(owner.opened, expected);
  }
}

}  // namespace
}  // namespace xda
