#include "dom/xpath/step_context.h"

#include <vector>

#include "dom/traversal.h"
#include "dom/xpath/axis_step.h"
#include "dom/xpath/axis_walkers.h"
#include "dom/xpath/sibling_count.h"
#include "dom/xpath/step.h"
#include "dom/xpath/value_protocol.h"
#include "dom/xpath/xpath_internal.h"

namespace xpath {
namespace {

// Whether step is a following-sibling step with input on the context's
// distinct path that no predicate reading the place of a node filters (the
// filters between it and the next axis step towards the path's end).
bool answersSiblingsOnce(const Context* context, const StepPayload* step) {
  const AxesNodeTest* axis = AxesNodeTest::fromValue(step->expression);
  if (axis == nullptr || axis->many == nullptr || step->input.isNull() ||
      !isAtom(axis->axisName, uft::atoms::k_following_sibling)) {
    return false;
  }
  bool placed = false;
  for (const StepPayload* at = StepPayload::fromValue(context->distinctPath()); at != nullptr;
       at = StepPayload::fromValue(at->input)) {
    if (at == step) return !placed;
    if (AxesNodeTest::fromValue(at->expression)) {
      placed = false;
    } else if (!testsNodeAlone(at->expression)) {
      placed = true;
    }
  }
  return false;
}

// The context in which a pattern evaluates a filter's sequence from one node:
// apart from the matching context, whose dynamic contexts are keyed by the
// same expressions and stand in the middle of the match, but with its
// resolver, option, text flag and dependency set, and reporting to it; the
// change flags of the nodes visited go back to it.
class SequenceContext final : public Context {
 public:
  SequenceContext(Context* matching, const mdom::Node& node)
      : Context(node, matching->option(), matching->resolver()), m_matching(matching) {
    setTextFlag(matching->textFlag());
    setDependencySet(matching->dependencySet());
  }
  ~SequenceContext() override {
    m_matching->addNodeFlags(nodeFlagUnion());
    if (maskedTextFlag() != 0) m_matching->setMaskedTextFlag(maskedTextFlag());
  }
  void reportError(const uft::Value& message) override { m_matching->reportError(message); }

 private:
  Context* m_matching;
};

// Whether step filters its input: it has input and its expression is no
// node set (as StepContext::isFilter).
bool isFilterStep(const StepPayload* step) {
  return !step->input.isNull() && !isNodeKind(valueKind(step->expression));
}

// The path that gives the sequence a filter over expression and input
// tests, from one input node of its base (the first step of its input that
// is no filter): the filter and the steps down to the base made anew, the
// base without input.
uft::Value sequenceFromBase(const uft::Value& expression, const uft::Value& input) {
  std::vector<const StepPayload*> below;
  const StepPayload* at = StepPayload::fromValue(input);
  for (; at != nullptr && isFilterStep(at); at = StepPayload::fromValue(at->input)) below.push_back(at);
  uft::Value made = at != nullptr ? StepPayload::makeFilterStep(at->expression) : uft::Value();
  for (auto step = below.rbegin(); step != below.rend(); ++step) {
    uft::Value filter = StepPayload::makeFilterStep((*step)->expression);
    StepPayload::fromValue(filter)->input = made;
    made = filter;
  }
  uft::Value filter = StepPayload::makeFilterStep(expression);
  StepPayload::fromValue(filter)->input = made;
  return filter;
}

// The marks of StepContext::m_siblingMarks: a node taken as input, a
// sibling a walk passed (a node may bear both).
constexpr uint8_t kTaken = 1;
constexpr uint8_t kPassed = 2;

}  // namespace

StepContext::StepContext(Context* context, const StepPayload* step)
    : DynamicContext(step->expression, true),
      m_context(context),
      m_keyTable(vtableOf(step->expression)),
      m_axes(AxesNodeTest::fromValue(step->expression)),
      m_input(step->input),
      m_siblingMarks(answersSiblingsOnce(context, step) ? std::make_unique<NodeMemo<uint8_t>>() : nullptr) {}

StepContext::~StepContext() = default;

bool StepContext::producesNodes() const { return isNodeKind(kind()); }

void StepContext::reset(const mdom::Node& node) {
  m_position = 0;
  m_size = -1;
  m_start = node;
  m_cursor = node;
  m_pending = true;
  // Read-ahead nodes are input nodes still to come: they stay buffered.
}

StepContext* StepContext::child() {
  if (m_child || m_input.isNull()) return m_child.get();
  const StepPayload* input = StepPayload::fromValue(m_input);
  if (!input) return nullptr;
  DynamicContext* found = m_context->dynamicContext(input->expression, false);
  if (found && found != this && found->isIterator()) {
    // The input's iterator was made earlier under another current context
    // and mapped: this iterator takes it over.
    std::unique_ptr<DynamicContext> taken = m_context->takeDynamicContext(input->expression);
    if (taken.get() == found) {
      m_child.reset(static_cast<StepContext*>(taken.release()));
      return m_child.get();
    }
    if (taken) m_context->putDynamicContext(input->expression, std::move(taken));
  }
  EvaluationScope scope(m_context, this);
  StepContext* made = m_context->registerDynamicContext(
      m_input, input->expression, std::make_unique<StepContext>(m_context, input));
  return m_child ? m_child.get() : made;
}

void StepContext::adoptChild(std::unique_ptr<StepContext> child) { m_child = std::move(child); }

bool StepContext::takeInputNode(mdom::Node* cursor, bool* fromBuffer) {
  *fromBuffer = false;
  if (!m_lookAhead.empty()) {
    ReadAhead& front = m_lookAhead.front();
    *cursor = std::move(front.node);
    // The input iterator stands at the position this node had when it was
    // read ahead, so position() and the restart test see the right number.
    if (m_child) m_child->setPosition(front.position);
    *fromBuffer = !front.fresh;
    m_lookAhead.pop_front();
    return true;
  }
  if (m_inputEnded) {
    m_inputEnded = false;
    return false;
  }
  StepContext* input = child();
  if (input == nullptr) return false;
  if (!producesNodes()) return takeInputBatch(input, cursor);
  return input->next(cursor);
}

bool StepContext::takeInputBatch(StepContext* input, mdom::Node* cursor) {
  // The nodes as many calls of next would give them, one after the other
  // (the walk between them run in one go); fewer at the end of the input,
  // where next would answer false after them.
  constexpr int kBatch = 16;
  mdom::Node nodes[kBatch];
  int positions[kBatch];
  nodes[0] = *cursor;
  int taken = input->nextNodes(nodes, kBatch, positions);
  if (taken == 0) return false;
  if (taken < kBatch) m_inputEnded = true;
  for (int i = 1; i < taken; ++i) {
    m_lookAhead.push_back(ReadAhead{std::move(nodes[i]), positions[i], true});
  }
  *cursor = std::move(nodes[0]);
  input->setPosition(positions[0]);
  return true;
}

bool StepContext::next(mdom::Node* cursor) { return nextNodes(cursor, 1) == 1; }

int StepContext::nextNodes(mdom::Node* out, int capacity, int* positions) {
  int delivered = 0;
  bool ended = false;
  while (delivered < capacity && !ended) {
    // Each pull in the scope a call of next would have, with the cursor a
    // caller of next would hold: the node delivered last.
    if (delivered > 0) assignNode(out[delivered], out[delivered - 1]);
    EvaluationScope scope(m_context, this, m_start);
    delivered += pull(scope, out + delivered, capacity - delivered, true,
                      positions != nullptr ? positions + delivered : nullptr, &ended);
  }
  return delivered;
}

int StepContext::countNodes(mdom::Node* cursor, int capacity) {
  int delivered = 0;
  bool ended = false;
  while (delivered < capacity && !ended) {
    EvaluationScope scope(m_context, this, m_start);
    delivered += pull(scope, cursor, capacity - delivered, false, nullptr, &ended);
  }
  return delivered;
}

int StepContext::pull(EvaluationScope& scope, mdom::Node* out, int capacity, bool keep,
                      int* positions, bool* ended) {
  // The cursor (out[delivered], or out alone when counting): the input node
  // taken, then the node delivered.
  int delivered = 0;
  *ended = true;
  if (m_input.isNull() && !m_pending) {
    if (m_deliveredOnce) {
      m_deliveredOnce = false;
      return 0;
    }
    reset(m_context->node());
  }
  for (;;) {
    mdom::Node* cursor = keep ? out + delivered : out;
    if (!m_pending) {
      if (m_input.isNull()) return delivered;
      bool fromBuffer = false;
      if (!takeInputNode(cursor, &fromBuffer)) {
        // The chain ends: the next call starts it again.
        if (m_siblingMarks) m_siblingMarks->clear();
        return delivered;
      }
      if (m_siblingMarks && keep) {
        // Taken before, or passed by an earlier walk, which passed every
        // sibling after it too: it adds nothing.
        if (m_siblingMarks->find(*cursor) != nullptr) {
          *cursor = mdom::Node();
          continue;
        }
        m_siblingMarks->set(*cursor, kTaken);
      }
      if (producesNodes()) {
        reset(*cursor);
        scope.setNode(*cursor);
      } else if (m_child && m_child->position() == 1 && (!fromBuffer || m_lookAhead.empty())) {
        reset(*cursor);
      } else {
        m_cursor = *cursor;
        m_pending = true;
      }
    }
    bool deliver = false;
    if (producesNodes()) {
      if (axes::ManyFn many = m_axes ? m_axes->many : nullptr) {
        // The axis answers as many nodes as it has, up to the room left.
        int room = capacity - delivered;
        int answered = 0;
        if (m_siblingMarks && keep) {
          // A sibling only taken as input is still one of this walk's nodes.
          answered = axes::followingSiblingsOnce(key(), m_context, &m_cursor, *m_siblingMarks, kPassed,
                                                 cursor, room);
        } else {
          answered = many(key(), m_context, &m_cursor, m_position == 0, keep ? cursor : nullptr, room);
        }
        if (positions != nullptr) {
          for (int i = 0; i < answered; ++i) positions[delivered + i] = m_position + i + 1;
        }
        m_position += answered;
        delivered += answered;
        // Counting, the cursor still ends on the node delivered last.
        if (!keep && answered > 0) *cursor = m_cursor;
        if (delivered == capacity) {
          // The walk goes on at the next call.
          *ended = false;
          return delivered;
        }
        m_pending = false;
        *(keep ? out + delivered : out) = mdom::Node();
        continue;
      }
      deliver = m_keyTable && m_keyTable->next && m_keyTable->next(key(), m_context, &m_cursor);
      if (!deliver) m_pending = false;
    } else {
      // The key's record, looked up once, converts it (what convertValue
      // finds for an expression; strings and numbers have none).
      deliver = holdsAt(m_keyTable, key(), m_cursor, m_context, this);
      m_pending = false;
      if (m_input.isNull()) m_deliveredOnce = deliver;
    }
    if (deliver) {
      assignNode(*cursor, m_cursor);
      ++m_position;
      if (positions != nullptr) positions[delivered] = m_position;
      *ended = false;
      return delivered + 1;
    }
    *cursor = mdom::Node();
  }
}

int StepContext::size() {
  if (m_size != -1) return m_size;
  StepContext* input = child();
  if (!input) {
    // Without input the step applies to the context node alone.
    m_size = 1;
    return m_size;
  }
  // The rest of the current input sequence: the nodes already read ahead
  // (a batch of the input), then as many as the input still gives, until a
  // node starts the next sequence (position 1) or the input ends.
  // The input's position stays that of the node under test; each node read
  // ahead keeps its own, given back when it is delivered.
  int count = input->position();
  int underTest = input->position();
  for (const ReadAhead& ahead : m_lookAhead) {
    if (ahead.position < 2) {
      m_size = count;
      return count;
    }
    ++count;
  }
  if (m_inputEnded) {
    m_size = count;
    return count;
  }
  // The input goes on from the node it delivered last, at that position.
  mdom::Node pulled = m_lookAhead.empty() ? m_cursor : m_lookAhead.back().node;
  if (!m_lookAhead.empty()) input->setPosition(m_lookAhead.back().position);
  for (;;) {
    if (!input->next(&pulled)) {
      m_inputEnded = true;
      break;
    }
    m_lookAhead.push_back(ReadAhead{pulled, input->position(), false});
    if (input->position() < 2) break;
    ++count;
  }
  input->setPosition(underTest);
  m_size = count;
  return count;
}

void StepContext::match(uft::Value* out, mdom::Node* node) {
  const mdom::Node target = *node;
  if (isFilter()) {
    matchFilter(out, node);
  } else {
    matchReached(out, node, uft::Value());
  }
  if (!out->isNull()) return;
  // A step of the chain cannot tell from which nodes the node is reached:
  // the chain's nodes are selected from the context node apart from the
  // matching context (whose iterators for the same expressions stand in the
  // middle of this match) and searched for the node.
  if (m_chain.isNull()) {
    m_chain = StepPayload::makeFilterStep(key());
    StepPayload::fromValue(m_chain)->input = m_input;
  }
  *out = boolAtom(sequenceHolds(m_chain, m_context->node(), target));
}

bool StepContext::isFilter() const { return !producesNodes() && !m_input.isNull(); }

void StepContext::matchFilter(uft::Value* out, mdom::Node* node) {
  StepContext* input = child();
  if (testsNodeAlone(key())) {
    // Tested as the filter tests its input nodes, the node being one.
    if (input == nullptr || !holdsAt(m_keyTable, key(), *node, m_context, this)) {
      *out = boolAtom(false);
      return;
    }
    input->match(out, node);
    return;
  }
  // The predicate reads the node's place, which only the sequence the
  // filter tests gives: the base's nodes from one of its input nodes,
  // through the filters between.
  StepContext* base = input;
  while (base != nullptr && base->isFilter()) base = base->child();
  if (base == nullptr) {
    *out = boolAtom(false);
    return;
  }
  if (m_baseSequence.isNull()) m_baseSequence = sequenceFromBase(key(), m_input);
  base->matchReached(out, node, m_baseSequence);
}

void StepContext::matchReached(uft::Value* out, mdom::Node* node, const uft::Value& sequence) {
  // Only a key with a match entry of its own tells from which nodes the step
  // reaches the node: a path as the key leaves it where its last step
  // started from, a union's entry gives no answer, some axes have none, and
  // the entries of the parent and ancestor axes walk elements only, so they
  // never find the attributes an input of the step may give.
  const auto walksElementsOnly = [](axes::MatchFn match) {
    return match == axes::matchParent || match == axes::matchAncestor || match == axes::matchAncestorOrSelf;
  };
  if (m_keyTable == nullptr || m_keyTable->match == nullptr || walksElementsOnly(m_keyTable->match) ||
      StepPayload::fromValue(key())) {
    *out = uft::Value();
    return;
  }
  const mdom::Node target = *node;
  // Each match asks the key's match entry afresh: its first answer is the
  // one at position 0.
  m_position = 0;
  FocusScope scope(m_context, this, mdom::Node());
  mdom::Node previous;
  for (;;) {
    // The entry moves the node to the next node from which the step would
    // reach it, or answers that there is none. One that gives the node it
    // gave last has no other.
    uft::Value answer;
    m_keyTable->match(&answer, key(), m_context, node);
    if (!answer.isTrue() || node->sameNode(previous)) {
      *out = answer.isTrue() ? boolAtom(false) : answer;
      return;
    }
    previous = *node;
    ++m_position;
    if (inputHolds(*node) && (sequence.isNull() || sequenceHolds(sequence, *node, target))) {
      *out = boolAtom(true);
      return;
    }
  }
}

bool StepContext::inputHolds(const mdom::Node& node) {
  if (m_input.isNull()) return node.sameNode(m_context->node());
  StepContext* input = child();
  if (input == nullptr) return false;
  mdom::Node moved = node;
  uft::Value answer;
  input->match(&answer, &moved);
  return answer.isTrue();
}

bool StepContext::sequenceHolds(const uft::Value& sequence, const mdom::Node& from,
                                const mdom::Node& target) {
  SequenceContext separate(m_context, from);
  mdom::Node cursor;
  while (mdom::Node::nextValueNode(&cursor, sequence, &separate)) {
    if (cursor.sameNode(target)) return true;
  }
  return false;
}

}  // namespace xpath
