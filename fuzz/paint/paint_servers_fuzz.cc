// Arbitrary documents parsed into the engine's XML DOM; every gradient and
// pattern element of the renderer vocabulary is read (links followed,
// cycles and deep containers included) and turned into its paint sources
// over a small fill.
#include <cstdint>
#include <memory>
#include <vector>

#include "../../tests/dom/text_sink.h"
#include "dom/korvel_dom.h"
#include "dom/traversal.h"
#include "paint/document_paint.h"
#include "paint/paint_server_reader.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"
#include "vocabulary/known_name_services.h"

namespace {

void collectElements(const mdom::Node& node, std::vector<mdom::Node>* out) {
  std::vector<mdom::Node> open{node};
  while (!open.empty()) {
    mdom::Node parent = open.back();
    open.pop_back();
    for (int i = 0;; ++i) {
      mdom::Node child = parent;
      child.traversal()->moveToChild(child, i, true);
      if (child.isNull()) break;
      out->push_back(child);
      open.push_back(child);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorrin::imaging;
  std::unique_ptr<mdom::KorvelDOM> dom(mdom::KorvelDOM::create(0, 0));
  xda::registerKnownNames(*dom);
  if (!domtest::writeText(*dom, reinterpret_cast<const char*>(data), size)) return 0;
  mdom::Node root;
  dom->getRootNode(&root);
  std::vector<mdom::Node> elements;
  collectElements(root, &elements);
  quorrin::AppContext context;
  for (const mdom::Node& element : elements) {
    const int32_t id = elementIdOf(element);
    if (id != linearGradientId() && id != radialGradientId() && id != patternId()) continue;
    quorrin::TransientHeapMark mark(context.transientHeap());
    PatternServerAttributes pattern;
    readPatternAttributes(pattern, element);
    DocumentPaint paint;
    paint.server = element;
    PaintSources out;
    createGradientSource(context, paint, nullptr, out, (id & 0x100) != 0, Matrix{}, quorrin::IntRect{0, 0, 8, 8}, 1, nullptr);
  }
  return 0;
}
