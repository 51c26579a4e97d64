// Locations made from nodes of the layers above the expanded tree, and
// their order.

#include "reflow/reflow_location.h"

#include <gtest/gtest.h>

#include "chapter_text_fixture.h"
#include "dom/traversal.h"
#include "expansion/splicer_dom.h"

namespace pxf {
namespace {

using test::Chapter;
using test::child;

TEST(ReflowLocationTest, FromLayerNodesAndOrder) {
  Chapter chapter(
      "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>T</title></head>"
      "<body><p>first</p><p>second</p></body></html>");
  ASSERT_TRUE(chapter.ok) << chapter.error;
  mdom::Node spliced;
  chapter.processor()->splicerDOM()->getRootNode(&spliced);
  // The body is a formatting root, whose children in this layer are its
  // area tree: the body itself stands for a node of the layer.
  const mdom::Node body = child(spliced, {0, 1});
  ASSERT_FALSE(body.isNull());
  // A node that is no text element of the area tree has no text offset.
  LocationRef hit = LocationRef::adopt(ReflowLocation::fromHit(&chapter, body, 3, 0));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->node(), child(chapter.expandedRoot(), {0, 1}));
  EXPECT_EQ(hit->offset(), 0);
  EXPECT_EQ(hit->affinity(), kAffinityNone);
  LocationRef at = LocationRef::adopt(ReflowLocation::at(&chapter, body, 0));
  ASSERT_TRUE(at);
  EXPECT_EQ(at->affinity(), kAffinityBefore);
  EXPECT_TRUE(ReflowLocation::fromHit(&chapter, mdom::Node(), 0, 0) == nullptr);

  // Reading order: the first text, its paragraph's end, the second text.
  const mdom::Node firstText = child(chapter.expandedRoot(), {0, 1, 0, 0});
  const mdom::Node secondText = child(chapter.expandedRoot(), {0, 1, 1, 0});
  LocationRef inFirst = LocationRef::adopt(ReflowLocation::create(&chapter, firstText, 2, kAffinityBefore));
  LocationRef afterFirst = LocationRef::adopt(
      ReflowLocation::create(&chapter, child(chapter.expandedRoot(), {0, 1, 0}), 1, kAffinityBefore));
  LocationRef atFirst = LocationRef::adopt(
      ReflowLocation::create(&chapter, child(chapter.expandedRoot(), {0, 1, 0}), 0, kAffinityBefore));
  LocationRef inSecond = LocationRef::adopt(ReflowLocation::create(&chapter, secondText, 0, kAffinityBefore));
  EXPECT_EQ(atFirst->compare(inFirst.get()), -1);
  EXPECT_EQ(inFirst->compare(afterFirst.get()), -1);
  EXPECT_EQ(afterFirst->compare(inFirst.get()), 1);
  EXPECT_EQ(inFirst->compare(inSecond.get()), -1);
  EXPECT_EQ(inSecond->compare(inFirst.get()), 1);
  EXPECT_EQ(inFirst->compare(nullptr), 0);
}

}  // namespace
}  // namespace pxf
