#pragma once

#include <memory>

#include "dom/node_list.h"
#include "foundation/value.h"

namespace xda {

// One step of a path match: one way of continuing a path of source nodes
// through the content of one element. A step may have several
// alternatives, which it walks one by one.
class PathStep {
 public:
  virtual ~PathStep() = default;
  // Moves to the next alternative; false when there is none (the step is
  // then finished).
  virtual bool advance() = 0;
  // The nodes of the current alternative, outermost first (owned by the
  // step), or null.
  virtual mdom::NodeList* nodeList() = 0;
  // How many levels of the path the current alternative consumes.
  virtual int length() = 0;
  // True when the match ends with this step: the rest of the path is not
  // followed.
  virtual bool isFinal() = 0;
  // A value the step reports to whoever follows the path, or null.
  [[nodiscard]] virtual uft::Value value() = 0;
};

// The shared marker a transformer answers instead of a step to say that its
// element is matched as itself. Never destroyed, never advanced.
[[nodiscard]] PathStep* noPathStep();

// The step of one fixed alternative: an owned node list that one advance
// drops.
class NodePathStep final : public PathStep {
 public:
  explicit NodePathStep(std::unique_ptr<mdom::NodeList> list) : m_list(std::move(list)) {}

  bool advance() override;
  mdom::NodeList* nodeList() override { return m_list.get(); }
  int length() override { return 1; }
  bool isFinal() override { return false; }
  uft::Value value() override { return uft::Value(); }

 private:
  std::unique_ptr<mdom::NodeList> m_list;
};

}  // namespace xda
