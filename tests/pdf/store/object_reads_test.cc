#include "pdf/store/object_reads.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pdf/store/store.h"
#include "pdf_test_support.h"

namespace quorrin::pdf::store {
namespace {

using testing::PdfBuilder;

// Object 3 is a page whose direct resources name the graphics state 4;
// object 5 is read by nothing; references to 7 and 8 find nothing (the
// next objects created are 7 and 8).
class ObjectReadsTest : public testing::StoreTestBase {
 protected:
  void SetUp() override {
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.object(3,
               "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /ExtGState << /GS 4 0 R >> >> "
               "/Annots [] >>");
    pdf.object(4, "<< /ca 0.5 >>");
    pdf.object(5, "<< /N 1 >>");
    pdf.object(6, "<< /Length 0 >>\nstream\n\nendstream");
    open(pdf.classic("/Root 1 0 R"));
  }
  Dictionary page() { return Dictionary(get(3)); }
  Dictionary resources() { return page().getDictionary("Resources"); }
};

constexpr std::string_view kContentKeys[] = {"Contents", "Resources"};

// A read scope notes what the store resolves; the reads go stale with an
// edit of an object noted whole, of a noted entry, or with the creation of
// an object a reference looked for, and only then.
TEST_F(ObjectReadsTest, ReadsGoStaleWithEditsOfWhatTheyNotedOnly) {
  struct Case {
    const char* label;
    std::function<void()> edit;
    bool stale;
  };
  const std::vector<Case> cases = {
      {"an object resolved in the scope", [&] { Dictionary(get(4)).setReal("ca", 1.0f); }, true},
      {"an object read by nothing", [&] { Dictionary(get(5)).setInteger("N", 2); }, false},
      {"an object created under another number", [&] { (void)m_store->createObject(ObjectType::kArray); }, false},
      {"an entry of the page noted by value", [&] { resources().getDictionary("ExtGState").setInteger("GS2", 1); },
       true},
      {"an entry of the page not noted",
       [&] {
         page().getArray("Annots").appendReference(Reference{5, 0});
       },
       false},
      {"a new entry of the page", [&] { page().setInteger("Rotate", 90); }, false},
      {"the object a reference found missing created",
       [&] {
         (void)m_store->createObject(ObjectType::kArray);
         (void)m_store->createObject(ObjectType::kArray);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    // The page is resolved outside the scope and noted by its entries.
    const Dictionary content = page();
    ObjectReads reads;
    reads.noteEntries(content, kContentKeys, std::size(kContentKeys));
    {
      const ObjectReadScope scope(m_store.get(), reads);
      EXPECT_FALSE(content.getDictionary("Resources").getDictionary("ExtGState").get("GS").isNull());
      EXPECT_TRUE(get(8).isNull());
    }
    // Resolves after the scope closed note nothing.
    (void)get(5);
    EXPECT_TRUE(reads.current());
    c.edit();
    EXPECT_EQ(reads.current(), !c.stale);
    // The answer holds on asking again.
    EXPECT_EQ(reads.current(), !c.stale);
  }
}

// The object created under the number a reference found missing is the one
// that reference resolves to from then on.
TEST_F(ObjectReadsTest, AReferenceThatFoundNothingFindsTheObjectCreatedUnderItsNumber) {
  const Object missing = get(7);
  EXPECT_TRUE(missing.isNull());
  Dictionary created(m_store->createObject(ObjectType::kDictionary));
  EXPECT_EQ(created.heap()->number, 7);
  created.setInteger("N", 7);
  const Object found = get(7);
  ASSERT_TRUE(found.is(ObjectType::kDictionary));
  EXPECT_EQ(Dictionary(found).getInteger("N"), 7);
  EXPECT_EQ(m_store->updates().changedObjects().size(), 1u);
}

// Objects resolved are not held: the store may purge them. One purged and
// read again from the file is the same object; edited after, it is not.
TEST_F(ObjectReadsTest, APurgedObjectReadAgainIsTheSameUntilEdited) {
  ObjectReads reads;
  {
    const ObjectReadScope scope(m_store.get(), reads);
    (void)get(5);
  }
  (void)context.purgeCaches(0, false);
  EXPECT_EQ(m_store->objectCache().find(5), nullptr);
  Dictionary(get(4)).setReal("ca", 1.0f);
  EXPECT_TRUE(reads.current());
  EXPECT_EQ(Dictionary(get(5)).getInteger("N"), 1);
  EXPECT_TRUE(reads.current());
  Dictionary(get(5)).setInteger("N", 2);
  EXPECT_FALSE(reads.current());
}

// A reference that found nothing, its empty answer purged since: the object
// created under the number (whose heap may take the purged one's place)
// makes the reads stale.
TEST_F(ObjectReadsTest, AnObjectCreatedAfterItsMissingAnswerWasPurgedIsAnEdit) {
  ObjectReads reads;
  {
    const ObjectReadScope scope(m_store.get(), reads);
    EXPECT_TRUE(get(7).isNull());
  }
  (void)context.purgeCaches(0, false);
  EXPECT_EQ(m_store->objectCache().find(7), nullptr);
  EXPECT_TRUE(reads.current());
  ASSERT_EQ(m_store->createObject(ObjectType::kDictionary).heap()->number, 7);
  EXPECT_FALSE(reads.current());
}

// Scopes nest: what the inner one notes, and what a cache tells the store
// of, counts for every scope open on the thread.
TEST_F(ObjectReadsTest, NestedScopesAndToldReadsReachEveryOpenScope) {
  ObjectReads outer;
  ObjectReads inner;
  ObjectReads earlier;
  {
    const ObjectReadScope scope(m_store.get(), earlier);
    (void)get(5);
  }
  {
    const ObjectReadScope outerScope(m_store.get(), outer);
    const ObjectReadScope innerScope(m_store.get(), inner);
    (void)get(4);
    m_store->noteReads(earlier);
  }
  Dictionary(get(5)).setInteger("N", 2);
  EXPECT_FALSE(earlier.current());
  EXPECT_FALSE(inner.current());
  EXPECT_FALSE(outer.current());

  ObjectReads fresh;
  {
    const ObjectReadScope scope(m_store.get(), fresh);
    (void)get(4);
  }
  EXPECT_TRUE(fresh.current());
  Dictionary(get(4)).setReal("ca", 1.0f);
  EXPECT_FALSE(fresh.current());
}

}  // namespace
}  // namespace quorrin::pdf::store
