/*
 * Searches depth-first for the ways a source path can lie in the splicing layer. The constructor
 * already runs the first search through fill(), and advance() resumes it by letting
 * backtrackFrom() move the deepest step that has another alternative. They share m_entries, one
 * entry per path level, with m_limit as the number of levels the current occurrence covers.
 * Occurrence copies nothing and reads those entries and their steps on demand, so its answers
 * change with the next advance().
 */
#include "expansion/path_matcher.h"

#include <algorithm>

#include "dom/traversal.h"
#include "expansion/splicer_dom.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

constexpr NameId kNoopId = nameIdOf(kXdaNoop);
// Bound of the fills of one match: transformers may offer alternatives
// without end, and document data must not keep the matcher busy for ever.
constexpr int kMaxFillRounds = 1 << 16;

class NoStep final : public PathStep {
 public:
  bool advance() override { return false; }
  mdom::NodeList* nodeList() override { return nullptr; }
  int length() override { return 0; }
  bool isFinal() override { return false; }
  uft::Value value() override { return uft::Value(); }
};

}  // namespace

PathStep* noPathStep() {
  static NoStep marker;
  return &marker;
}

std::unique_ptr<PathMatcher> PathMatcher::create(mdom::NodeList& path, int start,
                                                 const mdom::Node& startNode,
                                                 PositionContext* context) {
  auto matcher = std::make_unique<PathMatcher>(path, start, startNode, context);
  if (matcher->nodeList() == nullptr) return nullptr;
  return matcher;
}

// Level k stands for path item k + start: a path of 5 nodes with start 2 gives 3 levels, for items
// 2 to 4. A start at or past the end gives no levels, and no fill is tried.
PathMatcher::PathMatcher(mdom::NodeList& path, int start, const mdom::Node& startNode,
                         PositionContext* context)
    : m_path(path),
      m_start(start),
      m_total(std::max(0, path.length() - start)),
      m_limit(m_total),
      m_context(context) {
  m_entries.resize(static_cast<size_t>(m_total));
  if (m_total == 0 || startNode.isNull() || !fill(0, startNode, false)) releaseAll();
}

PathMatcher::~PathMatcher() { releaseAll(); }

bool PathMatcher::hasStep(const Entry& entry) {
  return entry.step != nullptr && entry.step != noPathStep();
}

// The marker is one static object shared by all matchers, so it is forgotten here but not deleted.
void PathMatcher::dropStep(Entry& entry) {
  if (hasStep(entry)) delete entry.step;
  entry.step = nullptr;
}

void PathMatcher::releaseAll() {
  for (Entry& entry : m_entries) dropStep(entry);
  m_entries.clear();
  m_total = 0;
  m_limit = 0;
}

// Goes from the deepest level outwards, so the latest choice varies first. Levels passed lose
// their step, which makes fill() ask the transformer afresh when it reaches them again under
// another outer choice.
int PathMatcher::backtrackFrom(int from) {
  for (int level = std::min(from, m_total - 1); level >= 0; --level) {
    Entry& entry = m_entries[static_cast<size_t>(level)];
    if (hasStep(entry) && entry.step->advance()) return level;
    dropStep(entry);
  }
  return -1;
}

bool PathMatcher::fill(int level, mdom::Node node, bool continued) {
  for (int round = 0; round < kMaxFillRounds; ++round) {
    auto* splice = dynamic_cast<SplicerTraversal*>(node.traversal());
    const ExpansionRule* rule = splice != nullptr ? splice->ruleOf(node) : nullptr;
    bool dead = splice == nullptr || node.isNull() ||
                static_cast<NameId>(splice->nodeType(node)) == kNoopId;
    Entry& entry = m_entries[static_cast<size_t>(level)];
    PathStep* step = nullptr;
    // The last level has no rest of the path to place, so no transformer is asked there.
    if (!dead && isTransformed(rule, *splice) && level < m_total - 1) {
      // A step still present was just advanced by backtrackFrom(); asking for a new one would
      // start its alternatives over.
      if (entry.step == nullptr) {
        entry.step = rule->transformer.object->pathStep(rule->contentMode, m_path,
                                                        level + m_start, node, m_context);
      }
      step = entry.step;
      dead = step == nullptr;
    }
    if (!dead && hasStep(entry)) {
      mdom::NodeList* list = step->nodeList();
      int consumed = list != nullptr ? step->length() : -1;
      // A step that consumes nothing and goes on would be asked again for
      // the same level without end.
      dead = list == nullptr || consumed < 0 || (consumed == 0 && !step->isFinal());
      if (!dead) {
        entry.node = node;
        entry.continued = continued;
        // The step's last node stands for the level it leads to: a step at level 1 that consumes 2
        // resumes at level 3 with that node, and level 2 holds no step.
        level = std::min(level + consumed, m_limit);
        mdom::Node last;
        list->last(&last);
        if (level == m_limit) return true;
        if (step->isFinal()) {
          m_limit = level;
          return true;
        }
        node = std::move(last);
        continued = true;
        continue;
      }
    }
    if (!dead) {
      entry.node = node;
      entry.continued = continued;
      if (++level == m_total) return true;
      mdom::Node next;
      // The path hands out source nodes, while the next round accepts only a node whose traversal
      // is a SplicerTraversal, so the child has to pass through the splice first.
      m_path.item(&next, level + m_start);
      if (next.isNull()) {
        dead = true;
      } else if (rule != nullptr && rule->contentMode != splice->mode()) {
        splice->enterChildSplice(next, node, rule->contentMode);
        node = std::move(next);
      } else {
        splice->adoptNode(next);
        node = std::move(next);
      }
      continued = false;
      if (!dead) continue;
    }
    level = backtrackFrom(level);
    if (level < 0) {
      releaseAll();
      return false;
    }
    const Entry& resume = m_entries[static_cast<size_t>(level)];
    node = resume.node;
    continued = resume.continued;
  }
  // Running out of rounds gives up the whole match, not just this branch: m_total becomes 0, so
  // later advance() calls return false at once.
  releaseAll();
  return false;
}

bool PathMatcher::advance() {
  if (m_total == 0) return false;
  // A final step may have cut the previous occurrence short; the next one is measured against the
  // full path again.
  m_limit = m_total;
  int level = backtrackFrom(m_total - 1);
  if (level < 0) {
    releaseAll();
    return false;
  }
  const Entry& resume = m_entries[static_cast<size_t>(level)];
  return fill(level, resume.node, resume.continued);
}

PathMatcher::Entry* PathMatcher::finalStepEntry() {
  for (int level = 0; level < m_limit;) {
    Entry& entry = m_entries[static_cast<size_t>(level)];
    if (!hasStep(entry)) {
      ++level;
      continue;
    }
    int consumed = entry.step->length();
    if (level + consumed >= m_total) return &entry;
    level += std::max(consumed, 1);
  }
  return nullptr;
}

uft::Value PathMatcher::value() {
  Entry* entry = finalStepEntry();
  return entry != nullptr ? entry->step->value() : uft::Value();
}

// A step entry stands for its own node plus its list, but the list's last node is also the next
// entry's node and is counted there. A plain level, a step with 3 nodes and a plain level give 1 +
// 3 + 1 = 5. When the step comes last, no entry follows to count that node, hence the extra one.
int PathMatcher::Occurrence::length() {
  const std::vector<Entry>& entries = m_matcher->m_entries;
  int count = 0;
  bool lastHadStep = false;
  for (int level = 0; level < m_matcher->m_limit;) {
    const Entry& entry = entries[static_cast<size_t>(level)];
    lastHadStep = hasStep(entry);
    if (!lastHadStep) {
      ++count;
      ++level;
      continue;
    }
    count += entry.step->nodeList()->length();
    level += std::max(entry.step->length(), 1);
  }
  return lastHadStep ? count + 1 : count;
}

void PathMatcher::Occurrence::item(mdom::Node* out, int index) {
  const std::vector<Entry>& entries = m_matcher->m_entries;
  for (int level = 0; level < m_matcher->m_limit && index >= 0;) {
    const Entry& entry = entries[static_cast<size_t>(level)];
    if (index == 0) {
      *out = entry.node;
      return;
    }
    if (!hasStep(entry)) {
      --index;
      ++level;
      continue;
    }
    mdom::NodeList* list = entry.step->nodeList();
    int size = list->length();
    // Relative to this entry, its own node is 0 and the list's nodes are 1 to size. Position size
    // is the next entry's 0, so only size is subtracted when moving on.
    if (size >= index) {
      list->item(out, index - 1);
      return;
    }
    index -= size;
    level += std::max(entry.step->length(), 1);
  }
  *out = mdom::Node();
}

void PathMatcher::Occurrence::last(mdom::Node* out) {
  int limit = m_matcher->m_limit;
  if (limit == 0) {
    *out = mdom::Node();
    return;
  }
  if (Entry* entry = m_matcher->finalStepEntry()) {
    entry->step->nodeList()->last(out);
    return;
  }
  *out = m_matcher->m_entries[static_cast<size_t>(limit - 1)].node;
}

}  // namespace xda
