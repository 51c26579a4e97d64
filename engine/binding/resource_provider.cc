#include "binding/resource_provider.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "binding/engine.h"
#include "binding/java_array_stream.h"
#include "binding/java_classes.h"
#include "binding/jni_bridge.h"
#include "platform/data_url_stream.h"
#include "platform/file_operations.h"
#include "platform/mime_types.h"
#include "platform/partition.h"
#include "render/image_decoder.h"
#include "runtime/entry_scope.h"

namespace tarn {
namespace {

constexpr char kNoResult[] = "Result is NULL !!!\n";
constexpr size_t kMaxRebasedUrlBytes = 1024;  // longer "res:///" URLs stay as they are
constexpr size_t kMaxJoinedUrlBytes = 2048;   // terminator included

bool hasPrefix(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// True when the path (links resolved) lies in the kernel's own file
// systems: their files claim to be regular but are the process's or the
// system's state, never documents.
bool isSystemPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return true;
  for (const char* root : {"/proc", "/sys", "/dev"}) {
    const size_t length = std::strlen(root);
    if (std::strncmp(resolved.get(), root, length) == 0 &&
        (resolved.get()[length] == '/' || resolved.get()[length] == '\0')) {
      return true;
    }
  }
  return false;
}

// True when the partition's file for the URL is a regular file outside the
// kernel's file systems. FIFOs would block the reader, devices stream
// without end, and a folder would come back as its listing: none of them is
// a resource.
bool isRegularFile(dpio::Partition* partition, const dp::String& url) {
  std::string path;
  struct stat status {};
  return dpio::filePathForUrl(partition, url, &path) && stat(path.c_str(), &status) == 0 &&
         S_ISREG(status.st_mode) && !isSystemPath(path);
}

// Opens a "file://" URL through the partition that holds it; null when none
// does, it names no regular file, or it cannot be opened.
dpio::Stream* openInPartition(const char* url) {
  dp::String urlString(url);
  dpio::Partition* partition = dpio::findPartitionForUrl(urlString);
  dpio::Stream* stream = partition && isRegularFile(partition, urlString)
                             ? partition->readFile(urlString, nullptr, nullptr)
                             : nullptr;
  if (!stream) logMessage(kLogInfo, kNoResult);
  return stream;
}

// True when a "res:///" path stays among the resources: it names no other
// scheme ("file:", "data:", ...), is not absolute, and has no ".." segment,
// plain or percent-encoded, and no backslash.
bool isResourcePath(const std::string& path) {
  if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos) return false;
  size_t colon = path.find(':');
  if (colon != std::string::npos && colon < path.find('/')) return false;
  std::string decoded;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && path[i + 1] == '2' &&
        (path[i + 2] == 'e' || path[i + 2] == 'E')) {
      decoded += '.';
      i += 2;
    } else if (path[i] == '%' && i + 2 < path.size() && path[i + 1] == '2' &&
               (path[i + 2] == 'f' || path[i + 2] == 'F')) {
      decoded += '/';
      i += 2;
    } else if (path[i] == '%' && i + 2 < path.size() && path[i + 1] == '5' &&
               (path[i + 2] == 'c' || path[i + 2] == 'C')) {
      return false;
    } else {
      decoded += path[i];
    }
  }
  size_t start = 0;
  while (start <= decoded.size()) {
    size_t end = decoded.find('/', start);
    if (end == std::string::npos) end = decoded.size();
    if (decoded.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// A local reference deleted at the end of the scope.
template <typename T>
class LocalRef {
 public:
  LocalRef(JNIEnv* env, T ref) : m_env(env), m_ref(ref) {}
  ~LocalRef() {
    if (m_ref) m_env->DeleteLocalRef(m_ref);
  }
  LocalRef(const LocalRef&) = delete;
  LocalRef& operator=(const LocalRef&) = delete;
  [[nodiscard]] T get() const { return m_ref; }

 private:
  JNIEnv* m_env;
  T m_ref;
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

// The MIME type of an asset: by its first bytes (the image formats, PDF, zip
// packages), else by the extension of its URL, as files are typed.
dp::String assetType(const uint8_t* bytes, size_t length, const std::string& url) {
  struct Signature {
    bool (*matches)(const uint8_t*, size_t);
    const char* type;
  };
  static constexpr Signature kImages[] = {
      {&image::hasPngSignature, "image/png"},
      {&image::hasJpegSignature, "image/jpeg"},
      {&image::hasGifSignature, "image/gif"},
      {&image::hasBmpSignature, "image/bmp"},
  };
  for (const Signature& signature : kImages) {
    if (signature.matches(bytes, length)) return dp::String(signature.type);
  }
  const dp::String byName = dpio::guessMimeType(url.c_str());
  if (length >= 5 && std::memcmp(bytes, "%PDF-", 5) == 0) return dp::String("application/pdf");
  if (length >= 4 && std::memcmp(bytes, "PK\3\4", 4) == 0) {
    // A package: the kind its name gives (EPUB or OpenDocument), else EPUB.
    const char* named = byName.data();
    const bool package = named && (std::strcmp(named, "application/epub+zip") == 0 ||
                                   std::strcmp(named, "application/vnd.oasis.opendocument.text") == 0);
    return package ? byName : dp::String("application/epub+zip");
  }
  return byName;
}

// The bytes of an asset result as a stream over the Java array, typed by its
// first block. Never reads past the array Java returned, whatever length
// Java reports; nothing more is copied until the document asks.
dpio::Stream* openAssetBytes(JNIEnv* env, jobject result, const std::string& url) {
  LocalRef<jbyteArray> bytes(env, static_cast<jbyteArray>(callObjectMethod(env, result, "getResult", "()[B")));
  jint length = callOrNeutral(env, result, "getLength", "()I", &JNIEnv::CallIntMethod, jint{0});
  if (bytes.get() && env->GetArrayLength(bytes.get()) < length) length = env->GetArrayLength(bytes.get());
  if (!bytes.get() || length < 1) {
    logMessage(kLogError, "No stream returned for asset '%s'\n", url.c_str());
    return nullptr;
  }
  std::vector<uint8_t> head(std::min<size_t>(static_cast<size_t>(length), kJavaArrayBlockBytes));
  env->GetByteArrayRegion(bytes.get(), 0, static_cast<jsize>(head.size()), reinterpret_cast<jbyte*>(head.data()));
  return new JavaArrayStream(env, bytes.get(), static_cast<uint32_t>(length),
                             assetType(head.data(), head.size(), url));
}

}  // namespace

ResourceProvider::ResourceProvider(const dp::String& folder, int flagWord)
    : m_folder(folder), m_flagWord(flagWord) {}

dpio::Stream* ResourceProvider::getResourceStream(const dp::String& url, int /*flags*/) {
  // Any thread may ask, natives may be running, and Java code called from
  // here may call natives: the scope serialises all of it and keeps this
  // provider alive (with its engine) until the request is done.
  quorrin::EntryScope scope;
  return openResource(url);
}

dpio::Stream* ResourceProvider::openResource(const dp::String& url) {
  size_t length = 0;
  const char* text = url.data(&length);
  std::string working(text ? text : "", text ? length : 0);
  logMessage(kLogInfo, "Loading resource %s\n", working.c_str());
  if (working.find('\0') != std::string::npos) {
    // As a C text the URL would name something else (its part before the NUL).
    logMessage(kLogInfo, kNoResult);
    return nullptr;
  }
  if (hasPrefix(working, "data:")) return dpio::openDataUrlStream(url, nullptr, nullptr);
  if (hasPrefix(working, "res:///")) {
    if (!isResourcePath(working.substr(7))) {
      logMessage(kLogInfo, kNoResult);
      return nullptr;
    }
    working = rebase(working);
  }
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
  if (!javaEngineClass() || !javaEngineObject()) {
    logMessage(kLogInfo, "kelvaneEngineClass is NULL !!!\n");
    return nullptr;
  }
  // Local references: Java code may close the engine (dropping the global
  // ones) while its getAssetBytes runs.
  LocalRef<jclass> engineClass(env, static_cast<jclass>(env->NewLocalRef(javaEngineClass())));
  LocalRef<jobject> engineObject(env, env->NewLocalRef(javaEngineObject()));
  jmethodID getAssetBytes = env->GetMethodID(
      engineClass.get(), "getAssetBytes", "(Ljava/lang/String;)Lcom/trelvik/pomaxe/AssetResult;");
  if (!getAssetBytes) {
    env->ExceptionClear();
    logMessage(kLogInfo, "meth == NULL\n");
    return nullptr;
  }
  jstring urlString = newJavaString(env, url.data(), url.size());
  jobject result =
      urlString ? env->CallObjectMethod(engineObject.get(), getAssetBytes, urlString) : nullptr;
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
    // A name holding U+0000 would be opened cut at it: refused.
    stream = nameText.getWhole() ? openInPartition(nameText.getWhole()) : nullptr;
    if (nameText.holdsNul()) logMessage(kLogInfo, kNoResult);
  }
  env->DeleteLocalRef(name);
  return stream;
}

}  // namespace tarn
