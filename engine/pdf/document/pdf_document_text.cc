// The text operations of the PDF document: search, the text of a range and
// the content iterator, over the document's page text.
#include <cmath>
#include <string>

#include "pdf/document/pdf_content_iterator.h"
#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_location.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/paint/program_cache.h"
#include "pdf/store/store.h"
#include "pdf/text/folded_page_text.h"
#include "pdf/text/page_characters.h"
#include "pdf/text/page_text_cache.h"
#include "pdf/text/page_text_search.h"
#include "pdf/text/text_queries.h"
#include "pdf/text/text_selection.h"
#include "platform/data_string.h"
#include "runtime/error_record.h"

namespace empdf {

namespace text = quorrin::pdf::text;

// Turns a rectangle into one character ordinal on the page: the start of the hit's line plus its
// index in that line. With `last` set the result lies one past the character, so it can serve as
// an exclusive range end: index 4 on a line that starts at ordinal 40 gives 45, where a first
// character there gives 44. When the rectangle holds no character, `position` is reset and the
// result is false.
bool PDFDocument::scanTextInRect(int32_t page, const quorrin::FloatRect& rect, bool last,
                                 text::TextPosition& position) {
  const quorrin::RCPtr<text::CachedPageText> lines = pageText(page);
  const std::optional<text::CharRange> found = text::charactersInRect(lines->lines(), rect);
  if (!found) {
    position = text::TextPosition{};
    return false;
  }
  const text::PageCharacters chars(lines->lines());
  const text::CharPosition& at = last ? found->last : found->first;
  const uint32_t ordinal = chars.lineStart(at.line) + at.index;
  position = text::TextPosition{page, last ? ordinal + 1 : ordinal};
  return true;
}

// The whole part of `position` picks the page, so 3.7 asks for the end of page 3.
PDFLocation* PDFDocument::getPageEnd(double position) {
  if (!m_open) return nullptr;
  // A position outside the pages (NaN too) names no page: the lookup
  // refuses -1.
  const int32_t page = position >= 0 && position < 2147483647.0 ? static_cast<int32_t>(position) : -1;
  return guarded(
      "PDFDocument::getPageEnd", kWarning, static_cast<PDFLocation*>(nullptr),
      [&] {
        // Close to the largest float, so the rectangle covers the whole page and its last
        // character is the last one of the page's text.
        constexpr float kPlane = 3.4028235e38f;
        text::TextPosition end;
        if (scanTextInRect(page, quorrin::FloatRect{-kPlane, -kPlane, kPlane, kPlane}, true, end)) {
          return textLocation(end, true);
        }
        // A page without text has no character to point at, so its location carries the page
        // alone.
        LocationFields fields;
        fields.page = page;
        return PDFLocation::create(this, fields);
      },
      page);
}

quorrin::pdf::render::ProgramCache& PDFDocument::programs() {
  if (!m_programs) m_programs = std::make_unique<quorrin::pdf::render::ProgramCache>(m_context);
  return *m_programs;
}

// The font cache and the page text cache are created together on the first request. The page text
// cache is built over the fonts and the program cache, so both must exist before it. An unreadable
// page raises from here; callers that can go on without it use readablePageText.
quorrin::RCPtr<text::CachedPageText> PDFDocument::pageText(int32_t page) {
  if (!m_pageText) {
    m_textFonts = std::make_unique<text::FontCache>(m_context);
    m_pageText = std::make_unique<text::PageTextCache>(*m_store, *m_textFonts, programs());
  }
  text::PageTextRequest request;
  request.pageIndex = page;
  return m_pageText->get(request);
}

// Reads a page so that damaged content costs only that page: a content error is reported as a
// warning and an empty page stands in. `failed` is only ever set to true, so the caller must start
// it at false. A page number out of range skips the frame, and its error reaches the caller.
quorrin::RCPtr<text::CachedPageText> PDFDocument::readablePageText(int32_t page, bool* failed) {
  if (page < 0 || page >= getIntPageCount()) return pageText(page);
  return quorrin::withTryFrame(
      m_context, [&] { return pageText(page); },
      [&](const quorrin::ErrorRecord& error) {
        // Errors that are not about the page's content go on to the caller, since an empty page
        // would hide them.
        if (!quorrin::isContentError(error)) quorrin::raiseError(error);
        m_reporter.reportCoreException(page, "PDFDocument::readablePageText", error, kWarning);
        if (failed != nullptr) *failed = true;
        return quorrin::newCounted<text::CachedPageText>(m_context, text::PageLines{});
      });
}

// Looks up without reading the page, and may return null. The store's edit generation goes into
// the lookup because folded text is only good for the content it was made from. The call also
// creates the cache that foldedPageText stores into.
std::shared_ptr<const text::FoldedPageText> PDFDocument::keptFoldedPageText(int32_t page,
                                                                            const text::EmitOptions& folds) {
  if (!m_foldedText) m_foldedText = std::make_unique<text::FoldedTextCache>();
  return m_foldedText->find(page, folds, m_store->editGeneration());
}

std::shared_ptr<const text::FoldedPageText> PDFDocument::foldedPageText(int32_t page, const text::EmitOptions& folds) {
  if (auto kept = keptFoldedPageText(page, folds)) return kept;
  bool failed = false;
  const quorrin::RCPtr<text::CachedPageText> lines = readablePageText(page, &failed);
  auto folded = std::make_shared<const text::FoldedPageText>(text::PageCharacters(lines->lines()), folds);
  if (!failed) m_foldedText->keep(page, folds, folded);
  return folded;
}

// The inverse of textLocation. A location that is not a content location counts as the start of
// its page, so a destination on page 4 becomes page 4, ordinal 0, without reading any text.
text::TextPosition PDFDocument::textPosition(const LocationFields& location) {
  if (location.kind != LocationKind::kContent) return text::TextPosition{location.page, 0};
  const quorrin::RCPtr<text::CachedPageText> page = pageText(location.page);
  text::ContentLocation place = location.position;
  // textLocation stamps the page number into the context; it is cleared again before the lookup
  // among the page's characters.
  place.context = 0;
  return text::TextPosition{location.page, text::PageCharacters(page->lines()).ordinalOf(place)};
}

// `after` matters at a range's end: the location is then taken from the character before the
// ordinal, not from the one that follows, which may be on another line. Ordinal 0 has no character
// before it and uses the plain location. Ordinals past the text are cut to its size.
PDFLocation* PDFDocument::textLocation(const text::TextPosition& position, bool after) {
  const quorrin::RCPtr<text::CachedPageText> page = pageText(position.page);
  const text::PageCharacters chars(page->lines());
  const uint32_t ordinal = std::min(position.ordinal, chars.size());
  LocationFields fields;
  fields.kind = LocationKind::kContent;
  fields.page = position.page;
  fields.position = after && ordinal > 0 ? chars.endLocation(ordinal) : chars.location(ordinal);
  fields.position.context = position.page;
  return PDFLocation::create(this, fields);
}

// Gives the page number plus a fraction for the place in its text. On page 2 with 9 characters,
// ordinal 5 gives 2 + 5/10 = 2.5. Ordinals at or past the count, and so any content location on an
// empty page, give the page end fraction.
double PDFDocument::pagePositionOf(const LocationFields& location) {
  if (location.kind != LocationKind::kContent) return location.page;
  // Decided before any page text is read.
  if (text::isContentEnd(location.position)) return location.page + kPageEndFraction;
  const text::TextPosition position = textPosition(location);
  const uint32_t count = text::PageCharacters(pageText(location.page)->lines()).size();
  if (position.ordinal >= count) return location.page + kPageEndFraction;
  // Dividing by the count plus one keeps the fraction below 1, so the result never reaches the
  // next page.
  return location.page + static_cast<double>(position.ordinal) / (static_cast<double>(count) + 1.0);
}

// Undoes pagePositionOf with the same divisor: fraction 0.5 of 9 characters is round(0.5 * 10) =
// 5. Rounding absorbs the small error of the division, which truncation could turn into the
// character before.
PDFLocation* PDFDocument::textLocationAtFraction(int32_t page, double fraction) {
  const uint32_t count = text::PageCharacters(pageText(page)->lines()).size();
  const double ordinal = std::round(fraction * (static_cast<double>(count) + 1.0));
  const uint32_t clamped = fraction >= kPageEndFraction || ordinal >= count ? count : static_cast<uint32_t>(ordinal);
  return textLocation(text::TextPosition{page, clamped}, false);
}

// Both ends must be locations of this document. `found` changes only on a match.
bool PDFDocument::findText(dpdoc::Location* start, dpdoc::Location* end, int flags, const dp::String& text,
                           dpdoc::Range* found) {
  if (!m_open) return false;
  PDFLocation* from = ownLocation(this, start);
  PDFLocation* to = ownLocation(this, end);
  if (from == nullptr || to == nullptr || found == nullptr) {
    m_reporter.reportInternalError("PDFDocument::findText", kWarning);
    return false;
  }
  return guarded("PDFDocument::findText", kWarning, false, [&] {
    const auto searchFlags = static_cast<uint32_t>(flags);
    const bool backwards = (searchFlags & text::kSearchBackwards) != 0;
    text::SearchRequest request;
    request.flags = searchFlags;
    request.start = textPosition(from->fields());
    request.end = textPosition(to->fields());
    // The end must lie strictly beyond the start in the search direction. Equal or reversed ends
    // are accepted only with the wrap flag, and the search then runs as a wrapping one, such as
    // forwards from page 5 to page 2.
    const bool ordered = backwards ? request.end < request.start : request.start < request.end;
    if (!ordered) {
      if ((searchFlags & text::kSearchWrap) == 0) {
        m_reporter.reportInternalError("PDFDocument::findText", kWarning);
        return false;
      }
      request.wrapping = true;
    }
    size_t length = 0;
    const char* bytes = text.data(&length);
    request.pattern = text::buildSearchPattern(std::string_view(bytes == nullptr ? "" : bytes, length), searchFlags);
    if (request.pattern.empty()) quorrin::raiseMalformedData();
    text::FoldedTextSource pages;
    // `kept` returns only text already folded and may give null, while `build` reads and folds the
    // page when needed.
    pages.kept = [&](int32_t page, const text::EmitOptions& folds) { return keptFoldedPageText(page, folds); };
    pages.build = [&](int32_t page, const text::EmitOptions& folds) { return foldedPageText(page, folds); };
    text::TextMatch match;
    const text::SearchStatus status = text::searchText(
        m_context, request, getIntPageCount(), pages, [&] { return canContinueProcessing(2); }, match);
    if (status != text::SearchStatus::kFound) return false;
    // Both locations are made before the old ones are released, so an error while making them
    // leaves `found` as it was. `found` takes over their references.
    PDFLocation* first = textLocation(match.start, false);
    PDFLocation* last = textLocation(match.end, true);
    if (found->beginning != nullptr) found->beginning->release();
    if (found->end != nullptr) found->end->release();
    found->beginning = first;
    found->end = last;
    return true;
  });
}

// The ends may come in either order. An unreadable page inside the range adds nothing, but a
// content location on such a page cannot be resolved, which stops the whole call.
dp::String PDFDocument::getText(dpdoc::Location* start, dpdoc::Location* end) {
  if (!m_open) return dp::String();
  PDFLocation* from = ownLocation(this, start);
  PDFLocation* to = ownLocation(this, end);
  if (from == nullptr || to == nullptr) return dp::String();
  return guarded("PDFDocument::getText", kWarning, dp::String(), [&] {
    text::TextPosition a = textPosition(from->fields());
    text::TextPosition b = textPosition(to->fields());
    if (b < a) std::swap(a, b);
    const int32_t count = getIntPageCount();
    std::string out;
    // A range that ends at a page's start does not read that page.
    const int32_t last = b.ordinal == 0 && b.page > a.page ? b.page - 1 : b.page;
    for (int32_t page = a.page; page <= last && page < count; ++page) {
      const quorrin::RCPtr<text::CachedPageText> lines = readablePageText(page);
      const text::PageCharacters chars(lines->lines());
      std::string piece;
      // Only the first page starts at an offset and only the page of `b` stops at one. From page
      // 2, ordinal 10, to page 4, ordinal 0, this takes page 2 from 10 on and all of page 3.
      text::appendRangeText(chars, page == a.page ? a.ordinal : 0, page == b.page ? b.ordinal : chars.size(), piece);
      // Pages join as lines do.
      if (!out.empty() && !piece.empty()) out += '\n';
      out += piece;
    }
    if (out.empty()) return dp::String();
    return dp::String::fromBytes(out.data(), out.size());
  });
}

// Only variant 1 is offered. A start that is null or belongs to another document is no error: the
// iterator then begins at a default position.
dpdoc::ContentIterator* PDFDocument::getContentIterator(int variant, dpdoc::Location* start) {
  if (!m_open || variant != 1) return nullptr;
  PDFLocation* from = ownLocation(this, start);
  return guarded("PDFDocument::getContentIterator", kWarning, static_cast<dpdoc::ContentIterator*>(nullptr), [&] {
    const text::TextPosition position = from != nullptr ? textPosition(from->fields()) : text::TextPosition{};
    return static_cast<dpdoc::ContentIterator*>(new PDFContentIterator(this, position));
  });
}

}  // namespace empdf
