#include "pdf/fonts/cjk_fallback_fonts.h"

#include <array>
#include <utility>

#include "platform/data_string.h"
#include "platform/provider_slots.h"
#include "platform/stream.h"

namespace quorrin::pdf::text {

namespace {

struct FallbackFont {
  std::string_view key;
  const char* url;
};

constexpr std::array<FallbackFont, 8> kFallbackFonts{{
    {"Japan1_Gothic", "res:///fonts/Kaisel-Medium.otf"},
    {"Japan1_Mincho", "res:///fonts/Kaisel-Medium.otf"},
    {"GB1_Gothic", "res:///fonts/Hanvel-Regular.otf"},
    {"GB1_Mincho", "res:///fonts/Hanvel-Regular.otf"},
    {"CNS1_Gothic", "res:///fonts/Tainor-Light.otf"},
    {"CNS1_Mincho", "res:///fonts/Tainor-Light.otf"},
    {"Korea1_Gothic", "res:///fonts/Korrum-Medium.otf"},
    {"Korea1_Mincho", "res:///fonts/Korrum-Medium.otf"},
}};

// Flags of the resource request.
constexpr int kResourceFlags = 5;

// The provider's stream of the key's font (owned by the caller), or null.
dpio::Stream* openResource(std::string_view key) {
  dp::ResourceProvider* provider = dp::getResourceProvider();
  if (provider == nullptr) return nullptr;
  for (const FallbackFont& font : kFallbackFonts) {
    if (font.key == key) return provider->getResourceStream(dp::String(font.url), kResourceFlags);
  }
  return nullptr;
}

// Keeps the bytes of a font file alive for the block source over them.
class FontFileBytes final : public CountedObject {
 public:
  explicit FontFileBytes(dp::Data data) : m_data(std::move(data)) {}
  [[nodiscard]] const dp::Data& data() const { return m_data; }

 private:
  dp::Data m_data;
};

}  // namespace

bool hasCJKFallbackFont(std::string_view key) {
  dpio::Stream* stream = openResource(key);
  if (stream == nullptr) return false;
  stream->release();
  return true;
}

RCPtr<BlockSource> openCJKFallbackFont(AppContext& context, std::string_view key) {
  dpio::Stream* stream = openResource(key);
  if (stream == nullptr) return RCPtr<BlockSource>();
  dp::Data data = dpio::readStreamFully(stream);
  size_t length = 0;
  const uint8_t* bytes = data.data(&length);
  if (bytes == nullptr || length == 0) return RCPtr<BlockSource>();
  RCPtr<FontFileBytes> keeper = newCounted<FontFileBytes>(context, std::move(data));
  return newCounted<MemoryBlockSource>(context, context, keeper->data().data(), length,
                                       keeper.get());
}

}  // namespace quorrin::pdf::text
