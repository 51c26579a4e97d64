// Page masters read from the layout definitions of a document, and the
// master each page of a sequence gets.

#include "layout/page_masters.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "layout/box_records.h"
#include "layout/property_ordinals.h"
#include "layout_test_util.h"

namespace layout {
namespace {

using test::LayoutFixture;

// The leading space lets this be appended straight after an element name, as in "<atf:layout" +
// kKvq + ">". The layout and the master-sequencing elements are siblings, so each one whose
// attributes or descendants use the kvq prefix has to declare it for itself.
constexpr const char* kKvq = " xmlns:kvq='http://ns.trelvik.com/2006/kvq'";

uft::Value atom(const char* text) { return uft::String::atomFromCString(text); }

// The masters of the definitions in body, read at the atf:root.
struct MastersFixture {
  // The context must exist before the masters that refer to it. Members are initialised in
  // declaration order, so fixture has to stay declared above masters.
  explicit MastersFixture(const std::string& body) : fixture(body), masters(*fixture.context) {
    fixture.pushPath({});
    masters.collectMasters(uft::Value());
  }
  // The name of the master each page from 1 gets ("-" for none).
  std::vector<std::string> pages(const char* sequence, int count, const uft::Value& flows = uft::Value()) {
    // One selector answers for all the pages of a call, asked in ascending order from 1. Each call
    // to pages() makes a new one, so no call depends on the pages asked for in an earlier one.
    std::unique_ptr<MasterSelector> selector = masters.makeSelector(atom(sequence));
    std::vector<std::string> names;
    for (int page = 1; page <= count; ++page) {
      // Two different outcomes end up as "-": no selector exists for the name, or the selector has
      // no master for this page. A row made only of "-" may therefore mean that the name was not
      // found at all.
      const PageMaster* master = selector != nullptr ? selector->select(page, flows) : nullptr;
      names.push_back(master == nullptr ? "-" : nameOf(master));
    }
    return names;
  }
  // Masters are told apart by the name of their only named region.
  static std::string nameOf(const PageMaster* master) {
    // This works because master() gives the region the same name as its master. A master with a
    // new name has to be added to this list, or it comes back as "?".
    for (const char* name : {"a", "b", "three", "two", "none"}) {
      if (!master->region(atom(name)).isNull()) return name;
    }
    // Unlike "-", this means that a master was chosen but has none of the listed regions.
    return "?";
  }
  LayoutFixture fixture;
  PageMasters masters;
};

// The attributes go into the start tag as raw text, so they must be complete name='value' pairs.
// The region repeats the master's name because nameOf() reads the name back from it.
std::string master(const char* name, const char* attributes = "") {
  return std::string("<atf:layout-master master-name='") + name + "' " + attributes +
         "><atf:region-general region-name='" + name + "'/></atf:layout-master>";
}

// The em bounds work out at 16px to the em: 93em is 1488px and 61.5em is 984px. The references are
// tried in document order, so 1000px fails the first bound, passes the second and gives "two". The
// last reference has no bound and takes every narrower page, such as 900px.
TEST(PageMastersTest, MasterChosenByPageWidth) {
  // The widths 1488px and 984px lie exactly on a bound and still match, so a minimum width
  // includes its own value.
  const struct {
    const char* hostWidth;
    const char* expected;
  } kCases[] = {{"1500px", "three"}, {"1488px", "three"}, {"1000px", "two"}, {"984px", "two"}, {"900px", "none"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.hostWidth);
    // All three masters get the same width, so the result cannot depend on which of them supplies
    // the page width for the comparison.
    const std::string host = std::string("host-width='") + c.hostWidth + "'";
    MastersFixture f(std::string("<atf:layout") + kKvq + ">" + master("three", host.c_str()) +
                     master("two", host.c_str()) + master("none", host.c_str()) +
                     "</atf:layout><atf:master-sequencing" + kKvq +
                     "><atf:master-sequencing-rule master-name='by-width'>"
                     "<atf:master-repeatable-alternatives>"
                     "<atf:master-conditional-reference master-reference='three' kvq:min-page-width='93em'/>"
                     "<atf:master-conditional-reference master-reference='two' kvq:min-page-width='61.5em'/>"
                     "<atf:master-conditional-reference master-reference='none'/>"
                     "</atf:master-repeatable-alternatives>"
                     "</atf:master-sequencing-rule></atf:master-sequencing>");
    // Three pages are asked for to show that a choice by width stays the same from page to page.
    EXPECT_EQ(f.pages("by-width", 3), std::vector<std::string>(3, c.expected));
  }
}

TEST(PageMastersTest, SequencesGiveEachPageItsMaster) {
  // Each case pairs the children of a sequencing rule with the masters expected from page 1 on.
  // With maximum-repeats='3', pages 1 to 3 get "a", the single reference gives "b" to page 4, and
  // page 5 finds the rule used up and gets "-". Without a maximum, the repeatable reference goes
  // on for as long as pages are asked for.
  const struct {
    const char* entries;
    // In the alternatives, the first entry that matches wins. Given kvq:page='3' before
    // kvq:page='0', page 3 gets "a" while pages 1, 2 and 4 get "b", so 0 restricts nothing. An
    // entry whose condition is false, or whose reference names no known master, is passed over for
    // the next one.
    std::vector<std::string> pages;
  } kCases[] = {
      {"<atf:master-single-reference master-reference='a'/>"
       "<atf:master-repeatable-reference master-reference='b'/>",
       {"a", "b", "b", "b"}},
      {"<atf:master-repeatable-reference master-reference='a' maximum-repeats='3'/>"
       "<atf:master-single-reference master-reference='b'/>",
       {"a", "a", "a", "b", "-"}},
      // The alternatives cover every page; when none matches, nothing after them is tried.
      {"<atf:master-repeatable-alternatives>"
       "<atf:master-conditional-reference master-reference='a' page-position='first'/>"
       "</atf:master-repeatable-alternatives>"
       "<atf:master-single-reference master-reference='b'/>",
       {"a", "-", "-"}},
      {"<atf:master-repeatable-alternatives>"
       "<atf:master-conditional-reference master-reference='a' page-position='last'/>"
       "<atf:master-conditional-reference master-reference='b'/>"
       "</atf:master-repeatable-alternatives>",
       {"b", "a", "a"}},
      {"<atf:master-repeatable-alternatives>"
       "<atf:master-conditional-reference master-reference='a' odd-or-even='even'/>"
       "<atf:master-conditional-reference master-reference='b' odd-or-even='odd'/>"
       "</atf:master-repeatable-alternatives>",
       {"b", "a", "b", "a"}},
      {"<atf:master-repeatable-alternatives>"
       "<atf:master-conditional-reference master-reference='a' kvq:page='3'/>"
       "<atf:master-conditional-reference master-reference='b' kvq:page='0'/>"
       "</atf:master-repeatable-alternatives>",
       {"b", "b", "a", "b"}},
      {"<atf:master-repeatable-alternatives>"
       "<atf:master-conditional-reference master-reference='a' kvq:condition='false'/>"
       "<atf:master-conditional-reference master-reference='missing'/>"
       "<atf:master-conditional-reference master-reference='b'/>"
       "</atf:master-repeatable-alternatives>",
       {"b", "b"}},
      // Containers are passed through.
      {"<xda:container xmlns:xda='http://ns.trelvik.com/2004/xda'>"
       "<atf:master-single-reference master-reference='b'/></xda:container>"
       "<atf:master-single-reference master-reference='a'/>",
       {"b", "a", "-"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.entries);
    // Only the sequencing part declares the kvq prefix here, because the masters carry no kvq
    // attributes. The case with a container declares the xda prefix on the container itself.
    MastersFixture f(std::string("<atf:layout>") + master("a") + master("b") +
                     "</atf:layout><atf:master-sequencing" + kKvq +
                     "><atf:master-sequencing-rule master-name='s'>" + c.entries +
                     "</atf:master-sequencing-rule></atf:master-sequencing>");
    // The length of the expected list decides how many pages are asked for, so a sequence that
    // runs out shows it only if its "-" entries are listed.
    EXPECT_EQ(f.pages("s", static_cast<int>(c.pages.size())), c.pages);
  }
}

// The entry for "a" asks for two flows, and "b" follows without a condition to catch the pages
// that "a" refuses. The order matters: with "b" first, "a" could not be reached.
TEST(PageMastersTest, RequiredFlowsMustAllWait) {
  MastersFixture f(std::string("<atf:layout>") + master("a") + master("b") +
                   "</atf:layout><atf:master-sequencing" + kKvq +
                   "><atf:master-sequencing-rule master-name='s'><atf:master-repeatable-alternatives>"
                   "<atf:master-conditional-reference master-reference='a' kvq:required-flows='notes side'/>"
                   "<atf:master-conditional-reference master-reference='b'/>"
                   "</atf:master-repeatable-alternatives></atf:master-sequencing-rule></atf:master-sequencing>");
  uft::Value both = uft::Set::pair(atom("notes"), atom("side"));
  EXPECT_EQ(f.pages("s", 1, both), std::vector<std::string>{"a"});
  // Only "notes" is waiting and "side" is missing, so the first entry fails and the page falls to
  // "b".
  EXPECT_EQ(f.pages("s", 1, uft::Set::single(atom("notes"))), std::vector<std::string>{"b"});
  // A master name gives that master to every page.
  EXPECT_EQ(f.pages("a", 2), std::vector<std::string>({"a", "a"}));
  // A name that is neither a sequencing rule nor a master gives no selector, which callers have to
  // check for before they select a page.
  EXPECT_EQ(f.masters.makeSelector(atom("nothing")), nullptr);
}

TEST(PageMastersTest, RegionsOfAMaster) {
  // The margins leave a content box that starts at (20, 10) and measures 600 - 20 - 30 = 550 by
  // 800 - 10 - 40 = 750. The positions expected below are worked out from that box.
  MastersFixture f(std::string("<atf:layout") + kKvq +
                   "><atf:layout-master master-name='m' host-width='600px' host-height='800px' "
                   "margin-top='10px' margin-right='30px' margin-bottom='40px' margin-left='20px'>"
                   "<atf:region-general region-name='body' column-count='2' column-gap='12px' "
                   "margin-left='5px' kvq:next-region='side'/>"
                   "<atf:region-general region-name='one' column-count='1' column-gap='12px'/>"
                   "<atf:region-perimeter region-name='side' extent='50px' region-side='end' "
                   "kvq:region-overlap='float'/>"
                   "<atf:region-perimeter region-name='top' extent='30px' region-side='before' "
                   "kvq:region-overlap='float'/>"
                   "<atf:region-perimeter region-name='foot' extent='20px'/>"
                   "<atf:region-perimeter region-name='no-extent'/>"
                   "</atf:layout-master>"
                   "<atf:layout-master master-name='endless' host-width='600px' page-height='indefinite'/>"
                   "</atf:layout>");
  std::unique_ptr<MasterSelector> selector = f.masters.makeSelector(atom("m"));
  ASSERT_NE(selector, nullptr);
  const PageMaster* m = selector->select(1, uft::Value());
  // A missing region gives an empty list, so the comparison fails with a readable message and no
  // null pointer is followed.
  auto rect = [&](const uft::Value& name) {
    const Region* r = Region::fromValue(m->region(name));
    return r == nullptr ? std::vector<float>{} : std::vector<float>{r->x, r->y, r->width, r->height};
  };
  // A null name stands for the whole page, margins included.
  EXPECT_EQ(rect(uft::Value()), std::vector<float>({0, 0, 600, 800}));
  // The name "content" gives the page less its margins, though no region in the markup is called
  // that.
  EXPECT_EQ(rect(atom("content")), std::vector<float>({20, 10, 550, 750}));
  // The region's own margin-left of 5 moves its left edge from 20 to 25 and takes the same 5 from
  // the width of 550.
  EXPECT_EQ(rect(atom("body")), std::vector<float>({25, 10, 545, 750}));
  // On the end side the strip lies against the right edge of the content box: 20 + 550 - 50 = 520.
  // It keeps the full height of 750.
  EXPECT_EQ(rect(atom("side")), std::vector<float>({520, 10, 50, 750}));
  EXPECT_EQ(rect(atom("top")), std::vector<float>({20, 10, 550, 30}));
  // This region names no side and lands at the bottom of the content box: 10 + 750 - 20 = 740.
  EXPECT_EQ(rect(atom("foot")), std::vector<float>({20, 740, 550, 20}));
  // A perimeter region without an extent is left out, so looking it up gives null and not a region
  // of zero size.
  EXPECT_TRUE(m->region(atom("no-extent")).isNull());
  const Region* body = Region::fromValue(m->region(atom("body")));
  EXPECT_EQ(body->columnCount, 2);
  EXPECT_EQ(body->columnGap, 12);
  EXPECT_TRUE(uft::String::equalsCString(body->nextRegion, "side"));
  const Region* one = Region::fromValue(m->region(atom("one")));
  EXPECT_EQ(one->columnCount, 1);
  // The markup asks for a gap of 12px, but a single column has nothing to separate, so the gap is
  // stored as 0.
  EXPECT_EQ(one->columnGap, 0);

  // The overlapping regions read later lie above the earlier ones.
  const uft::Value above = m->regionsAbove(m->region(atom("side")));
  // The result is null when nothing lies above, so null has to be ruled out before the vector's
  // length is read.
  ASSERT_FALSE(above.isNull());
  ASSERT_EQ(uft::Vector::length(above), 1u);
  EXPECT_EQ(*uft::Vector::at(above, 0), m->region(atom("top")));
  // "top" is the last overlapping region read. The "foot" region comes after it but sets no
  // overlap, so it does not count as lying above.
  EXPECT_TRUE(m->regionsAbove(m->region(atom("top"))).isNull());
  // Both overlapping regions lie above the region that overlaps nothing.
  const uft::Value aboveBody = m->regionsAbove(m->region(atom("body")));
  ASSERT_FALSE(aboveBody.isNull());
  // The two are "side" and "top". The regions "one" and "foot" share the content box with "body"
  // but declare no overlap, so they are left out.
  EXPECT_EQ(uft::Vector::length(aboveBody), 2u);

  std::unique_ptr<MasterSelector> endless = f.masters.makeSelector(atom("endless"));
  const Region* page = Region::fromValue(endless->select(1, uft::Value())->region(uft::Value()));
  ASSERT_NE(page, nullptr);
  // An indefinite height is stored as the largest float, not as infinity or zero, and code that
  // adds to a page height has to allow for that.
  EXPECT_EQ(page->height, std::numeric_limits<float>::max());
  EXPECT_EQ(page->width, 600);
}

}  // namespace
}  // namespace layout
