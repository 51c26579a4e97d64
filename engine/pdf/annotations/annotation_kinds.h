#pragma once

#include "pdf/annotations/pdf_annot.h"

namespace empdf {

// A note (sticky note): a fixed 18 by 18 note icon filled in the
// annotation's colour.
class PDFTextAnnot final : public PDFAnnot {
 public:
  using PDFAnnot::PDFAnnot;
  void generateAppearance() override;
  // Rectangle, colour, contents, title, modification date and intent.
  void loadProperties(uft::Value& out) override;
  void initNewAnnot(const uft::Value& properties) override;
};

// Marked text: each quadrilateral of "QuadPoints" filled with rounded ends,
// painted in blend mode Multiply so that the text stays readable.
class PDFHighlightAnnot final : public PDFAnnot {
 public:
  using PDFAnnot::PDFAnnot;
  void generateAppearance() override;
  // Rectangle and colour.
  void loadProperties(uft::Value& out) override;
  void initNewAnnot(const uft::Value& properties) override;
};

// Freehand strokes: each stroke of "InkList" of up to 500 points smoothed
// into Bézier curves, longer ones as polylines, in the colour, border width,
// dash and opacity.
class PDFInkAnnot final : public PDFAnnot {
 public:
  using PDFAnnot::PDFAnnot;
  void generateAppearance() override;
  // Rectangle, colour and ink list.
  void loadProperties(uft::Value& out) override;
  void initNewAnnot(const uft::Value& properties) override;
};

// A typed comment. A new one's appearance draws a border in its colour
// (black without one) and its contents in 12-point Helvetica, one line for
// each line of the text; an appearance already present (the file's, or the
// one made at creation) is kept when the annotation is edited, but made
// again when its text changes.
class PDFFreeTextAnnot final : public PDFAnnot {
 public:
  using PDFAnnot::PDFAnnot;
  void generateAppearance() override;
  // Rectangle and colour.
  void loadProperties(uft::Value& out) override;
  void initNewAnnot(const uft::Value& properties) override;
  void contentsChanged() override;
};

}  // namespace empdf
