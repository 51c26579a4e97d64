/*
 * These tests cover a list of error strings without duplicates and a group that reads its own list
 * and others as one. A string's severity follows from its prefix: W_ for warnings, E_ for errors,
 * F_ for fatal ones. The group hands out a wrapper for each list added, and that wrapper is the
 * key for removing, replacing or copying the list later. Lists are reference-counted, and Held
 * keeps one reference for the length of a test.
 */
#include "platform/error_list.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/string.h"
#include "recording_stream_client.h"

namespace {

using dptest::text;

std::vector<std::string> items(dp::ErrorList* list) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < list->count(); ++i) out.push_back(text(list->item(i)));
  return out;
}

// Owns one reference to a list for the time of a test.
template <class List>
struct Held {
  // The reference taken here is the one the destructor gives back, so the list outlasts whatever
  // references a group takes and drops in between.
  Held() : list(new List) { list->addRef(); }
  ~Held() { list->release(); }
  List* operator->() const { return list; }
  List* list;
};

TEST(ErrorListTest, KeepsEachStringOnceInInsertionOrder) {
  Held<ErrorList> list;
  EXPECT_EQ(list->interfaceId(), dp::kInterfaceErrorList);
  EXPECT_EQ(list->getOptionalInterface(""), nullptr);
  // Many strings, so that order by address or hash would show.
  std::vector<std::string> want;
  for (int i = 0; i < 40; ++i) {
    // 101 is prime and 7919 is not a multiple of it, so the 40 numbers differ; they begin 0, 41,
    // 82, 22, which is not sorted order.
    want.push_back("W_TEST_" + std::to_string((i * 7919) % 101));
    EXPECT_TRUE(list->addError(dp::String(want.back().c_str())));
  }
  // This was the first string added, so it must be found again however many followed.
  EXPECT_FALSE(list->addError(dp::String("W_TEST_0")));
  EXPECT_EQ(items(list.list), want);
  // Reading backwards and again gives the same strings.
  EXPECT_EQ(text(list->item(2)), want[2]);
  EXPECT_EQ(text(list->item(1)), want[1]);
  EXPECT_EQ(text(list->item(2)), want[2]);
  EXPECT_TRUE(list->item(40).isNull());
}

TEST(ErrorListTest, CountsSeverities) {
  Held<ErrorList> list;
  EXPECT_TRUE(list->addError(dp::String("W_PKG_MISSING_ATTR ")));
  EXPECT_FALSE(list->addError(dp::String("W_PKG_MISSING_ATTR ")));
  EXPECT_EQ(list->count(), 1u);
  EXPECT_TRUE(list->hasWarnings());
  EXPECT_FALSE(list->hasErrors());

  EXPECT_TRUE(list->addError(dp::String("M_NOTE ")));
  // An empty string is an entry like others, while the null value below is refused. With the W_
  // and M_ strings and "mixed case" the count is 4, and none of them is an error.
  EXPECT_TRUE(list->addError(dp::String("")));
  EXPECT_TRUE(list->addErrorValue(uft::String::fromCString("mixed case")));
  EXPECT_FALSE(list->addErrorValue(uft::Value()));
  EXPECT_EQ(list->count(), 4u);
  EXPECT_FALSE(list->hasFatal());
  EXPECT_FALSE(list->hasErrors());

  EXPECT_TRUE(list->addError(dp::String("E_PKG_ERROR_IN_SUBDOC file:///a getDocument")));
  EXPECT_TRUE(list->addError(dp::String("F_PKG_DOC_OPEN_FAILED file:///a")));
  EXPECT_TRUE(list->hasErrors());
  EXPECT_TRUE(list->hasFatal());
  list->clear();
  EXPECT_EQ(list->count(), 0u);
  EXPECT_FALSE(list->hasFatal());
  EXPECT_FALSE(list->hasWarnings());
  // Clearing must also forget which strings were seen, or this one would be refused as a
  // duplicate.
  EXPECT_TRUE(list->addError(dp::String("W_PKG_MISSING_ATTR ")));
}

TEST(ErrorListGroupTest, ReadsAllListsAsOne) {
  Held<ErrorListGroup> group;
  group->addError(dp::String("W_MAIN_A"));
  group->addError(dp::String("W_MAIN_B"));
  Held<ErrorList> sub;
  sub->addError(dp::String("E_SUB_A"));
  sub->addError(dp::String("E_SUB_B"));
  sub->addError(dp::String("W_MAIN_A"));
  uft::Value wrapper = group->addList(sub.list);
  // A null list still gets a wrapper, which adds no entries but can be removed like any other.
  uft::Value empty = group->addList(nullptr);

  // Two entries of its own and three from sub. Duplicates are refused within one list, not across
  // lists.
  EXPECT_EQ(group->count(), 5u);  // the shared string counts twice
  EXPECT_EQ(items(group.list), (std::vector<std::string>{"W_MAIN_A", "W_MAIN_B", "E_SUB_A",
                                                         "E_SUB_B", "W_MAIN_A"}));
  EXPECT_TRUE(group->item(5).isNull());
  EXPECT_TRUE(group->hasErrors());
  EXPECT_TRUE(group->hasWarnings());
  EXPECT_FALSE(group->hasFatal());
  EXPECT_TRUE(uft::String::equalsCString(wrapper.toString(), ""));

  // A wrapper that is not in the group changes nothing.
  uft::Value stranger = ErrorListWrapper::create(nullptr);
  group->removeList(stranger);
  EXPECT_EQ(group->count(), 5u);
  group->removeList(wrapper);
  // Removing sub's wrapper takes its three entries out, and with them the one source of errors.
  EXPECT_EQ(group->count(), 2u);
  EXPECT_FALSE(group->hasErrors());
  group->removeList(empty);

  group->clear();
  EXPECT_EQ(group->count(), 0u);
  EXPECT_EQ(sub->count(), 3u);  // removed lists are left alone
}

TEST(ErrorListGroupTest, SnapshotsOutliveTheirList) {
  Held<ErrorListGroup> group;
  auto* sub = new ErrorList;
  sub->addRef();
  sub->addError(dp::String("F_SUB_FATAL"));
  sub->addError(dp::String("W_SUB_WARNING"));
  uft::Value wrapper = group->addList(sub);
  // The wrapper now holds a copy in place of sub, so the group no longer depends on it: the string
  // added to sub afterwards does not appear, and sub can be released.
  group->copyList(wrapper);
  EXPECT_NE(ErrorListWrapper::list(wrapper), sub);
  sub->addError(dp::String("E_LATER"));
  sub->release();  // the document drops its list
  EXPECT_EQ(items(group.list), (std::vector<std::string>{"F_SUB_FATAL", "W_SUB_WARNING"}));
  EXPECT_TRUE(group->hasFatal());

  Held<ErrorList> reopened;
  reopened->addError(dp::String("E_REOPENED"));
  // The wrapper stays in the group and gets another list. The fatal entry goes with the snapshot,
  // so severities follow the lists currently held.
  group->replaceList(wrapper, reopened.list);
  EXPECT_EQ(items(group.list), (std::vector<std::string>{"E_REOPENED"}));
  EXPECT_FALSE(group->hasFatal());
}

TEST(ErrorListGroupTest, WrapperCopiesShareTheList) {
  Held<ErrorList> list;
  uft::Value wrapper = ErrorListWrapper::create(list.list);
  // The copy is a wrapper of its own, but it refers to the same list and does not duplicate the
  // entries.
  uft::Value copy = uft::Value::copyUnique(wrapper);
  EXPECT_NE(copy, wrapper);
  EXPECT_EQ(ErrorListWrapper::list(copy), list.list);
  // A value that is not a wrapper gives null, so callers can pass any value and test the result.
  EXPECT_EQ(ErrorListWrapper::list(uft::Value::fromInt(1)), nullptr);
}

}  // namespace
