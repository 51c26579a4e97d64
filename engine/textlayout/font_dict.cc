/*
 * Keeps the bytes of font files in records, opens them on demand for two font engines and shares
 * values through two process-wide maps. Constructors and destructor of a record keep one running
 * byte total, and the ensure functions store what they open in the record itself. The font-data
 * map is keyed by text context and URL text, the face map by URL text alone. Entries leave a map
 * by a sweep, by replacement under the same key or at exit.
 */
#include "textlayout/font_dict.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/buffer.h"
#include "foundation/string.h"
#include "foundation/struct_type.h"
#include "foundation/url.h"
#include "fonts/font_program.h"
#include "runtime/app_context.h"
#include "textlayout/font_core.h"
#include "textlayout/text_context.h"

namespace mtext {
namespace {

int64_t& embeddedTotal() {
  static int64_t total = 0;
  return total;
}

bool isEngineResource(const uft::Value& url) {
  uft::Value text = url.toString();
  const size_t length = uft::String::length(text);
  const char* bytes = uft::String::data(text);
  // The length test keeps memcmp inside the string: "res" is too short and gives false, "res:a"
  // gives true.
  return length >= 4 && (std::memcmp(bytes, "res:", 4) == 0 || std::memcmp(bytes, "urn:", 4) == 0);
}

std::string keyText(const uft::Value& url) {
  uft::Value text = urlCacheText(url);
  return std::string(uft::String::data(text), uft::String::length(text));
}

// Process-wide caches of values under string keys; each holds one reference
// to every value in it and is emptied at process exit.
using ValueCache = std::map<std::string, uft::Value>;

// The records may hold programs of the core runtime's default context,
// which must therefore outlive the caches: it is made before them, so that
// it is destroyed after them at exit.
ValueCache& fontDataCache() {
  static quorrin::AppContext& context = quorrin::defaultAppContext();
  static ValueCache cache;
  static_cast<void>(context);
  return cache;
}

ValueCache& faceCache() {
  static quorrin::AppContext& context = quorrin::defaultAppContext();
  static ValueCache cache;
  static_cast<void>(context);
  return cache;
}

std::string dataKey(const uft::Value& textContext, const uft::Value& url) {
  // Without the newline, identity "1" with text "2x" and identity "12" with text "x" would both
  // give "12x".
  return cacheIdentity(textContext) + '\n' + keyText(url);
}

uft::Value findIn(const ValueCache& cache, const std::string& key) {
  auto found = cache.find(key);
  return found != cache.end() ? found->second : uft::Value();
}

// Removes the entries whose value only the cache holds. The values are moved
// out first, so that destroying them cannot reach the map while it changes.
void sweep(ValueCache& cache) {
  std::vector<uft::Value> dropped;
  for (auto it = cache.begin(); it != cache.end();) {
    const uft::Value& value = it->second;
    // A count of 1 is the map's own reference. A value that another dropped value still refers to
    // has a higher count during this pass, so it stays until a later sweep.
    if (!value.isBlock() || value.block()->count() == 1) {
      dropped.push_back(std::move(it->second));
      it = cache.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

FontDict::FontDict(const uft::Value& bytes, const uft::Value& source) : data(bytes), url(source) {
  // Leaves counted false, so neither a copy nor the destructor touches the total for an engine
  // font.
  if (isEngineResource(url)) return;
  counted = true;
  embeddedTotal() += uft::Buffer::length(data);
}

// Shares core and speedFile with the source but leaves renderer null. A counted copy adds the
// length again because its own destructor subtracts it: two live copies of a 1000-byte font count
// as 2000.
FontDict::FontDict(const FontDict& other)
    : data(other.data),
      url(other.url),
      core(other.core),
      speedFile(other.speedFile),
      speedFileTried(other.speedFileTried),
      counted(other.counted) {
  if (counted) embeddedTotal() += uft::Buffer::length(data);
}

FontDict::~FontDict() {
  // Balances the constructors only if data keeps its length for as long as the record lives.
  if (counted) embeddedTotal() -= uft::Buffer::length(data);
}

const uft::StructDescriptor* FontDict::descriptor() {
  static const uft::StructDescriptor kDescriptor = uft::StructTypeOps<FontDict>::make("FontDict");
  return &kDescriptor;
}

FontDict* FontDict::fromValue(const uft::Value& value) {
  return uft::structPayload<FontDict>(value, descriptor());
}

uft::Value makeFontDict(const uft::Value& bytes, const uft::Value& url) {
  return uft::makeStruct<FontDict>(FontDict::descriptor(), bytes, url);
}

uft::Value makeEmptyFontDict() { return uft::makeStruct<FontDict>(FontDict::descriptor()); }

cts::FontCore* ensureFontCore(const uft::Value& fontDict) {
  FontDict* record = FontDict::fromValue(fontDict);
  if (record == nullptr) return nullptr;
  // A null result is not remembered, so the next call tries again, unlike ensureSpeedFile. The
  // record keeps ownership of the font; callers get a plain pointer.
  if (record->core == nullptr) record->core = cts::FontCore::open(record->data);
  return record->core.get();
}

quorrin::fonts::SfntFontFile* ensureSpeedFile(const uft::Value& fontDict) {
  FontDict* record = FontDict::fromValue(fontDict);
  if (record == nullptr) return nullptr;
  if (!record->speedFileTried) {
    // Set before opening, so that a failure counts as tried and later calls give null at once.
    record->speedFileTried = true;
    record->speedFile = quorrin::fonts::openFontFile(record->data);
  }
  return static_cast<quorrin::fonts::SfntFontFile*>(record->speedFile.get());
}

int64_t embeddedFontBytes() { return embeddedTotal(); }

uft::Value urlCacheText(const uft::Value& url) {
  return url.isStructOf(uft::URL::descriptor()) ? uft::URL::text(url) : url.toString();
}

uft::Value findCachedFontData(const uft::Value& textContext, const uft::Value& url) {
  return findIn(fontDataCache(), dataKey(textContext, url));
}

void cacheFontData(const uft::Value& textContext, const uft::Value& url, const uft::Value& record) {
  // Overwrites the entry if the key exists; a replaced record lives on for those who still hold
  // it.
  fontDataCache()[dataKey(textContext, url)] = record;
}

void sweepFontDataCache() { sweep(fontDataCache()); }

uft::Value findCachedFace(const uft::Value& url) { return findIn(faceCache(), keyText(url)); }

void cacheFace(const uft::Value& url, const uft::Value& face) { faceCache()[keyText(url)] = face; }

void sweepFontFaceCache() { sweep(faceCache()); }

}  // namespace mtext
