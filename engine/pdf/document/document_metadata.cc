/*
 * Maps the document model's metadata names to PDF dictionary entries, reads those entries as text
 * and rewrites PDF dates in ISO form. metadataSource only looks a name up: its viewerPreference
 * flag tells the caller whether the key belongs to viewerPreference or infoEntry, and its date
 * flag that the text is meant for isoDate. The readers start from the store's trailer on each call
 * and keep no state.
 */
#include "pdf/document/document_metadata.h"

#include <array>

#include "pdf/document/text_string.h"
#include "pdf/store/store.h"

namespace empdf {

namespace {

using quorrin::pdf::store::Dictionary;
using quorrin::pdf::store::Object;
using quorrin::pdf::store::ObjectType;

std::optional<std::string> textOf(const Object& value) {
  if (value.is(ObjectType::kName)) return std::string(value.nameText());
  if (value.is(ObjectType::kString)) return textStringToUTF8(value.stringBytes());
  return std::nullopt;
}

struct MetadataName {
  std::string_view name;
  MetadataSource source;
};
// Entries that leave out the third value get date = false from the struct's default. The views
// point at string literals, so a source returned by metadataSource stays valid.
constexpr std::array<MetadataName, 9> kNames{{{"DC.title", {false, "Title"}},
                                              {"DC.creator", {false, "Author"}},
                                              {"DC.description", {false, "Subject"}},
                                              {"DC.subject", {false, "Keywords"}},
                                              {"DC.date", {false, "CreationDate", true}},
                                              {"dcterms:modified", {false, "ModDate", true}},
                                              {"pdf:Producer", {false, "Producer"}},
                                              {"xmp:CreatorTool", {false, "Creator"}},
                                              {"page-progression-direction", {true, "Direction"}}}};

// Whether text[at, at + count) are all digits.
bool digitsAt(std::string_view text, size_t at, size_t count) {
  // Checked before any character is read, so callers may pass a position at or past the end.
  if (at + count > text.size()) return false;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

}  // namespace

// Works from left to right and stops at the first field that is not two digits:
// "D:20240305143000+01'30'" becomes "2024-03-05T14:30:00+01:30".
std::string isoDate(std::string_view pdfDate) {
  std::string_view text = pdfDate;
  if (text.substr(0, 2) == "D:") text.remove_prefix(2);
  // Returns the argument, not the shortened view, so a "D:" prefix survives.
  if (!digitsAt(text, 0, 4)) return std::string(pdfDate);
  std::string out(text.substr(0, 4));
  size_t at = 4;
  // Month, day, hours, minutes and seconds, two digits each.
  static constexpr char kSeparators[] = {'-', '-', 'T', ':', ':'};
  size_t fields = 0;
  while (fields < 5 && digitsAt(text, at, 2)) {
    out += kSeparators[fields];
    out.append(text.substr(at, 2));
    at += 2;
    ++fields;
  }
  // A time needs its minutes.
  if (fields == 3) out.resize(out.size() - 3);
  // "2024030514" ends here as "2024-03-05", its lone hour cut off above.
  if (at == text.size()) return out;
  // A zone needs at least hours and minutes before it; other leftover text after a bare date also
  // gives the input back.
  if (fields < 4) return std::string(pdfDate);
  const char zone = text[at];
  // Anything after the "Z", such as "00'00'", is dropped.
  if (zone == 'Z') return out + "Z";
  if ((zone != '+' && zone != '-') || !digitsAt(text, at + 1, 2)) return std::string(pdfDate);
  size_t minutes = at + 3;
  // The apostrophe is optional, so "+01'30'" and "+0130" both give "+01:30", while "+01" falls
  // back to "+01:00".
  if (minutes < text.size() && text[minutes] == '\'') ++minutes;
  return out + zone + std::string(text.substr(at + 1, 2)) + ":" +
         (digitsAt(text, minutes, 2) ? std::string(text.substr(minutes, 2)) : std::string("00"));
}

std::optional<std::string> infoEntry(quorrin::pdf::store::Store& store, std::string_view key) {
  std::optional<Dictionary> info = store.trailer().getOptionalDictionary("Info");
  if (!info) return std::nullopt;
  return textOf(info->get(key));
}

std::optional<std::string> viewerPreference(quorrin::pdf::store::Store& store, std::string_view key) {
  std::optional<Dictionary> root = store.trailer().getOptionalDictionary("Root");
  if (!root) return std::nullopt;
  std::optional<Dictionary> preferences = root->getOptionalDictionary("ViewerPreferences");
  if (!preferences) return std::nullopt;
  return textOf(preferences->get(key));
}

// Unlike viewerPreference, this needs "Root" to be present.
int pageProgressionDirection(quorrin::pdf::store::Store& store) {
  Dictionary root = store.trailer().getDictionary("Root");
  std::optional<Dictionary> preferences = root.getOptionalDictionary("ViewerPreferences");
  if (!preferences) return 0;
  std::optional<Object> direction = preferences->getOptionalName("Direction");
  // The length alone decides what counts as a direction: "L2R" gives 1, and so does any other
  // three-letter name but "R2L".
  if (!direction || direction->nameText().size() != 3) return 0;
  return direction->nameText() == "R2L" ? 2 : 1;
}

std::optional<MetadataSource> metadataSource(std::string_view name) {
  for (const MetadataName& entry : kNames) {
    if (entry.name == name) return entry.source;
  }
  return std::nullopt;
}

}  // namespace empdf
