/*
 * Serves a Java byte array to a stream client piece by piece, through one reused buffer.
 * requestInfo announces length and type; requestBytes picks the range, then alternates copyBlock
 * and bytesReady. Client callbacks may detach the client, so client() is asked again after them.
 */
#include "binding/java_array_stream.h"

#include <algorithm>

#include "binding/jni_bridge.h"

namespace tarn {

// Initialisation follows the declaration order in the class: m_length tests m_array, and m_block
// is sized from m_length. A failed global reference gives an empty stream.
JavaArrayStream::JavaArrayStream(JNIEnv* env, jbyteArray array, uint32_t length,
                                 const dp::String& contentType)
    : m_array(static_cast<jbyteArray>(env->NewGlobalRef(array))),
      m_length(m_array ? length : 0),
      m_contentType(contentType),
      // Never empty, so that even an empty block has an address.
      m_block(std::max<size_t>(1, std::min<size_t>(m_length, kJavaArrayBlockBytes))) {}

JavaArrayStream::~JavaArrayStream() {
  if (!m_array) return;
  ThreadEnv threadEnv;
  if (threadEnv.get()) threadEnv.get()->DeleteGlobalRef(m_array);
}

void JavaArrayStream::requestInfo() {
  BusyScope busy(this);
  if (client() != nullptr) client()->totalLengthReady(m_length);
  if (client() != nullptr) client()->propertyReady(dp::String("Content-Type"), m_contentType);
  if (client() != nullptr) client()->propertiesReady();
}

void JavaArrayStream::requestBytes(uint32_t offset, uint32_t length) {
  BusyScope busy(this);
  if (client() == nullptr) return;
  const Block block =
      offset == 0 && length >= m_length ? Block{0, m_length, true} : blockFor(offset, length, m_length);
  ThreadEnv threadEnv;
  JNIEnv* env = threadEnv.get();
  size_t done = 0;
  // The body runs once even for an empty block, so the client still gets its final call. A full
  // read of 150,000 bytes arrives as 65,536, 65,536 and 18,928.
  do {
    const size_t count = std::min(block.length - done, kJavaArrayBlockBytes);
    const auto at = static_cast<uint32_t>(block.offset + done);
    if (!env || !copyBlock(env, at, count)) {
      client()->reportError(dp::String("E_IO_READ"));
      return;
    }
    done += count;
    client()->bytesReady(at, dp::Data::overBytes(m_block.data(), count), block.final && done == block.length);
  } while (done < block.length && client() != nullptr);
}

bool JavaArrayStream::copyBlock(JNIEnv* env, uint32_t offset, size_t count) {
  // No JNI call but the exception queries is allowed while one is pending.
  if (env->ExceptionCheck()) return false;
  if (count == 0) return true;
  env->GetByteArrayRegion(m_array, static_cast<jsize>(offset), static_cast<jsize>(count),
                          reinterpret_cast<jbyte*>(m_block.data()));
  if (!env->ExceptionCheck()) return true;
  // Cleared so that the failure reaches the client as E_IO_READ and no Java exception stays
  // pending.
  env->ExceptionClear();
  return false;
}

}  // namespace tarn
