// The processing step: the update pass, the writing mode, completion and
// the post-update events.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event_test_util.h"
#include "expansion/document_processor.h"
#include "expansion/event_dispatch.h"

namespace xda {
namespace {

using events::EventListenerRecord;

uft::Value dpdfName(uft::AtomIndex local) {
  return uft::QName::create(uft::predefinedAtom(uft::atoms::kNsVendor_2004_dpdf),
                            uft::predefinedAtom(uft::atoms::k_dpdf), uft::predefinedAtom(local));
}

TEST(ProcessingStepTest, FirstStepCompletesAndReadsTheWritingMode) {
  struct Case {
    const char* htmlMode;  // declared by a style sheet's rule; "" for none
    const char* bodyStyle;
    const char* want;
  };
  const Case cases[] = {
      {"", "", "horizontal-tb"},
      {"vertical-rl", "", "vertical-rl"},
      // The body's value overrides the root element's.
      {"", "-epub-writing-mode: vertical-rl", "vertical-rl"},
      {"vertical-rl", "-epub-writing-mode: horizontal-tb", "horizontal-tb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.htmlMode) + "|" + c.bodyStyle);
    test::Expanded doc(std::string("<html xmlns='http://www.w3.org/1999/xhtml'><head/><body style='") +
                       c.bodyStyle + "'><p/></body>" + test::kParentRule + "</html>");
    if (*c.htmlMode != 0) test::declare(test::at(doc.source.root, {0, 2}), "-epub-writing-mode", c.htmlMode);
    doc.processor->processingStep().setConfigured(false);
    EXPECT_EQ(doc.processor->processingStep().configureDocument(), 2);
    EXPECT_TRUE(doc.processor->processingStep().configured());
    EXPECT_EQ(test::textOf(doc.processor->writingMode()), c.want);
    // Later steps read it again and run the splicing layer's pending work.
    EXPECT_EQ(doc.processor->processingStep().configureDocument(), 2);
    EXPECT_EQ(test::textOf(doc.processor->writingMode()), c.want);
  }
}

TEST(ProcessingStepTest, UpdateWordsAndPostUpdateEvents) {
  test::Expanded doc(
      "<html xmlns='http://www.w3.org/1999/xhtml'><body><p/><div><span/></div></body></html>");
  std::vector<std::string> log;
  const uft::Value update = uft::predefinedAtom(uft::atoms::k_dpdf_update);
  const mdom::Node listeners[] = {test::at(doc.source.root, {0, 0, 0}),
                                  test::at(doc.source.root, {0, 0, 1}),
                                  test::at(doc.source.root, {0, 0, 1, 0})};
  for (const mdom::Node& node : listeners) {
    test::listen(node, doc.source.root,
                 EventListenerRecord(update, test::LoggingListener::make("u", 0, &log), 0));
  }
  // The div wants a post-update event.
  mdom::Node div = test::at(doc.source.root, {0, 0, 1});
  test::listen(div, doc.source.root,
               EventListenerRecord(dpdfName(uft::atoms::k_post_update),
                                   test::LoggingListener::make("post", 0, &log), 0));

  doc.processor->processingStep().configureDocument();
  doc.processor->processingStep().flushUpdates();
  log.clear();
  // The div was inserted: its word is 6, the span's below it 0.
  mdom::Node expandedDiv = test::at(doc.expandedRoot(), {0, 0, 1});
  expandedDiv.traversal()->markChanged(expandedDiv, mdom::kChangedInserted);
  doc.processor->processingStep().configureDocument();
  EXPECT_EQ(log, (std::vector<std::string>{"u@p:2/0", "u@div:2/6", "u@span:2/0"}));
  log.clear();
  // Everything below a new node counts as changed.
  expandedDiv.traversal()->markChanged(expandedDiv, mdom::kChangedNew);
  doc.processor->processingStep().configureDocument();
  EXPECT_EQ(log, (std::vector<std::string>{"u@p:2/0", "u@div:2/15", "u@span:2/15"}));

  // Each step queued the div once; the events go out once and the queue
  // empties.
  log.clear();
  doc.processor->postUpdates().dispatch();
  EXPECT_EQ(log, (std::vector<std::string>{"post@div:2", "post@div:2", "post@div:2"}));
  log.clear();
  doc.processor->postUpdates().dispatch();
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace xda
