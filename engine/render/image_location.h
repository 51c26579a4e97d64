#pragma once

#include "platform/data_string.h"
#include "platform/document.h"

namespace image {

// Positions of an image document: 0.0 is its beginning, 0.999 its end (the
// document has one page and no text).
constexpr double kImageBeginning = 0.0;
constexpr double kImageEnd = 0.999;

// A location of an image document. Counted: it starts at 0 and the creator
// takes the first reference; the last release deletes it.
class ImageLocation final : public dpdoc::Location {
 public:
  explicit ImageLocation(double position) : m_position(position) {}

  // A new location holding one reference for the caller.
  [[nodiscard]] static ImageLocation* create(double position);

  void addRef() override { ++m_references; }
  void release() override;
  // The empty string at the beginning, "#point(:1)" anywhere else.
  [[nodiscard]] dp::String getBookmark() override;
  // 0 for equal positions, -1 when only this one is the beginning, 1 when
  // only the other is; every two positions other than the beginning compare
  // equal.
  [[nodiscard]] int compare(dpdoc::Location* other) override;
  [[nodiscard]] double getPagePosition() override { return m_position; }

 private:
  ~ImageLocation() override = default;

  int32_t m_references = 0;
  double m_position;
};

// The content iterator of an image document: there is no text. Single owner.
class ImageContentIterator final : public dpdoc::ContentIterator {
 public:
  void release() override { delete this; }
  [[nodiscard]] dp::String next(int) override { return dp::String(); }
  [[nodiscard]] dp::String previous(int) override { return dp::String(); }
  // A new location at the beginning.
  [[nodiscard]] dpdoc::Location* getCurrentLocation(int) override {
    return ImageLocation::create(kImageBeginning);
  }
};

}  // namespace image
