/*
 * Answers document queries with fixed values, nulls or empty strings, except for the capabilities,
 * which come back as given at construction. Setters drop their arguments, so no call changes what
 * a later one returns.
 */
#pragma once

// A stand-in for the document of an embedded object that tells only how it
// measures: capabilities 1 for natural sizes in points (a PDF page), 0 for
// pixels.

#include "platform/data_string.h"
#include "platform/document.h"

namespace testrender {

class MeasuringDocument final : public dpdoc::Document {
 public:
  explicit MeasuringDocument(int capabilities) : m_capabilities(capabilities) {}
  // The object frees itself, so it must be created with plain new, have no other owner that
  // deletes it, and not be touched after this call.
  void release() override { delete this; }
  int interfaceVersion() override { return 1; }
  int getCapabilities() override { return m_capabilities; }
  void setURL(const dp::String&) override {}
  dp::String getMetadata(const dp::String&, int) override { return dp::String(); }
  dpdoc::TOCItem* getTOCRoot() override { return nullptr; }
  dpdoc::Location* getBeginning() override { return nullptr; }
  dpdoc::Location* getEnd() override { return nullptr; }
  dpdoc::Location* getLocationFromBookmark(const dp::String&) override { return nullptr; }
  // The range is left unwritten, so it holds no result after the false.
  bool findText(dpdoc::Location*, dpdoc::Location*, int, const dp::String&, dpdoc::Range*) override { return false; }
  dp::String getText(dpdoc::Location*, dpdoc::Location*) override { return dp::String(); }
  // One page is counted, though locations, content iterator and renderer are all null: it cannot
  // be navigated or drawn.
  double getPageCount() override { return 1; }
  dpdoc::Location* getLocationFromPagePosition(double) override { return nullptr; }
  dp::String getPageName(double) override { return dp::String(); }
  double getPagePosition(const dp::String&) override { return 0; }
  dpdoc::ContentIterator* getContentIterator(int, dpdoc::Location*) override { return nullptr; }
  dpdoc::Renderer* createRenderer(dpdoc::RendererClient*) override { return nullptr; }
  dp::ErrorList* getErrorList() override { return nullptr; }
  void setDocumentPassword(const dp::String&) override {}
  int getPageProgressionDirection() override { return 0; }

 private:
  // Not range-checked: values besides 0 and 1 pass through unchanged.
  int m_capabilities;
};

}  // namespace testrender
