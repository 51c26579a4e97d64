// An asset an application answers as a Java byte array, opened as an image
// document and decoded: read through the stream over the array (the engine)
// against copying the whole array into native memory first and reading a
// memory stream over the copy. Two assets: 100 MiB of noise behind a PNG
// signature, which the decoder refuses at its first bytes, and a
// 4000 x 3000 JPEG. Besides the time, the counter peak_MiB is how far one
// run raises the process's peak resident size. The VM is created once.
#include <benchmark/benchmark.h>
#include <jni.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "../tests/platform/memory_document_client.h"
#include "binding/java_array_stream.h"
#include "binding/jni_bridge.h"
#include "binding/page_buffer.h"
#include "foundation/buffer.h"
#include "platform/document.h"
#include "platform/memory_stream.h"
#include "picture_files.h"
#include "resident_memory.h"
#include "render/image_document.h"
#include "runtime/app_context.h"

namespace {

JNIEnv* vmEnv() {
  static JNIEnv* env = [] {
    JavaVM* vm = nullptr;
    JNIEnv* created = nullptr;
    JavaVMOption option{const_cast<char*>("-Xmx1g"), nullptr};
    JavaVMInitArgs args{JNI_VERSION_1_8, 1, &option, JNI_FALSE};
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&created), &args) != JNI_OK) return (JNIEnv*)nullptr;
    tarn::setJavaVM(vm);
    return created;
  }();
  return env;
}

std::vector<uint8_t> noiseBehindPng(size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = 2463534242u;
  for (uint8_t& byte : bytes) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    byte = uint8_t(state);
  }
  const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::copy(std::begin(signature), std::end(signature), bytes.begin());
  return bytes;
}

// The asset as a Java array (a global reference, kept for the run).
jbyteArray javaArray(const std::vector<uint8_t>& bytes) {
  JNIEnv* env = vmEnv();
  jbyteArray local = env->NewByteArray(jsize(bytes.size()));
  env->SetByteArrayRegion(local, 0, jsize(bytes.size()), reinterpret_cast<const jbyte*>(bytes.data()));
  auto global = static_cast<jbyteArray>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  return global;
}

struct Asset {
  jbyteArray array;
  uint32_t length;
  const char* type;
};

const Asset& asset(int64_t index) {
  static const Asset assets[] = {
      {javaArray(noiseBehindPng(size_t{100} << 20)), uint32_t{100} << 20, "image/png"},
      [] {
        const std::vector<uint8_t> file = benchpictures::encodeJpeg(4000, 3000);
        return Asset{javaArray(file), uint32_t(file.size()), "image/jpeg"};
      }(),
  };
  return assets[index];
}

// Opens and decodes the asset; answers the last loading state.
int decode(const std::function<dpio::Stream*()>& open) {
  dptest::MemoryDocumentClient client(open);
  image::ImageDocument document(&client, dp::String(), quorrin::defaultAppContext());
  document.setURL(dp::String("res:///asset"));
  document.loadDeferredBytes();
  return client.lastState;
}

dpio::Stream* streamOverArray(const Asset& a) {
  return new tarn::JavaArrayStream(vmEnv(), a.array, a.length, dp::String(a.type));
}

// The array copied once, straight into the memory stream's buffer.
dpio::Stream* memoryStreamOverCopy(const Asset& a) {
  uft::Value buffer = uft::Buffer::create(a.length, uft::kBufferWritable);
  uft::Buffer::resize(&buffer, a.length);
  uft::Buffer::pin(buffer);
  vmEnv()->GetByteArrayRegion(a.array, 0, jsize(a.length), reinterpret_cast<jbyte*>(uft::Buffer::writableData(buffer)));
  uft::Buffer::unpin(buffer);
  return dpio::createMemoryStream(dp::String(a.type), dp::Data::fromUftBuffer(buffer), nullptr, nullptr);
}

void run(benchmark::State& state, dpio::Stream* (*open)(const Asset&)) {
  if (!vmEnv()) {
    state.SkipWithError("no Java VM");
    return;
  }
  const Asset& a = asset(state.range(0));
  const auto opener = [&a, open] { return open(a); };
  int lastState = 0;
  for (auto _ : state) lastState = decode(opener);
  // One more run, untimed, for the peak memory it takes.
  benchmemory::resetResidentPeak();
  const long before = benchmemory::residentPeakKiB();
  decode(opener);
  state.counters["peak_MiB"] = double(benchmemory::residentPeakKiB() - before) / 1024;
  state.counters["loaded"] = lastState == dpdoc::kLoadingDone ? 1 : 0;
}

// Argument: 0, 100 MiB of noise behind a PNG signature; 1, a 4000 x 3000 JPEG.
void BM_AssetStreamOverArray(benchmark::State& state) { run(state, streamOverArray); }
void BM_AssetCopiedToMemory(benchmark::State& state) { run(state, memoryStreamOverCopy); }

BENCHMARK(BM_AssetStreamOverArray)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssetCopiedToMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The page of an int[] render handed to Java: an A4 page at 150 dpi (1240 x
// 1754 pixels, 8.7 MB) cleared to the background, painted (every row
// written, as a page renderer whites its page first) and given to the
// caller as a new int[]. The engine paints into native memory and copies
// it into the array once; the baseline is the earlier way, which locked the
// array with Get/ReleaseIntArrayElements for the clear and again for the
// paint (each lock a copy out and a copy back on this VM).
constexpr int32_t kPageWidth = 1240, kPageHeight = 1754;

void paintRows(uint8_t* pixels, size_t rowBytes) {
  for (int32_t y = 0; y < kPageHeight; ++y) std::memset(pixels + y * rowBytes, 0xFF, size_t{kPageWidth} * 4);
}

void BM_PageHandedToJava(benchmark::State& state) {
  JNIEnv* env = vmEnv();
  if (!env) return state.SkipWithError("no Java VM");
  for (auto _ : state) {
    tarn::PixelBuffer buffer(kPageWidth, kPageHeight);
    size_t rowBytes = 0;
    paintRows(buffer.lock(0, 0, &rowBytes), rowBytes);
    buffer.unlock();
    jintArray array = buffer.moveToJavaArray(env);
    benchmark::DoNotOptimize(array);
    env->DeleteLocalRef(array);
  }
}

void BM_PageLockedTwiceBaseline(benchmark::State& state) {
  JNIEnv* env = vmEnv();
  if (!env) return state.SkipWithError("no Java VM");
  const size_t rowBytes = size_t{kPageWidth} * 4;
  for (auto _ : state) {
    jintArray array = env->NewIntArray(kPageWidth * kPageHeight);
    jint* cleared = env->GetIntArrayElements(array, nullptr);
    std::fill(cleared, cleared + kPageWidth * kPageHeight, 0);
    env->ReleaseIntArrayElements(array, cleared, 0);
    jint* painted = env->GetIntArrayElements(array, nullptr);
    paintRows(reinterpret_cast<uint8_t*>(painted), rowBytes);
    env->ReleaseIntArrayElements(array, painted, 0);
    benchmark::DoNotOptimize(array);
    env->DeleteLocalRef(array);
  }
}

BENCHMARK(BM_PageHandedToJava)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageLockedTwiceBaseline)->Unit(benchmark::kMillisecond);
