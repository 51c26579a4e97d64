// The ruby roles of elements from their display and the flags of ruby
// containers and texts for the text engine.

#include "layout/ruby_roles.h"

#include <gtest/gtest.h>

#include "block_layout_harness.h"
#include "foundation/predefined_atoms.h"
#include "layout/property_ordinals.h"

namespace layout {
namespace {

TEST(RubyRolesTest, RolesAndFlags) {
  test::LayoutFixture f(
      "<atf:block><atf:inline display='annotation-ruby'><atf:inline display='annotation-ruby-base'/><atf:inline/>"
      "<atf:inline display='annotation-ruby-text'/><atf:inline display='annotation-ruby-parenthesis'/>"
      "</atf:inline></atf:block>");
  f.pushPath({0, 0});
  LayoutContext& context = *f.context;
  ElementStack& elements = context.elements();
  // Flags are computed on the first question, from the values then.
  elements.setLocal(config(kRubyAlignOrdinal), uft::predefinedAtom(uft::atoms::k_center));
  elements.setLocal(config(kRubyOverhangOrdinal), uft::predefinedAtom(uft::atoms::k_auto));
  EXPECT_TRUE(isRubyContainer(elements));
  EXPECT_EQ(rubyAnnotationFlags(elements), 5888 - 256);
  const struct {
    int child;
    bool container, base, text, parenthesis;
  } kChildren[] = {{0, false, true, false, false},
                   {1, true, false, false, false},  // no role inside a container: part of it
                   {2, false, false, true, false},
                   {3, false, false, false, true}};
  for (const auto& c : kChildren) {
    SCOPED_TRACE(c.child);
    context.pushElement(f.element({0, 0, c.child}), c.child);
    EXPECT_EQ(isRubyContainer(elements), c.container);
    EXPECT_EQ(isRubyBase(elements), c.base);
    EXPECT_EQ(isRubyText(elements), c.text);
    EXPECT_EQ(isRubyParenthesis(elements), c.parenthesis);
    // A ruby text that declares no font size is set at half size.
    if (c.text) EXPECT_EQ(rubyAnnotationFlags(elements), 0x10000);
    context.popElement();
  }
}

}  // namespace
}  // namespace layout
