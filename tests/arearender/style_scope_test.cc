// Style scopes: the computed properties an element's scope resolves, the
// paints made of them, and the records shared with the enclosing scope.

#include "arearender/style_scope.h"

#include <gtest/gtest.h>

#include "area_document.h"
#include "arearender/area_renderer.h"
#include "arearender/paint_state.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace mrend {
namespace {

mdom::Node byId(const test::AreaDocument& document, const char* id) {
  return test::IdLink::find(document.root(), uft::String::fromCString(id));
}

TEST(StyleScopeTest, PropertiesPaintsAndReferences) {
  test::AreaDocument document(
      "<rvt:group xmlns:rvt='http://ns.trelvik.com/2004/rvt' id='outer' color='#ff0000' stroke-width='3'>"
      "<rvt:clip-path id='c'/><rvt:mask id='m' x='10%' width='7'/>"
      "<rvt:shape id='a' fill='currentColor' fill-opacity='1.7' stroke-opacity='-0.2' pointer-events='stroke' "
      "stroke-dasharray='1 2 3 4 5 6 7 8 9' stroke-linecap='round' stroke-linejoin='bevel' clip-path='url(#m)' "
      "mask='url(#c)' visibility='hidden'/>"
      "<rvt:shape id='b' fill='none' pointer-events='inherit' stroke-dasharray='1 2 3 4 5 6 7 8' "
      "clip-path='url(#c)' mask='url(#m)'/>"
      "<rvt:shape id='o' opacity='0.4'/></rvt:group>");
  ASSERT_TRUE(document.ok);
  // What the scopes copy goes with the pass's heap mark, before the document.
  quorrin::TransientHeapMark mark(quorrin::defaultAppContext().transientHeap());
  Renderer renderer{quorrin::defaultAppContext()};
  RenderPass pass(renderer, false);
  StyleScope root(pass);
  StyleScope outer(pass, byId(document, "outer"));
  {
    StyleScope a(pass, byId(document, "a"));
    ASSERT_NE(a.fill(), nullptr);
    ASSERT_NE(a.fill()->components, nullptr);
    EXPECT_EQ(a.fill()->components[0], 1);  // currentColor is the color: red
    EXPECT_EQ(a.fill()->components[1], 0);
    EXPECT_EQ(a.fillStroke().fillOpacity, 1);
    EXPECT_EQ(a.fillStroke().strokeOpacity, 0);
    EXPECT_EQ(a.fillStroke().pointerEvents, 6);
    EXPECT_EQ(a.fillStroke().dashArray.count(), 9);
    EXPECT_EQ(a.fillStroke().dashArray[8], 9);
    EXPECT_EQ(a.fillStroke().lineCap, quorrin::imaging::kCapRound);
    EXPECT_EQ(a.fillStroke().lineJoin, quorrin::imaging::kJoinBevel);
    EXPECT_EQ(a.paint().strokeWidth, 3);  // inherited
    EXPECT_TRUE(a.hidden());
    // A clip path must be a clip-path element, a mask a mask element.
    EXPECT_TRUE(a.effects().clipPathElement.isNull());
    EXPECT_TRUE(a.effects().maskElement.isNull());
  }
  {
    StyleScope b(pass, byId(document, "b"));
    EXPECT_EQ(b.fill(), nullptr);
    EXPECT_EQ(b.fillStroke().pointerEvents, 0);
    EXPECT_EQ(b.fillStroke().dashArray.count(), 8);
    EXPECT_EQ(b.effects().clipPathElement, byId(document, "c"));
    EXPECT_EQ(b.effects().maskElement, byId(document, "m"));
    EXPECT_FALSE(b.hidden());
  }
  {
    // Only an effect changes: the inherited records stay the enclosing ones.
    StyleScope o(pass, byId(document, "o"));
    EXPECT_FLOAT_EQ(o.effects().opacity, 0.4f);
    EXPECT_EQ(&o.paint(), &outer.paint());
    EXPECT_EQ(&o.fillStroke(), &outer.fillStroke());
    EXPECT_NE(&o.effects(), &outer.effects());
  }
  EXPECT_EQ(pass.current, &outer);
  // A percentage counts as a fraction, a plain number as itself.
  EXPECT_FLOAT_EQ(numberAttribute(byId(document, "m"), kMaskXAttribute, -1), 0.1f);
  EXPECT_FLOAT_EQ(numberAttribute(byId(document, "m"), kMaskWidthAttribute, -1), 7);
  EXPECT_FLOAT_EQ(numberAttribute(byId(document, "m"), kMaskYAttribute, -1), -1);
}

}  // namespace
}  // namespace mrend
