/*
 * Implements locations in a PDF document, their order and their bookmark text. A location is a set
 * of plain fields plus a counted hold on its document, and the free functions for comparing,
 * formatting and parsing work on the fields alone. formatBookmark and parseBookmark are a pair and
 * must change together. Page positions need the page's text, so they are passed back to the
 * document.
 */
#include "pdf/document/pdf_location.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "pdf/document/pdf_document.h"

namespace empdf {

namespace {

constexpr std::string_view kBookmarkStart = "#pdfloc(";
constexpr int32_t kMaxLongFormPage = 99999999;
constexpr size_t kMaxEscapedBookmark = 127;

// Reads bookmark fields left to right.
class BookmarkReader {
 public:
  explicit BookmarkReader(std::string_view text) : m_text(text) {}

  [[nodiscard]] bool atEnd() const { return m_at >= m_text.size(); }
  [[nodiscard]] char peek() const { return atEnd() ? '\0' : m_text[m_at]; }
  bool take(char c) {
    if (peek() != c) return false;
    ++m_at;
    return true;
  }
  // Skips up to the first ',' or ')' (or the end).
  void skipField() {
    while (!atEnd() && peek() != ',' && peek() != ')') ++m_at;
  }
  // A signed decimal number; an empty field reads 0.
  std::optional<int64_t> signedNumber() {
    // A sign is optional, and "+3" reads as 3.
    bool negative = take('-');
    if (!negative) take('+');
    std::optional<int64_t> value = digits();
    if (!value) return std::nullopt;
    return negative ? -*value : *value;
  }
  // E (all bits set) or an unsigned decimal number; an empty field reads 0.
  std::optional<uint32_t> unsignedField() {
    if (take('E')) {
      // E must fill the whole field, so "E5" is refused.
      if (peek() != ',' && peek() != ')') return std::nullopt;
      return quorrin::pdf::text::kEndOfContent;
    }
    std::optional<int64_t> value = digits();
    if (!value || *value > int64_t{UINT32_MAX}) return std::nullopt;
    return static_cast<uint32_t>(*value);
  }

 private:
  std::optional<int64_t> digits() {
    int64_t value = 0;
    size_t count = 0;
    for (; !atEnd() && peek() >= '0' && peek() <= '9'; ++m_at, ++count) {
      // Twelve digits fit easily in 64 bits, so the sum cannot overflow; the callers then apply
      // their own narrower limits.
      if (count >= 12) return std::nullopt;  // beyond every field's range
      value = value * 10 + (peek() - '0');
    }
    return value;
  }

  std::string_view m_text;
  size_t m_at = 0;
};

}  // namespace

// Returns null for a null location, one of another class or one of another document, so callers
// need a single check.
PDFLocation* ownLocation(const PDFDocument* document, dpdoc::Location* location) {
  auto* own = dynamic_cast<PDFLocation*>(location);
  return own != nullptr && own->document() == document ? own : nullptr;
}

// Pages decide first, and kinds matter only within one page. A result of 0 can also mean that two
// kinds have no order between them, as with an item and a content location, so it does not prove
// that the locations are equal.
std::optional<int> compareLocations(const LocationFields& a, const LocationFields& b) {
  if (a.page != b.page) return a.page > b.page ? 1 : -1;
  switch (a.kind) {
    case LocationKind::kPageStart:
      return b.kind == LocationKind::kPageStart ? 0 : -1;
    case LocationKind::kItemStart:
    case LocationKind::kItemEnd:
      if (b.kind == LocationKind::kPageStart) return 1;
      if (b.kind == LocationKind::kContent) return 0;
      if (a.index != b.index) return a.index > b.index ? 1 : -1;
      if (a.kind == b.kind) return 0;
      return a.kind == LocationKind::kItemStart ? -1 : 1;
    case LocationKind::kContent:
      if (b.kind == LocationKind::kPageStart) return 1;
      if (b.kind != LocationKind::kContent) return 0;
      return quorrin::pdf::text::compareContentLocations(a.position, b.position);
    case LocationKind::kDestination:
      // The start of a page lies before everything else on it, this too.
      return b.kind == LocationKind::kPageStart ? 1 : 0;
  }
  return std::nullopt;
}

// Writes the stream length in hex, then the page. With length 6699 and page 3, a location that is
// not a content location gives "#pdfloc(1a2b,3)", so its kind is not recorded. A content location
// takes its page from the position's context and adds six fields. The longest form fits the
// buffer.
std::string formatBookmark(const LocationFields& fields, uint32_t length) {
  char text[128];
  const quorrin::pdf::text::ContentLocation& p = fields.position;
  if (fields.kind != LocationKind::kContent) {
    std::snprintf(text, sizeof text, "#pdfloc(%" PRIx32 ",%" PRId32 ")", length, fields.page);
  } else if (quorrin::pdf::text::isContentEnd(p)) {
    std::snprintf(text, sizeof text, "#pdfloc(%" PRIx32 ",%" PRId32 ",E,E,E,%u,%u,%u)", length, p.context,
                  unsigned{p.part}, unsigned{p.after}, unsigned{p.extra});
  } else {
    std::snprintf(text, sizeof text, "#pdfloc(%" PRIx32 ",%" PRId32 ",%" PRIu32 ",%" PRIu32 ",%" PRIu32 ",%u,%u,%u)",
                  length, p.context, p.operation, p.glyph, p.character, unsigned{p.part}, unsigned{p.after},
                  unsigned{p.extra});
  }
  return text;
}

// Accepts the short form with a page alone and the long form with exactly six more fields. The
// length field is skipped without comparing it to the document. Text after the closing bracket is
// ignored.
std::optional<LocationFields> parseBookmark(std::string_view text, int32_t pageCount) {
  if (text.substr(0, kBookmarkStart.size()) != kBookmarkStart) return std::nullopt;
  BookmarkReader in(text.substr(kBookmarkStart.size()));
  in.skipField();
  if (!in.take(',')) return std::nullopt;
  std::optional<int64_t> page = in.signedNumber();
  // Pages run from 0 to the count less one; the count itself names no page.
  if (!page || *page < 0 || *page >= pageCount) return std::nullopt;
  LocationFields fields;
  fields.page = static_cast<int32_t>(*page);
  if (in.take(')')) return fields;
  uint32_t values[6];
  // In order: operation, glyph, character, part, after and extra.
  for (uint32_t& value : values) {
    if (!in.take(',')) return std::nullopt;
    std::optional<uint32_t> field = in.unsignedField();
    if (!field) return std::nullopt;
    value = *field;
  }
  // The last three values are narrowed to bytes below, so they are checked first. An E in one of
  // them is too large and fails here too.
  if (*page > kMaxLongFormPage || values[3] > 255 || values[4] > 1 || values[5] > 31 || !in.take(')')) {
    return std::nullopt;
  }
  fields.kind = LocationKind::kContent;
  fields.position = quorrin::pdf::text::ContentLocation{fields.page, values[0], values[1], values[2], static_cast<uint8_t>(values[3]),
                                 static_cast<uint8_t>(values[4]), static_cast<uint8_t>(values[5])};
  return fields;
}

// Escapes a byte as a percent sign and two hex digits, so "a b" becomes "a%20b". Output stops at
// the first byte that does not fit whole: after 125 characters an escape would need 128, so it is
// never cut in half.
std::string escapeBookmark(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    const bool plain = byte >= '!' && byte <= '~' && std::strchr("#?@+%&;", c) == nullptr;
    if (out.size() + (plain ? 1 : 3) > kMaxEscapedBookmark) break;
    if (plain) {
      out += c;
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", unsigned{byte});
      out += escape;
    }
  }
  return out;
}

// The reference added here belongs to the caller, who gives it up with release().
PDFLocation* PDFLocation::create(PDFDocument* document, const LocationFields& fields,
                                 quorrin::pdf::store::Object destination) {
  auto* location = new PDFLocation(document, fields, std::move(destination));
  location->addRef();
  return location;
}

// Registers as a holder of the document, matched by dropHolder in the destructor.
PDFLocation::PDFLocation(PDFDocument* document, const LocationFields& fields,
                         quorrin::pdf::store::Object destination)
    : m_document(document), m_fields(fields), m_destination(std::move(destination)) {
  m_document->addHolder();
}

PDFLocation::~PDFLocation() {
  // The destination handle goes before the document that owns its store.
  m_destination = quorrin::pdf::store::Object();
  m_document->dropHolder();
}

void PDFLocation::release() {
  if (--m_refCount <= 0) delete this;
}

// Formatted on the first call and kept, so the stream length is read once.
dp::String PDFLocation::getBookmark() {
  if (m_bookmark.empty()) m_bookmark = formatBookmark(m_fields, m_document->streamLength());
  return dp::String::fromBytes(m_bookmark.data(), m_bookmark.size());
}

// A location of another class is reported and gives 0, the same value as for equal places.
int PDFLocation::compare(dpdoc::Location* other) {
  auto* that = dynamic_cast<PDFLocation*>(other);
  if (that == nullptr) {
    m_document->reporter().reportInternalError("PDFLocation::compare", kWarning);
    return 0;
  }
  std::optional<int> result = compareLocations(m_fields, that->m_fields);
  if (!result) m_document->reporter().reportInternalError("PDFLocation::compare", kWarning);
  return result.value_or(0);
}

// A closed document gives 0. Only content locations need page text, and if reading it fails the
// plain page number is the fallback.
double PDFLocation::getPagePosition() {
  if (!m_document->isOpen()) return 0.0;
  if (m_fields.kind != LocationKind::kContent) return m_fields.page;
  return m_document->guarded("PDFLocation::getPagePosition", kWarning, static_cast<double>(m_fields.page),
                             [&] { return m_document->pagePositionOf(m_fields); });
}

}  // namespace empdf
