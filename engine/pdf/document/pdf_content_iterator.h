#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pdf/text/text_units.h"
#include "platform/document.h"

namespace empdf {

class PDFDocument;

// Reads a PDF document's text unit by unit (words, numbers, characters by
// the flags of each step), forwards and backwards, from a start position.
// Holds a reference on its document. Owned by the caller; release destroys
// it. Nothing here throws.
class PDFContentIterator final : public dpdoc::ContentIterator {
 public:
  PDFContentIterator(PDFDocument* document, const quorrin::pdf::text::TextPosition& start);
  PDFContentIterator(const PDFContentIterator&) = delete;
  PDFContentIterator& operator=(const PDFContentIterator&) = delete;

  void release() override { delete this; }
  // The next unit, or null at the end (or when the client, asked while a
  // step works long, stops the reading: "RivazOVE" code 4 is reported).
  [[nodiscard]] dp::String next(int flags) override;
  // The unit before the current position, or null at the start.
  [[nodiscard]] dp::String previous(int flags) override;
  // A new content location at the current position.
  [[nodiscard]] dpdoc::Location* getCurrentLocation(int flags) override;

 private:
  ~PDFContentIterator() override = default;

  [[nodiscard]] dp::String step(const char* operation, int flags, bool forwards);

  // One holder reference on the document, dropped once the units' job has
  // ended (members end in reverse order).
  struct DocumentHold {
    explicit DocumentHold(PDFDocument* document);
    ~DocumentHold();
    DocumentHold(const DocumentHold&) = delete;
    DocumentHold& operator=(const DocumentHold&) = delete;
    PDFDocument* document;
  };

  [[nodiscard]] PDFDocument& document() const { return *m_hold.document; }

  DocumentHold m_hold;
  quorrin::pdf::text::TextUnitIterator m_units;
};

}  // namespace empdf
