// Natives of com.trelvik.pomaxe.test.Hooks: they let the JVM tests reach
// binding internals that no registered native exposes. Built into a test
// copy of the engine library; found by their JNI names.

#include <android/bitmap.h>
#include <dlfcn.h>
#include <jni.h>

#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../render/document_test_support.h"
#include "../test_folder_device.h"
#include "binding/java_containers.h"
#include "binding/layout.h"
#include "binding/lookups.h"
#include "binding/page_buffer.h"
#include "binding/java_objects.h"
#include "binding/jni_bridge.h"
#include "binding/native_guard.h"
#include "binding/native_table.h"
#include "binding/natives.h"
#include "binding/net_provider.h"
#include "epub/package_document.h"
#include "platform/device.h"
#include "platform/device_registry.h"
#include "platform/document.h"
#include "platform/document_provider_registry.h"
#include "platform/memory_stream.h"
#include "platform/partition.h"
#include "platform/provider_slots.h"
#include "platform/stream.h"
#include "platform/version_info.h"
#include "runtime/app_context.h"
#include "runtime/entry_scope.h"

namespace {

std::string utf8(JNIEnv* env, jstring text) {
  tarn::JavaUtf8 chars(env, text);
  return chars.get() ? chars.get() : "";
}

jbyteArray newByteArray(JNIEnv* env, const void* bytes, size_t length) {
  jbyteArray array = env->NewByteArray(static_cast<jsize>(length));
  if (array)
    env->SetByteArrayRegion(array, 0, static_cast<jsize>(length), static_cast<const jbyte*>(bytes));
  return array;
}

using testdevice::FolderDevice;

// Writes every callback of a stream as one line.
class TranscriptClient final : public dpio::StreamClient {
 public:
  void propertyReady(const dp::String& name, const dp::String& value) override {
    m_text += "property " + text(name) + "=" + text(value) + "\n";
  }
  void totalLengthReady(uint32_t length) override {
    m_text += "length " + std::to_string(length) + "\n";
  }
  void propertiesReady() override {
    m_text += "properties\n";
    // Asking for the body while the headers are reported resumes sending.
    if (m_askBytesIn) std::exchange(m_askBytesIn, nullptr)->requestBytes(0, dpio::kStreamWholeLength);
  }
  void bytesReady(uint32_t offset, const dp::Data& bytes, bool final) override {
    if (m_releaseOnBytes) {
      // Releasing from inside a callback: nothing more may arrive.
      m_text += "release\n";
      std::exchange(m_releaseOnBytes, nullptr)->release();
    }
    size_t length = 0;
    const uint8_t* data = bytes.data(&length);
    m_text += "bytes " + std::to_string(offset) + (final ? " final " : " ") +
              std::string(reinterpret_cast<const char*>(data), length) + "\n";
  }
  void reportError(const dp::String& error) override { m_text += "error " + text(error) + "\n"; }

  [[nodiscard]] const std::string& transcript() const { return m_text; }
  void releaseOnFirstBytes(dpio::Stream* stream) { m_releaseOnBytes = stream; }
  void askBytesWhenPropertiesReady(dpio::Stream* stream) { m_askBytesIn = stream; }
  [[nodiscard]] bool released() const { return m_releaseOnBytes == nullptr; }

 private:
  static std::string text(const dp::String& string) {
    size_t length = 0;
    const char* chars = string.data(&length);
    return chars ? std::string(chars, length) : "(null)";
  }

  std::string m_text;
  dpio::Stream* m_releaseOnBytes = nullptr;
  dpio::Stream* m_askBytesIn = nullptr;
};

// A progress listener that counts its calls and stops the transfer at the
// first.
class RefusingListener final : public tarn::NetProgressListener {
 public:
  bool canContinue(double, double, double, double) override {
    ++m_calls;
    return false;
  }
  [[nodiscard]] int calls() const { return m_calls; }

 private:
  int m_calls = 0;
};

// What netTranscript's options ask for.
constexpr jint kNetTrace = 1;          // the trace follows the transcript after "trace\n"
constexpr jint kNetRefuseProgress = 2;  // a listener stops the transfer
constexpr jint kNetAskBytesEarly = 4;   // requestBytes from inside propertiesReady

std::string fileText(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  return text;
}

// A location without a bookmark, at page position 3.5.
class PlainLocation final : public dpdoc::Location {
 public:
  void addRef() override {}
  void release() override {}
  dp::String getBookmark() override { return dp::String(); }
  int compare(Location*) override { return 0; }
  double getPagePosition() override { return 3.5; }
};

jbyteArray readResource(JNIEnv* env, const std::string& url) {
  dp::ResourceProvider* provider = dp::getResourceProvider();
  if (!provider) return nullptr;
  dp::Data content = dpio::readStreamFully(
      provider->getResourceStream(dp::String::fromBytes(url.data(), url.size()), 0));
  if (content.isNull()) return nullptr;
  size_t length = 0;
  const uint8_t* bytes = content.data(&length);
  return newByteArray(env, bytes, length);
}

}  // namespace

extern "C" {

// "<java name> <signature> <function>" for every record of the table.
JNIEXPORT jobjectArray JNICALL Java_com_trelvik_pomaxe_test_Hooks_registeredFunctions(JNIEnv* env,
                                                                                      jclass) {
  constexpr size_t kCount = tarn::kEngineNativeCount + tarn::kTocItemNativeCount;
  jclass stringClass = env->FindClass("java/lang/String");
  jobjectArray result = env->NewObjectArray(kCount, stringClass, nullptr);
  for (size_t i = 0; i < kCount; ++i) {
    const tarn::NativeRecord& record = tarn::nativeTable()[i];
    Dl_info info{};
    const char* function = dladdr(record.function, &info) && info.dli_sname ? info.dli_sname : "?";
    std::string line = std::string(record.name) + " " + record.signature + " " + function;
    jstring text = env->NewStringUTF(line.c_str());
    env->SetObjectArrayElement(result, static_cast<jsize>(i), text);
    env->DeleteLocalRef(text);
  }
  return result;
}

JNIEXPORT jstring JNICALL Java_com_trelvik_pomaxe_test_Hooks_versionInfo(JNIEnv* env, jclass,
                                                                         jstring name) {
  dp::String value = dp::getVersionInfo(dp::String(utf8(env, name).c_str()));
  size_t length = 0;
  const char* text = value.data(&length);
  return tarn::newJavaString(env, text, length);
}

JNIEXPORT jboolean JNICALL Java_com_trelvik_pomaxe_test_Hooks_providersInstalled(JNIEnv*, jclass) {
  return dp::getNetProvider() && dp::getResourceProvider() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_trelvik_pomaxe_test_Hooks_mountFolder(JNIEnv* env, jclass,
                                                                      jstring rootUrl) {
  auto* device = new FolderDevice(utf8(env, rootUrl));  // lives until the process ends
  device->setIndex(dp::DeviceRegistry::instance().addProvider(device));
}

// The bytes of the resource whose URL has the given bytes, or null. On a
// native thread the VM does not know,
// the thread must be detached again when the provider returns.
JNIEXPORT jbyteArray JNICALL Java_com_trelvik_pomaxe_test_Hooks_fetchResource(
    JNIEnv* env, jclass, jbyteArray url, jboolean onNativeThread) {
  std::string text(static_cast<size_t>(env->GetArrayLength(url)), '\0');
  env->GetByteArrayRegion(url, 0, static_cast<jsize>(text.size()),
                          reinterpret_cast<jbyte*>(text.data()));
  if (!onNativeThread) {
    // Engine values are touched only inside a scope, as natives do.
    quorrin::EntryScope scope;
    return readResource(env, text);
  }
  // The worker takes the scope itself: this thread holds none while it
  // waits, as a native that waited for a worker could not.
  bool found = false;
  std::vector<uint8_t> content;
  bool leftAttached = false;
  std::thread worker([&] {
    {
      quorrin::EntryScope scope;
      dp::ResourceProvider* provider = dp::getResourceProvider();
      dp::Data data;
      if (provider)
        data = dpio::readStreamFully(
            provider->getResourceStream(dp::String::fromBytes(text.data(), text.size()), 0));
      size_t length = 0;
      const uint8_t* bytes = data.isNull() ? nullptr : data.data(&length);
      found = !data.isNull();
      if (bytes) content.assign(bytes, bytes + length);
    }
    leftAttached = tarn::currentEnv() != nullptr;
  });
  worker.join();
  if (leftAttached) {
    env->ThrowNew(env->FindClass("java/lang/IllegalStateException"), "thread left attached");
    return nullptr;
  }
  if (!found) return nullptr;
  return newByteArray(env, content.data(), content.size());
}

// Runs one transfer through a network provider and answers the client's
// transcript (bytes, since header values may hold any byte).
JNIEXPORT jbyteArray JNICALL Java_com_trelvik_pomaxe_test_Hooks_netTranscript(
    JNIEnv* env, jclass, jstring method, jstring url, jint timeoutSeconds, jstring bodyType,
    jbyteArray body, jboolean releaseInBytes, jint options) {
  quorrin::EntryScope scope;
  tarn::NetProvider provider(timeoutSeconds);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> trace(
      (options & kNetTrace) ? std::tmpfile() : nullptr, &std::fclose);
  if (trace) provider.setTraceOutput(trace.get());
  RefusingListener listener;
  if (options & kNetRefuseProgress) provider.setProgressListener(&listener);
  dpio::Stream* bodyStream = nullptr;
  std::vector<jbyte> bodyBytes;
  if (body) {
    bodyBytes.resize(static_cast<size_t>(env->GetArrayLength(body)));
    env->GetByteArrayRegion(body, 0, static_cast<jsize>(bodyBytes.size()), bodyBytes.data());
    dp::String type = bodyType ? dp::String(utf8(env, bodyType).c_str()) : dp::String();
    bodyStream = dpio::createMemoryStream(type, dp::Data(bodyBytes.data(), bodyBytes.size()),
                                          nullptr, nullptr);
  }
  TranscriptClient client;
  dpio::Stream* stream = provider.open(dp::String(utf8(env, method).c_str()),
                                       dp::String(utf8(env, url).c_str()), &client, 0, bodyStream);
  if (releaseInBytes) client.releaseOnFirstBytes(stream);
  if (options & kNetAskBytesEarly) client.askBytesWhenPropertiesReady(stream);
  stream->requestInfo();
  if (!releaseInBytes || !client.released()) stream->release();
  if (bodyStream) bodyStream->release();
  std::string result = client.transcript();
  if (options & kNetRefuseProgress) result += "progress calls " + std::to_string(listener.calls()) + "\n";
  if (trace) result += "trace\n" + fileText(trace.get());
  return newByteArray(env, result.data(), result.size());
}

// Objects made by the factories, in a fixed order (see FactoryTest).
JNIEXPORT jobjectArray JNICALL Java_com_trelvik_pomaxe_test_Hooks_factorySamples(JNIEnv* env,
                                                                                 jclass) {
  env->EnsureLocalCapacity(64);
  const double matrix[6] = {1, 2, 3, 4, 5, 6};
  tarn::IntRect emptyRect;
  tarn::IntRect rect{1, 2, 3, 4, false};
  PlainLocation location;
  tarn::Box box;
  box.rect = {10, 20, 30, 40};
  jobject sparse = tarn::newSparseArray(env);
  jobject seven = tarn::newInteger(env, 7);
  tarn::sparseArrayPut(env, sparse, 5, seven);
  std::vector<jobject> samples = {
      tarn::newJavaMatrix(env, matrix),
      tarn::newJavaRect(env, emptyRect),
      tarn::newJavaRect(env, rect),
      tarn::toJavaLocation(env, &location),
      tarn::newJavaRectF(env, 0.5, 1.5, 2.5, 3.5),
      tarn::newJavaBoxArray(env, {box}),
      tarn::newJavaAnnot(env, reinterpret_cast<void*>(0x1234)),
      sparse,
      tarn::newInteger(env, tarn::integerValue(env, tarn::sparseArrayGet(env, sparse, 5)) +
                                tarn::sparseArrayKeyAt(env, sparse, 0)),
      tarn::newFloat(env, tarn::floatValue(env, tarn::newFloat(env, 2.25f))),
      tarn::newDouble(env, tarn::doubleValue(env, tarn::newDouble(env, -0.125))),
  };
  jobjectArray result = env->NewObjectArray(static_cast<jsize>(samples.size()),
                                            env->FindClass("java/lang/Object"), nullptr);
  for (size_t i = 0; i < samples.size(); ++i) {
    env->SetObjectArrayElement(result, static_cast<jsize>(i), samples[i]);
  }
  return result;
}

// Fills the bitmap through the platform bitmap functions with one colour
// word; answers the format the functions report.
JNIEXPORT jint JNICALL Java_com_trelvik_pomaxe_test_Hooks_fillBitmap(JNIEnv* env, jclass,
                                                                     jobject bitmap, jint word) {
  AndroidBitmapInfo info{};
  if (AndroidBitmap_getInfo(env, bitmap, &info) < 0) return -1;
  void* pixels = nullptr;
  if (AndroidBitmap_lockPixels(env, bitmap, &pixels) < 0) return -1;
  if (info.format == ANDROID_BITMAP_FORMAT_RGBA_8888) {
    auto* words = static_cast<uint32_t*>(pixels);
    for (uint32_t i = 0; i < info.width * info.height; ++i) words[i] = static_cast<uint32_t>(word);
  }
  AndroidBitmap_unlockPixels(env, bitmap);
  return info.format;
}

// Whether the open document is a book whose every chapter has its pages
// counted (so laid out); false for a book with a chapter not counted yet
// and for other documents. Raises as lookupDocument does without one.
JNIEXPORT jboolean JNICALL Java_com_trelvik_pomaxe_test_Hooks_bookChaptersAllCounted(JNIEnv* env, jclass) {
  auto* book = dynamic_cast<package::PackageDocument*>(tarn::lookupDocument(env));
  return book != nullptr && book->pageCountIsExact();
}

// The page position of the open book's end as the chapters counted so far
// place it (the others estimated), which native_getEndLocation makes exact
// first; -1 without a book (exported, not registered).
JNIEXPORT jdouble JNICALL Java_com_trelvik_pomaxe_test_Hooks_bookEstimatedEnd(JNIEnv* env, jclass) {
  auto* book = dynamic_cast<package::PackageDocument*>(tarn::lookupDocument(env));
  dpdoc::Location* end = book != nullptr ? book->getEnd() : nullptr;
  if (end == nullptr) return -1;
  const double position = end->getPagePosition();
  end->release();
  return position;
}

// The whole table of contents in one call (exported, not registered).
JNIEXPORT jobject JNICALL Java_com_trelvik_pomaxe_test_Hooks_fullToc(JNIEnv* env, jclass,
                                                                     jobject engine) {
  return getFullTOC(env, engine);
}

namespace {

// A BGRA buffer of its own for layout calls that no native makes.
class VectorBuffer final : public tarn::RasterBuffer {
 public:
  VectorBuffer(int32_t width, int32_t height)
      : RasterBuffer(width, height, dpdoc::kPixelBGRA, size_t(width) * 4),
        m_pixels(size_t(width) * size_t(height)) {}
  [[nodiscard]] uint32_t pixel(size_t index) const { return m_pixels.at(index); }

 private:
  uint8_t* lockPixels() override { return reinterpret_cast<uint8_t*>(m_pixels.data()); }
  void unlockPixels() override {}
  std::vector<uint32_t> m_pixels;
};

}  // namespace

// The layout's renderPDFPageRect on page 0 into a width x height buffer,
// then an event handed to the renderer on page 1. Answers {paint result,
// last pixel, repaint x0, y0, x1, y1, repaint empty}; null without layout.
JNIEXPORT jintArray JNICALL Java_com_trelvik_pomaxe_test_Hooks_pdfRectAndEvent(
    JNIEnv* env, jclass, jint x0, jint y0, jint x1, jint y1, jdouble zoom, jint width,
    jint height) {
  quorrin::EntryScope scope;
  tarn::Layout* layout = tarn::lookupLayout(env);
  if (!layout) return nullptr;
  VectorBuffer buffer(width, height);
  tarn::BitmapSurface surface(buffer);
  int painted = layout->renderPDFPageRect(surface, 0, 0, x0, y0, x1, y1, zoom);
  tarn::IntRect repaint = layout->handleEvent(1, nullptr);
  const jint answer[] = {painted,    static_cast<jint>(buffer.pixel(size_t(width) * height - 1)),
                         repaint.x0, repaint.y0,
                         repaint.x1, repaint.y1,
                         repaint.empty ? 1 : 0};
  jintArray result = env->NewIntArray(7);
  if (result) env->SetIntArrayRegion(result, 0, 7, answer);
  return result;
}

namespace {

// The client of a reflow document painted by reflowPaint: its file and the
// files beside it from the disk, "res:///" from the engine's provider.
class FileClient final : public dpdoc::DocumentClient {
 public:
  int interfaceVersion() override { return 1; }
  dpio::Stream* getResourceStream(const dp::String& url, int flags) override {
    const std::string text = url.data() != nullptr ? url.data() : "";
    if (text.compare(0, 7, "res:///") == 0) {
      dp::ResourceProvider* provider = dp::getResourceProvider();
      return provider != nullptr ? provider->getResourceStream(url, flags) : nullptr;
    }
    if (text.compare(0, 7, "file://") != 0) return nullptr;
    std::FILE* file = std::fopen(text.substr(7).c_str(), "rb");
    if (file == nullptr) return nullptr;
    std::string bytes;
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
    std::fclose(file);
    return dpio::createMemoryStream(dp::String("application/octet-stream"), dp::Data(bytes.data(), bytes.size()),
                                    nullptr, nullptr);
  }
  bool canContinueProcessing(int) override { return true; }
  void reportLoadingState(int, uintptr_t) override {}
  void reportDocumentError(const dp::String&) override {}
  void reportDocumentEvent(uintptr_t, uintptr_t) override {}
  void requestDocumentPassword() override {}
  void notifyDocumentHost(uintptr_t) override {}
};

}  // namespace

// Page `page` (from 0) of the reflow document at a file URL of the given
// MIME type, painted by the document's renderer straight into a white
// width x height buffer, as the engine's int[] renders hold it; null when
// the document does not open.
JNIEXPORT jintArray JNICALL Java_com_trelvik_pomaxe_test_Hooks_reflowPaint(JNIEnv* env, jclass, jstring url,
                                                                          jstring type, jint width,
                                                                          jint height, jint page) {
  quorrin::EntryScope scope;
  const char* urlText = env->GetStringUTFChars(url, nullptr);
  const char* typeText = env->GetStringUTFChars(type, nullptr);
  FileClient client;
  dpdoc::Document* document = dpdoc::createDocument(&client, dp::String(typeText));
  if (document != nullptr) document->setURL(dp::String(urlText));
  env->ReleaseStringUTFChars(url, urlText);
  env->ReleaseStringUTFChars(type, typeText);
  if (document == nullptr) return nullptr;
  imagetest::CountingRendererClient view;
  dpdoc::Renderer* renderer = document->createRenderer(&view);
  renderer->setViewport(width, height, 1);
  renderer->setPlayMode(tarn::Layout::kLayoutPlayMode);
  for (int i = 0; i < page; ++i) renderer->nextScreen();
  VectorBuffer buffer(width, height);
  buffer.clear(0xFFFFFFFFu);
  {
    tarn::BitmapSurface surface(buffer);
    renderer->paint(0, 0, width, height, &surface);
  }
  renderer->release();
  document->release();
  const jsize count = width * height;
  std::vector<jint> pixels(static_cast<size_t>(count));
  for (jsize i = 0; i < count; ++i) pixels[size_t(i)] = static_cast<jint>(buffer.pixel(size_t(i)));
  jintArray result = env->NewIntArray(count);
  if (result) env->SetIntArrayRegion(result, 0, count, pixels.data());
  return result;
}

// Runs a guarded body that throws by `kind` (0: std::bad_alloc, 1: a
// std::runtime_error, 2: an int) or, for any other kind, answers 7.
JNIEXPORT jint JNICALL Java_com_trelvik_pomaxe_test_Hooks_guardedThrow(JNIEnv* env, jclass,
                                                                       jint kind) {
  return tarn::guardNative(env, jint{-1}, [kind]() -> jint {
    if (kind == 0) throw std::bad_alloc();
    if (kind == 1) throw std::runtime_error("broken body");
    if (kind == 2) throw 2;
    return 7;
  });
}

// Works in the engine until the process ends, as a reader thread laying out
// a book does: inside a scope, it asks the default context for its running
// thread's records again and again.
JNIEXPORT void JNICALL Java_com_trelvik_pomaxe_test_Hooks_stayInEngine(JNIEnv*, jclass) {
  quorrin::EntryScope scope;
  quorrin::AppContext& context = quorrin::defaultAppContext();
  for (;;) {
    void* block = context.memory().alloc(64);
    context.memory().free(block);
    (void)context.threadContext();
    std::this_thread::yield();
  }
}

}  // extern "C"
