/*
 * Checks that requests made on a ReflowViewHost reach the client of the renderer created for its
 * document, and that the same calls can be made when no such client exists. Both tests open one
 * small chapter from memory and send a fixed series of requests; the first compares what the
 * recording client collected, in order.
 */
#include "reflow/reflow_view_host.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../test_renderer.h"
#include "document_client.h"
#include "foundation/string.h"
#include "platform/document_provider_registry.h"
#include "reflow/reflow_document.h"

namespace pxf {
namespace {

using reflow_test::DocumentClient;
using reflow_test::DocumentRef;
using reflow_test::RendererRef;

// Records what reaches the view.
class ViewClient final : public testrender::QuietRendererClient {
 public:
  void requestRepaint(int x0, int y0, int x1, int y1) override { repaints.push_back({x0, y0, x1, y1}); }
  void requestNavigation(const dp::String& url, const dp::String& target) override {
    navigations.push_back(testrender::textOf(url) + " " + (target.isNull() ? "-" : testrender::textOf(target)));
  }
  void reportRendererError(const dp::String& error) override { errors.push_back(testrender::textOf(error)); }

  std::vector<std::array<int, 4>> repaints;
  std::vector<std::string> navigations;
  std::vector<std::string> errors;
};

// The document is given a pointer to the client, so callers declare the client first and it is
// destroyed last.
DocumentRef openChapter(DocumentClient& client) {
  client.add("file:///book/c.xhtml", "application/xhtml+xml",
             "<html xmlns='http://www.w3.org/1999/xhtml'><body><p>text</p></body></html>");
  // Registered before createDocument, which picks the document's implementation by MIME type.
  registerReflowDocumentProvider();
  DocumentRef document(dpdoc::createDocument(&client, dp::String("application/xhtml+xml")));
  document->setURL(dp::String("file:///book/c.xhtml"));
  return document;
}

// The expectations in the first test depend on this order: two repaints, two navigations, then an
// empty and a non-empty error report, of which just the second is to arrive.
void sendEverything(ReflowViewHost& host) {
  host.invalidate(1, 2, 3, 4);
  host.invalidateAll();
  host.openLink(uft::String::fromCString("file:///book/d.xhtml#n"), uft::String::fromCString("_blank"));
  host.openLink(uft::String::fromCString("file:///book/e.xhtml"), uft::Value());
  host.reportPaintErrors("");
  host.reportPaintErrors("E_PAINT one");
}

TEST(ReflowViewHostTest, RequestsReachTheRenderersClient) {
  DocumentClient client;
  DocumentRef document = openChapter(client);
  auto* reflow = dynamic_cast<PXFDocument*>(document.get());
  ASSERT_NE(reflow, nullptr);
  // The host is built before any renderer exists, so the test also covers a renderer that is
  // attached later.
  ReflowViewHost host(*reflow);
  EXPECT_EQ(host.getBaseURL(), reflow->url());
  EXPECT_FALSE(host.getBaseURL().isNull());
  EXPECT_TRUE(host.canContinue());

  ViewClient view;
  RendererRef renderer(document->createRenderer(&view));
  ASSERT_TRUE(renderer);
  // Drops repaints requested during creation, since the comparison below is exact.
  view.repaints.clear();
  sendEverything(host);
  const std::vector<std::array<int, 4>> repaints = {
      {1, 2, 3, 4}, {dpdoc::kRepaintAllMin, dpdoc::kRepaintAllMin, dpdoc::kRepaintAllMax, dpdoc::kRepaintAllMax}};
  EXPECT_EQ(view.repaints, repaints);
  EXPECT_EQ(view.navigations, (std::vector<std::string>{"file:///book/d.xhtml#n _blank", "file:///book/e.xhtml -"}));
  EXPECT_EQ(view.errors, std::vector<std::string>{"E_PAINT one"});
}

// There is no recorder to compare here: the test passes if both rounds of requests return
// normally.
TEST(ReflowViewHostTest, WithoutAViewClientRequestsAreDropped) {
  DocumentClient client;
  DocumentRef document = openChapter(client);
  ReflowViewHost host(*dynamic_cast<PXFDocument*>(document.get()));
  // No renderer yet.
  sendEverything(host);
  // A renderer without a client.
  RendererRef renderer(document->createRenderer(nullptr));
  ASSERT_TRUE(renderer);
  sendEverything(host);
}

}  // namespace
}  // namespace pxf
