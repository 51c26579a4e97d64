/*
 * Checks how metadata is collected from packages, XHTML heads and SVG drawings into a metadata
 * record. The tests parse through parseNamed, which registers the element names with a new DOM,
 * then let MetadataReader walk from a chosen node and ask the record for entries by name and
 * index. Registration has to come before the parse, because elements are told apart by the name id
 * that their node type carries.
 */
#include "dom/metadata_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dom/korvel_store.h"
#include "foundation/dict.h"
#include "foundation/qname.h"
#include "korvel_test_util.h"
#include "platform/metadata.h"

namespace mdom {
namespace {

// Gives the vocabulary's names a name id in the DOM, as the vocabulary
// tables do: every element name of the reader's table and its containers.
void registerNames(DOM* dom) {
  struct Name {
    uft::AtomIndex ns;
    const char* local;
  };
  const char* const kDC[] = {"title",       "creator",  "subject",  "description", "publisher",
                             "contributor", "date",     "type",     "format",      "identifier",
                             "source",      "language", "relation", "coverage",    "rights"};
  std::vector<Name> names = {{uft::atoms::kNsXhtml, "html"},   {uft::atoms::kNsXhtml, "head"},
                             {uft::atoms::kNsXhtml, "title"},  {uft::atoms::kNsXhtml, "meta"},
                             {uft::atoms::kNsSvg, "title"},    {uft::atoms::kNsSvg, "desc"},
                             {uft::atoms::kNsSvg, "metadata"}, {uft::atoms::kNsOpf, "meta"},
                             {uft::atoms::kNsOpf, "metadata"}};
  for (const char* local : kDC) {
    names.push_back({uft::atoms::kNsDublinCore, local});
    names.push_back({uft::atoms::kNsDublinCoreTerms, local});
  }
  std::vector<ElementClassEntry> entries;
  // The first name gets 11 * 256 + 1 = 2817 and the last of the 39 gets 49 * 256 + 1 = 12545. The
  // codes must stay distinct, and 99 * 256 + 1 must stay unused, as a test below looks it up and
  // expects to find nothing.
  int code = 10;
  for (const Name& n : names) {
    entries.push_back(ElementClassEntry{
        ++code * 256 + 1,
        uft::QName::create(uft::predefinedAtom(n.ns), atomOf(""), atomOf(n.local)), uft::Value(),
        uft::Value()});
  }
  dom->registerElementClasses(Node(), entries.data(), static_cast<int>(entries.size()));
}

// Parses a document whose element names are registered first.
Parsed parseNamed(const std::string& xml) {
  std::unique_ptr<KorvelDOM> dom(KorvelDOM::create(0, kDropComments));
  registerNames(dom.get());
  Parsed parsed;
  ParseError error;
  // The write without bytes ends the input and is skipped if the first one fails. The root is
  // fetched either way, so ok, and not the root, tells whether the parse succeeded.
  parsed.ok = dom->write(nullptr, xml.data(), static_cast<int>(xml.size()), &error, nullptr) &&
              dom->write(nullptr, nullptr, 0, &error, nullptr);
  dom->getRootNode(&parsed.root);
  parsed.dom = std::move(dom);
  return parsed;
}

std::string valueOf(const uft::Value& record, const char* name, uint32_t index = 0) {
  uft::Value entry = meta::Metadata::getValue(record, atomOf(name), index);
  // Tells a missing entry from one whose value is empty: the package test expects the first for
  // generator and the second for DC.subject.
  if (entry.isNull()) return "<none>";
  return textOf(meta::Entry::fromValue(entry)->value());
}

std::string attributeOf(const uft::Value& record, const char* name, uint32_t index,
                        const uft::Value& ns, const char* local) {
  // Precondition: the record has an entry of this name at this index. Use valueOf for one that may
  // be missing.
  uft::Value entry = meta::Metadata::getValue(record, atomOf(name), index);
  return textOf(meta::Entry::fromValue(entry)->getAttribute(ns, atomOf(local)));
}

TEST(MetadataReaderTest, ReadsTheMetadataOfAPackage) {
  Parsed parsed = parseNamed(readFile(fixturePath("content.opf")));
  ASSERT_TRUE(parsed.ok);
  uft::Value record = meta::Metadata::create();
  meta::MetadataReader::read(elementAt(parsed.root, {0, 0}), record);
  EXPECT_EQ(valueOf(record, "DC.title"), "The Lantern & the Ledger");
  EXPECT_EQ(meta::Metadata::count(record, atomOf("DC.creator")), 2u);
  EXPECT_EQ(valueOf(record, "DC.creator", 0), "Ada Quill");
  EXPECT_EQ(valueOf(record, "DC.creator", 1), "Ben Marsh");
  uft::Value opf = uft::predefinedAtom(uft::atoms::kNsOpf);
  EXPECT_EQ(attributeOf(record, "DC.creator", 0, opf, "role"), "aut");
  EXPECT_EQ(attributeOf(record, "DC.creator", 1, opf, "role"), "ill");
  // An attribute in no namespace is asked for with a null namespace, while role is found under the
  // OPF namespace.
  EXPECT_EQ(attributeOf(record, "DC.identifier", 0, uft::Value(), "id"), "bookid");
  EXPECT_EQ(valueOf(record, "DC.language"), "en");
  EXPECT_EQ(valueOf(record, "DC.subject"), "");  // empty, still an entry
  EXPECT_EQ(valueOf(record, "cover"), "cover-image");
  EXPECT_EQ(valueOf(record, "generator"), "<none>");  // a name without content
  EXPECT_EQ(valueOf(record, "page-progression-direction"), "rtl");
  // An element without attributes shares the empty Dict.
  uft::Value title = meta::Metadata::getValue(record, atomOf("DC.title"), 0);
  EXPECT_EQ(meta::Entry::fromValue(title)->attributes(), uft::Dict::empty());
}

TEST(MetadataReaderTest, WalksDcMetadataButNoOtherWrapper) {
  Parsed parsed = parseNamed(readFile(fixturePath("dc_metadata.opf")));
  uft::Value record = meta::Metadata::create();
  meta::MetadataReader::read(elementAt(parsed.root, {0, 0}), record);
  // The count is checked as well as the value, because valueOf reads entry 0 and would not show a
  // second title.
  EXPECT_EQ(meta::Metadata::count(record, atomOf("DC.title")), 1u);
  EXPECT_EQ(valueOf(record, "DC.title"), "Old Style Title");
}

TEST(MetadataReaderTest, ReadsTheHeadOfAnXhtmlFile) {
  Parsed parsed = parseNamed(readFile(fixturePath("chapter.xhtml")));
  uft::Value fromDocument = meta::Metadata::create();
  meta::MetadataReader::read(parsed.root, fromDocument);
  EXPECT_EQ(valueOf(fromDocument, "DC.title"), "Chapter One");
  EXPECT_EQ(valueOf(fromDocument, "author"), "Ada Quill");
  uft::Value fromElement = meta::Metadata::create();
  meta::MetadataReader::read(elementAt(parsed.root, {0}), fromElement);
  // Starting at the document or at its html element must give the same record. Comparing the
  // string forms also covers entries that the checks above do not name.
  EXPECT_EQ(textOf(fromElement.toString()), textOf(fromDocument.toString()));
}

TEST(MetadataReaderTest, ReadsATitleOnlyUnderHtmlOrItsHead) {
  // The first title is in a head, but that head is inside body and not directly under html, so it
  // is passed over. The second is a child of html itself and is read, which leaves one entry.
  const char* xhtml =
      "<html xmlns='http://www.w3.org/1999/xhtml'><body><head><title>no</title>"
      "</head></body><title>direct</title></html>";
  Parsed parsed = parseNamed(xhtml);
  uft::Value record = meta::Metadata::create();
  meta::MetadataReader::read(parsed.root, record);
  EXPECT_EQ(meta::Metadata::count(record, atomOf("DC.title")), 1u);
  EXPECT_EQ(valueOf(record, "DC.title"), "direct");
}

TEST(MetadataReaderTest, ReadsAnSvgTitleDescriptionAndMetadata) {
  Parsed parsed = parseNamed(readFile(fixturePath("drawing.svg")));
  uft::Value record = meta::Metadata::create();
  meta::MetadataReader::read(parsed.root, record);
  EXPECT_EQ(meta::Metadata::count(record, atomOf("DC.title")), 1u);
  EXPECT_EQ(valueOf(record, "DC.title"), "Two shapes");
  EXPECT_EQ(valueOf(record, "DC.description"), "A rectangle and a reused circle");
}

TEST(MetadataReaderTest, FindsAnElementByItsNameId) {
  Parsed parsed = parseNamed(readFile(fixturePath("chapter.xhtml")));
  Node head = elementAt(parsed.root, {0, 0});
  Node title = elementAt(head, {0});
  Node found;
  // The node type of a registered element is the key of the search, so title's own type finds it.
  // A search without a match sets found to a null Node and does not leave the title from the call
  // before.
  meta::MetadataReader::findElement(&found, parsed.root, title.traversal()->nodeType(title));
  EXPECT_TRUE(found.sameNode(title));
  meta::MetadataReader::findElement(&found, parsed.root, 99 * 256 + 1);
  EXPECT_TRUE(found.isNull());
}

TEST(MetadataReaderTest, DeepContainerNestingIsCut) {
  std::string xml = "<r>";
  for (int i = 0; i < 100; ++i) xml += "<metadata>";
  xml += "<dc:title xmlns:dc='http://purl.org/dc/elements/1.1/'>deep</dc:title>";
  for (int i = 0; i < 100; ++i) xml += "</metadata>";
  xml += "</r>";
  Parsed parsed = parseNamed(xml);
  uft::Value record = meta::Metadata::create();
  meta::MetadataReader::read(parsed.root, record);
  EXPECT_EQ(meta::Metadata::count(record, atomOf("DC.title")), 0u);
}

}  // namespace
}  // namespace mdom
