/*
 * Shows that a dispatch of the post-update queue sends only what was queued before it began. The
 * listener under test logs the node it is called for and adds that node to the queue again, from
 * inside the dispatch. Its state lives in a struct value, and the descriptor's query function
 * supplies the accessor that handles the event.
 */
#include "expansion/post_update_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event_test_util.h"
#include "expansion/document_processor.h"
#include "expansion/event_dispatch.h"
#include "expansion/expander_dom.h"

namespace xda {
namespace {

using events::EventListenerRecord;

// A listener that logs each event and queues its node again.
struct Requeuer {
  // Borrowed from the test, so the vector has to exist for as long as events can reach the
  // listener.
  std::vector<std::string>* log;
  static const uft::StructDescriptor* descriptor();
};

class RequeuerAccessor final : public events::ExtEventListener {
 public:
  void handleEvent(const uft::Value& listener, Processor* processor, const mdom::Node& node, uint32_t,
                   const uft::Value&) const override {
    uft::structPayload<Requeuer>(listener, Requeuer::descriptor())->log->push_back(test::localName(node));
    uft::Value reference;
    node.traversal()->getReference(&reference, node, mdom::kStrongReference);
    processor->postUpdates().add(reference);
  }
};

// One static accessor can serve all listeners because it holds no state; the log comes from the
// listener value passed to handleEvent. For another interface the function returns false and
// leaves the output untouched.
bool queryRequeuer(const uft::StructDescriptor*, void*, const uft::Value& iface, void* out) {
  static const RequeuerAccessor accessor;
  if (iface.atomIndex() != uft::atoms::k_events__ExtEventListener__accessor) return false;
  *static_cast<const void**>(out) = static_cast<const events::ExtEventListener*>(&accessor);
  return true;
}

// Built once on first use, so each caller gets the same descriptor address.
const uft::StructDescriptor* Requeuer::descriptor() {
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record = uft::StructTypeOps<Requeuer>::make("test::Requeuer");
    record.query = queryRequeuer;
    return record;
  }();
  return &kDescriptor;
}

TEST(PostUpdateQueueTest, NodesQueuedWhileSendingWaitForTheNextDispatch) {
  test::Expanded doc("<html xmlns='http://www.w3.org/1999/xhtml'><body><div/></body></html>");
  std::vector<std::string> log;
  mdom::Node div = test::at(doc.source.root, {0, 0, 0});
  test::listen(
      div, doc.source.root,
      EventListenerRecord(postUpdateEventType(), uft::makeStruct<Requeuer>(Requeuer::descriptor(), Requeuer{&log}), 0));
  PostUpdateQueue& queue = doc.processor->postUpdates();
  // Having a listener is not enough: with nothing queued, no event goes out.
  queue.dispatch();
  EXPECT_TRUE(log.empty());

  // The listener sits on the source div, but the queue is given a reference to the expanded one.
  mdom::Node expandedDiv = test::at(doc.expandedRoot(), {0, 0, 0});
  uft::Value reference;
  expandedDiv.traversal()->getReference(&reference, expandedDiv, mdom::kStrongReference);
  queue.add(reference);
  queue.add(uft::Value());  // a null entry names no node
  // Each dispatch reaches the div once, though its listener queues it again.
  for (size_t round = 1; round <= 3; ++round) {
    queue.dispatch();
    // The log is not cleared between rounds, so round 3 expects three entries. A dispatch that
    // also took nodes added while it ran would log more than one per round.
    EXPECT_EQ(log, std::vector<std::string>(round, "div"));
  }
}

}  // namespace
}  // namespace xda
