#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/content/content_location.h"
#include "pdf/store/object.h"
#include "platform/document.h"

namespace empdf {

class PDFDocument;

// What a location names on its page.
enum class LocationKind : int32_t {
  kPageStart = 0,
  kItemStart = 1,
  kItemEnd = 2,
  kContent = 3,
  kDestination = 4,
};

// The contents of a location, without its document.
struct LocationFields {
  LocationKind kind = LocationKind::kPageStart;
  int32_t page = 0;
  int32_t index = -1;       // item index for kinds 1 and 2
  quorrin::pdf::text::ContentLocation position;  // kind 3 only
};

// "#pdfloc(" bookmarks. The short form "#pdfloc(<length hex>,<page>)" names
// kinds 0, 1, 2 and 4; the long form
// "#pdfloc(<length hex>,<page>,<operation>,<glyph>,<character>,<part>,<after>,<extra>)"
// kind 3, with E for each of the first three fields at the end of a page.
// `length` is the document's byte length, which identifies the file.
[[nodiscard]] std::string formatBookmark(const LocationFields& fields, uint32_t length);
// The location a bookmark names, or nothing for malformed text or a page
// outside the document (0 to pageCount - 1). The length field is not
// compared with the document's.
[[nodiscard]] std::optional<LocationFields> parseBookmark(std::string_view text, int32_t pageCount);
// The bookmark as the warning about it quotes it: bytes outside "!".."~" and
// "#?@+%&;" as "%XX", at most 127 bytes (an escape that does not fit ends
// the copy).
[[nodiscard]] std::string escapeBookmark(std::string_view text);

// The PDF document's location. Counted: a new location has count 0 and its
// creator takes the first reference. It holds a counted reference on its
// document, so the document lives as long as any of its locations.
class PDFLocation final : public dpdoc::Location {
 public:
  // A new location with one reference for the caller.
  [[nodiscard]] static PDFLocation* create(PDFDocument* document, const LocationFields& fields,
                                           quorrin::pdf::store::Object destination = {});

  void addRef() override { ++m_refCount; }
  void release() override;
  [[nodiscard]] dp::String getBookmark() override;
  [[nodiscard]] int compare(dpdoc::Location* other) override;
  [[nodiscard]] double getPagePosition() override;

  [[nodiscard]] const LocationFields& fields() const { return m_fields; }
  [[nodiscard]] PDFDocument* document() const { return m_document; }
  // The destination of a kind-4 location (an array or dictionary), or null.
  [[nodiscard]] const quorrin::pdf::store::Object& destination() const { return m_destination; }

 private:
  PDFLocation(PDFDocument* document, const LocationFields& fields, quorrin::pdf::store::Object destination);
  ~PDFLocation() override;

  int32_t m_refCount = 0;
  PDFDocument* m_document;  // one holder reference
  LocationFields m_fields;
  std::string m_bookmark;  // built on first use
  quorrin::pdf::store::Object m_destination;
};

// The document's own location behind a location of the engine, or null
// (for null, another kind of location or another document's).
[[nodiscard]] PDFLocation* ownLocation(const PDFDocument* document, dpdoc::Location* location);

// Compares the positions of two locations of one document: -1, 0 or 1.
// Answers nothing for a kind it does not know.
[[nodiscard]] std::optional<int> compareLocations(const LocationFields& a, const LocationFields& b);

}  // namespace empdf
