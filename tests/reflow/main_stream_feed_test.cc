/*
 * Feeds XHTML text to a MainStreamFeed and checks what it reports, counts and leaves in the DOM.
 * Two helpers drive it: one cuts the text into chunks and gathers the outcome for the limit and
 * fault tests, the other writes the text whole and reads back the namespace of the document
 * element. Both create a DOM, call begin with it, write up to a chunk marked final, and only then
 * look at the tree. One test skips begin on purpose and expects the bytes to be dropped without a
 * report.
 */
#include "reflow/main_stream_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dom/korvel_dom.h"
#include "dom/traversal.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/url.h"

namespace pxf {
namespace {

// Given to begin both parsed and as plain text; the tests expect the text form right after the
// code in a report.
constexpr const char* kUrl = "file:///chapter.xhtml";

// A well-formed chapter of size bytes (64 at least): one paragraph of
// filler text.
std::string chapterOfSize(size_t size) {
  const std::string head = "<html xmlns='http://www.w3.org/1999/xhtml'><body><p>";
  const std::string tail = "</p></body></html>";
  return head + std::string(size - head.size() - tail.size(), 'a') + tail;
}

// Values copied out once the last chunk is written, so a test can check them after the DOM and the
// stream are gone.
struct Fed {
  std::vector<std::string> reports;
  bool hasRoot = false;
  uint32_t bytesReceived = 0;
  bool parseFailed = false;
  bool needsSections = false;
};

// Feeds text in chunks of chunkSize bytes, the last one final.
Fed feed(const std::string& text, size_t chunkSize) {
  Fed fed;
  std::unique_ptr<mdom::KorvelDOM> dom(mdom::KorvelDOM::create(0, 0));
  // The callback writes to fed by reference, so fed is declared before the stream and outlives it.
  MainStreamFeed stream([&](const std::string& report) { fed.reports.push_back(report); });
  stream.begin(*dom, uft::URL::parse(uft::String::fromCString(kUrl)), kUrl);
  // Only the write that reaches the end of the text is final: 12 bytes in chunks of 5 go out as 5,
  // 5 and 2, the last at offset 10. An empty text would give no write at all, hence no final one.
  for (size_t at = 0; at < text.size(); at += chunkSize) {
    const size_t length = std::min(chunkSize, text.size() - at);
    stream.write(text.data() + at, static_cast<uint32_t>(length), at + length == text.size());
  }
  mdom::Node child;
  dom->getRootNode(&child);
  // The node is moved in place, from the DOM's root node to its first child, so a null node
  // afterwards means nothing was built.
  if (!child.isNull()) child.traversal()->moveToChild(child, 0, false);
  fed.hasRoot = !child.isNull();
  fed.bytesReceived = stream.bytesReceived();
  fed.parseFailed = stream.parseFailed();
  fed.needsSections = stream.needsSections();
  return fed;
}

size_t countStartingWith(const std::vector<std::string>& reports, const std::string& prefix) {
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  return static_cast<size_t>(std::count_if(reports.begin(), reports.end(),
                                           [&](const std::string& r) { return r.rfind(prefix, 0) == 0; }));
}

TEST(MainStreamFeedTest, LimitsAreReportedOnceWhateverTheChunks) {
  const std::string tooLong = "E_PKG_RESOURCE_TOO_LONG " + std::string(kUrl);
  const std::string sections = "W_PKG_ARTIFICIAL_PAGE_BREAKS " + std::string(kUrl);
  struct Case {
    size_t size;
    size_t chunk;
    size_t tooLong;
    bool sections;
  };
  // The sections limit itself is still allowed; one byte more asks for sections. Chunks of 7 bytes
  // and of 1 MiB check that the total counts, not the size of a write.
  const Case cases[] = {
      {MainStreamFeed::kArtificialSectionsLimit, 7, 0, false},
      {MainStreamFeed::kArtificialSectionsLimit + 1, 4096, 0, true},
      {MainStreamFeed::kArtificialSectionsLimit + 1, 1u << 20, 0, true},
      // Cut inside the open paragraph: what was read shows, with no fault
      // for the elements the cut left open; a chunk straddles the limit.
      {5000000, 1u << 20, 1, true},
      {5000000, 65536, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " in chunks of " << c.chunk);
    const std::string text = chapterOfSize(c.size);
    const Fed fed = feed(text, c.chunk);
    EXPECT_EQ(countStartingWith(fed.reports, tooLong), c.tooLong);
    EXPECT_EQ(countStartingWith(fed.reports, sections), c.sections ? 1u : 0u);
    EXPECT_EQ(countStartingWith(fed.reports, "E_PKG_XML_PARSE_ERROR"), 0u);
    EXPECT_FALSE(fed.parseFailed);
    EXPECT_EQ(fed.needsSections, c.sections);
    EXPECT_TRUE(fed.hasRoot);
    // Bytes past the cut still count as received, though they are not parsed into the tree.
    EXPECT_EQ(fed.bytesReceived, text.size());
  }
}

TEST(MainStreamFeedTest, FirstFaultEndsTheParseAndIsReportedOnce) {
  struct Case {
    const char* text;
    size_t chunk;
  };
  // In chunks of 3, the mismatched end tag is complete in the seventh of 17 writes, so ten more
  // follow the fault and must add no report. The last text has no fault until its final chunk
  // leaves two elements open.
  const Case cases[] = {
      {"<html><body></html> and more bytes after the fault", 3},
      {"<html><body></html> and more bytes after the fault", 1000},
      // Not finished when the stream ends.
      {"<html><body>", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " in chunks of " << c.chunk);
    const Fed fed = feed(c.text, c.chunk);
    // Asserted, not just expected, because the next check indexes the first report.
    ASSERT_EQ(fed.reports.size(), 1u);
    EXPECT_EQ(fed.reports[0].rfind("E_PKG_XML_PARSE_ERROR " + std::string(kUrl) + " ", 0), 0u);
    EXPECT_TRUE(fed.parseFailed);
  }
}

TEST(MainStreamFeedTest, BytesBeforeBeginAreIgnored) {
  MainStreamFeed stream([](const std::string&) { ADD_FAILURE() << "nothing to report"; });
  stream.write("<html/>", 7, true);
  EXPECT_EQ(stream.bytesReceived(), 0u);
  EXPECT_FALSE(stream.parseFailed());
}

// The namespace of the document element of text fed whole.
std::string rootNamespace(const std::string& text, bool servedAsHtml) {
  std::unique_ptr<mdom::KorvelDOM> dom(mdom::KorvelDOM::create(0, 0));
  MainStreamFeed stream([](const std::string&) {});
  stream.begin(*dom, uft::URL::parse(uft::String::fromCString(kUrl)), kUrl, servedAsHtml);
  stream.write(text.data(), static_cast<uint32_t>(text.size()), true);
  mdom::Node root;
  dom->getRootNode(&root);
  if (!root.isNull()) root.traversal()->moveToChild(root, 0, true);
  // Keeps a missing document element apart from one in no namespace, which gives an empty string.
  if (root.isNull()) return "(none)";
  uft::Value name;
  root.traversal()->nodeName(&name, root);
  // A name that is not a QName leaves uri without a string, so it too ends as the empty namespace.
  const uft::Value uri = uft::QName::fromValue(name) != nullptr ? uft::QName::namespaceURI(name) : uft::Value();
  return uri.isString() ? std::string(uft::String::data(uri), uft::String::length(uri)) : "";
}

// A document served as HTML whose html element declares no namespace is in
// XHTML's, as the XHTML DTDs' fixed xmlns puts it; a namespace of its own,
// another document element or a file of another type stays as written.
TEST(MainStreamFeedTest, BareHtmlRootOfAnHtmlDocumentIsXhtml) {
  const std::string xhtml = "http://www.w3.org/1999/xhtml";
  // The first and fourth texts differ only in a written xmlns='': the empty declaration counts as
  // the document's own and is kept.
  struct Case {
    const char* text;
    bool html;
    std::string expected;
  } const kCases[] = {
      {"<html><body><p>a</p></body></html>", true, xhtml},
      {"<html><body><p>a</p></body></html>", false, ""},
      {"<html xmlns='urn:own'/>", true, "urn:own"},
      {"<html xmlns=''/>", true, ""},
      {"<h:html xmlns:h='urn:h'/>", true, "urn:h"},
      {"<body/>", true, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rootNamespace(c.text, c.html), c.expected);
  }
}

}  // namespace
}  // namespace pxf
