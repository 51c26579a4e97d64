#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/value.h"
#include "textlayout/quality_internal.h"
#include "textlayout/text_engine.h"

// Ruby and emphasis marks of the quality engine: the base items go into the
// paragraph like any other, the annotation text into a child run of the
// paragraph's shaping run, which the shaping core places against the base
// range when lines are composed.
namespace mtext::cts {

class QualityParagraph;
class QualityAnnotation;
struct ChildRunNode;
struct GlyphProgram;

// Where an annotation text run sits: its record is the user data of the
// text's shaping items, so the line's program names it as their owner.
struct AnnotationText {
  QualityAnnotation* annotation;
  Ref<GlyphRun> run;
  std::shared_ptr<GlyphRunRecord> record;
  uft::Value value;
  float originX = 0;
  float originY = 0;
  float shiftX = 0;
  float shiftY = 0;
};

class QualityAnnotation final : public Annotation {
 public:
  explicit QualityAnnotation(QualityParagraph* owner);
  ~QualityAnnotation() override;

  void setKind(int32_t kind) override;
  void setPlacement(int32_t code) override;
  void appendBase(LineItem* item, int32_t group) override;
  void appendAnnotationText(GlyphRun* run, const uft::Value& value) override;
  void finish() override;
  int32_t getTextCount() override { return static_cast<int32_t>(m_texts.size()); }
  Ref<GlyphRun> getTextRun(int32_t index) override;
  uft::Value getTextValue(int32_t index) override;
  void getTextPosition(int32_t index, float* x, float* y) override;
  int32_t getGroup() override { return m_group; }

  [[nodiscard]] int32_t baseStart() const { return m_baseStart; }
  [[nodiscard]] int32_t baseEnd() const { return m_baseEnd; }
  // The list no longer holds the annotation.
  void detach(const QualityParagraph* list) {
    if (m_owner == list) m_owner = nullptr;
  }
  void setOwner(QualityParagraph* list) { m_owner = list; }
  // Attaches the laid-out text to the base range of the paragraph's run.
  void bind();
  // The part of the annotation whose base goes on in `rest` from item
  // baseStart, where the paragraph's run was split at shaping boundary
  // `boundary`: the texts from the division marked there move to it.
  [[nodiscard]] Ref<QualityAnnotation> continuation(QualityParagraph* rest, int32_t baseStart, int32_t boundary);
  // Claims a nested program of the line whose first glyph belongs to one of
  // the annotation's texts: it becomes the annotation's program, and the
  // text's origin its position on the line. False when the key is no text
  // of this annotation.
  bool claimProgram(const void* ownerKey, const GlyphProgram* program, float x, float y);
  // The glyph-set lists of the annotation texts for painting, x being the
  // line's width.
  void prepareGlyphSets(float x);

  struct Settings {
    int32_t setting0 = 0;
    uint8_t side[2] = {0, 0};
    int32_t perCharacter = 0;
    int32_t alignment = 0;
    int32_t distribution = 0;
    int32_t edge = 0;
    int32_t span[2] = {0, 0};
  };

 private:
  // A continuation of `from` in `rest`, over the same child run, with no
  // texts yet.
  QualityAnnotation(const QualityAnnotation& from, QualityParagraph* rest);
  void monoLayout();
  void perCharacterLayout();
  void layOutText(AnnotationText& text, int32_t index);
  int32_t nextBaseUnit(int32_t from, int32_t* end) const;
  // Marks every boundary inside the base (slot 1) with the place where the
  // text is divided when a line ends there.
  void markDivisions(TextRun* run, TextRun* child) const;

  QualityParagraph* m_owner;
  ChildRunNode* m_child = nullptr;
  int32_t m_baseStart = 0;
  int32_t m_baseEnd = 0;
  bool m_halfSize = false;
  int32_t m_kind = 0;
  // Kind 1: the further per-character parts, one a mark text after the first.
  bool m_hasParts = false;
  std::vector<Ref<QualityAnnotation>> m_parts;
  std::vector<std::unique_ptr<AnnotationText>> m_texts;  // stable addresses: the items' keys
  std::shared_ptr<const GlyphProgram> m_program;  // not owning: part of the line's program
  int32_t m_group = 0;
  Settings m_settings;
};

// Moves the annotations whose base starts at or beyond `firstItem` from the
// list to `rest`; an annotation whose base goes on past it, the run being
// split at shaping boundary `boundary`, leaves its continuation there.
void moveAnnotations(QualityParagraph& from, QualityParagraph& rest, int32_t firstItem, int32_t boundary);

// Hands every annotation of the list its nested program in the line's
// program.
void claimAnnotationPrograms(QualityParagraph& list, const ProgramHolder& program);

}  // namespace mtext::cts
