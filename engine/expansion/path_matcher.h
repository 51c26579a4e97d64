#pragma once

#include <memory>
#include <vector>

#include "dom/node.h"
#include "dom/node_list.h"
#include "expansion/path_step.h"

namespace xda {

struct PositionContext;

// Finds the places of a source node in the splicing layer. Given the path of
// nodes from a starting node down to the source node (outermost first) and
// the starting node in the splicing layer, it walks the path level by level,
// asks the transformers on the way how they place the rest of the path, and
// produces one occurrence at a time, backtracking to the next on request.
// The path and the context must outlive the matcher; the matcher owns the
// steps the transformers hand it. Being a step itself, it can serve a
// transformer that nests a match.
class PathMatcher final : public PathStep {
 public:
  // A matcher on its first occurrence, or null when there is none.
  [[nodiscard]] static std::unique_ptr<PathMatcher> create(mdom::NodeList& path, int start,
                                                           const mdom::Node& startNode,
                                                           PositionContext* context);
  PathMatcher(mdom::NodeList& path, int start, const mdom::Node& startNode,
              PositionContext* context);
  PathMatcher(const PathMatcher&) = delete;
  PathMatcher& operator=(const PathMatcher&) = delete;
  ~PathMatcher() override;

  // The next occurrence; false (and no node list) when there is none.
  bool advance() override;
  // The nodes of the current occurrence, or null when there is none.
  mdom::NodeList* nodeList() override { return m_limit > 0 ? &m_occurrence : nullptr; }
  // The levels matched, minus one.
  int length() override { return m_limit - 1; }
  // True when the match stopped before the end of the path.
  bool isFinal() override { return m_limit < m_total; }
  // The value of the step that placed the end of the path, or null.
  [[nodiscard]] uft::Value value() override;

 private:
  struct Entry {
    mdom::Node node;  // matched at this level, in the splicing layer
    PathStep* step = nullptr;  // owned unless it is the no-step marker
    bool continued = false;    // reached as the last node of the previous step
  };

  // The current occurrence as a node list.
  class Occurrence final : public mdom::NodeList {
   public:
    explicit Occurrence(PathMatcher* matcher) : m_matcher(matcher) {}
    int length() override;
    void item(mdom::Node* out, int index) override;
    void last(mdom::Node* out) override;

   private:
    PathMatcher* m_matcher;
  };

  // Fills the levels from level with node; false (everything released)
  // when no occurrence is left.
  bool fill(int level, mdom::Node node, bool continued);
  // The level to resume from after advancing its step, or -1 when no step
  // below from can advance (steps passed are destroyed).
  int backtrackFrom(int from);
  void dropStep(Entry& entry);
  void releaseAll();
  // True when the entry's step is a real one (neither none nor the marker).
  static bool hasStep(const Entry& entry);
  // The entry whose step places the end of the path, or null.
  Entry* finalStepEntry();

  mdom::NodeList& m_path;
  int m_start;
  std::vector<Entry> m_entries;
  int m_total;
  int m_limit;
  PositionContext* m_context;
  Occurrence m_occurrence{this};
};

}  // namespace xda
