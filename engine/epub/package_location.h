#pragma once

#include <string>

#include "platform/counted_ref.h"
#include "platform/document.h"

namespace package {

class PackageDocument;

// A location of a package: a spine index and the chapter's own location
// (null when the chapter has no document). Reference counted; it holds one
// reference on the chapter location.
class PackageLocation final : public dp::Counted<dpdoc::Location> {
 public:
  // Takes over the caller's reference on sub.
  PackageLocation(PackageDocument* document, int index, dpdoc::Location* sub);
  ~PackageLocation() override;
  PackageLocation(const PackageLocation&) = delete;
  PackageLocation& operator=(const PackageLocation&) = delete;

  // "#epubcfi(/6/N!)" with N = 2 × (index + 1), then the chapter location's
  // bookmark.
  [[nodiscard]] dp::String getBookmark() override;
  // By spine index, then by the chapter locations; 0 for a location of
  // another document.
  [[nodiscard]] int compare(dpdoc::Location* other) override;
  // The chapter's first page position plus the chapter location's.
  [[nodiscard]] double getPagePosition() override;

  [[nodiscard]] int index() const { return m_index; }
  [[nodiscard]] dpdoc::Location* sub() const { return m_sub; }
  [[nodiscard]] PackageDocument* document() const { return m_document; }

  // Reads a bookmark of this form: the spine index and the rest (the
  // chapter's bookmark); false when it is not one. An EPUB CFI that goes on
  // into its content document ("!/4/2:3)") gives that path instead (rest
  // empty).
  static bool parseBookmark(const std::string& bookmark, int* index, std::string* rest, std::string* path);

 private:
  PackageDocument* m_document;
  int m_index;
  dpdoc::Location* m_sub;
};

// Walks the text of the spine items in order: each chapter's iterator of
// variety 1 runs from the chapter's beginning (the first one from the start
// location), and the next chapter follows when it answers null; previous
// walks back into the preceding chapter from its end.
class PackageContentIterator final : public dpdoc::ContentIterator {
 public:
  PackageContentIterator(PackageDocument* document, int index, dpdoc::Location* start);
  ~PackageContentIterator() override;
  PackageContentIterator(const PackageContentIterator&) = delete;
  PackageContentIterator& operator=(const PackageContentIterator&) = delete;

  void release() override { delete this; }
  [[nodiscard]] dp::String next(int flags) override;
  [[nodiscard]] dp::String previous(int flags) override;
  [[nodiscard]] dpdoc::Location* getCurrentLocation(int flags) override;

 private:
  // Moves to chapter index at its beginning, its end, or `start` (borrowed).
  void moveTo(int index, bool atEnd, dpdoc::Location* start);

  PackageDocument* m_document;
  int m_index;
  dpdoc::ContentIterator* m_sub = nullptr;
};

}  // namespace package
