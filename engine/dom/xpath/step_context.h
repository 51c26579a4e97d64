#pragma once

#include <deque>
#include <memory>
#include <utility>

#include "dom/xpath/context.h"
#include "dom/xpath/node_memo.h"

namespace xpath {

struct AxesNodeTest;
struct StepPayload;
struct VTable;

// The iterator of a location step within a Context, keyed by the step's
// expression: the input step (its child iterator) feeds the expression one
// input node at a time. Node-producing when the expression's kind is
// "nodeset", "attribute" or "namespace": it yields the expression's nodes
// from each input node. Otherwise a filter: it yields the input nodes for
// which the expression converts to true. Nothing is sorted or deduplicated,
// but for the following-sibling steps of the context's distinct path that
// no predicate reading position() or last() filters: such a step passes
// each sibling once over the whole chain, whatever the order of its input.
// An input node it passed, or one it took before, adds nothing, and a walk
// ends at the first sibling passed before, since every sibling after that
// one was passed then. A sibling taken as input but not passed yet is no
// such end: the walk passes it and goes on (to the sibling after it, passed
// by its own walk). So each node is answered once, and the walks of all
// the input cost one walk of each sibling list.
class StepContext final : public DynamicContext {
 public:
  StepContext(Context* context, const StepPayload* step);
  ~StepContext() override;

  // last(): the size of the current input sequence, read ahead when needed.
  int size() override;
  // Starts a sequence at node: position 0, size unknown, pending.
  void reset(const mdom::Node& node) override;

  // The next node into *cursor; false once at the end of the whole chain,
  // after which the next call starts again.
  bool next(mdom::Node* cursor);
  // The next nodes, at most capacity of them, into out: the nodes that as
  // many calls of next would give, without the work between calls when the
  // step is an axis step (its axis answers them in one go). out[0] is the
  // cursor as next takes it (the node delivered last). Answers how many;
  // fewer than capacity at the end of the whole chain (where next answers
  // false), after which the next call starts again.
  // positions, when given, receives the position after each node delivered
  // (what position() answers once next delivered that node).
  int nextNodes(mdom::Node* out, int capacity, int* positions = nullptr);
  // As nextNodes, counting the nodes instead of copying them out: *cursor is
  // the cursor of next and ends on the node delivered last.
  int countNodes(mdom::Node* cursor, int capacity);
  // Whether *node is one of the step's nodes ("true"/"false"), as a
  // pattern: the nodes the chain selects from the context node. Each call
  // starts afresh. May move *node.
  void match(uft::Value* out, mdom::Node* node);

  // The input's iterator, made (or taken over from the context) on first use;
  // null without input.
  StepContext* child();
  StepContext* existingChild() const { return m_child.get(); }
  // Takes ownership of the input's iterator (an earlier one is destroyed).
  void adoptChild(std::unique_ptr<StepContext> child);
  const uft::Value& input() const { return m_input; }

 private:
  bool producesNodes() const;
  // Whether the step filters its input nodes (it has input and yields no
  // nodes of its own).
  bool isFilter() const;
  // match for a filter. A predicate that tests the node alone is tested at
  // the node, the node must then be one of the input's; one that reads the
  // node's place is tested in the sequences that may hold the node.
  void matchFilter(uft::Value* out, mdom::Node* node);
  // match for a step that is no filter: the key's match entry moves *node
  // to each node from which the step reaches it, until one is the context
  // node (without input) or one of the input's nodes. With a sequence (see
  // m_baseSequence), that node must also be one from which the sequence
  // yields the node matched. Null when the key cannot tell where the step
  // reaches the node from (match then searches the chain's nodes).
  void matchReached(uft::Value* out, mdom::Node* node, const uft::Value& sequence);
  // Whether the input holds node ("true"/"false"); without input, whether
  // node is the context node.
  bool inputHolds(const mdom::Node& node);
  // Whether sequence, evaluated from node from, yields target.
  bool sequenceHolds(const uft::Value& sequence, const mdom::Node& from, const mdom::Node& target);
  // The work of one call of next: delivers nodes into out (one, or for an
  // axis step as many as its axis answers in a row, at most capacity); *ended
  // when it stopped where next answers false.
  // keep false: out is the cursor alone, the nodes are only counted.
  int pull(EvaluationScope& scope, mdom::Node* out, int capacity, bool keep, int* positions,
           bool* ended);
  bool takeInputNode(mdom::Node* cursor, bool* fromBuffer);
  // A filter takes its input nodes a batch at a time into m_lookAhead, as
  // the input's calls of next would give them, with their positions.
  bool takeInputBatch(StepContext* input, mdom::Node* cursor);

  mdom::Node m_start;
  mdom::Node m_cursor;
  bool m_pending = false;
  // A filter without input has delivered its node: the next call ends.
  bool m_deliveredOnce = false;
  // The look-ahead of size() reached the end of the input: once the buffered
  // nodes are delivered, the next pull ends instead of restarting the input.
  bool m_inputEnded = false;
  Context* m_context;
  // The key's value table, looked up once: the key never changes.
  const VTable* m_keyTable;
  // The key as an axis step, whose axis can answer several nodes at once;
  // null for other keys.
  const AxesNodeTest* m_axes;
  uft::Value m_input;
  std::unique_ptr<StepContext> m_child;
  // Input nodes read ahead, each with the input position it had: by size()
  // (to count the sequence) or a batch of a filter's input (taken as if the
  // input delivered it then: fresh).
  struct ReadAhead {
    mdom::Node node;
    int position;
    bool fresh;
  };
  std::deque<ReadAhead> m_lookAhead;
  // The nodes a step of the distinct path took as input and the siblings
  // its walks passed since its chain started, each marked as such; null for
  // every other step.
  std::unique_ptr<NodeMemo<uint8_t>> m_siblingMarks;
  // For a filter whose predicate reads the place of a node, the path that
  // gives the sequence it tests from one input node of its base (the first
  // step of its input that is no filter): its copy and those of the steps
  // down to the base, the base's input cut. Made by the first match.
  uft::Value m_baseSequence;
  // The chain as a path of its own (a copy of this step over the same
  // input), whose nodes match searches where matchReached cannot tell.
  // Made by the first such match.
  uft::Value m_chain;
};

}  // namespace xpath
