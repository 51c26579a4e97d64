/*
 * Supplies base answers for transformers with no further work and no identifiers.
 */
#include "vocabulary/transformer.h"

#include "dom/node.h"

namespace xda {

int Transformer::process(const mdom::Node&, int) { return 2; }

bool Transformer::nodeById(int, mdom::Traversal&, mdom::Node& node, const uft::Value&) {
  node = mdom::Node();
  return false;
}

}  // namespace xda
