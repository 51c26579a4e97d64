#include "dom/xpath/sibling_count.h"

#include <algorithm>

#include "dom/node.h"
#include "dom/traversal.h"
#include "dom/xpath/axis_step.h"
#include "dom/xpath/axis_walkers.h"
#include "dom/xpath/context.h"
#include "dom/xpath/step.h"
#include "dom/xpath/value_protocol.h"
#include "dom/xpath/xpath_internal.h"

namespace xpath {
namespace {

using uft::Value;

// A sibling path read apart: its axis step, the direction of its walk, and
// its predicates, innermost first.
struct SiblingPath {
  const Value* axisStep = nullptr;
  const AxesNodeTest* test = nullptr;
  int direction = 0;
  std::vector<const Value*> predicates;

  // Whether the path yields sibling: its node test, then each predicate.
  bool yields(const mdom::Node& sibling, Context* context) const {
    if (!axes::passesNodeTest(*axisStep, context, sibling)) return false;
    for (const Value* predicate : predicates) {
      if (!holdsAt(vtableOf(*predicate), *predicate, sibling, context, nullptr)) return false;
    }
    return true;
  }
};

bool readSiblingPath(const Value& argument, SiblingPath* path) {
  const StepPayload* step = StepPayload::fromValue(argument);
  for (; step != nullptr && !step->input.isNull(); step = StepPayload::fromValue(step->input)) {
    const Value& predicate = step->expression;
    if (!testsNodeAlone(predicate)) return false;
    path->predicates.push_back(&predicate);
  }
  if (step == nullptr) return false;
  path->test = AxesNodeTest::fromValue(step->expression);
  if (path->test == nullptr) return false;
  if (isAtom(path->test->axisName, uft::atoms::k_preceding_sibling)) {
    path->direction = -1;
  } else if (isAtom(path->test->axisName, uft::atoms::k_following_sibling)) {
    path->direction = 1;
  } else {
    return false;
  }
  path->axisStep = &step->expression;
  std::reverse(path->predicates.begin(), path->predicates.end());
  return true;
}

}  // namespace

bool testsNodeAlone(const Value& predicate) {
  return valueKind(predicate) == uft::atoms::k_boolean &&
         valueDependencies(predicate, kPlaceDependencies, nullptr) == 0;
}

std::optional<int32_t> SiblingCounts::count(const Value& argument, const mdom::Node& node, Context* context) {
  SiblingPath path;
  if (!readSiblingPath(argument, &path)) return std::nullopt;
  if (!axes::hasSiblings(node)) return 0;
  const uintptr_t tag = argument.word();
  if (const int32_t* known = m_counts.find(node, tag)) return *known;
  if (std::find(m_paths.begin(), m_paths.end(), argument) == m_paths.end()) {
    m_paths.push_back(argument);
  }
  // The walk goes on to the first sibling whose count is known (or to the
  // last one); the counts of the siblings passed then follow back from it.
  struct Walked {
    mdom::Node node;
    bool yielded;
  };
  std::vector<Walked> walked;
  int32_t count = 0;
  bool lastKnown = false;
  for (mdom::Node sibling = node;;) {
    sibling.traversal()->moveToSibling(sibling, path.direction, path.test->elementsOnly);
    if (sibling.isNull()) break;
    walked.push_back(Walked{sibling, path.yields(sibling, context)});
    if (const int32_t* known = m_counts.find(sibling, tag)) {
      count = *known;
      lastKnown = true;
      break;
    }
  }
  // count is the count of walked[i] on entry to each round.
  for (size_t i = walked.size(); i-- > 0;) {
    if (i + 1 < walked.size() || !lastKnown) m_counts.set(walked[i].node, count, tag);
    count += walked[i].yielded ? 1 : 0;
  }
  m_counts.set(node, count, tag);
  return count;
}

}  // namespace xpath
