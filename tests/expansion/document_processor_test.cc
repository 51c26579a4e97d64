/*
 * Checks how a processor attaches to a source DOM, answers through its owner and lets go again.
 * The Expanded fixture supplies a parsed page, a processor, the roots of the layers over the
 * source and an owner that counts loads and change notices. The attachment links the source to its
 * processor: processorOf follows it from a node, and after detaching it finds nothing and the
 * DOM's value is null. Tests that need a processor without an owner or a source, or with a shorter
 * life than its source, build it directly.
 */
#include "expansion/document_processor.h"

#include <gtest/gtest.h>

#include "expansion/processor_attachment.h"
#include "expansion_test_util.h"
#include "foundation/struct_type.h"
#include "style/css_values.h"

namespace xda {
namespace {

using test::Expanded;

// There is no white space between the tags, so child paths count elements only: {0, 1} from the
// root goes to html, then past head to body.
constexpr const char* kPage =
    "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>t</title></head>"
    "<body><p>one</p><p>two</p></body></html>";

TEST(DocumentProcessorTest, LayersNameThemselvesAndFindTheirProcessor) {
  Expanded doc(kPage);
  struct Case {
    mdom::Node root;
    const char* typeName;  // null: the source DOM's own
    bool expanded;
  };
  const Case cases[] = {
      {doc.source.root, nullptr, false},
      {doc.expandedRoot(), "xda::ExpanderDOM", true},
      {doc.splicedRoot(), "xda::SplicerDOM", false},
      {doc.filteredRoot(), "xda::FilterDOM", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeName ? c.typeName : "source");
    uft::Value name;
    c.root.traversal()->getDocument()->getTypeName(&name);
    if (c.typeName != nullptr) {
      EXPECT_EQ(test::textOf(name), c.typeName);
    }
    // Starts as true so that a false result proves processorOf wrote the flag, even for the
    // spliced and filtered layers, where it finds no processor.
    bool expanded = true;
    Processor* found = processorOf(c.root, &expanded);
    // Only the source DOM and the expanding layer carry attachments.
    bool attached = c.typeName == nullptr || c.expanded;
    EXPECT_EQ(found, attached ? doc.processor.get() : nullptr);
    EXPECT_EQ(expanded, c.expanded);
  }
  // Building the document has already told the owner of at least one change, so later tests
  // compare against a count taken beforehand.
  EXPECT_GE(doc.owner.changes, 1);
}

TEST(DocumentProcessorTest, WithoutOwnerTheForwardingOperationsAnswerTheirDefaults) {
  Processor processor(test::definedServices());
  EXPECT_EQ(processor.canContinueProcessing(1, 2), 1);
  EXPECT_EQ(processor.pageSetCount(), 1);
  EXPECT_EQ(processor.currentPageSet(), 0);
  // The default is the largest 32-bit int, so without an owner no page count is too high for the
  // set.
  EXPECT_EQ(processor.pageCountOfSet(4), 2147483647);
  EXPECT_TRUE(processor.externalDocument(test::atom("a.xml")).isNull());
  // Nothing is expected here except that the call returns although there is no owner to tell.
  processor.notifyHost(1, 2);
  EXPECT_EQ(processor.resolution(), 96.0f);
  EXPECT_EQ(processor.rootFontSize(), 14.0f);
  EXPECT_EQ(test::textOf(processor.writingMode()), "horizontal-tb");
  EXPECT_EQ(test::textOf(processor.textLayout()), "optimizeQuality");
  EXPECT_TRUE(processor.sourceDocumentNodeOf(mdom::Node()).isNull());
}

TEST(DocumentProcessorTest, OwnerAnswersAreForwarded) {
  Expanded doc(kPage);
  // The test owner's answers differ from the defaults of an ownerless processor (0 against 1, 3
  // against 1, 2 against 0), so a default cannot pass for a forwarded answer.
  EXPECT_EQ(doc.processor->canContinueProcessing(1, 2), 0);
  EXPECT_EQ(doc.processor->pageSetCount(), 3);
  EXPECT_EQ(doc.processor->currentPageSet(), 2);
  EXPECT_EQ(doc.processor->pageCountOfSet(4), 40);
}

TEST(DocumentProcessorTest, ExternalDocumentsAreCachedByUrlWithoutFragment) {
  Expanded doc(kPage);
  uft::Value loaded = uft::String::fromCString("the document");
  doc.owner.documents["b.xml"] = loaded;
  EXPECT_EQ(doc.processor->externalDocument(test::atom("b.xml#one")), loaded);
  EXPECT_EQ(doc.processor->externalDocument(test::atom("b.xml#two")), loaded);
  // The two addresses differ only after the '#', so the second was answered from the cache and the
  // owner loaded once.
  EXPECT_EQ(doc.owner.loads, 1);
  // A failed load is not cached: the owner is asked again.
  EXPECT_TRUE(doc.processor->externalDocument(test::atom("c.xml")).isNull());
  EXPECT_TRUE(doc.processor->externalDocument(test::atom("c.xml")).isNull());
  // One load for b.xml plus two failed ones for c.xml make three.
  EXPECT_EQ(doc.owner.loads, 3);
}

TEST(DocumentProcessorTest, ResolutionAndRootFontSizeMarkTheTreeOnlyWhenTheyChange) {
  struct Case {
    const char* what;
    bool dpi;
    float value;
    bool marks;
  };
  const Case cases[] = {
      {"dpi already held", true, 96.0f, false},
      {"new dpi", true, 120.0f, true},
      {"root font size already held", false, 14.0f, false},
      {"new root font size", false, 16.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Expanded doc(kPage);
    mdom::Node root = doc.expandedRoot();
    // Building the tree leaves changes behind. Unless they are cleared first, a root that is
    // already marked would look as if the setter had marked it.
    doc.processor->expanderDOM()->clearChanges();
    ASSERT_EQ(root.traversal()->changeFlags(root), 0);
    int changesBefore = doc.owner.changes;
    if (c.dpi) {
      doc.processor->setResolution(c.value);
      EXPECT_EQ(doc.processor->resolution(), c.value);
    } else {
      doc.processor->setRootFontSize(c.value);
      EXPECT_EQ(doc.processor->rootFontSize(), c.value);
    }
    // The new dpi of 120 must leave the root's flags at 3, while setting the 96 it already holds
    // must not.
    EXPECT_EQ(root.traversal()->changeFlags(root) == 3, c.marks);
    // A new mark of the root reaches the owner through the listener.
    EXPECT_EQ(doc.owner.changes - changesBefore, c.marks ? 1 : 0);
  }
}

TEST(DocumentProcessorTest, DestroyedProcessorLeavesItsSourceDomUsableAndDetached) {
  test::defineVocabulary();
  // Source and owner are declared outside the inner block, so both outlive the processor and can
  // be examined after it is destroyed.
  mdom::Parsed source = mdom::parseXML(kPage);
  ASSERT_TRUE(source.ok);
  test::TestOwner owner;
  {
    Processor processor(test::definedServices());
    processor.setOwner(&owner);
    processor.attachSourceDOM(source.dom.get());
    EXPECT_EQ(processorOf(source.root, nullptr), &processor);
  }
  EXPECT_EQ(processorOf(source.root, nullptr), nullptr);
  EXPECT_TRUE(source.dom->value().isNull());
  // A change of the source after the processor went reaches no listener.
  mdom::Node body = test::at(source.root, {0, 1});
  body.traversal()->setAttribute(body, test::atom("class"), test::atom("x"));
  body.traversal()->markChanged(body, mdom::kChangedReplaced);
  // The single change was counted while the processor lived; the attribute change and the mark
  // above add nothing to it.
  EXPECT_EQ(owner.changes, 1);
  EXPECT_EQ(test::localName(body), "body");
}

// Stands in for the text code's five-field text context.
struct TextContextStandIn {
  uft::Value first;
  uft::Value second;
  uft::Value root;
  int32_t serial;
  uft::Value tag;

  static const uft::StructDescriptor* descriptor() {
    // A function-local static is built on the first call and lives on, so each call hands out the
    // same descriptor address. Making a payload and reading it back both go through it.
    static const uft::StructDescriptor kDescriptor =
        uft::StructTypeOps<TextContextStandIn>::make("mtext::TextContext");
    return &kDescriptor;
  }
  // Has the shape the services expect of a text context maker: it receives a reference to the
  // document's root and a serial number, and leaves the first two fields null.
  static uft::Value make(const uft::Value& rootReference, int32_t serial) {
    return uft::makeStruct<TextContextStandIn>(
        descriptor(), TextContextStandIn{{}, {}, rootReference, serial, test::atom("text")});
  }
};

TEST(DocumentProcessorTest, DocumentRecordsAreMadeOnceAndKept) {
  ExpansionServices services = test::definedServices();
  // The maker goes into the services before the documents are built from them.
  services.textContextMaker = TextContextStandIn::make;
  Expanded one(kPage, nullptr, services);
  Expanded two(kPage, nullptr, services);
  uft::Value context = one.processor->textContext();
  auto* payload = uft::structPayload<TextContextStandIn>(context, TextContextStandIn::descriptor());
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(one.processor->textContext(), context);
  // The context refers to the root of the source DOM, not to the root of a layer above it.
  EXPECT_TRUE(mdom::Node::fromValue(payload->root).sameNode(one.source.root));
  auto* other = uft::structPayload<TextContextStandIn>(two.processor->textContext(),
                                                       TextContextStandIn::descriptor());
  ASSERT_NE(other, nullptr);
  // Both documents use the same maker, yet each context gets a serial of its own.
  EXPECT_NE(other->serial, payload->serial);
  // A document read without the text code has no text context.
  EXPECT_TRUE(Expanded(kPage).processor->textContext().isNull());

  uft::Value layout = one.processor->sharedDocumentCache();
  const css::PageLayout* record = css::PageLayout::fromValue(layout);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(uft::Dict::isDict(record->data));
  EXPECT_TRUE(record->masters.isNull());
  EXPECT_EQ(one.processor->sharedDocumentCache(), layout);
  // With no source DOM attached there is no document to keep a record for, so the answer is null.
  EXPECT_TRUE(Processor(test::definedServices()).sharedDocumentCache().isNull());
}

TEST(ProcessorAttachmentTest, CopiedAttachmentsOwnNoListener) {
  uft::Value original = SourceAttachment::make(std::make_unique<TreeListener>(nullptr, nullptr));
  // The listener has a single owner, so a copy cannot share it: the copy starts with none and
  // inactive, while the original keeps its own.
  uft::Value copy = uft::Value::copyUnique(original);
  SourceAttachment* payload = SourceAttachment::fromValue(copy);
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(payload->listener, nullptr);
  EXPECT_EQ(payload->active, 0);
  EXPECT_NE(SourceAttachment::fromValue(original)->listener, nullptr);
}

TEST(ProcessorAttachmentTest, MutationsAreHeardOnceListenedForWithTheNoticesAsked) {
  Expanded doc(kPage);
  ProcessorAttachment& attachment = doc.processor->attachment();
  SourceAttachment* source = attachment.source();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->notificationMask, 0x200c);
  mdom::Node body = test::at(doc.source.root, {0, 1});
  // Changes the source's body and returns by how much the expanding layer's change count rose.
  // Each call below passes a new value, so the attribute really changes.
  auto setClass = [&](const char* value) {
    const uint64_t before = doc.processor->expanderDOM()->changeCount();
    body.traversal()->setAttribute(body, test::atom("class"), test::atom(value));
    return doc.processor->expanderDOM()->changeCount() - before;
  };
  // Before the document has loaded, notices asked for are kept and the
  // source's mutations are not counted.
  attachment.raiseNotificationMask(0x100);
  // Raising adds bits and drops none: 0x200c with 0x100 gives 0x210c.
  EXPECT_EQ(source->notificationMask, 0x210c);
  EXPECT_EQ(source->mutations, nullptr);
  EXPECT_EQ(setClass("a"), 0u);

  attachment.listenForMutations();
  const mdom::MutationListener* listener = source->mutations.get();
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(source->active, 1);
  // Asking twice keeps the first listener. A second one would count the next change twice.
  attachment.listenForMutations();
  EXPECT_EQ(source->mutations.get(), listener);
  EXPECT_EQ(setClass("b"), 1u);
  attachment.raiseNotificationMask(0x100);
  attachment.raiseNotificationMask(0x40);
  // Raising 0x100 again changes nothing and 0x40 is added, so 0x210c becomes 0x214c.
  EXPECT_EQ(source->notificationMask, 0x214c);
  EXPECT_EQ(setClass("c"), 1u);

  // A processor without a source DOM has nothing to attach to.
  Processor alone(test::definedServices());
  EXPECT_EQ(alone.attachment().source(), nullptr);
  alone.attachment().listenForMutations();
  alone.attachment().raiseNotificationMask(0x100);
}

TEST(ProcessorAttachmentTest, AProcessorDetachesOnlyItsOwnAttachment) {
  Expanded doc(kPage);
  // A second processor over the same source takes it over.
  auto other = std::make_unique<Processor>(test::definedServices());
  other->attachSourceDOM(doc.source.dom.get());
  EXPECT_EQ(processorOf(doc.source.root, nullptr), other.get());
  // The processor attached before goes: the source stays the other's.
  doc.processor.reset();
  EXPECT_EQ(processorOf(doc.source.root, nullptr), other.get());
  EXPECT_NE(other->attachment().source(), nullptr);
  other.reset();
  EXPECT_EQ(processorOf(doc.source.root, nullptr), nullptr);
  // Only when the processor that holds the attachment goes is the DOM's value cleared.
  EXPECT_TRUE(doc.source.dom->value().isNull());
}

}  // namespace
}  // namespace xda
