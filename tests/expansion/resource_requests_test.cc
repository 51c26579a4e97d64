// Resource requests of a document: one receiver per URL without fragment,
// the owner's refusal, the size limit, completion marking the nodes that
// asked, and URLs that leave the document's package.

#include "expansion/resource_requests.h"

#include <gtest/gtest.h>

#include "expansion_test_util.h"
#include "foundation/buffer.h"
#include "platform/package_roots.h"

namespace xda {
namespace {

using test::Expanded;

uft::Value url(const char* text) { return uft::URL::parse(uft::String::fromCString(text)); }

uft::Value bytes(const char* text) {
  return uft::Buffer::fromBytes(text, static_cast<uint32_t>(std::strlen(text)));
}

constexpr const char* kDocument =
    "<html xmlns='http://www.w3.org/1999/xhtml'><body><p>a</p><p>b</p></body></html>";

TEST(ResourceRequestsTest, FragmentsOfOneURLShareAReceiverThatMarksEveryNodeThatAsked) {
  Expanded doc(kDocument);
  mdom::Node a = test::at(doc.source.root, {0, 0, 0});
  mdom::Node b = test::at(doc.source.root, {0, 0, 1});
  Processor* processor = doc.processor.get();
  EXPECT_TRUE(resource_context::requestResource(processor, url("res:///f.ttf#one"), a,
                                                0xffffffffu).isNull());
  // A request without a node waits under null; the nodes after it are still
  // marked.
  EXPECT_TRUE(resource_context::requestResource(processor, url("res:///f.ttf"), mdom::Node(),
                                                0xffffffffu).isNull());
  EXPECT_TRUE(resource_context::requestResource(processor, url("res:///f.ttf#two"), b, 100)
                  .isNull());
  ASSERT_EQ(doc.owner.receivers.size(), 1u);
  EXPECT_EQ(doc.owner.maxSizes[0], resource_context::kMaxResourceSize);
  ResourceReceiver* receiver = doc.owner.receivers[0];
  EXPECT_EQ(uft::Buffer::length(receiver->receive(bytes("abc"))), 3u);
  EXPECT_FALSE(receiver->receive(uft::Value()).isNull()) << "a null chunk changes nothing";
  doc.source.dom->clearChanges();
  ASSERT_EQ(a.traversal()->changeFlags(a) & 1, 0);
  uft::Value data = receiver->complete();
  EXPECT_EQ(uft::Buffer::length(data), 3u);
  EXPECT_NE(a.traversal()->changeFlags(a) & 1, 0);
  EXPECT_NE(b.traversal()->changeFlags(b) & 1, 0);
  delete receiver;
  // The receiver left: the next request loads again.
  EXPECT_TRUE(resource_context::requestResource(processor, url("res:///f.ttf"), a, 10).isNull());
  ASSERT_EQ(doc.owner.receivers.size(), 2u);
  EXPECT_EQ(doc.owner.maxSizes[1], 10u);
  delete doc.owner.receivers[1];
}

TEST(ResourceRequestsTest, RefusalsLeaveNothingPendingAndBigResourcesAreDropped) {
  Expanded doc(kDocument);
  Processor* processor = doc.processor.get();
  doc.owner.refused.insert("res:///missing.css");
  mdom::Node p = test::at(doc.source.root, {0, 0, 0});
  EXPECT_TRUE(resource_context::requestResource(processor, url("res:///missing.css"), p, 99)
                  .isNull());
  EXPECT_TRUE(resource_context::requestResource(processor, url("res:///missing.css"), p, 99)
                  .isNull());
  EXPECT_EQ(doc.owner.requested.size(), 2u) << "a refusal keeps no receiver";
  EXPECT_TRUE(doc.owner.receivers.empty());

  EXPECT_TRUE(resource_context::requestResource(processor, url("res:///big.css"), p, 4).isNull());
  ASSERT_EQ(doc.owner.receivers.size(), 1u);
  ResourceReceiver* receiver = doc.owner.receivers[0];
  EXPECT_FALSE(receiver->receive(bytes("abc")).isNull());
  EXPECT_TRUE(receiver->receive(bytes("de")).isNull());
  EXPECT_TRUE(receiver->receive(bytes("f")).isNull()) << "once past the limit, never again";
  EXPECT_TRUE(receiver->complete().isNull());
  delete receiver;
}

TEST(ResourceRequestsTest, AReceiverOutlivesItsProcessorDetached) {
  ResourceReceiver* receiver = nullptr;
  {
    Expanded doc(kDocument);
    mdom::Node p = test::at(doc.source.root, {0, 0, 0});
    EXPECT_TRUE(resource_context::requestResource(doc.processor.get(), url("res:///f.ttf"), p, 9)
                    .isNull());
    ASSERT_EQ(doc.owner.receivers.size(), 1u);
    receiver = doc.owner.receivers[0];
  }
  EXPECT_FALSE(receiver->receive(bytes("x")).isNull());
  EXPECT_EQ(uft::Buffer::length(receiver->complete()), 1u);  // marks nothing
  delete receiver;
}

// A completed receiver has marked its nodes for good: a node that asks
// before the owner deletes it starts a load of its own instead of waiting
// in a set nothing marks again, and the processor may go in between.
TEST(ResourceRequestsTest, ACompletedReceiverLeavesThePendingRequests) {
  ResourceReceiver* finished = nullptr;
  ResourceReceiver* third = nullptr;
  {
    Expanded doc(kDocument);
    mdom::Node a = test::at(doc.source.root, {0, 0, 0});
    mdom::Node b = test::at(doc.source.root, {0, 0, 1});
    Processor* processor = doc.processor.get();
    EXPECT_TRUE(resource_context::requestResource(processor, url("res:///f.ttf"), a, 9).isNull());
    ASSERT_EQ(doc.owner.receivers.size(), 1u);
    finished = doc.owner.receivers[0];
    EXPECT_EQ(uft::Buffer::length(finished->receive(bytes("x"))), 1u);
    EXPECT_EQ(uft::Buffer::length(finished->complete()), 1u);
    EXPECT_EQ(processor->pendingResources().find(test::atom("res:///f.ttf")), nullptr);

    EXPECT_TRUE(resource_context::requestResource(processor, url("res:///f.ttf#x"), b, 9).isNull());
    ASSERT_EQ(doc.owner.receivers.size(), 2u) << "the node after completion loads anew";
    ResourceReceiver* second = doc.owner.receivers[1];
    doc.source.dom->clearChanges();
    (void)second->complete();
    EXPECT_EQ(a.traversal()->changeFlags(a) & 1, 0) << "marked by the first load only";
    EXPECT_NE(b.traversal()->changeFlags(b) & 1, 0);
    // A completed receiver going leaves the request pending after it.
    EXPECT_TRUE(resource_context::requestResource(processor, url("res:///f.ttf"), a, 9).isNull());
    ASSERT_EQ(doc.owner.receivers.size(), 3u);
    third = doc.owner.receivers[2];
    delete second;
    EXPECT_EQ(processor->pendingResources().find(test::atom("res:///f.ttf")), third);
  }
  // Deleted after their processor: the completed one and the detached one.
  delete finished;
  delete third;
}

TEST(ResourceRequestsTest, ResourcesStayInTheDocumentsPackage) {
  const struct {
    const char* document;
    const char* resource;
    bool allowed;
  } kCases[] = {
      {"file:///books/a/ch1.xhtml", "file:///books/a/style.css", true},
      {"file:///books/a/ch1.xhtml", "file:///books/a/css/style.css", true},
      {"file:///books/a/ch1.xhtml", "file:///books/b/style.css", false},
      {"file:///books/a/ch1.xhtml", "file:///etc/passwd", false},
      {"file:///books/a/ch1.xhtml", "http://example.com/a.css", false},
      {"epub://book-1/OEBPS/text/ch1.xhtml", "epub://book-1/OEBPS/css/a.css", true},
      {"epub://book-1/OEBPS/text/ch1.xhtml", "epub://book-2/OEBPS/css/a.css", false},
      {"epub://book-1/OEBPS/text/ch1.xhtml", "file:///etc/passwd", false},
      {"epub://book-1/OEBPS/text/ch1.xhtml", "javascript:alert(1)", false},
      {"epub://book-1/OEBPS/text/ch1.xhtml", "res:///userStyle.css", true},
      {"epub://book-1/OEBPS/text/ch1.xhtml", "data:text/css,p{}", true},
      {"", "file:///books/a/style.css", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.document) + " " + c.resource);
    uft::Value document = *c.document != '\0' ? url(c.document) : uft::Value();
    // The resource as a link resolves it against the document.
    uft::Value resource = document.isNull() ? url(c.resource)
                                            : uft::URL::resolve(document, url(c.resource));
    EXPECT_EQ(resource_context::isInsideDocumentPackage(document, resource), c.allowed);
  }
  // "..": resolution never climbs out of the package's root, and a loose
  // file's folder stays its own.
  uft::Value chapter = url("file:///books/a/ch1.xhtml");
  EXPECT_FALSE(resource_context::isInsideDocumentPackage(
      chapter, uft::URL::resolve(chapter, url("../../../etc/passwd"))));
}

// A chapter of an open package reads the whole package, every folder of
// it, and nothing beside the package; once the package closes, its URLs
// fall back to the folder rule of loose files.
TEST(ResourceRequestsTest, ChaptersOfAnOpenPackageReadTheWholePackage) {
  const std::string root = "file:///books/a.epub/";
  const uft::Value chapter = url("file:///books/a.epub/OPS/xhtml/ch1.xhtml");
  const struct {
    const char* resource;
    bool allowed;
  } kCases[] = {
      {"../css/vertical.css", true},
      {"../../OPS/images/p.png", true},
      {"ch2.xhtml#note", true},
      {"../../../a.epub.css", false},
      {"../../../other.epub/OPS/x.css", false},
      {"../../../../etc/passwd", false},
      {"http://example.com/a.css", false},
  };
  dpdoc::addPackageRoot(root);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.resource);
    EXPECT_EQ(resource_context::isInsideDocumentPackage(chapter, uft::URL::resolve(chapter, url(c.resource))),
              c.allowed);
  }
  dpdoc::removePackageRoot(root);
  EXPECT_FALSE(resource_context::isInsideDocumentPackage(chapter, uft::URL::resolve(chapter, url("../css/v.css"))));
}

}  // namespace
}  // namespace xda
