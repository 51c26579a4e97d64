#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/value.h"

struct _HyphenDict;

// Hyphenation points of words: soft hyphens written in the text, and
// points computed with a pattern dictionary of the hyphen library, with the
// dictionaries found by language among the document's own and the engine's
// resources ("res:///hyphenDicts/hyph_<lang>[_<REGION>].dic").
namespace mtext::cts {

// Words of this many bytes or more are not hyphenated.
constexpr size_t kMaxHyphenatedWordBytes = 200;
// Dictionaries longer than this are refused (the largest shipped one, de,
// is about 1 MB).
constexpr uint32_t kMaxDictionaryBytes = 8u << 20;

// Hyphenation modes of a run: none, soft hyphens only, automatic.
enum HyphenationMode : int32_t { kHyphenateNone = 0, kHyphenateExplicit = 1, kHyphenateAuto = 2 };

// One place where a word may break: the line keeps the word's bytes
// [0, prefixBytes) followed by `hyphen`; the next line starts with
// `continuation` and then the word's bytes from resumeBytes on.
struct HyphenationBreak {
  uint32_t prefixBytes;
  std::string hyphen;
  std::string continuation;
  uint32_t resumeBytes;

  friend bool operator==(const HyphenationBreak& a, const HyphenationBreak& b) {
    return a.prefixBytes == b.prefixBytes && a.hyphen == b.hyphen &&
           a.continuation == b.continuation && a.resumeBytes == b.resumeBytes;
  }
};

// A loaded pattern dictionary whose character set is UTF-8.
class HyphenDictionary {
 public:
  // Null when the bytes are more than kMaxDictionaryBytes, the library reads
  // no dictionary from them, or its character set is not UTF-8.
  [[nodiscard]] static std::unique_ptr<HyphenDictionary> load(const uint8_t* bytes, size_t length);
  ~HyphenDictionary();
  HyphenDictionary(const HyphenDictionary&) = delete;
  HyphenDictionary& operator=(const HyphenDictionary&) = delete;

  // The breaks of a word (UTF-8, as written) in text order; none for a word
  // of kMaxHyphenatedWordBytes bytes or more.
  [[nodiscard]] std::vector<HyphenationBreak> breaks(std::string_view word) const;

 private:
  explicit HyphenDictionary(_HyphenDict* dictionary) : m_dictionary(dictionary) {}
  _HyphenDict* m_dictionary;
};

// The breaks of one word in a run of the given mode: when the word holds a
// soft hyphen (U+00AD) only soft hyphens count, except one that is the
// word's first or last character; otherwise automatic mode asks the
// dictionary (which may be null).
[[nodiscard]] std::vector<HyphenationBreak> wordBreaks(std::string_view word, int32_t mode,
                                                       const HyphenDictionary* dictionary);

// The dictionary for a locale in a document (its text context), or null.
// Tries the document's dictionary table under the tag, then under the
// primary language, then the resources for the tag ("en-US": hyph_en_US),
// then for the primary language ("hyph_en"). One dictionary stays loaded; a
// request for the same language and document costs two comparisons, and a
// language that found nothing answers null until another is asked for.
// Dictionaries named by a document are kept apart per document (package);
// the engine's own are shared by all.
[[nodiscard]] const HyphenDictionary* findHyphenDict(const uft::Value& locale,
                                                     const uft::Value& textContext);
// Drops the loaded dictionary unless it is one of the engine's own or came
// from a package (which keeps it for its next document).
void releaseHyphenDict();

}  // namespace mtext::cts
