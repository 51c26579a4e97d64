/*
 * Turns a resource URL into a buffer Value by asking the provider for a stream and reading it to
 * its end; each failure gives a null Value.
 */
#include "textlayout/resource_bytes.h"


#include "foundation/buffer.h"
#include "platform/data_string.h"
#include "platform/provider_slots.h"
#include "platform/stream.h"
#include "textlayout/font_dict.h"

namespace mtext {

uft::Value loadResourceBytes(const uft::Value& url, uint32_t maxBytes) {
  dp::ResourceProvider* provider = dp::getResourceProvider();
  if (provider == nullptr) return uft::Value();
  // Flags 5: a synchronous read of a resource of the engine's own.
  dpio::Stream* stream = provider->getResourceStream(dp::String::fromUftString(urlCacheText(url)), 5);
  if (stream == nullptr) return uft::Value();
  dp::Data data = dpio::readStreamFully(stream);
  // The limit bounds what is returned, not what is read; exactly maxBytes still passes.
  if (data.isNull() || data.length() > maxBytes) return uft::Value();
  return dp::Data::uftBuffer(data);
}

}  // namespace mtext
