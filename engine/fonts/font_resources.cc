#include "fonts/font_resources.h"

#include <utility>

#include "platform/data_string.h"
#include "platform/provider_slots.h"
#include "platform/stream.h"

namespace quorrin::fonts {

namespace {

// Flags of the resource request.
constexpr int kResourceFlags = 5;

// The provider's stream of `url` (owned by the caller), or null.
dpio::Stream* openResource(const char* url) {
  dp::ResourceProvider* provider = dp::getResourceProvider();
  if (provider == nullptr || url == nullptr) return nullptr;
  return provider->getResourceStream(dp::String(url), kResourceFlags);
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

RCPtr<BlockSource> openFontResource(AppContext& context, const char* url, bool* delivered) {
  dpio::Stream* stream = openResource(url);
  if (delivered != nullptr) *delivered = stream != nullptr;
  if (stream == nullptr) return RCPtr<BlockSource>();
  dp::Data data = dpio::readStreamFully(stream);
  size_t length = 0;
  const uint8_t* bytes = data.data(&length);
  if (bytes == nullptr || length == 0) return RCPtr<BlockSource>();
  RCPtr<FontFileBytes> keeper = newCounted<FontFileBytes>(context, std::move(data));
  return newCounted<MemoryBlockSource>(context, context, keeper->data().data(), length,
                                            keeper.get());
}

}  // namespace quorrin::fonts
