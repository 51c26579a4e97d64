/*
 * Maps positions of a laid-out page to positions of the expanded tree and orders them there. An
 * area-tree node goes through the host to its splicing-layer node, then through the splicer to the
 * expanded node and text offset that a location stores. Locations enter their host's set when
 * constructed and leave it when destroyed; a host that goes first detaches them, so neither side
 * keeps a dangling pointer to the other.
 */
#include "reflow/reflow_location.h"

#include "arearender/area_attributes.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/expander_dom.h"
#include "expansion/position_context.h"
#include "expansion/splicer_dom.h"
#include "foundation/string.h"
#include "reflow/folded_chapter.h"
#include "reflow/reflow_bookmark.h"
#include "textlayout/glyph_set.h"
#include "vocabulary/known_name_table.h"

namespace pxf {

namespace {

// The result is a null node when there is no processor or expander tree. host must not be null
// here, whereas expandedPositionOf() accepts null.
mdom::Node expandedDocumentNode(LocationHost* host) {
  mdom::Node root;
  xda::Processor* processor = host->processor();
  if (processor != nullptr && processor->expanderDOM() != nullptr) processor->expanderDOM()->getRootNode(&root);
  return root;
}

// The expanded node and text offset of an area-tree position; the offset is
// negative when the position has none. A node of the layout's own area tree
// is first taken to the layer node it stands for, and a character offset in
// its text to the offset in that node's text.
mdom::Node expandedPositionOf(LocationHost* host, const mdom::Node& areaNode, int32_t offset, int32_t* textOffset) {
  static const int textKind = static_cast<int>(xda::nameIdOf(xda::kRvtText));
  xda::Processor* processor = host != nullptr ? host->processor() : nullptr;
  *textOffset = -1;
  if (processor == nullptr || processor->splicerDOM() == nullptr || areaNode.isNull()) return mdom::Node();
  const mdom::Node layerNode = host->layerNodeOf(areaNode);
  if (layerNode.isNull()) return mdom::Node();
  const bool text = areaNode.traversal()->nodeType(areaNode) == textKind;
  xda::PositionContext context;
  context.resultOffset = text ? offset : -1;
  // A source offset is worked out from the glyphs only when the host mapped the text to a
  // different node. Otherwise -1 goes in, and the caller gets whatever innerNodeOf() leaves in the
  // context, which is why the offset is read back after that call.
  context.sourceOffset = text && layerNode != areaNode ? textOffsetOfCluster(areaNode, offset) : -1;
  mdom::Node node = processor->splicerDOM()->innerNodeOf(layerNode, &context);
  *textOffset = context.sourceOffset;
  return node;
}

}  // namespace

int32_t textOffsetOfCluster(const mdom::Node& text, int32_t cluster) {
  const uft::Value glyphs = mrend::attributeOf(text, mrend::kGlyphsAttribute);
  const mtext::GlyphSetListAccessor* list = mtext::glyphSetListAccessorOf(glyphs);
  // Negative clusters must stop here: cast to unsigned, -1 would ask for cluster 4294967295.
  if (list == nullptr || cluster < 0) return -1;
  return list->getTextOffsetOfCluster(glyphs, static_cast<uint32_t>(cluster), 0, 0, false, 0);
}

HostedReader::HostedReader(LocationHost* host) : m_host(host) {
  if (m_host != nullptr) m_host->m_readers.insert(this);
}

HostedReader::~HostedReader() {
  if (m_host != nullptr) m_host->m_readers.erase(this);
}

// Clearing the host also keeps the destructor from reaching into a host that no longer exists.
void HostedReader::detach() {
  m_host = nullptr;
  releaseNodes();
}

LocationHost::LocationHost() = default;

// The members of a derived host are already destroyed at this point, so one that owns the trees
// has to call detachLocations() in its own destructor. This second call then finds no readers
// left.
LocationHost::~LocationHost() { detachLocations(); }

FoldedChapterCache& LocationHost::foldedChapters() {
  if (m_foldedChapters == nullptr) m_foldedChapters = std::make_unique<FoldedChapterCache>();
  return *m_foldedChapters;
}

void LocationHost::detachLocations() {
  // The loop runs over a set of its own, which readers coming or going cannot change. A moved-from
  // set is not guaranteed to be empty, hence the clear().
  const std::unordered_set<HostedReader*> readers = std::move(m_readers);
  m_readers.clear();
  for (HostedReader* reader : readers) reader->detach();
  m_foldedChapters.reset();
}

ReflowLocation::ReflowLocation(LocationHost* host, const mdom::Node& node, int32_t offset, int32_t affinity,
                               const uft::Value& bookmark)
    : HostedReader(host), m_node(node), m_offset(offset), m_affinity(affinity), m_bookmark(bookmark) {}

double ReflowLocation::getPagePosition() { return host() != nullptr ? host()->pagePositionOf(*this) : -1; }

ReflowLocation* ReflowLocation::create(LocationHost* host, const mdom::Node& node, int32_t offset, int32_t affinity,
                                       const uft::Value& bookmark) {
  auto* location = new ReflowLocation(host, node, offset, affinity, bookmark);
  location->addRef();
  return location;
}

ReflowLocation* ReflowLocation::beginning(LocationHost* host) {
  return create(host, expandedDocumentNode(host), 0, kAffinityNone, uft::String::fromCString(""));
}

ReflowLocation* ReflowLocation::end(LocationHost* host) {
  return create(host, expandedDocumentNode(host), 1, kAffinityNone, uft::String::fromCString("#point(:1)"));
}

ReflowLocation* ReflowLocation::fromHit(LocationHost* host, const mdom::Node& areaNode, int32_t offset, int32_t flag) {
  int32_t textOffset = -1;
  const mdom::Node node = expandedPositionOf(host, areaNode, offset, &textOffset);
  if (node.isNull()) return nullptr;
  // Example: text offset 12 with flag 0 gives offset 12, forward; any other flag gives backward.
  // Without a text offset the result is offset 0, affinity none.
  const int32_t affinity = textOffset < 0 ? kAffinityNone : (flag == 0 ? kAffinityForward : kAffinityBackward);
  return create(host, node, textOffset < 0 ? 0 : textOffset, affinity);
}

ReflowLocation* ReflowLocation::at(LocationHost* host, const mdom::Node& areaNode, int32_t offset) {
  int32_t textOffset = -1;
  const mdom::Node node = expandedPositionOf(host, areaNode, offset, &textOffset);
  if (node.isNull()) return nullptr;
  // The affinity stays before even when no text offset was found, unlike in fromHit().
  return create(host, node, textOffset < 0 ? 0 : textOffset, kAffinityBefore);
}

ReflowLocation* ReflowLocation::of(dpdoc::Location* location) { return dynamic_cast<ReflowLocation*>(location); }

bool ReflowLocation::onDocumentNode() const {
  return !m_node.isNull() && mdom::nodeKind(m_node.traversal()->nodeType(m_node)) == mdom::kDocumentNode;
}

// A built bookmark is kept, so it can still be returned after the host has gone; node and host are
// needed only for the first build.
dp::String ReflowLocation::getBookmark() {
  if (!m_bookmark.isNull()) return dp::String::fromUftString(m_bookmark);
  if (m_node.isNull() || host() == nullptr) return dp::String("");
  m_bookmark = buildBookmark(host()->processor(), m_node, m_offset);
  return dp::String::fromUftString(m_bookmark);
}

int ReflowLocation::compare(dpdoc::Location* other) {
  const ReflowLocation* location = of(other);
  return location == nullptr ? 0 : compareTo(*location);
}

int ReflowLocation::compareTo(const ReflowLocation& other) const {
  // Two null nodes count as the same node, so their offsets still decide. The unsigned comparison
  // puts a negative offset after the others.
  if (m_node == other.m_node) {
    const auto mine = static_cast<uint32_t>(m_offset);
    const auto theirs = static_cast<uint32_t>(other.m_offset);
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
  }
  // Here 0 means that no order is known, not that the positions are equal.
  if (m_node.isNull() || other.m_node.isNull()) return 0;
  // The tree reports this node's position relative to the other one.
  const int bits = m_node.traversal()->compareDocumentPosition(m_node, other.m_node);
  // When one node contains the other, a nonzero offset on the container means after its whole
  // content, so this is tested before plain document order. Example: end(), at offset 1 of the
  // document node, compares 1 against a text inside it, while beginning(), at offset 0, falls
  // through to the order bits.
  if ((bits & 0x10) != 0 && other.m_offset != 0) return -1;
  if ((bits & 0x08) != 0 && m_offset != 0) return 1;
  if ((bits & mdom::kPositionPreceding) != 0) return -1;
  if ((bits & mdom::kPositionFollowing) != 0) return 1;
  return 0;
}

}  // namespace pxf
