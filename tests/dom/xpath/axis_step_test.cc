#include "dom/xpath/axis_step.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dom/xpath/step.h"
#include "foundation/qname.h"
#include "foundation/runtime.h"
#include "foundation/set.h"
#include "xpath_test_util.h"

namespace xpath {
namespace {

using uft::Value;
using testing::textOf;
namespace atoms = uft::atoms;

Value name(const char* text) { return uft::Runtime::instance()->intern(testing::str(text)); }

Value axisTest(uft::AtomIndex axis, const Value& test) {
  return AxesNodeTest::make(uft::predefinedAtom(axis), test);
}

TEST(AxesNodeTestTest, ContextFreeForms) {
  Value form;
  Value child = axisTest(atoms::k_child, name("p"));
  stableValue(&form, child, Value());
  EXPECT_EQ(textOf(form), "descendant::p");
  Value parent = axisTest(atoms::k_parent, name("p"));
  stableValue(&form, parent, Value());
  EXPECT_EQ(textOf(form), "absolute::/descendant-or-self::p");
  Value self = axisTest(atoms::k_self, name("p"));
  stableValue(&form, self, Value());
  EXPECT_EQ(form, self);

  // An attribute step has no form when its name is in the set; the first
  // request decides and is kept.
  Value attribute = axisTest(atoms::k_attribute, name("href"));
  stableValue(&form, attribute, uft::Set::single(name("href")));
  EXPECT_TRUE(form.isNull());
  stableValue(&form, attribute, Value());
  EXPECT_TRUE(form.isNull());
  Value other = axisTest(atoms::k_attribute, name("src"));
  stableValue(&form, other, uft::Set::single(name("href")));
  EXPECT_EQ(form, other);

  // A path's form: child::a/child::b anywhere is descendant::a/descendant::b.
  Value path = testing::compile("a/b");
  stableValue(&form, path, Value());
  EXPECT_EQ(textOf(form), "descendant::a/descendant::b");

  // Forms are kept: asked again, a step answers the very same value.
  for (const Value& expression : {child, self, path}) {
    SCOPED_TRACE(textOf(expression));
    Value first;
    Value again;
    stableValue(&first, expression, Value());
    stableValue(&again, expression, Value());
    EXPECT_EQ(again, first);
  }
}

TEST(AxesNodeTestTest, DefaultAxisAndDependencies) {
  Value step = testing::compile("a");
  AxesNodeTest* test = AxesNodeTest::fromValue(StepPayload::fromValue(step)->expression);
  EXPECT_TRUE(test->isDefaultAxis());
  EXPECT_EQ(textOf(StepPayload::fromValue(step)->expression), "child::a");
  test->setAxisToChild();
  EXPECT_FALSE(test->isDefaultAxis());

  int counter = 0;
  EXPECT_EQ(valueDependencies(axisTest(atoms::k_child, name("a")), 0xf, &counter), 0);
  EXPECT_EQ(counter, 1);
  EXPECT_EQ(valueDependencies(axisTest(atoms::k_parent, name("a")), 0xf, &counter), 0);
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(valueDependencies(axisTest(atoms::k_parent, name("a")), 0xf, &counter), 4);
  EXPECT_EQ(valueDependencies(axisTest(atoms::k_following, name("a")), 0xf, nullptr), 4);
  EXPECT_EQ(valueDependencies(axisTest(atoms::k_self, name("a")), 0xf, nullptr), 0);
}

TEST(AxesNodeTestTest, AttributeAndNamespaceValues) {
  testing::Document document = testing::parseXML(
      "<r xmlns:m='urn:m'><e xml:id='x' id='y'/><f id='z'/><g ID='w'/>"
      "<m:title>1</m:title><title>2</title></r>");
  mdom::Node r = testing::elementAt(document.root, {0});
  const struct {
    const char* expression;
    const char* value;
  } kCases[] = {
      {"string(e/@ID)", "x"},   // xml:id first
      {"string(f/@ID)", "z"},   // then id
      {"string(g/@ID)", "<null>"},  // ID names the configurations, not the attribute
      {"string(e/@id)", "y"},
      // The value of a namespace step is the element's attribute named like
      // the test, not the declaration that the step's node stands for.
      {"string(namespace::m)", "<null>"},
      {"count(*)", "5"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(testing::valueOf(c.expression, r), c.value);
  }
  // The prefix "any" compares local names only.
  Value anyTitle = StepPayload::makeAxisStep(
      uft::predefinedAtom(atoms::k_child),
      uft::QName::create(testing::str("urn:whatever"), name("any"), name("title")));
  Context context(r, 1, nullptr);
  EXPECT_EQ(testing::nodesOf(anyTitle, r, &context),
            (std::vector<std::string>{"m:title", "title"}));
}

}  // namespace
}  // namespace xpath
