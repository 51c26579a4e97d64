#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../runtime/worker_thread.h"
#include "pdf/store/range_lookup.h"
#include "pdf/store/store.h"
#include "pdf_test_support.h"
#include "runtime/cooperative_thread.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::store {
namespace {

using testing::raisedCode;

// A damaged-file layout (no cross-reference table): the scan finds the
// objects, which keeps these fixtures short.
class PagesTest : public testing::StoreTestBase {
 protected:
  Store& openObjects(const std::string& objects) {
    return open("%PDF-1.4\n" + objects + "trailer << /Root 1 0 R >>\n");
  }
};

TEST_F(PagesTest, BoxesAndRotation) {
  struct Case {
    const char* page;
    FloatRect rect;
    int32_t rotation;
  };
  const Case cases[] = {
      {"", {0, 0, 612, 792}, 0},
      {"/CropBox [700 0 800 100]", {700, 0, 700, 100}, 0},
      {"/MediaBox [612 792 0 0]", {0, 0, 612, 792}, 0},
      {"/MediaBox [0 0 100 100] /CropBox [10 20 50 300]", {10, 20, 50, 100}, 0},
      {"/Rotate -90", {0, 0, 612, 792}, 270},
      {"/Rotate 450", {0, 0, 612, 792}, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Store& store = openObjects(std::string("1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                                     "2 0 obj << /Type /Pages /Count 1 /Kids [3 0 R] >> endobj\n"
                                     "3 0 obj << /Type /Page /Parent 2 0 R ") +
                        c.page + " >> endobj\n");
    FloatRect rect;
    int32_t rotation;
    store.pages().pageBox(store.pages().pageDictionary(0), rect, rotation);
    EXPECT_EQ(rect.x0, c.rect.x0);
    EXPECT_EQ(rect.y0, c.rect.y0);
    EXPECT_EQ(rect.x1, c.rect.x1);
    EXPECT_EQ(rect.y1, c.rect.y1);
    EXPECT_EQ(rotation, c.rotation);
  }
  for (const char* page : {"/Rotate 45", "/Rotate 90.0", "/MediaBox [0 0 1]", "/CropBox 5"}) {
    SCOPED_TRACE(page);
    Store& store = openObjects(std::string("1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                                     "2 0 obj << /Type /Pages /Count 1 /Kids [3 0 R] >> endobj\n"
                                     "3 0 obj << /Type /Page /Parent 2 0 R ") +
                        page + " >> endobj\n");
    FloatRect rect;
    int32_t rotation;
    EXPECT_EQ(raisedCode([&] { store.pages().pageBox(store.pages().pageDictionary(0), rect, rotation); }),
              kMalformedData);
  }
}

TEST_F(PagesTest, PageTreeWalkInheritanceAndIndex) {
  Store& store = openObjects(
      "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Count 3 /Kids [3 0 R 4 0 R] /Rotate 90 /MediaBox [0 0 5 5] >> endobj\n"
      "3 0 obj << /Type /Page /Parent 2 0 R >> endobj\n"
      "4 0 obj << /Type /Pages /Parent 2 0 R /Count 2 /Kids [5 0 R 6 0 R] >> endobj\n"
      "5 0 obj << /Type /Page /Parent 4 0 R /Rotate 0 >> endobj\n"
      "6 0 obj << /Type /Page /Parent 4 0 R >> endobj\n");
  EXPECT_EQ(store.pages().pageCount(), 3);
  FloatRect rect;
  int32_t rotation;
  store.pages().pageBox(store.pages().pageDictionary(0), rect, rotation);
  EXPECT_EQ(rotation, 90);
  EXPECT_EQ(rect.x1, 5.0f);
  store.pages().pageBox(store.pages().pageDictionary(1), rect, rotation);
  EXPECT_EQ(rotation, 0);
  EXPECT_EQ(store.pages().pageIndexOf(store.pages().pageDictionary(2)), 2);
  EXPECT_EQ(raisedCode([&] { (void)store.pages().pageDictionary(3); }), kMalformedData);

  // A tree whose kids lead back to an ancestor ends with an error.
  Store& cyclic = openObjects(
      "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Count 5 /Kids [2 0 R] /Parent 2 0 R >> endobj\n");
  EXPECT_EQ(raisedCode([&] { (void)cyclic.pages().pageDictionary(1); }), kMalformedData);
  EXPECT_EQ(raisedCode([&] { (void)getInheritedPageAttribute(Dictionary(cyclic.resolveReference({2, 0})), "X"); }),
            kMalformedData);
}

// The page count is the pages the tree reaches, whatever "Count" claims;
// each object is taken once, so loops and repeats end and are counted.
TEST_F(PagesTest, PageTreeGivesTheReachablePages) {
  struct Case {
    const char* name;
    int32_t root;  // the object the catalog's "Pages" names
    const char* objects;
    std::vector<int32_t> pages;  // page object numbers in page order
    int32_t skippedKids;
  };
  const std::string page3 = "3 0 obj << /Type /Page /Parent 2 0 R >> endobj\n";
  const Case cases[] = {
      {"Count far above the pages", 2,
       "2 0 obj << /Type /Pages /Count 2147483647 /Kids [3 0 R] >> endobj\n", {3}, 0},
      {"Count below the pages", 2,
       "2 0 obj << /Type /Pages /Count 1 /Kids [3 0 R 4 0 R] >> endobj\n"
       "4 0 obj << /Type /Page /Parent 2 0 R >> endobj\n", {3, 4}, 0},
      {"kids list the root before the pages", 2,
       "2 0 obj << /Type /Pages /Count 2 /Kids [2 0 R 3 0 R] >> endobj\n", {3}, 1},
      {"a deeper node lists an ancestor", 2,
       "2 0 obj << /Type /Pages /Count 2 /Kids [4 0 R 3 0 R] >> endobj\n"
       "4 0 obj << /Type /Pages /Parent 2 0 R /Count 1 /Kids [2 0 R 5 0 R] >> endobj\n"
       "5 0 obj << /Type /Page /Parent 4 0 R >> endobj\n", {5, 3}, 1},
      {"a page listed twice, a number and a null among the kids", 2,
       "2 0 obj << /Type /Pages /Count 3 /Kids [3 0 R 3 0 R 7 9 0 R] >> endobj\n", {3}, 3},
      {"catalog names the page, the page names the node", 3,
       "2 0 obj << /Type /Pages /Count 1 /Kids [3 0 R] >> endobj\n", {3}, 0},
      {"a node without Type, kids of pages without Type", 2,
       "2 0 obj << /Count 2 /Kids [3 0 R 4 0 R] >> endobj\n"
       "4 0 obj << /Parent 2 0 R >> endobj\n", {3, 4}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store& store = openObjects("1 0 obj << /Type /Catalog /Pages " + std::to_string(c.root) + " 0 R >> endobj\n" +
                               c.objects + page3);
    // The first page, found before the whole tree is read, is the whole
    // walk's first.
    EXPECT_EQ(store.pages().pageReference(0).number, c.pages.front());
    ASSERT_EQ(store.pages().pageCount(), static_cast<int32_t>(c.pages.size()));
    EXPECT_EQ(store.pages().pageTree().skippedKids, c.skippedKids);
    for (size_t i = 0; i < c.pages.size(); ++i) {
      const int32_t page = static_cast<int32_t>(i);
      EXPECT_EQ(store.pages().pageReference(page).number, c.pages[i]);
      EXPECT_EQ(store.pages().pageIndexOfReference(store.pages().pageReference(page)), page);
    }
    EXPECT_EQ(raisedCode([&] { (void)store.pages().pageDictionary(static_cast<int32_t>(c.pages.size())); }),
              kMalformedData);
  }
}

// A page below a chain of 100,000 nodes (objects 10 on) is found, and
// attributes it lacks read as absent; a trailer whose Root names a page
// instead of a catalog has that one page.
TEST_F(PagesTest, DeepTreesAndARootThatIsAPageGiveTheirPage) {
  constexpr int32_t kDepth = 100000;
  testing::PdfBuilder chain;
  chain.object(1, "<< /Type /Catalog /Pages 2 0 R >>").object(2, "<< /Type /Pages /Count 1 /Kids [10 0 R] >>");
  chain.object(3, "<< /Type /Page /Parent " + std::to_string(9 + kDepth) + " 0 R /MediaBox [0 0 10 10] >>");
  for (int32_t n = 10; n < 10 + kDepth; ++n) {
    const std::string kid = n + 1 < 10 + kDepth ? std::to_string(n + 1) : "3";
    chain.object(n, "<< /Type /Pages /Count 1 /Kids [" + kid + " 0 R] >>");
  }
  Store& deep = open(chain.classic("/Root 1 0 R"));
  ASSERT_EQ(deep.pages().pageCount(), 1);
  EXPECT_EQ(deep.pages().pageReference(0).number, 3);
  EXPECT_TRUE(getInheritedPageAttribute(deep.pages().pageDictionary(0), "Rotate").isNull());

  testing::PdfBuilder file;
  file.object(1, "<< /Type /Pages /Count 1 /Kids [2 0 R] >>").object(2, "<< /Type /Page /Parent 1 0 R >>");
  Store& page = open(file.classic("/Root 2 0 R"));
  ASSERT_EQ(page.pages().pageCount(), 1);
  EXPECT_EQ(page.pages().pageReference(0).number, 2);
}

TEST_F(PagesTest, NameTreesCompareUnsignedAndStopOnCycles) {
  Store& store = openObjects(
      "1 0 obj << /Type /Catalog /Names << /Dests 2 0 R >> >> endobj\n"
      "2 0 obj << /Kids [3 0 R 4 0 R 5 0 R] >> endobj\n"
      "3 0 obj << /Limits [(a) (m)] /Names [(m) 1 (b) 2 (b) 3] >> endobj\n"
      "4 0 obj << /Limits [(n) (z)] /Names [(x) 4] >> endobj\n"
      "5 0 obj << /Limits [<FEFF0041> <FEFF0042>] /Names [<FEFF0041> 5] >> endobj\n"
      "6 0 obj << /Kids [6 0 R] >> endobj\n"
      "7 0 obj << /Kids [8 0 R] >> endobj\n"
      "8 0 obj << /Limits [(a) (z)] /Kids [7 0 R] >> endobj\n");
  Dictionary root(store.resolveReference({2, 0}));
  EXPECT_EQ(lookupNameTree(root, "m").integerValue(), 1);
  EXPECT_EQ(lookupNameTree(root, "b").integerValue(), 2);
  EXPECT_EQ(lookupNameTree(root, "x").integerValue(), 4);
  EXPECT_TRUE(lookupNameTree(root, "y").isNull());
  // UTF-16 keys (bytes from 0x80 up) sort after ASCII ones.
  EXPECT_EQ(lookupNameTree(root, std::string("\xFE\xFF\x00\x41", 4)).integerValue(), 5);
  Dictionary cyclic(store.resolveReference({7, 0}));
  EXPECT_EQ(raisedCode([&] { (void)lookupNameTree(cyclic, "q"); }), kMalformedData);
  Dictionary self(store.resolveReference({6, 0}));
  EXPECT_EQ(raisedCode([&] { (void)lookupNameTree(self, "q"); }), kMalformedData);
}

// What a name-tree lookup is expected to give: an integer, nothing, or
// malformed data raised.
constexpr int kNotFound = -1;
constexpr int kRaises = -2;

void expectLookup(const Dictionary& node, std::string_view key, int expected) {
  if (expected == kRaises) {
    EXPECT_EQ(raisedCode([&] { (void)lookupNameTree(node, key); }), kMalformedData);
  } else if (expected == kNotFound) {
    EXPECT_TRUE(lookupNameTree(node, key).isNull());
  } else {
    EXPECT_EQ(lookupNameTree(node, key).integerValue(), expected);
  }
}

// A leaf is searched by halves whatever order its keys are in: the first
// of equal keys wins, a key given by reference counts as its string, and a
// non-string key anywhere in the leaf, or a first match without a value,
// raises as a scan of the leaf did.
TEST_F(PagesTest, NameLeavesAnswerInAnyKeyOrder) {
  struct Case {
    const char* names;
    std::string_view key;
    int value;  // or kNotFound, kRaises
  };
  const Case cases[] = {
      {"(q) 1 (c) 2 (x) 3 (a) 4 (c) 5", "c", 2},
      {"(q) 1 (c) 2 (x) 3 (a) 4 (c) 5", "a", 4},
      {"(q) 1 (c) 2 (x) 3 (a) 4 (c) 5", "q", 1},
      {"(q) 1 (c) 2 (x) 3 (a) 4 (c) 5", "b", kNotFound},
      {"(ab) 1 (a) 2 <00> 3 () 4", "a", 2},
      {"(ab) 1 (a) 2 <00> 3 () 4", "", 4},
      {"(ab) 1 (a) 2 <00> 3 () 4", std::string_view("\0", 1), 3},
      {"(z) 1 9 0 R 2", "k", 2},
      {"(z) 1 (a) 2 /b 3", "a", kRaises},
      {"(z) 1 (a) 2 /b 3", "y", kRaises},
      {"(z) 1 (a) 2 (a)", "a", 2},
      {"(z) 1 (a)", "a", kRaises},
      {"(z) 1 (a)", "y", kNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.names) + " / " + std::string(c.key));
    Store& store = openObjects(std::string("1 0 obj << /Type /Catalog >> endobj\n"
                                           "2 0 obj << /Names [") +
                               c.names + "] >> endobj\n9 0 obj (k) endobj\n");
    // The second round answers from the index; a leaf of no store is
    // scanned, with the same answers.
    Dictionary stored(store.resolveReference({2, 0}));
    const std::string text = std::string("<< /Names [") + c.names + "] >>";
    const bool reference = text.find(" R ") != std::string::npos;
    for (int round = 0; round < (reference ? 2 : 3); ++round) {
      expectLookup(round < 2 ? stored : Dictionary(parse(text)), c.key, c.value);
    }
  }
}

// A leaf's keys are read once, not for each lookup: a key slot overwritten
// behind the store's back goes unseen until an edit of the store is marked,
// after which the leaf is read again.
TEST_F(PagesTest, NameLeafKeysAreReadOnceUntilAnEdit) {
  Store& store = openObjects(
      "1 0 obj << /Type /Catalog >> endobj\n"
      "2 0 obj << /Names [(b) 1 (a) 2 (c) 3] >> endobj\n");
  Dictionary leaf(store.resolveReference({2, 0}));
  EXPECT_EQ(lookupNameTree(leaf, "a").integerValue(), 2);
  Array pairs = leaf.getArray("Names");
  *pairs.slotAt(4) = integerSlot(7);
  EXPECT_EQ(lookupNameTree(leaf, "b").integerValue(), 1);
  EXPECT_EQ(lookupNameTree(leaf, "c").integerValue(), 3);
  pairs.markModified();
  EXPECT_EQ(raisedCode([&] { (void)lookupNameTree(leaf, "b"); }), kMalformedData);
}

// A node's kids are searched by halves while their ranges follow each other
// in order; otherwise (ranges out of order or overlapping, a kid without
// string limits) they are walked in order: the first kid whose range holds
// the key wins, and a damaged kid raises once the walk reaches it.
TEST_F(PagesTest, NameNodesFindTheKidInAnyOrder) {
  const std::string leaves =
      "10 0 obj << /Limits [(a) (c)] /Names [(b) 1] >> endobj\n"
      "11 0 obj << /Limits [(d) (f)] /Names [(e) 2] >> endobj\n"
      "12 0 obj << /Limits [(g) (k)] /Names [(h) 3] >> endobj\n"
      "13 0 obj << /Limits [(b) (h)] /Names [(b) 4 (h) 5] >> endobj\n"
      "14 0 obj << /Limits [(m) 7] /Names [(n) 6] >> endobj\n"
      "15 0 obj (not a node) endobj\n";
  struct Case {
    const char* kids;
    const char* key;
    int value;  // or kNotFound, kRaises
  };
  const Case cases[] = {
      {"10 0 R 11 0 R 12 0 R", "b", 1},         {"10 0 R 11 0 R 12 0 R", "h", 3},
      {"10 0 R 11 0 R 12 0 R", "c", kNotFound}, {"10 0 R 11 0 R 12 0 R", "z", kNotFound},
      {"12 0 R 10 0 R 11 0 R", "e", 2},         {"10 0 R 13 0 R 12 0 R", "h", 5},
      {"13 0 R 10 0 R", "b", 4},                {"10 0 R 14 0 R", "b", 1},
      {"10 0 R 14 0 R", "n", kRaises},          {"10 0 R 15 0 R", "b", 1},
      {"10 0 R 15 0 R", "e", kRaises},          {"15 0 R 10 0 R", "b", kRaises},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kids) + " / " + c.key);
    Store& store = openObjects("1 0 obj << /Type /Catalog >> endobj\n2 0 obj << /Kids [" + std::string(c.kids) +
                               "] >> endobj\n" + leaves);
    Dictionary root(store.resolveReference({2, 0}));
    for (int round = 0; round < 2; ++round) expectLookup(root, c.key, c.value);
  }
}

// The kids' ranges are read once, not for each lookup: a limit overwritten
// behind the store's back goes unseen until an edit is marked, after which
// the kids are walked again.
TEST_F(PagesTest, NameNodeRangesAreReadOnceUntilAnEdit) {
  Store& store = openObjects(
      "1 0 obj << /Type /Catalog >> endobj\n"
      "2 0 obj << /Kids [3 0 R 4 0 R] >> endobj\n"
      "3 0 obj << /Limits [(a) (c)] /Names [(b) 1] >> endobj\n"
      "4 0 obj << /Limits [(d) (f)] /Names [(e) 2] >> endobj\n");
  Dictionary root(store.resolveReference({2, 0}));
  // The first lookup walks; the second reads the ranges.
  EXPECT_EQ(lookupNameTree(root, "b").integerValue(), 1);
  EXPECT_EQ(lookupNameTree(root, "b").integerValue(), 1);
  Array limits = Dictionary(store.resolveReference({3, 0})).getArray("Limits");
  *limits.slotAt(0) = integerSlot(7);
  EXPECT_EQ(lookupNameTree(root, "e").integerValue(), 2);
  limits.markModified();
  EXPECT_EQ(raisedCode([&] { (void)lookupNameTree(root, "e"); }), kMalformedData);
}

// An index lives while its array is among those of the latest uses: a root
// used by every lookup keeps its kids' ranges however many leaves are looked
// into, and a leaf not used for that long is read again.
TEST_F(PagesTest, NameIndexesLiveWhileTheirArrayIsAmongTheLatestUsed) {
  std::string objects = "1 0 obj << /Type /Catalog >> endobj\n2 0 obj << /Kids [";
  for (int i = 0; i < 10; ++i) objects += std::to_string(10 + i) + " 0 R ";
  objects += "] >> endobj\n";
  for (int i = 0; i < 10; ++i) {
    const std::string key = "(k" + std::to_string(i) + ")";
    objects += std::to_string(10 + i) + " 0 obj << /Limits [" + key + " " + key + "] /Names [" + key + " " +
               std::to_string(i) + "] >> endobj\n";
  }
  Store& store = openObjects(objects);
  Dictionary root(store.resolveReference({2, 0}));
  auto lookup = [&](int i) { return lookupNameTree(root, "k" + std::to_string(i)); };
  for (int i = 0; i < 10; ++i) EXPECT_EQ(lookup(i).integerValue(), i);
  // Behind the store's back: the last kid's lower limit and the first
  // leaf's key are no strings.
  *Dictionary(store.resolveReference({19, 0})).getArray("Limits").slotAt(0) = integerSlot(7);
  *Dictionary(store.resolveReference({10, 0})).getArray("Names").slotAt(0) = integerSlot(7);
  for (int i = 1; i < 9; ++i) EXPECT_EQ(lookup(i).integerValue(), i);
  EXPECT_EQ(lookup(9).integerValue(), 9);
  EXPECT_EQ(raisedCode([&] { (void)lookup(0); }), kMalformedData);
}

// A leaf of `count` long keys, object 2, and a node of `count` kids with
// one such key each, object 3 (its kids 100 on); nine small leaves 10 to 18.
std::string longKeyObjects(int count, const std::string& pad) {
  std::string objects = "1 0 obj << /Type /Catalog >> endobj\n2 0 obj << /Names [";
  for (int i = 0; i < count; ++i) objects += "(" + pad + std::to_string(100 + i) + ") " + std::to_string(i) + " ";
  objects += "] >> endobj\n3 0 obj << /Kids [";
  for (int i = 0; i < count; ++i) objects += std::to_string(100 + i) + " 0 R ";
  objects += "] >> endobj\n";
  for (int i = 0; i < count; ++i) {
    const std::string key = "(" + pad + std::to_string(100 + i) + ")";
    objects += std::to_string(100 + i) + " 0 obj << /Limits [" + key + " " + key + "] /Names [" + key + " " +
               std::to_string(i) + "] >> endobj\n";
  }
  for (int i = 0; i < 9; ++i) {
    objects += std::to_string(10 + i) + " 0 obj << /Names [(k) " + std::to_string(i) + "] >> endobj\n";
  }
  return objects;
}

// The name-tree indexes are memory of the context, counted in the bytes in
// use that its limits compare, from their building until their array
// leaves the latest few used or an edit drops them, at the edit.
TEST_F(PagesTest, NameIndexesCountInUseWhileHeld) {
  const std::string pad(60, 'x');
  Store& store = openObjects(longKeyObjects(100, pad));
  const std::string key = pad + "150";
  std::vector<Dictionary> nodes;
  for (int32_t number : {2, 3}) nodes.emplace_back(store.resolveReference({number, 0}));
  for (int32_t number = 10; number < 19; ++number) nodes.emplace_back(store.resolveReference({number, 0}));
  // Every object is read and cached before the counts are taken; the
  // node's first lookup walks its kids, its second reads their ranges.
  for (int32_t number = 100; number < 200; ++number) nodes.emplace_back(store.resolveReference({number, 0}));
  EXPECT_EQ(lookupNameTree(nodes[1], key).integerValue(), 50);
  // What a purge can drop goes before the count starts.
  context.purgeCaches(0, true);
  const int64_t base = context.memory().inUse();
  auto added = [&] { return int64_t{context.memory().inUse()} - base; };
  const int64_t keyBytes = 100 * static_cast<int64_t>(key.size());
  EXPECT_EQ(lookupNameTree(nodes[0], key).integerValue(), 50);
  const int64_t withLeaf = added();
  EXPECT_GE(withLeaf, keyBytes);
  EXPECT_EQ(lookupNameTree(nodes[1], key).integerValue(), 50);
  // The ranges hold two limits a kid.
  EXPECT_GE(added() - withLeaf, 2 * keyBytes);
  // No purge drops held indexes, which stay in use.
  const int64_t held = added();
  context.purgeCaches(0, true);
  EXPECT_EQ(added(), held);
  EXPECT_EQ(lookupNameTree(nodes[1], pad + "199").integerValue(), 99);
  // Eight other arrays used: the leaf, the node and the kid leave.
  for (int i = 2; i < 10; ++i) EXPECT_EQ(lookupNameTree(nodes[i], "k").integerValue(), i - 2);
  EXPECT_LT(added(), keyBytes);
  // Built again, then dropped by an edit of another object, with no
  // lookup after it.
  EXPECT_EQ(lookupNameTree(nodes[0], key).integerValue(), 50);
  EXPECT_GE(added(), keyBytes);
  nodes[10].markModified();
  EXPECT_LT(added(), keyBytes);
  EXPECT_EQ(lookupNameTree(nodes[0], key).integerValue(), 50);
}

// A reset of the object cache (here for a security handler that cannot
// decrypt) lets the held indexes go at once, with no later lookup: the
// reset frees the index's bytes beyond what it frees without one.
TEST_F(PagesTest, ObjectCacheResetReleasesNameIndexes) {
  const std::string pad(60, 'x');
  const std::string file = "%PDF-1.4\n" + longKeyObjects(100, pad) +
                           "5 0 obj << /Filter /Other /V 1 /R 2 /O <00> /U <00> /P -4 >> endobj\n"
                           "trailer << /Root 1 0 R /Encrypt 5 0 R >>\n";
  auto freedByReset = [&](bool lookUp) {
    Store& store = open(file);
    Dictionary leaf(store.resolveReference({2, 0}));
    if (lookUp) EXPECT_EQ(lookupNameTree(leaf, pad + "150").integerValue(), 50);
    const int64_t before = context.memory().inUse();
    EXPECT_FALSE(store.encryption().openSecurityHandler("Standard", ""));
    return before - int64_t{context.memory().inUse()};
  };
  const int64_t withoutIndex = freedByReset(false);
  EXPECT_GE(freedByReset(true) - withoutIndex, 100 * static_cast<int64_t>(pad.size() + 3));
}

// Leaf 2, whose keys "a0".."a199" are objects 100 on: reading them parses
// more tokens than one work slice holds. Nine small leaves 10 to 18.
std::string yieldingLeafObjects() {
  std::string objects = "1 0 obj << /Type /Catalog >> endobj\n2 0 obj << /Names [";
  for (int i = 0; i < 200; ++i) objects += std::to_string(100 + i) + " 0 R " + std::to_string(i) + " ";
  objects += "] >> endobj\n";
  for (int i = 0; i < 200; ++i) objects += std::to_string(100 + i) + " 0 obj (a" + std::to_string(i) + ") endobj\n";
  for (int i = 0; i < 9; ++i) {
    objects += std::to_string(10 + i) + " 0 obj << /Names [(k) " + std::to_string(i) + "] >> endobj\n";
  }
  return objects;
}

// The value of `key` in the name tree `node`, or -1 when it has none.
int32_t valueOrNone(const Dictionary& node, std::string_view key) {
  const Object value = lookupNameTree(node, key);
  return value.isNull() ? -1 : value.integerValue();
}

// Looks up "a150" in `leaf` on a core thread of its own while `meanwhile`
// runs on another, which gets the turn when the lookup hands it over as it
// reads the keys. Expects the lookup's answer and that `meanwhile` ran
// before the lookup ended.
void expectLookupAcrossAYield(AppContext& context, const Dictionary& leaf, const std::function<void()>& meanwhile) {
  int32_t found = -2;
  int32_t foundWhenOtherRan = -2;
  quorrin::testing::Worker builder(context, [&] {
    found = withTryFrame(
        context, [&] { return valueOrNone(leaf, "a150"); }, [](const ErrorRecord& error) { return -3 - error.code; });
  });
  quorrin::testing::Worker other(context, [&] {
    foundWhenOtherRan = found;
    withTryFrame(context, meanwhile, [](const ErrorRecord& error) { ADD_FAILURE() << error.code; });
  });
  builder.start(256 * 1024);
  other.start(256 * 1024);
  CooperativeScheduler& scheduler = context.scheduler();
  while (!builder.finished()) scheduler.switchTo(builder);
  while (!other.finished()) scheduler.switchTo(other);
  EXPECT_EQ(found, 150);
  EXPECT_EQ(foundWhenOtherRan, -2);
}

// Reading a leaf's keys can parse objects and hand the core thread over;
// another thread's lookups meanwhile move the held places round, and the
// index built lands on its own leaf, no other.
TEST_F(PagesTest, NameIndexBuiltAcrossAYieldLandsOnItsLeaf) {
  Store& store = openObjects(yieldingLeafObjects());
  Dictionary big(store.resolveReference({2, 0}));
  std::vector<Dictionary> small;
  for (int32_t number = 10; number < 19; ++number) small.emplace_back(store.resolveReference({number, 0}));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(valueOrNone(small[i], "k"), i);
  int otherLookups = 0;
  expectLookupAcrossAYield(context, big, [&] {
    for (int i = 0; i < 9; ++i) otherLookups += valueOrNone(small[i], "k") == i ? 1 : 0;
  });
  EXPECT_EQ(otherLookups, 9);
  // The newest place first: an index stored in the place that was the
  // front at the build's start would be there.
  for (int i = 8; i >= 0; --i) EXPECT_EQ(valueOrNone(small[i], "k"), i) << i;
  EXPECT_EQ(valueOrNone(big, "a7"), 7);
}

// An edit while a leaf's keys are read keeps no index of them: that lookup
// and the next read the array as it is after the edit. Replacing a key read
// already leaves the positions; removing the first pair moves every later
// one down, so the positions and the count read before the edit are wrong.
TEST_F(PagesTest, NameLookupAcrossAnEditReadsTheArrayAsItIs) {
  struct Expected {
    std::string_view key;
    int32_t value;
  };
  struct Case {
    const char* name;
    std::function<void(Array)> edit;
    std::vector<Expected> after;
  };
  const Case cases[] = {
      {"replace a key", [](Array names) { names.setString(0, "zz", 2); }, {{"zz", 0}, {"a0", -1}, {"a150", 150}}},
      {"remove a pair",
       [](Array names) {
         names.removeAt(0);
         names.removeAt(0);
       },
       {{"a0", -1}, {"a1", 1}, {"a199", 199}, {"a150", 150}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store& store = openObjects(yieldingLeafObjects());
    Dictionary big(store.resolveReference({2, 0}));
    expectLookupAcrossAYield(context, big, [&] { c.edit(big.getArray("Names")); });
    for (const Expected& expected : c.after) EXPECT_EQ(valueOrNone(big, expected.key), expected.value) << expected.key;
  }
}

// A node's first lookup walks its kids in order and reads none after the
// match; the second reads every kid's range. Only a damaged kid sends a
// lookup to the walk then: an error that ends the job, met while the ranges
// are read, reaches the caller even when the walk would find the key in a
// kid already loaded.
TEST_F(PagesTest, NameNodeIndexIsBuiltAtTheSecondLookupAndPassesOnErrors) {
  Store& store = openObjects(
      "1 0 obj << /Type /Catalog >> endobj\n"
      "2 0 obj << /Kids [3 0 R 4 0 R] >> endobj\n"
      "3 0 obj << /Limits [(a) (c)] /Names [(b) 1] >> endobj\n"
      "4 0 obj << /Limits [(d) (f)] /Names [(e) 2] >> endobj\n");
  Dictionary root(store.resolveReference({2, 0}));
  EXPECT_EQ(lookupNameTree(Dictionary(store.resolveReference({3, 0})), "b").integerValue(), 1);
  MemoryContext& memory = context.memory();
  memory.setSystemAllocator([](size_t) -> void* { return nullptr; }, &std::free);
  const int32_t first = lookupNameTree(root, "b").integerValue();
  const int32_t refused = raisedCode([&] { (void)lookupNameTree(root, "b"); });
  memory.setSystemAllocator(&std::malloc, &std::free);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(refused, kOutOfMemory);
  EXPECT_EQ(lookupNameTree(root, "e").integerValue(), 2);
}

TEST(RangeLookupTest, BisectionOverUnsignedRanges) {
  const ValueRange table[] = {{10, 20}, {30, 40}};
  struct Case {
    uint32_t value;
    int inside;
  };
  for (const Case& c : {Case{10, 1}, Case{20, 1}, Case{35, 1}, Case{25, 0}, Case{41, 0}, Case{9, 0}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(containsInRanges(table, table + 2, c.value), c.inside);
  }
  const ValueRange one[] = {{5, 5}};
  EXPECT_EQ(containsInRanges(one, one + 1, 5), 1);
  EXPECT_EQ(containsInRanges(one, one + 1, 6), 0);
  const ValueRange high[] = {{1, 2}, {2147483648u, 4294967295u}};
  EXPECT_EQ(containsInRanges(high, high + 2, 4294967295u), 1);
}

}  // namespace
}  // namespace quorrin::pdf::store
