#include "binding/resource_provider.h"

#include <vector>

#include "binding/engine.h"
#include "binding/java_classes.h"
#include "binding/jni_bridge.h"
#include "platform/data_url_stream.h"
#include "platform/memory_stream.h"
#include "platform/partition.h"

namespace tarn {
namespace {

constexpr char kNoResult[] = "Result is NULL !!!\n";
constexpr size_t kMaxRebasedUrlBytes = 1024;  // longer "res:///" URLs stay as they are
constexpr size_t kMaxJoinedUrlBytes = 2048;   // terminator included

bool hasPrefix(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Opens a "file://" URL through the partition that holds it; null when none
// does or it cannot be opened.
dpio::Stream* openInPartition(const char* url) {
  dp::String urlString(url);
  dpio::Partition* partition = dpio::findPartitionForUrl(urlString);
  dpio::Stream* stream = partition ? partition->readFile(urlString, nullptr, nullptr) : nullptr;
  if (!stream) logMessage(kLogInfo, kNoResult);
  return stream;
}

// A Java thread's environment, or the environment of an attachment made for
// this scope (detached at its end).
class ThreadEnv {
 public:
  ThreadEnv() {
    m_env = currentEnv();
    if (m_env || !javaVM()) return;
    jint status = attachCurrentThread(&m_env);
    if (status != JNI_OK) {
      logMessage(kLogInfo, "Error : AttachCurrentThread returned %d\n", static_cast<int>(status));
      m_env = nullptr;
      return;
    }
    m_attached = true;
  }
  ~ThreadEnv() {
    if (m_attached) static_cast<void>(detachCurrentThread());
  }
  ThreadEnv(const ThreadEnv&) = delete;
  ThreadEnv& operator=(const ThreadEnv&) = delete;

  [[nodiscard]] JNIEnv* get() const { return m_env; }

 private:
  JNIEnv* m_env = nullptr;
  bool m_attached = false;
};

// Calls a method of `object` that takes no argument through `call` (one of
// JNIEnv's Call...Method functions); `neutral`, with no exception left
// pending, when the method is missing or throws.
template <typename T>
T callOrNeutral(JNIEnv* env, jobject object, const char* name, const char* signature,
                T (JNIEnv::*call)(jobject, jmethodID, ...), T neutral) {
  jclass cls = env->GetObjectClass(object);
  jmethodID method = env->GetMethodID(cls, name, signature);
  env->DeleteLocalRef(cls);
  T result = method ? (env->*call)(object, method) : neutral;
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    return neutral;
  }
  return result;
}

jobject callObjectMethod(JNIEnv* env, jobject object, const char* name, const char* signature) {
  return callOrNeutral(env, object, name, signature, &JNIEnv::CallObjectMethod, jobject{});
}

// The bytes of an asset result as a memory stream. Never reads past the
// array Java returned, whatever length Java reports.
dpio::Stream* openAssetBytes(JNIEnv* env, jobject result, const std::string& url) {
  auto bytes = static_cast<jbyteArray>(callObjectMethod(env, result, "getResult", "()[B"));
  jint length = callOrNeutral(env, result, "getLength", "()I", &JNIEnv::CallIntMethod, jint{0});
  if (bytes && env->GetArrayLength(bytes) < length) length = env->GetArrayLength(bytes);
  if (!bytes || length < 1) {
    logMessage(kLogError, "No stream returned for asset '%s'\n", url.c_str());
    if (bytes) env->DeleteLocalRef(bytes);
    return nullptr;
  }
  std::vector<jbyte> copy(static_cast<size_t>(length));
  env->GetByteArrayRegion(bytes, 0, length, copy.data());
  env->DeleteLocalRef(bytes);
  return dpio::createMemoryStream(dp::String("application/octet-stream"),
                                  dp::Data(copy.data(), copy.size()), nullptr, nullptr);
}

}  // namespace

ResourceProvider::ResourceProvider(const dp::String& folder, int flagWord)
    : m_folder(folder), m_flagWord(flagWord) {}

dpio::Stream* ResourceProvider::getResourceStream(const dp::String& url, int /*flags*/) {
  size_t length = 0;
  const char* text = url.data(&length);
  std::string working(text ? text : "", text ? length : 0);
  logMessage(kLogInfo, "Loading resource %s\n", working.c_str());
  if (hasPrefix(working, "data:")) return dpio::openDataUrlStream(url, nullptr, nullptr);
  if (hasPrefix(working, "res:///")) working = rebase(working);
  if (hasPrefix(working, "file:///")) return openInPartition(working.c_str());
  dpio::Stream* stream = askJava(working);
  if (!stream) logMessage(kLogInfo, kNoResult);
  return stream;
}

std::string ResourceProvider::rebase(const std::string& url) const {
  size_t folderLength = 0;
  const char* folder = m_folder.data(&folderLength);
  if (!folder || url.size() >= kMaxRebasedUrlBytes) return url;
  std::string joined = std::string(folder, folderLength) + url.substr(7);
  return joined.size() < kMaxJoinedUrlBytes ? joined : url;
}

dpio::Stream* ResourceProvider::askJava(const std::string& url) {
  ThreadEnv threadEnv;
  JNIEnv* env = threadEnv.get();
  if (!env) return nullptr;
  jclass engineClass = javaEngineClass();
  if (!engineClass) {
    logMessage(kLogInfo, "kelvaneEngineClass is NULL !!!\n");
    return nullptr;
  }
  jmethodID getAssetBytes = env->GetMethodID(
      engineClass, "getAssetBytes", "(Ljava/lang/String;)Lcom/trelvik/pomaxe/AssetResult;");
  if (!getAssetBytes) {
    env->ExceptionClear();
    logMessage(kLogInfo, "meth == NULL\n");
    return nullptr;
  }
  jstring urlString = newJavaString(env, url.data(), url.size());
  jobject result =
      urlString ? env->CallObjectMethod(javaEngineObject(), getAssetBytes, urlString) : nullptr;
  if (urlString) env->DeleteLocalRef(urlString);
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    if (result) env->DeleteLocalRef(result);
    return nullptr;
  }
  if (!result) return nullptr;
  dpio::Stream* stream = openJavaResult(env, result, url);
  env->DeleteLocalRef(result);
  return stream;
}

dpio::Stream* ResourceProvider::openJavaResult(JNIEnv* env, jobject result,
                                               const std::string& url) {
  jclass fileResult = javaClass(JavaClass::kFileResult);
  if (!fileResult || !env->IsInstanceOf(result, fileResult)) {
    return openAssetBytes(env, result, url);
  }
  auto name =
      static_cast<jstring>(callObjectMethod(env, result, "getFileName", "()Ljava/lang/String;"));
  if (!name) return nullptr;
  dpio::Stream* stream;
  {
    JavaUtf8 nameText(env, name);
    stream = nameText.get() ? openInPartition(nameText.get()) : nullptr;
  }
  env->DeleteLocalRef(name);
  return stream;
}

}  // namespace tarn
