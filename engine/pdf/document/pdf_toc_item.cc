#include "pdf/document/pdf_toc_item.h"

#include <set>
#include <utility>

#include "pdf/document/destination.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_location.h"
#include "pdf/document/text_string.h"
#include "pdf/store/store.h"

namespace empdf {

namespace {

using quorrin::pdf::store::Dictionary;
using quorrin::pdf::store::Object;
using quorrin::pdf::store::ObjectType;
using quorrin::pdf::store::Reference;
using quorrin::pdf::store::Slot;

// The dictionary under `key` of `node`, or the null object.
Object linked(const Object& node, std::string_view key) {
  std::optional<Dictionary> next = Dictionary(node).getOptionalDictionary(key);
  return next ? Object(*next) : Object();
}

// The object number and generation of an indirect link, or -1 for a direct
// dictionary (which cannot lead back to an earlier item).
int64_t linkIdentity(const Object& node, std::string_view key) {
  const Slot* slot = Dictionary(node).findSlot(key);
  if (slot->type != ObjectType::kReference) return -1;
  const Reference& reference = *reinterpret_cast<const Reference*>(slot->value);
  return int64_t{reference.number} << 20 ^ reference.generation;
}

}  // namespace

PDFTOCItem* PDFTOCItem::createRoot(PDFDocument* document) {
  Dictionary root = document->store()->trailer().getDictionary("Root");
  std::optional<Dictionary> outlines = root.getOptionalDictionary("Outlines");
  if (!outlines) return nullptr;
  return new PDFTOCItem(document, *outlines, std::string(), true, 0);
}

PDFTOCItem::PDFTOCItem(PDFDocument* document, Object node, std::string title, bool root, int depth)
    : m_document(document), m_node(std::move(node)), m_title(std::move(title)), m_isRoot(root), m_depth(depth) {
  m_document->addHolder();
}

PDFTOCItem::~PDFTOCItem() {
  // The handles go before the document that owns their store.
  m_cursor = Object();
  m_node = Object();
  m_document->dropHolder();
}

dp::String PDFTOCItem::getTitle() {
  if (m_isRoot) return dp::String();
  return dp::String::fromBytes(m_title.data(), m_title.size());
}

dpdoc::Location* PDFTOCItem::getLocation() {
  if (m_isRoot || !m_document->isOpen()) return nullptr;
  return m_document->guarded("PDFTOCItem::getLocation", kWarning, static_cast<dpdoc::Location*>(nullptr), [&] {
    quorrin::pdf::store::Store& store = *m_document->store();
    Object destination = explicitDestination(store, outlineItemDestination(Dictionary(m_node)));
    if (destination.isNull()) return static_cast<dpdoc::Location*>(nullptr);
    const int32_t page = destinationPage(store, destination);
    if (page < 0) return static_cast<dpdoc::Location*>(nullptr);
    LocationFields fields;
    fields.kind = LocationKind::kDestination;
    fields.page = page;
    return static_cast<dpdoc::Location*>(PDFLocation::create(m_document, fields, destination));
  });
}

int32_t PDFTOCItem::countChildren() const {
  if (m_node.isNull() || m_depth >= kMaxDepth) return 0;
  std::set<int64_t> seen;
  int32_t count = 0;
  int64_t identity = linkIdentity(m_node, "First");
  for (Object child = linked(m_node, "First"); !child.isNull(); child = linked(child, "Next")) {
    if (identity >= 0 && !seen.insert(identity).second) break;
    ++count;
    identity = linkIdentity(child, "Next");
  }
  return count;
}

int PDFTOCItem::getChildCount() {
  if (!m_document->isOpen()) return 0;
  return m_document->guarded("PDFTOCItem::getChildCount", kWarning, 0, [&] {
    if (m_childCount < 0) m_childCount = countChildren();
    return m_childCount;
  });
}

dpdoc::TOCItem* PDFTOCItem::getChild(int index) {
  if (!m_document->isOpen()) return nullptr;
  return m_document->guarded("PDFTOCItem::getChild", kWarning, static_cast<dpdoc::TOCItem*>(nullptr), [&] {
    if (m_childCount < 0) m_childCount = countChildren();
    if (index < 0 || index >= m_childCount) return static_cast<dpdoc::TOCItem*>(nullptr);
    if (index < m_cursorIndex || m_cursor.isNull()) {
      m_cursorIndex = 0;
      m_cursor = linked(m_node, "First");
    }
    // The count stopped before any repeated item, so this walk ends.
    while (m_cursorIndex < index && !m_cursor.isNull()) {
      m_cursor = linked(m_cursor, "Next");
      ++m_cursorIndex;
    }
    if (m_cursor.isNull()) return static_cast<dpdoc::TOCItem*>(nullptr);
    Object title = Dictionary(m_cursor).get("Title");
    if (!title.is(ObjectType::kString)) quorrin::raiseMalformedData();
    return static_cast<dpdoc::TOCItem*>(
        new PDFTOCItem(m_document, m_cursor, textStringToUTF8(title.stringBytes()), false, m_depth + 1));
  });
}

}  // namespace empdf
