// Building a Korvel document: the records the parser's events create, linked
// under the element open on the build stack.

#include "dom/korvel_builder.h"

#include <cstring>
#include <initializer_list>

#include "dom/dom_internal.h"
#include "dom/korvel_dom.h"
#include "dom/korvel_parser.h"
#include "dom/korvel_traversal.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"

namespace mdom {

namespace {

constexpr size_t kInitialBuildStack = 100;

// The length of the longest prefix of bytes[0, length) that is at most
// limit bytes and does not end inside a UTF-8 sequence.
int utf8Cut(const char* bytes, int length, int limit) {
  if (length <= limit) return length;
  int cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

// Marks a record just built and linked: under a marked parent (the usual
// case while a document is parsed) only its own bits change.
void markBuilt(KorvelStore& store, KorvelChangeTracker& changes, int32_t index,
               KorvelRecord& record) {
  if (!KorvelChangeTracker::markUnderMarkedParent(store, record, kChangedCreated))
    changes.markRecordChanged(index, kChangedCreated);
}

}  // namespace

KorvelBuilder::KorvelBuilder(KorvelTraversal& traversal) : m_traversal(traversal) {
  m_buildStack.reserve(kInitialBuildStack);
  m_buildStack.assign(2, -1);
  m_buildStack[0] = 0;
}

KorvelBuilder::~KorvelBuilder() = default;

bool KorvelBuilder::parseChunk(const char* bytes, int length, ParseError* error,
                                 EntityResolver* resolver) {
  // Ending an input that never started still parses it: an empty document
  // has no document element. Ending a finished one again changes nothing.
  if (length == 0 && !m_parser && m_inputStarted) return true;
  if (!m_parser) {
    m_inputStarted = true;
    m_traversal.store().ensureDocumentRecord();
    m_parser = std::make_unique<KorvelParser>(this);
  }
  m_resolver = resolver;
  m_baseURL = m_traversal.documentURL();
  // The end of the input is parsed as the final chunk, so that a truncated
  // document (an unclosed element, no document element) is reported.
  bool ok = m_parser->parse(bytes, length, length == 0, error);
  m_resolver = nullptr;
  if (ok && length != 0) return true;
  // Finished or failed: the records built so far form the document.
  flushText(true);
  m_parser.reset();
  m_traversal.selectorLinks().resolvePendingSelectorLinks();
  return ok;
}

void KorvelBuilder::pushBuildCell(int32_t value) {
  size_t depth = static_cast<size_t>(m_buildDepth);
  if (m_buildStack.size() <= depth) {
    if (m_buildStack.capacity() <= depth) m_buildStack.reserve(m_buildStack.capacity() * 3 / 2);
    m_buildStack.resize(depth + 1, -1);
  }
  m_buildStack[depth] = value;
}

void KorvelBuilder::linkAtBuildPosition(int32_t index, KorvelRecord& record) {
  KorvelStore& store = m_traversal.store();
  if (m_buildDepth > 0) record.parent = m_buildStack[m_buildDepth - 1];
  int32_t previous = m_buildStack[m_buildDepth];
  if (previous > 0) store.record(previous).nextSibling = index;
  m_buildStack[m_buildDepth] = index;
  ++store.writeGeneration;
}

void KorvelBuilder::characters(const char* bytes, int length) {
  KorvelStore& store = m_traversal.store();
  while (length > 0) {
    int pending = m_pendingText < 0 ? 0 : store.characters.length() - m_pendingText;
    int room = kKorvelMaxDataLength - pending;
    int take = utf8Cut(bytes, length, room);
    if (take == 0) {
      // The run would outgrow the length field: end this text record and
      // go on in a new one.
      flushText(true);
      continue;
    }
    int32_t offset = store.characters.append(bytes, take, false);
    if (m_pendingText < 0) m_pendingText = offset;
    bytes += take;
    length -= take;
  }
}

void KorvelBuilder::flushText(bool link) {
  if (m_pendingText < 0) return;
  KorvelStore& store = m_traversal.store();
  ListenerList& listeners = m_traversal.dom()->listeners();
  int32_t parentIndex = m_buildDepth > 0 ? m_buildStack[m_buildDepth - 1] : -1;
  int32_t createdIndex = store.nodeCount();
  // Nodes are made only for listeners (most documents have none).
  auto parent = [&] { return parentIndex < 0 ? Node(0, &m_traversal) : m_traversal.nodeOf(parentIndex); };
  if (listeners.has(kListenWillCreate)) listeners.willCreate(m_traversal.nodeOf(createdIndex));
  if (link && listeners.has(kListenWillInsert)) listeners.willInsert(m_traversal.nodeOf(createdIndex), parent());
  // The pending bytes run to the end of the pool (XML text holds no NUL).
  int32_t length = store.characters.length() - m_pendingText;
  store.characters.append(nullptr, 0, true);
  int32_t index = store.nodeCount();
  KorvelRecord& record =
      store.newRecord(kKorvelText, m_buildDepth, m_pendingText, length, store.textName, link);
  m_pendingText = -1;
  if (!link) return;
  linkAtBuildPosition(index, record);
  markBuilt(store, m_traversal.changes(), index, record);
  if (listeners.has(kListenInserted)) listeners.inserted(m_traversal.nodeOf(createdIndex), parent());
}

int32_t KorvelBuilder::startElement(const uft::Value& name, const uft::Value* attributes,
                                      int count, int namespaceDeclarations) {
  // Children sit one level deeper: both must fit the depth field.
  if (m_buildDepth >= kKorvelMaxDepth) return -1;
  KorvelStore& store = m_traversal.store();
  ListenerList& listeners = m_traversal.dom()->listeners();
  // Pending text becomes a record first, so that the element's handle below
  // is the one it really gets.
  flushText(true);
  int32_t parentIndex = m_buildStack[m_buildDepth - 1];
  int32_t createdIndex = store.nodeCount();
  if (listeners.has(kListenWillCreate)) listeners.willCreate(m_traversal.nodeOf(createdIndex));
  if (listeners.has(kListenWillInsert))
    listeners.willInsert(m_traversal.nodeOf(createdIndex), m_traversal.nodeOf(parentIndex));
  uint32_t typeWord = m_traversal.elementTypeWord(name);
  // Without namespace declarations the head is set by the first attribute
  // stored: typing may drop every one of them.
  int32_t head = namespaceDeclarations > 0 ? store.attributes.size() : -1;
  int32_t index = store.nodeCount();
  KorvelRecord& record =
      store.newRecord(typeWord, m_buildDepth, head,
                      namespaceDeclarations > 0 ? namespaceDeclarations : -1, name, true);
  record.flags = kChangedCreated;
  for (int i = 0; i < namespaceDeclarations; ++i) {
    store.appendAttribute(index, attributes[2 * i], attributes[2 * i + 1]);
  }
  linkAtBuildPosition(index, record);
  ++m_buildDepth;
  pushBuildCell(-1);
  // Typed by the element's class once the element sits in the tree, so that
  // ids reach the index of its document.
  for (int i = namespaceDeclarations; i < count; ++i) {
    m_traversal.attributeTyping().appendParsedAttribute(index, attributes[2 * i], attributes[2 * i + 1]);
  }
  markBuilt(store, m_traversal.changes(), index, store.record(index));
  if (listeners.has(kListenInserted)) listeners.inserted(m_traversal.nodeOf(createdIndex), m_traversal.nodeOf(parentIndex));
  return index;
}

void KorvelBuilder::endElement() {
  flushText(true);
  int32_t last = m_buildStack[m_buildDepth];
  if (last > 0) m_traversal.store().record(last).nextSibling = -1;
  m_buildStack[m_buildDepth] = -1;
  --m_buildDepth;
}

bool KorvelBuilder::appendMarkupRecord(uint32_t type, const char* text,
                                         const uft::Value& name) {
  size_t textLength = std::strlen(text);
  if (textLength > static_cast<size_t>(kKorvelMaxDataLength)) return false;
  int32_t length = static_cast<int32_t>(textLength);
  flushText(true);
  KorvelStore& store = m_traversal.store();
  int32_t offset = store.markup.append(text, length, true);
  int32_t index = store.nodeCount();
  linkAtBuildPosition(index, store.newRecord(type, m_buildDepth, offset, length, name, true));
  return true;
}

bool KorvelBuilder::processingInstruction(const char* target, const char* data) {
  if (m_traversal.store().flags & kDropProcessingInstructions) return true;
  uft::Value empty = uft::predefinedAtom(uft::atoms::kEmptyString);
  uft::Value name = uft::QName::create(empty, empty, makeAtom(target));
  return appendMarkupRecord(kKorvelProcessingInstruction, data, name);
}

bool KorvelBuilder::comment(const char* text) {
  if (m_traversal.store().flags & kDropComments) return true;
  return appendMarkupRecord(kKorvelComment, text, m_traversal.store().commentName);
}

}  // namespace mdom
