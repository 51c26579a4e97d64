#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>

#include "dom/node.h"
#include "foundation/value.h"
#include "platform/counted_ref.h"
#include "platform/document.h"

namespace xda {
class Processor;
}

namespace pxf {

class FoldedChapterCache;
class LocationHost;
class ReflowLocation;

// The text offset where a cluster of a laid-out text element begins (the
// cluster count: where its last one ends); -1 without glyphs.
[[nodiscard]] int32_t textOffsetOfCluster(const mdom::Node& text, int32_t cluster);

// Something handed to a reader that reads a host's trees and may outlive the
// host (a location, a content iterator): the host knows it while both live
// and detaches it, before its trees go, when the host is destroyed. After
// that it has no host and must hold no node of the trees.
class HostedReader {
 public:
  HostedReader(const HostedReader&) = delete;
  HostedReader& operator=(const HostedReader&) = delete;

  // The host, or null once detached.
  [[nodiscard]] LocationHost* host() const { return m_host; }

 protected:
  explicit HostedReader(LocationHost* host);
  ~HostedReader();
  // Lets go of every node of the host's trees; host() is already null.
  virtual void releaseNodes() = 0;

 private:
  friend class LocationHost;
  void detach();

  LocationHost* m_host;
};

// What the locations of a reflow document and its text features read of the
// document: its expansion processor (the expanded and source trees), the
// page position of a location and the node of the processor's splicing
// layer that an area-tree node stands for. The reflow document implements
// it. Its locations and iterators may outlive it (a reader keeps them): the
// host knows every live one and detaches them all, before its trees go,
// when it is destroyed.
class LocationHost {
 public:
  LocationHost();
  LocationHost(const LocationHost&) = delete;
  LocationHost& operator=(const LocationHost&) = delete;
  virtual ~LocationHost();
  [[nodiscard]] virtual xda::Processor* processor() = 0;
  [[nodiscard]] virtual double pagePositionOf(const ReflowLocation& location) = 0;
  // The area tree's node itself when it is a node of the splicing layer.
  [[nodiscard]] virtual mdom::Node layerNodeOf(const mdom::Node& areaNode) { return areaNode; }
  // The folded reading text that searches keep from one to the next
  // (text_search.h), made on first use; owned by the host.
  [[nodiscard]] FoldedChapterCache& foldedChapters();

 protected:
  // Every live location and iterator lets go of its node and of this host:
  // a location then has no node, page position -1 and its bookmark text (or
  // the empty string); an iterator gives null segments and no location.
  // The kept folded text goes too. Called while the trees are still there.
  void detachLocations();

 private:
  friend class HostedReader;
  std::unordered_set<HostedReader*> m_readers;
  std::unique_ptr<FoldedChapterCache> m_foldedChapters;
};

// Affinities of a location: which side of a page boundary it keeps to.
enum Affinity : int32_t {
  kAffinityNone = -2,
  kAffinityBefore = -1,
  kAffinityBackward = 0,
  kAffinityForward = 1,
};

// A position in a reflow document: a node of the expanded tree (or none), a
// byte offset in its UTF-8 text (0 or 1, before or after the node, on other
// nodes), an affinity and its bookmark text: null for locations made from
// the layout, the empty string for the beginning, the text it was parsed
// from for a parsed location, the built bookmark once one was asked for.
// Reference counted; the document does not own it.
class ReflowLocation final : public dp::Counted<dpdoc::Location>, public HostedReader {
 public:
  // A new location holding one reference for the caller.
  [[nodiscard]] static ReflowLocation* create(LocationHost* host, const mdom::Node& node, int32_t offset,
                                              int32_t affinity, const uft::Value& bookmark = uft::Value());
  // The document node of the expanded tree at offset 0 (bookmark "") and 1
  // (bookmark "#point(:1)"), affinity none; one reference for the caller.
  [[nodiscard]] static ReflowLocation* beginning(LocationHost* host);
  [[nodiscard]] static ReflowLocation* end(LocationHost* host);
  // The location of a position of the area tree: a node of the tree and,
  // for a text element, the character offset in it (else ignored). The
  // affinity is the inverse of flag (0 gives forward, 1 backward) unless the
  // position maps to no text offset (then none). Null when the position maps
  // to no node of the expanded tree.
  [[nodiscard]] static ReflowLocation* fromHit(LocationHost* host, const mdom::Node& areaNode, int32_t offset,
                                               int32_t flag);
  // The same for an (area-tree node, offset) pair, affinity before.
  [[nodiscard]] static ReflowLocation* at(LocationHost* host, const mdom::Node& areaNode, int32_t offset);
  // location as a reflow location, or null for a location of another kind.
  [[nodiscard]] static ReflowLocation* of(dpdoc::Location* location);

  [[nodiscard]] dp::String getBookmark() override;
  // -1, 0 or 1 in reading order; a location of another kind compares 0.
  [[nodiscard]] int compare(dpdoc::Location* other) override;
  [[nodiscard]] int compareTo(const ReflowLocation& other) const;
  // -1 once detached from its document.
  [[nodiscard]] double getPagePosition() override;

  using HostedReader::host;
  [[nodiscard]] const mdom::Node& node() const { return m_node; }
  [[nodiscard]] int32_t offset() const { return m_offset; }
  [[nodiscard]] int32_t affinity() const { return m_affinity; }
  // True on the expanded tree's document node (the beginning or the end).
  [[nodiscard]] bool onDocumentNode() const;

 private:
  ReflowLocation(LocationHost* host, const mdom::Node& node, int32_t offset, int32_t affinity,
                 const uft::Value& bookmark);
  ~ReflowLocation() override = default;
  void releaseNodes() override { m_node = mdom::Node(); }

  mdom::Node m_node;
  int32_t m_offset;
  int32_t m_affinity;
  uft::Value m_bookmark;
};

// One counted reference on a location, released with the holder.
using LocationRef = dp::CountedRef<ReflowLocation>;

}  // namespace pxf
