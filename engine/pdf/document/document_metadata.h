#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorrin::pdf::store {
class Store;
}

namespace empdf {

// Entries of the trailer's "Info" dictionary and of the catalog's
// "ViewerPreferences": a name gives its text, a string its UTF-8 text (PDF
// text string), anything else or an absent dictionary nothing. Raise runtime
// code 2 when "Info", "Root" or "ViewerPreferences" has the wrong type.
[[nodiscard]] std::optional<std::string> infoEntry(quorrin::pdf::store::Store& store, std::string_view key);
[[nodiscard]] std::optional<std::string> viewerPreference(quorrin::pdf::store::Store& store,
                                                          std::string_view key);

// The reading direction of "Direction" in "ViewerPreferences": 2 for
// "R2L", 1 for another three-letter name, 0 when not given. Raises runtime
// code 2 when "Root" is not a dictionary.
[[nodiscard]] int pageProgressionDirection(quorrin::pdf::store::Store& store);

// Where a metadata name of the document model is read, as the XMP
// properties of the Info entries name them: "DC.title" is "Title" of
// "Info", "DC.creator" "Author", "DC.description" "Subject", "DC.subject"
// "Keywords", "DC.date" "CreationDate" and "dcterms:modified" "ModDate"
// (both dates in the form reflow documents give, see isoDate),
// "pdf:Producer" "Producer", "xmp:CreatorTool" "Creator";
// "page-progression-direction" the viewer preference "Direction". Nothing
// for other names.
struct MetadataSource {
  bool viewerPreference;
  std::string_view key;
  bool date = false;
};
[[nodiscard]] std::optional<MetadataSource> metadataSource(std::string_view name);

// A PDF date "D:YYYYMMDDHHmmSSOHH'mm'" (the "D:" and every field after the
// year optional) in the ISO 8601 form of the dates of reflow documents:
// "YYYY", "YYYY-MM", "YYYY-MM-DD", "YYYY-MM-DDTHH:mm", "YYYY-MM-DDTHH:mm:SS"
// with "Z" or "+HH:mm" when a zone is given. Text that is no such date
// comes back as it is.
[[nodiscard]] std::string isoDate(std::string_view pdfDate);

}  // namespace empdf
