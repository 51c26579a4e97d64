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
constexpr std::array<MetadataName, 4> kNames{{{"DC.title", {false, "Title"}},
                                              {"DC.creator", {false, "Author"}},
                                              {"DC.date", {false, "CreationDate"}},
                                              {"page-progression-direction", {true, "Direction"}}}};

}  // namespace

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

int pageProgressionDirection(quorrin::pdf::store::Store& store) {
  Dictionary root = store.trailer().getDictionary("Root");
  std::optional<Dictionary> preferences = root.getOptionalDictionary("ViewerPreferences");
  if (!preferences) return 0;
  std::optional<Object> direction = preferences->getOptionalName("Direction");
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
