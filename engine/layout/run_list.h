#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "foundation/value.h"
#include "textlayout/text_engine.h"

namespace uft {
struct StructDescriptor;
}

namespace layout {

class LayoutContext;

// The source path of an element frame: a step made of the path of the
// frame below it and its ordinal among its parent's children; the layout
// root's (level 0) is null. The items of a frame and of the frames inside
// it share the part below, so a path costs one step per frame, not one per
// level per item. Past a fixed number of steps a step starts from a flat
// tuple of the ordinals below instead, so that no chain nests deeper than
// that number however deep the elements nest.
[[nodiscard]] uft::Value sourcePathStep(const uft::Value& below, int32_t ordinal);
// The ordinals of a source path, from level 1 up.
[[nodiscard]] std::vector<int32_t> sourceOrdinals(const uft::Value& path);

// One thing that stands on the lines of a block: a text run, a spacer (a
// run without glyphs), the box edge of an inline element, a strut, or a
// ruby annotation run or emphasis mark. A struct value; copies take their
// own references.
struct RunListItem {
  static constexpr float kUnset = std::numeric_limits<float>::max();
  enum Kind : int32_t { kOrdinary = 0, kAfterForcedBreak = 1, kPositioned = 2 };

  mtext::Ref<mtext::LineItem> run;  // null for nothing to set
  uft::Value area;       // the current area node
  uft::Value firstArea;  // the node further line pieces are made from
  // Where the item was collected, so that its area can be opened again in a
  // new region: the source path of its element frame (sourcePathStep), and
  // the branch of its leaf area (a text item's segment) or the sub-area of
  // its box edge (its edge kind).
  uft::Value sourcePath;
  int32_t areaBranch = 0;
  float height = 0;        // the line height the item gives its line
  float ascent = 0;        // line-height box top to baseline, with the baseline shift
  float halfLeading = 0;   // the same without the shift
  uft::Value floatSide;    // a float's side; "" for what is no float
  uft::Value clear;        // a float's clear value, or what the inline processor keeps
  uft::Value decorations;  // tuple of the decoration records in force, or null
  float decoStart = 0;     // inline extent of the decorations once placed
  float decoEnd = 0;
  float extentStart = -kUnset;  // block extent of the content around the baseline
  float extentEnd = kUnset;
  bool startBorder = false;
  bool endBorder = false;
  int32_t kind = kOrdinary;
  // -1 when area is the element's own area, else the index of its piece;
  // box edges carry their edge kind (0 to 4), emphasis marks 0.
  int32_t pieceIndex = -1;
  uft::AtomIndex writingMode = 0;
  uft::AtomIndex textOrientation = 0;
  uft::AtomIndex lineBreak = 0;
  uft::Value alignedSubtreeId;
  int32_t textCombine = 0;  // 1 inside a text-combine run, 2 its first run after the element closed
  bool boxEdge = false;
  bool forcedBreak = false;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  // A new item with the defaults above.
  [[nodiscard]] static uft::Value make();
  [[nodiscard]] static RunListItem* fromValue(const uft::Value& value);
  // Whether the run is a text run.
  [[nodiscard]] bool hasText() const { return run && run->isGlyphRun(); }
  // Marks the "internal-writing-mode" of one of the item's nodes: vertical-rl
  // for vertical text outside a text-combine run, horizontal-tb otherwise.
  void markWritingMode(const uft::Value& node) const;
};

// The descent and ascent of one aligned subtree of a line.
struct AlignedSubtreeDimensions {
  float descent = 0;
  float ascent = 0;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
};

// The items of a block's lines in order, with the ranges that are
// annotations (ruby text, emphasis marks) of the base range just before
// them. Base order skips the annotation items; line composition walks it
// and finds each base's annotation through its pair.
class RunListItemVector {
 public:
  // A closed pair: the base is items [baseStart, annotationStart), its
  // annotation [annotationStart, annotationEnd). flags bit 0: emphasis
  // marks; 256: on the other side of the line.
  struct BaseAnnotationTetrad {
    int32_t baseStart;
    int32_t annotationStart;
    int32_t annotationEnd;
    int32_t flags;

    [[nodiscard]] static const uft::StructDescriptor* descriptor();
  };
  struct Span {
    int32_t begin = 0;
    int32_t end = 0;
    int32_t flags = 0;
    int32_t tetrad = -1;  // the pair that holds the span, -1 for none
  };

  RunListItemVector();

  // Empties the list; emphasisEnabled keeps its value.
  void clear();
  // Appends an item (a RunListItem value). Outside an open pair, an item
  // of text or a spacer under a running emphasis mark opens a base and
  // gets its marks as its annotation.
  void append(const uft::Value& item, LayoutContext& context);
  void beginBase();
  void cancelBase();
  void beginAnnotation(int32_t flags);
  // Closes the open pair: a base without text loses its annotation, an
  // annotation without text becomes base items, else the pair is kept.
  void closeAnnotation(int32_t flags);
  // Keeps the open annotation's items as base items.
  void abandonAnnotation();
  // Appends one mark per character of the base item's text (one for a
  // spacer or a text-combine run) after it; returns how many.
  int32_t addEmphasisMarks(const RunListItem& base, const uft::Value& markText,
                           LayoutContext& context);

  // --- Base order ---
  [[nodiscard]] int32_t nextBaseIndex(int32_t i) const;
  // The item index of the n-th item in base order.
  [[nodiscard]] int32_t baseIndex(int32_t n) const;
  [[nodiscard]] RunListItem* baseItemAt(int32_t n) const;
  // The rest of the base range that holds base item n.
  [[nodiscard]] Span baseSpan(int32_t n) const;
  // The annotation of the base range that holds base item n; empty for none.
  [[nodiscard]] Span annotationSpan(int32_t n) const;
  // Whether an annotation starts right after base item n.
  [[nodiscard]] bool isFollowedByAnnotation(int32_t n, int32_t* tetrad) const;

  [[nodiscard]] const uft::Value& items() const { return m_items; }
  [[nodiscard]] int32_t count() const;
  [[nodiscard]] RunListItem* itemAt(int32_t i) const;
  [[nodiscard]] int32_t tetradCount() const;
  [[nodiscard]] const BaseAnnotationTetrad& tetradAt(int32_t i) const;
  [[nodiscard]] int32_t baseStart() const { return m_baseStart; }
  [[nodiscard]] int32_t annotationStart() const { return m_annotationStart; }
  [[nodiscard]] int32_t baseCount() const { return m_baseCount; }
  [[nodiscard]] bool annotationClosed() const { return m_annotationClosed; }

  bool emphasisEnabled = true;

 private:
  // The index after i in base order.
  [[nodiscard]] int32_t step(int32_t i) const;
  // The first pair whose base holds item r, or -1.
  [[nodiscard]] int32_t tetradOfBase(int32_t r) const;
  [[nodiscard]] bool rangeHasText(int32_t begin, int32_t end) const;
  void resetPair();

  uft::Value m_items;        // Vector of RunListItem
  uft::Value m_annotations;  // Vector of BaseAnnotationTetrad, in item order
  int32_t m_baseStart = -1;
  int32_t m_annotationStart = -1;
  int32_t m_annotationFlags = 0;
  int32_t m_baseCount = 0;
  bool m_annotationClosed = false;
};

}  // namespace layout
