/*
 * Edits small parsed documents and checks the trail each edit leaves: change flags on nodes, a
 * per-node log of text replacements, and kept old attribute values. Every test starts the same
 * way: it parses, clears what parsing marked, edits through the traversal or the tracker, then
 * reads the flags and logs back. The logs are walked by position, where 0 both starts a walk and
 * reports its end. The listener and the observer live on the stack, so the tests that attach them
 * to the document detach them before returning.
 */
#include "dom/korvel_change_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dom/change_records.h"
#include "dom/dom.h"
#include "dom/mutation_listener.h"
#include "korvel_edit_test_util.h"

namespace mdom {
namespace {

std::string textValueOf(const Node& node) {
  uft::Value text;
  // An end of -1 reads to the end of the text, so the expectations see the full value.
  node.traversal()->textValue(&text, node, 0, -1);
  return textOf(text);
}

struct Change {
  int start, end, removed;
  std::string removedText;
};

std::vector<Change> changesOf(const Node& node) {
  std::vector<Change> changes;
  TextChangeRecord record{0, 0, 0, uft::Value()};
  for (int i = node.traversal()->nextTextChange(node, 0, &record); i != 0;
       i = node.traversal()->nextTextChange(node, i, &record)) {
    changes.push_back(Change{record.start, record.end, record.removed,
                             record.removedText.isNull() ? "<null>" : textOf(record.removedText)});
  }
  return changes;
}

TEST(KorvelChangesTest, ReplacesTextWithinTheTextAndLogsEachReplacement) {
  struct Case {
    const char* text;
    int start, end;
    const char* with;
    const char* result;
    Change logged;
  };
  // The logged start and end delimit the new text, while removed counts bytes of the old:
  // replacing 2 to 3 of abcd by XY logs 2 to 4 with 1 removed. Bounds are clamped, so 0 to 100 on
  // ten characters removes 10 and -5 becomes 0. Ranges 3 to 1 and 9 to -1 come out as insertions
  // at 3 and 4. In the UTF-8 rows offset 2 lies inside the two-byte character at 1, so the start
  // moves back to 1.
  const Case kCases[] = {
      {"abcd", 2, 3, "XY", "abXYd", {2, 4, 1, "c"}},
      {"0123456789", 0, 100, "", "", {0, 0, 10, "<null>"}},
      {"abcd", -5, 1, "", "bcd", {0, 0, 1, "a"}},
      {"abcd", 3, 1, "X", "abcXd", {3, 4, 0, "<null>"}},
      {"abcd", 9, -1, "X", "abcdX", {4, 5, 0, "<null>"}},
      // Ranges never split a UTF-8 character.
      {"a\xC3\xA9" "b", 2, 3, "", "ab", {1, 1, 2, "\xC3\xA9"}},
      {"a\xC3\xA9" "b", 2, 2, "X", "aX\xC3\xA9" "b", {1, 2, 0, "<null>"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.start));
    Parsed parsed = parseXML(std::string("<r>") + c.text + "</r>");
    parsed.dom->clearChanges();
    Node text = childAt(parsed.root, {0, 0});
    text.traversal()->replaceText(text, c.start, c.end, str(c.with));
    EXPECT_EQ(textValueOf(text), c.result);
    std::vector<Change> changes = changesOf(text);
    // Stops here when the count is wrong, since the lines below index the first entry.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].start, c.logged.start);
    EXPECT_EQ(changes[0].end, c.logged.end);
    EXPECT_EQ(changes[0].removed, c.logged.removed);
    EXPECT_EQ(changes[0].removedText, c.logged.removedText);
    EXPECT_EQ(text.traversal()->changeFlags(text), 8 | 1);
  }
}

// Notes the range in old offsets and, despite the parameter's name, the whole text before the
// edit: replacing 0 to 1 of abc notes "0-1 abc". The log differs on both points, as its end refers
// to the new text and it keeps at most the removed piece.
class TextListener : public MutationListener {
 public:
  bool wantsTextChange(const Node&, int) override { return true; }
  void textReplaced(const Node&, int start, int end, const uft::Value& removed) override {
    seen.push_back(std::to_string(start) + "-" + std::to_string(end) + " " + textOf(removed));
  }
  std::vector<std::string> seen;
};

TEST(KorvelChangesTest, TextLogIsNewestFirstUntilCleared) {
  Parsed parsed = parseXML("<r>abc<!--note--></r>");
  Node text = childAt(parsed.root, {0, 0});
  Node comment = childAt(parsed.root, {0, 1});
  parsed.dom->clearChanges();  // the parse's marks suppress the log
  TextListener listener;
  parsed.dom->setListener(&listener, kListenTextReplaced);
  Traversal* t = text.traversal();
  t->replaceText(text, 0, 1, str("A"));
  t->replaceText(text, 3, 3, str("!"));
  // The listener hears this edit too, but it must not appear in the log of the text node.
  t->replaceText(comment, 0, 4, str("memo"));
  EXPECT_EQ(textValueOf(text), "Abc!");
  EXPECT_EQ(textValueOf(comment), "memo");
  std::vector<Change> changes = changesOf(text);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].start, 3);
  EXPECT_EQ(changes[1].start, 0);
  EXPECT_EQ(listener.seen, (std::vector<std::string>{"0-1 abc", "3-3 Abc", "0-4 note"}));
  parsed.dom->clearChanges();
  EXPECT_TRUE(changesOf(text).empty());
  EXPECT_EQ(t->changeFlags(text), 0);
  // Zero flags unregister the listener, which is destroyed before the document because it was
  // declared later.
  parsed.dom->setListener(&listener, 0);
}

class RootObserver : public ChangeObserver {
 public:
  void nodeChanged(const Node&) override { ++roots; }
  void documentReferenced(const uft::Value&) override {}
  void documentNotice(intptr_t) override {}
  int roots = 0;
};

TEST(KorvelChangesTest, MarksReachEveryUnmarkedAncestorOnce) {
  Parsed parsed = parseXML("<r><a><b/></a></r>");
  RootObserver observer;
  parsed.dom->setChangeObserver(&observer);
  parsed.dom->clearChanges();
  Node r = childAt(parsed.root, {0});
  Node a = childAt(r, {0});
  Node b = childAt(a, {0});
  Traversal* t = r.traversal();
  // A detached subtree with its own marks moves under an unmarked parent.
  t->removeNode(a);
  // Wipes whatever the removal marked, so that the flags read below come from the edits that
  // follow.
  parsed.dom->clearChanges();
  observer.roots = 0;
  t->markChanged(a, 2);
  EXPECT_EQ(t->changeFlags(a), 2 | 1);
  EXPECT_EQ(t->changeFlags(r), 0);  // a detached tree does not reach the document
  t->insertChild(r, a, nullptr);
  t->markChanged(b, 16);
  EXPECT_EQ(t->changeFlags(b), 16 | 1);
  EXPECT_EQ(t->changeFlags(r), 1);
  EXPECT_EQ(t->changeFlags(parsed.root), 1);
  // The insertion and the mark on b together announce one change. The mark on r below adds none,
  // since the document already carries its mark.
  EXPECT_EQ(observer.roots, 1);
  t->markChanged(r, 4);
  EXPECT_EQ(observer.roots, 1);
  parsed.dom->setChangeObserver(nullptr);
}

// The tracker keeps the kind bits at the node, the changed mark up the
// ancestors, and only the first previous value of an attribute.
TEST(KorvelChangesTest, KindBitsStayAtTheNodeAndTheFirstOldValueIsKept) {
  Parsed parsed = parseXML("<r><a><b/></a></r>");
  Node r = childAt(parsed.root, {0});
  Node a = childAt(r, {0}), b = childAt(a, {0});
  Traversal* t = r.traversal();
  KorvelChangeTracker& changes = korvelOf(r)->changes();
  parsed.dom->clearChanges();
  changes.markRecordChanged(indexOf(b), kChangedReplaced);
  EXPECT_EQ(t->changeFlags(b), kChangedReplaced | kChangedBelow);
  EXPECT_EQ(t->changeFlags(a), kChangedBelow);
  EXPECT_EQ(t->changeFlags(r), kChangedBelow);
  changes.recordPreviousValue(indexOf(b), str("x"), str("first"));
  changes.recordPreviousValue(indexOf(b), str("x"), str("second"));
  uft::Value name, old;
  intptr_t position = changes.nextChangedAttribute(b, 0, &name, &old);
  ASSERT_NE(position, 0);
  EXPECT_EQ(textOf(old), "first");
  // Going on from the first hit ends the walk, so the second value for x neither replaced the
  // first nor added an entry.
  EXPECT_EQ(changes.nextChangedAttribute(b, position, &name, &old), 0);
  changes.clearMarks();
  EXPECT_EQ(t->changeFlags(b), 0);
  // Clearing the marks forgets the kept attribute values as well.
  EXPECT_EQ(changes.nextChangedAttribute(b, 0, &name, &old), 0);
}

}  // namespace
}  // namespace mdom
