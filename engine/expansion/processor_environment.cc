#include "expansion/processor_environment.h"

#include <utility>

#include "dom/dom.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/expander_dom.h"
#include "expansion/splicer_dom.h"
#include "foundation/string.h"
#include "vocabulary/attribute_configs.h"

namespace xda {
namespace {

constexpr int32_t kWidthConfig = 120;
constexpr int32_t kHeightConfig = 121;

}  // namespace

ProcessorEnvironment::ProcessorEnvironment(Processor& processor)
    : m_processor(processor), m_medium(uft::String::atomFromCString("screen")) {}

void ProcessorEnvironment::setViewportEnvironment(int mode, const uft::Value& pageWidth, const uft::Value& pageHeight) {
  SplicerDOM* splicer = m_processor.splicerDOM();
  if (splicer == nullptr) return;
  bool automatic = mode == 4;
  splicer->setEnvironmentValue(environmentConfig(EnvironmentKey::kPageWidth),
                               automatic ? uft::String::atomFromCString("auto") : pageWidth);
  splicer->setEnvironmentValue(environmentConfig(EnvironmentKey::kPageHeight),
                               automatic ? uft::String::atomFromCString("indefinite") : pageHeight);
  ProcessorOwner* owner = m_processor.owner();
  if (owner == nullptr) return;
  unsigned width = 0;
  unsigned height = 0;
  owner->pageSize(&width, &height);
  splicer->setEnvironmentValue(environmentConfig(EnvironmentKey::kWidth),
                               uft::Value::fromFloat(static_cast<float>(width)));
  splicer->setEnvironmentValue(environmentConfig(EnvironmentKey::kHeight),
                               uft::Value::fromFloat(static_cast<float>(height)));
}

void ProcessorEnvironment::setMedium(const uft::Value& medium) {
  if (medium == m_medium) return;
  m_medium = medium;
  ExpanderDOM* expander = m_processor.expanderDOM();
  if (expander != nullptr) expander->countChange();
  mdom::DOM* source = m_processor.sourceDOM();
  if (source == nullptr) return;
  mdom::Node root;
  source->getRootNode(&root);
  if (!root.isNull()) root.traversal()->markChanged(root, 3);
}

void ProcessorEnvironment::setViewportInsets(float a, float b, float c, float d) {
  const float insets[4] = {a, b, c, d};
  bool same = true;
  for (int i = 0; i < 4; ++i) same = same && insets[i] == m_viewportInsets[i];
  if (same) return;
  for (int i = 0; i < 4; ++i) m_viewportInsets[i] = insets[i];
  const InsetsInterner interner = m_processor.services().insetsInterner;
  SplicerDOM* splicer = m_processor.splicerDOM();
  if (splicer == nullptr || interner == nullptr) return;
  splicer->setEnvironmentValue(environmentConfig(EnvironmentKey::kPageMargin), interner(a, b, c, d));
}

void ProcessorEnvironment::elementSize(int32_t nodeNumber, int32_t index, float* width, float* height) {
  const ResultServices* services = m_processor.services().results;
  SplicerDOM* splicer = m_processor.splicerDOM();
  if (splicer == nullptr || services == nullptr) return;
  ExpanderDOM* expander = m_processor.expanderDOM();
  expander->raiseAttributeCacheDepth();
  mdom::Node root;
  splicer->getRootNode(&root);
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
  expander->lowerAttributeCacheDepth();
  if (expander->attributeCacheDepth() == 0) expander->resetCaches();
}

}  // namespace xda
