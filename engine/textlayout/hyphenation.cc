#include "textlayout/hyphenation.h"

#include <hyphen.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/buffer.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "textlayout/font_dict.h"
#include "textlayout/locale.h"
#include "textlayout/resource_bytes.h"
#include "textlayout/text_context.h"

namespace mtext::cts {
namespace {

constexpr char kSoftHyphen[] = "\xC2\xAD";

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offsets of the word's characters, and the word's length at the end.
std::vector<uint32_t> characterOffsets(std::string_view word) {
  std::vector<uint32_t> offsets;
  for (uint32_t i = 0; i < word.size(); ++i) {
    if (!isContinuationByte(word[i])) offsets.push_back(i);
  }
  offsets.push_back(static_cast<uint32_t>(word.size()));
  return offsets;
}

// Soft hyphens strictly inside the word (never before its second character
// nor at its last one).
std::vector<HyphenationBreak> softHyphenBreaks(std::string_view word) {
  std::vector<HyphenationBreak> breaks;
  const std::vector<uint32_t> offsets = characterOffsets(word);
  if (offsets.size() < 3) return breaks;
  const size_t first = offsets[1];
  const size_t last = offsets[offsets.size() - 2];
  for (size_t at = word.find(kSoftHyphen, first); at != std::string_view::npos && at < last;
       at = word.find(kSoftHyphen, at + 2)) {
    breaks.push_back({static_cast<uint32_t>(at), "-", "", static_cast<uint32_t>(at + 2)});
  }
  return breaks;
}

// The arrays the hyphen library allocates for non-standard points.
struct Replacements {
  char** strings = nullptr;
  int* positions = nullptr;
  int* cuts = nullptr;
  int count = 0;

  ~Replacements() {
    if (strings != nullptr) {
      for (int i = 0; i < count; ++i) std::free(strings[i]);
    }
    std::free(strings);
    std::free(positions);
    std::free(cuts);
  }
};

HyphenationBreak breakAt(const std::vector<uint32_t>& offsets, const Replacements& extra, int k) {
  const int characters = static_cast<int>(offsets.size()) - 1;
  if (extra.strings == nullptr || extra.strings[k] == nullptr) {
    return {offsets[k + 1], "-", "", offsets[k + 1]};
  }
  // A change "ff=f" replaces `cut` characters starting `position - 1`
  // characters before the point: Schif|fahrt -> Schiff- fahrt.
  const int position = extra.positions != nullptr ? extra.positions[k] : 0;
  const int start = std::min(std::max(k - position + 1, 0), characters);
  const int cut = extra.cuts != nullptr ? extra.cuts[k] : 0;
  const int resume = std::min(std::max(start + cut, start), characters);
  std::string change = extra.strings[k];
  const size_t mark = change.find('=');
  HyphenationBreak result{offsets[start], change.substr(0, mark) + "-", "", offsets[resume]};
  if (mark != std::string::npos) result.continuation = change.substr(mark + 1);
  return result;
}

bool hasPrefix(const uft::Value& text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return uft::String::length(text) >= n && std::memcmp(uft::String::data(text), prefix, n) == 0;
}

// The engine's own dictionaries ("res:" URLs) are the same for every
// document; a few stay loaded once read, so that a book whose chapters or
// paragraphs change language does not read and parse a dictionary again at
// every change. The least recently used goes first.
constexpr size_t kKeptEngineDictionaries = 4;

struct KeptDictionary {
  std::string url;
  std::unique_ptr<HyphenDictionary> dictionary;
};

// The answer of the last request and what it was found for.
struct DictionaryCache {
  const HyphenDictionary* dictionary = nullptr;          // null when none
  std::unique_ptr<HyphenDictionary> documentDictionary;  // set when `dictionary` is a document's own
  std::vector<KeptDictionary> engineDictionaries;        // most recently used last
  std::string language;  // normalised tag of the last request
  std::string identity;  // cacheIdentity of the last request's document
  uft::Value url;        // where `dictionary` came from; null when none
  std::string urlIdentity;  // identity the URL was loaded under

  void drop() {
    dictionary = nullptr;
    documentDictionary.reset();
    url = uft::Value();
    urlIdentity.clear();
  }

  // The engine dictionary read from `engineUrl`, now the most recently
  // used; null when it is not kept.
  const HyphenDictionary* keptEngineDictionary(const std::string& engineUrl) {
    auto kept = std::find_if(engineDictionaries.begin(), engineDictionaries.end(),
                             [&](const KeptDictionary& entry) { return entry.url == engineUrl; });
    if (kept == engineDictionaries.end()) return nullptr;
    std::rotate(kept, kept + 1, engineDictionaries.end());
    return engineDictionaries.back().dictionary.get();
  }

  const HyphenDictionary* keepEngineDictionary(const std::string& engineUrl, std::unique_ptr<HyphenDictionary> loaded) {
    if (engineDictionaries.size() == kKeptEngineDictionaries) engineDictionaries.erase(engineDictionaries.begin());
    engineDictionaries.push_back(KeptDictionary{engineUrl, std::move(loaded)});
    return engineDictionaries.back().dictionary.get();
  }
};

DictionaryCache& dictionaryCache() {
  static DictionaryCache cache;
  return cache;
}

std::string textOf(const uft::Value& atom) {
  return std::string(uft::String::data(atom), uft::String::length(atom));
}

// The dictionary read from url, or null.
std::unique_ptr<HyphenDictionary> readDictionary(const uft::Value& url) {
  uft::Value bytes = loadResourceBytes(url, kMaxDictionaryBytes);
  if (bytes.isNull()) return nullptr;
  uft::Buffer::pin(bytes);
  std::unique_ptr<HyphenDictionary> dictionary =
      HyphenDictionary::load(uft::Buffer::data(bytes), uft::Buffer::length(bytes));
  uft::Buffer::unpin(bytes);
  return dictionary;
}

// Makes the dictionary at url the cache's answer; false when it gives none.
bool tryDictionary(DictionaryCache& cache, const uft::Value& url, const std::string& identity) {
  uft::Value text = urlCacheText(url);
  // The engine's own dictionaries are the same for every document.
  const bool shared = hasPrefix(text, "res:");
  if (cache.dictionary != nullptr && !cache.url.isNull() &&
      uft::String::equals(urlCacheText(cache.url), text) &&
      (shared || cache.urlIdentity == identity)) {
    return true;
  }
  const std::string engineUrl = shared ? textOf(text) : std::string();
  const HyphenDictionary* found = shared ? cache.keptEngineDictionary(engineUrl) : nullptr;
  std::unique_ptr<HyphenDictionary> loaded;
  if (found == nullptr) {
    loaded = readDictionary(url);
    if (loaded == nullptr) return false;
  }
  cache.documentDictionary.reset();
  if (loaded != nullptr) {
    if (shared) {
      found = cache.keepEngineDictionary(engineUrl, std::move(loaded));
    } else {
      cache.documentDictionary = std::move(loaded);
      found = cache.documentDictionary.get();
    }
  }
  cache.dictionary = found;
  cache.url = url;
  cache.urlIdentity = shared ? std::string() : identity;
  return true;
}

uft::Value resourceDictionaryUrl(std::string tag) {
  const size_t hyphen = tag.find('-');
  if (hyphen != std::string::npos) tag[hyphen] = '_';
  const std::string url = "res:///hyphenDicts/hyph_" + tag + ".dic";
  return uft::URL::parse(uft::String::fromCString(url.c_str()));
}

}  // namespace

std::unique_ptr<HyphenDictionary> HyphenDictionary::load(const uint8_t* bytes, size_t length) {
  if (length == 0 || length > kMaxDictionaryBytes) return nullptr;
  FILE* file = fmemopen(const_cast<uint8_t*>(bytes), length, "r");
  if (file == nullptr) return nullptr;
  HyphenDict* dictionary = hnj_hyphen_load_file(file);
  std::fclose(file);
  if (dictionary == nullptr) return nullptr;
  if (!dictionary->utf8) {
    hnj_hyphen_free(dictionary);
    return nullptr;
  }
  return std::unique_ptr<HyphenDictionary>(new HyphenDictionary(dictionary));
}

HyphenDictionary::~HyphenDictionary() { hnj_hyphen_free(m_dictionary); }

std::vector<HyphenationBreak> HyphenDictionary::breaks(std::string_view word) const {
  std::vector<HyphenationBreak> result;
  if (word.empty() || word.size() >= kMaxHyphenatedWordBytes) return result;
  const std::vector<uint32_t> offsets = characterOffsets(word);
  const int characters = static_cast<int>(offsets.size()) - 1;
  char values[kMaxHyphenatedWordBytes + 5] = {};
  Replacements extra;
  extra.count = static_cast<int>(word.size());
  // The library reads the word as a C string (it searches it with strstr).
  char text[kMaxHyphenatedWordBytes] = {};
  std::memcpy(text, word.data(), word.size());
  hnj_hyphen_hyphenate2(m_dictionary, text, static_cast<int>(word.size()), values, nullptr,
                        &extra.strings, &extra.positions, &extra.cuts);
  for (int k = 0; k < characters; ++k) {
    if ((values[k] & 1) != 0) result.push_back(breakAt(offsets, extra, k));
  }
  return result;
}

std::vector<HyphenationBreak> wordBreaks(std::string_view word, int32_t mode,
                                         const HyphenDictionary* dictionary) {
  if (mode == kHyphenateNone) return {};
  if (word.find(kSoftHyphen) != std::string_view::npos) return softHyphenBreaks(word);
  if (mode != kHyphenateAuto || dictionary == nullptr) return {};
  return dictionary->breaks(word);
}

const HyphenDictionary* findHyphenDict(const uft::Value& locale, const uft::Value& textContext) {
  const TextContext* context = TextContext::fromValue(textContext);
  if (context == nullptr) return nullptr;
  DictionaryCache& cache = dictionaryCache();
  const std::string language = textOf(localeLanguage(locale));
  const std::string primary = textOf(localePrimaryLanguage(locale));
  const std::string identity = cacheIdentity(textContext);
  if (identity == cache.identity && language == cache.language) return cache.dictionary;
  if (language.empty()) return nullptr;
  cache.identity = identity;
  cache.language = language;
  std::vector<uft::Value> candidates;
  if (!context->hyphenationDictionaries.isNull()) {
    for (const std::string& tag : {language, primary}) {
      const uft::Value* url = uft::Dict::find(context->hyphenationDictionaries,
                                              uft::String::atomFromCString(tag.c_str()));
      if (url != nullptr && !tag.empty()) candidates.push_back(*url);
    }
  }
  if (language.find('-') != std::string::npos) candidates.push_back(resourceDictionaryUrl(language));
  candidates.push_back(resourceDictionaryUrl(primary));
  for (const uft::Value& url : candidates) {
    if (tryDictionary(cache, url, identity)) return cache.dictionary;
  }
  cache.drop();
  return nullptr;
}

void releaseHyphenDict() {
  DictionaryCache& cache = dictionaryCache();
  if (cache.url.isNull() || hasPrefix(urlCacheText(cache.url), "res:")) return;
  if (cache.urlIdentity.rfind("key:", 0) == 0) return;
  cache.drop();
  cache.language.clear();
  cache.identity.clear();
}

}  // namespace mtext::cts
