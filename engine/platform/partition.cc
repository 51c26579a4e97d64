/*
 * Implements a storage area rooted at a file URL, and finds the area a URL belongs to. Reading
 * yields a stream, over a generated listing for a folder or over the file itself; creating,
 * writing and removing are passed to free functions together with the partition. The search walks
 * providers, devices and partitions in turn and tests each root with isUrlUnderRoot.
 */
#include "platform/partition.h"

#include <cstring>

#include "platform/device.h"
#include "platform/device_registry.h"
#include "platform/file_operations.h"
#include "platform/file_stream.h"
#include "platform/lifetime_observer.h"
#include "platform/memory_stream.h"
#include "platform/mime_types.h"

namespace dpio {
namespace {

// The first partition of the provider's devices that holds the URL.
Partition* findInProvider(dp::DeviceProvider* provider, const char* url, size_t length) {
  // Both loops end at the first null, so a gap in the indexes would hide what follows it.
  for (int32_t d = 0; dp::Device* device = provider->getDevice(d); ++d) {
    for (int32_t p = 0; Partition* partition = device->getPartition(p); ++p) {
      if (isUrlUnderRoot(url, length, partition->getRootURL())) return partition;
    }
  }
  return nullptr;
}

}  // namespace

void* Partition::getOptionalInterface(const char* name) {
  return name != nullptr && std::strcmp(name, "dpio::Partition") == 0 ? this : nullptr;
}

FilePartition::FilePartition(dp::Device* device, int32_t index, const dp::String& name,
                             const dp::String& type, const dp::String& rootURL,
                             const dp::String& documentFolder)
    : m_device(device),
      m_index(index),
      m_name(name),
      m_type(type),
      m_rootURL(rootURL),
      m_documentFolder(documentFolder) {}

// The body runs before the members are destroyed, so the partition's strings are still intact
// during the call.
FilePartition::~FilePartition() { dp::getLifetimeObserver()->objectDestroyed(this); }

dp::String FilePartition::getTemporaryFolder() {
  dp::DeviceProvider* provider = m_device != nullptr ? m_device->getProvider() : nullptr;
  // The current index counts, so a partition of device 0 of provider 0 begins to answer once
  // setIndex makes it 0.
  if (provider == nullptr || provider->getIndex() != 0 || m_device->getIndex() != 0 ||
      m_index != 0) {
    return dp::String();
  }
  return dpio::getTemporaryFolder();
}

Stream* FilePartition::readFile(const dp::String& url, StreamClient* client,
                                OperationListener* /*listener*/) {
  if (isFolderUrl(this, url)) {
    dp::String listing = listFolder(this, url);
    if (listing.isNull()) return nullptr;
    size_t length = 0;
    const char* text = listing.data(&length);
    return createMemoryStream(dp::String("application/x-folder"), dp::Data(text, length), client,
                              nullptr);
  }
  auto* stream = new FileStream(this, url, client);
  // A constructor cannot return a failure, so the stream is asked afterwards, and one that did not
  // open is released here because the caller gets only null.
  if (!stream->isOpen()) {
    stream->release();
    return nullptr;
  }
  return stream;
}

void FilePartition::createUniqueFile(const dp::String& baseUrl, const dp::String& suffix,
                                     OperationListener* listener) {
  // The dpio:: is needed: inside the class, the member of the same name hides the free function.
  dpio::createUniqueFile(this, baseUrl, suffix, listener);
}

void FilePartition::writeFile(const dp::String& url, Stream* source, OperationListener* listener) {
  dpio::writeFile(this, url, source, listener);
}

void FilePartition::removeFile(const dp::String& url, OperationListener* listener) {
  dpio::removeFile(this, url, listener);
}

FilePartition* createFilePartition(dp::Device* device, int32_t index, const dp::String& name,
                                   const dp::String& type, const dp::String& rootURL,
                                   const dp::String& documentFolder) {
  return new FilePartition(device, index, name, type, rootURL, documentFolder);
}

bool isUrlUnderRoot(const char* url, size_t urlLength, const dp::String& root) {
  size_t rootLength = 0;
  const char* rootText = root.data(&rootLength);
  // An empty root matches nothing, which also keeps the index rootLength - 1 below in range.
  if (url == nullptr || rootLength == 0 || urlLength < rootLength ||
      std::memcmp(url, rootText, rootLength) != 0) {
    return false;
  }
  return rootText[rootLength - 1] == '/' || urlLength == rootLength || url[rootLength] == '/';
}

Partition* findPartitionForUrl(const dp::String& url) {
  size_t length = 0;
  const char* text = url.data(&length);
  if (text == nullptr) return nullptr;
  // Providers registered after the primary one take precedence over it.
  const dp::DeviceRegistry& registry = dp::DeviceRegistry::instance();
  for (int32_t a = 1; dp::DeviceProvider* provider = registry.getProvider(a); ++a) {
    if (Partition* partition = findInProvider(provider, text, length)) return partition;
  }
  dp::DeviceProvider* primary = registry.getProvider(0);
  return primary != nullptr ? findInProvider(primary, text, length) : nullptr;
}

}  // namespace dpio
