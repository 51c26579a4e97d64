// The reading environment of a processor: viewport, page size, medium and
// page margins, kept in the splicing layer's environment.

#include <utility>

#include "dom/dom.h"
#include "dom/traversal.h"
#include "expansion/expander_dom.h"
#include "expansion/processor.h"
#include "expansion/splicer_dom.h"
#include "foundation/string.h"
#include "vocabulary/attribute_configs.h"

namespace xda {
namespace {

constexpr int32_t kWidthConfig = 120;
constexpr int32_t kHeightConfig = 121;

}  // namespace

void Processor::setViewportEnvironment(int mode, const uft::Value& pageWidth,
                                       const uft::Value& pageHeight) {
  if (m_splicerDOM == nullptr) return;
  bool automatic = mode == 4;
  m_splicerDOM->setEnvironmentValue(
      environmentConfig(EnvironmentKey::kPageWidth),
      automatic ? uft::String::atomFromCString("auto") : pageWidth);
  m_splicerDOM->setEnvironmentValue(
      environmentConfig(EnvironmentKey::kPageHeight),
      automatic ? uft::String::atomFromCString("indefinite") : pageHeight);
  if (m_owner == nullptr) return;
  unsigned width = 0;
  unsigned height = 0;
  m_owner->pageSize(&width, &height);
  m_splicerDOM->setEnvironmentValue(environmentConfig(EnvironmentKey::kWidth),
                                    uft::Value::fromFloat(static_cast<float>(width)));
  m_splicerDOM->setEnvironmentValue(environmentConfig(EnvironmentKey::kHeight),
                                    uft::Value::fromFloat(static_cast<float>(height)));
}

void Processor::setMedium(const uft::Value& medium) {
  if (medium == m_medium) return;
  m_medium = medium;
  if (m_expanderDOM != nullptr) m_expanderDOM->countChange();
  if (m_sourceDOM == nullptr) return;
  mdom::Node root;
  m_sourceDOM->getRootNode(&root);
  if (!root.isNull()) root.traversal()->markChanged(root, 3);
}

void Processor::setViewportInsets(float a, float b, float c, float d) {
  const float insets[4] = {a, b, c, d};
  bool same = true;
  for (int i = 0; i < 4; ++i) same = same && insets[i] == m_viewportInsets[i];
  if (same) return;
  for (int i = 0; i < 4; ++i) m_viewportInsets[i] = insets[i];
  const InsetsInterner interner = m_services.insetsInterner;
  if (m_splicerDOM == nullptr || interner == nullptr) return;
  m_splicerDOM->setEnvironmentValue(environmentConfig(EnvironmentKey::kPageMargin),
                                    interner(a, b, c, d));
}

void Processor::elementSize(int32_t nodeNumber, int32_t index, float* width, float* height) {
  const ResultServices* services = m_services.results;
  if (m_splicerDOM == nullptr || services == nullptr) return;
  m_expanderDOM->raiseAttributeCacheDepth();
  mdom::Node root;
  m_splicerDOM->getRootNode(&root);
  mdom::Node node = services->findNodeByNumberAndIndex(root, nodeNumber, index);
  if (!node.isNull()) {
    const std::pair<int32_t, float*> sides[] = {{kWidthConfig, width}, {kHeightConfig, height}};
    for (const auto& [ordinal, out] : sides) {
      uft::Value value;
      node.traversal()->getAttribute(&value, node, attributeConfig(ordinal));
      if (value.isFloat()) *out = value.asFloat();
    }
  }
  node.clear();
  root.clear();
  m_expanderDOM->lowerAttributeCacheDepth();
  if (m_expanderDOM->attributeCacheDepth() == 0) m_expanderDOM->resetCaches();
}

}  // namespace xda
