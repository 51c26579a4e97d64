#pragma once

#include <jni.h>

#include <string>

#include "platform/data_string.h"
#include "platform/provider_slots.h"

namespace dpio {
class Stream;
}

namespace tarn {

// The host's resources: "data:" URLs inline, "file:///" URLs through the
// storage partitions, "res:///" URLs moved into the resource folder first,
// and everything else asked of the Java engine's getAssetBytes. Any thread
// may ask; one the VM does not know is attached for the Java call.
class ResourceProvider final : public dp::ResourceProvider {
 public:
  // `folder` replaces "res:///" (the empty string drops it); `flagWord` is
  // kept unread.
  ResourceProvider(const dp::String& folder, int flagWord);

  // A new stream owned by the caller, or null; never leaves a Java
  // exception pending. The partitions' open operation takes no flags, so
  // they are unused. Safe from any number of threads at once: requests run
  // one at a time, serialised with the natives. A URL holding a NUL byte,
  // a "res:///" path that names another scheme or leaves the resources,
  // and a "file:///" URL of anything but a regular file give null.
  [[nodiscard]] dpio::Stream* getResourceStream(const dp::String& url, int flags) override;

 private:
  [[nodiscard]] dpio::Stream* openResource(const dp::String& url);
  // The URL with "res:///" replaced by the folder, when it is short enough.
  [[nodiscard]] std::string rebase(const std::string& url) const;
  [[nodiscard]] dpio::Stream* askJava(const std::string& url);
  [[nodiscard]] dpio::Stream* openJavaResult(JNIEnv* env, jobject result, const std::string& url);

  dp::String m_folder;
  [[maybe_unused]] int m_flagWord;
};

}  // namespace tarn
