// The layout engine makes the layout object of every formatting root that
// the definitions give a layout root transformer.

#include "expansion/layout_transformer.h"
#include "layout/formatting_root_hook.h"

namespace layout {
namespace {

LayoutHook* makeFormattingRootHook() { return new FormattingRootHook(); }

[[maybe_unused]] const bool g_makerInstalled =
    (xda::installLayoutRootMaker(makeFormattingRootHook), true);

}  // namespace
}  // namespace layout
