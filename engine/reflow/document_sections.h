#pragma once

#include <cstdint>
#include <vector>

namespace pxf {

class PXFDocument;
class ReflowLocation;

// The sections of a reflow document: a long document is cut into sections
// of about the same weight (text bytes, images, tables), each laid out as a
// page set of its own, one at a time (the current section). The pages of
// the sections are counted from the first on, as far as a page or a text
// offset asks, so that pages count through all sections. Owned by its
// document, which outlives it; nothing raises.
class DocumentSections {
 public:
  // The most sections a document is cut into (they are packed in 15 bits).
  static constexpr int32_t kMaxSections = 32767;

  explicit DocumentSections(PXFDocument& document) : m_document(document) {}
  DocumentSections(const DocumentSections&) = delete;
  DocumentSections& operator=(const DocumentSections&) = delete;

  // Cuts the loaded document into sections when `needed` (its file is long
  // enough), else makes it one section.
  void computeArtificialSections(bool needed);
  [[nodiscard]] int32_t sectionCount() const { return m_sectionCount; }
  // The section laid out (its pages are the layout's); another one is laid
  // out at the next layout.
  [[nodiscard]] int32_t currentSection() const { return m_currentSection; }
  void setCurrentSection(int32_t section);
  // The section that holds a location of this document: the first for the
  // beginning, the last for the end.
  [[nodiscard]] int32_t sectionOf(const ReflowLocation& location);
  // The sections, from the first, whose pages the page positions of this
  // layout have counted to their end: those before the pages asked for.
  [[nodiscard]] int32_t countedSections() const;

  // Notes where each page begins (pageStarts, m_sectionFirstPages),
  // section after section from the first, once a layout pass: on until the
  // pages noted pass `page` or one begins after text offset `offset`, or
  // every section is counted. The current section stays.
  void countSectionPages(int32_t page, uint32_t offset);
  // The text offset of the first position of every page noted, the pages
  // of all sections in order.
  [[nodiscard]] const std::vector<uint32_t>& pageStarts() const { return m_pageStarts; }
  // Makes the section of a page (counted through all sections) current:
  // the page within it, or -1 past the last page.
  [[nodiscard]] int32_t showSectionOfPage(int32_t page);

 private:
  PXFDocument& m_document;
  int32_t m_sectionCount = 0;
  int32_t m_currentSection = 0;
  // A document of several sections: the text offset of the first position
  // of every page, the pages of all sections in order, and the first page
  // of each section; counted for layout pass m_pageStartsPass.
  // The sections counted to their end are the first m_countedSections;
  // the pages noted after theirs are the first ones of the next section.
  std::vector<uint32_t> m_pageStarts;
  std::vector<int32_t> m_sectionFirstPages;
  int32_t m_countedSections = 0;
  int32_t m_pageStartsPass = -1;
};

}  // namespace pxf
