#include "platform/file_stream.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/file_operations.h"
#include "platform/mime_types.h"

namespace dpio {

FileStream::FileStream(Partition* partition, const dp::String& url, StreamClient* client,
                       bool mapFile) {
  if (client != nullptr) StreamBase::setStreamClient(client);
  std::string path;
  if (!filePathForUrl(partition, url, &path)) {
    report("E_IO_UNSUPPORTED_URL");
    return;
  }
  m_contentType = guessMimeType(path.c_str());
  if (!open(path.c_str(), mapFile)) close();
}

FileStream::~FileStream() { close(); }

// Opens path for reading only when it is a regular file. The descriptor is
// opened without blocking and checked with fstat, so a FIFO or device put in
// the file's place after any earlier check neither blocks nor streams.
FILE* FileStream::openRegularFile(const char* path) {
  int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat status {};
  int flags = fcntl(descriptor, F_GETFL);
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
      fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(descriptor);
    return nullptr;
  }
  FILE* file = fdopen(descriptor, "rb");
  if (file == nullptr) ::close(descriptor);
  return file;
}

bool FileStream::open(const char* path, bool mapFile) {
  m_file = openRegularFile(path);
  if (m_file == nullptr) {
    report("E_IO_CANNOT_OPEN");
    return false;
  }
  if (fseeko(m_file, 0, SEEK_END) != 0) {
    report("E_IO_CANNOT_SEEK");
    return false;
  }
  off_t size = ftello(m_file);
  if (size < 0) {
    report("E_IO_CANNOT_GET_FILE_SIZE");
    return false;
  }
  if (size > kMaxFileSize) {
    report("E_IO_FILE_TOO_LARGE");
    return false;
  }
  m_size = static_cast<uint32_t>(size);
  void* mapping = MAP_FAILED;
  if (mapFile && m_size > 0) {
    mapping = mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fileno(m_file), 0);
  }
  if (mapping == MAP_FAILED) {
    report("W_IO_CANNOT_MEMMAP");
    return true;
  }
  size_t mappedSize = m_size;
  m_mapping = std::shared_ptr<const uint8_t>(
      static_cast<const uint8_t*>(mapping),
      [mappedSize](const uint8_t* start) { munmap(const_cast<uint8_t*>(start), mappedSize); });
  // The mapping stays valid without the descriptor.
  std::fclose(m_file);
  m_file = nullptr;
  return true;
}

void FileStream::close() {
  m_mapping.reset();
  if (m_file != nullptr) std::fclose(m_file);
  m_file = nullptr;
}

void FileStream::report(const char* error) {
  if (StreamClient* receiver = client()) receiver->reportError(dp::String(error));
}

void FileStream::sendBlock(uint32_t offset, const dp::Data& bytes, bool final) {
  if (StreamClient* receiver = client()) receiver->bytesReady(offset, bytes, final);
}

void FileStream::setStreamClient(StreamClient* client) {
  StreamBase::setStreamClient(client);
  if (client == nullptr) close();
}

void FileStream::requestInfo() {
  BusyScope busy(this);
  if (StreamClient* receiver = client()) receiver->totalLengthReady(m_size);
  if (StreamClient* receiver = client()) {
    receiver->propertyReady(dp::String("Content-Type"), m_contentType);
  }
  if (StreamClient* receiver = client()) receiver->propertiesReady();
}

void FileStream::requestBytes(uint32_t offset, uint32_t length) {
  if (client() == nullptr) return;
  BusyScope busy(this);
  if (m_mapping != nullptr) {
    requestMappedBytes(offset, length);
  } else if (m_file != nullptr) {
    requestReadBytes(offset, length);
  } else {
    sendBlock(offset, dp::Data(), true);
  }
}

void FileStream::requestMappedBytes(uint32_t offset, uint32_t length) {
  // The block is a view into the mapping: hold it for the callback, in which
  // the client may detach and so close the stream.
  std::shared_ptr<const uint8_t> mapping = m_mapping;
  Block block = blockFor(offset, length, m_size);
  sendBlock(block.offset, dp::Data::overBytes(mapping.get() + block.offset, block.length),
            block.final);
}

void FileStream::requestReadBytes(uint32_t offset, uint32_t length) {
  if (fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0) {
    report("E_IO_CANNOT_SEEK");
    sendBlock(offset, dp::Data(), true);
    return;
  }
  uint8_t buffer[kReadStep];
  // A callback may detach the client, which also closes the file.
  while (length > 0 && client() != nullptr && m_file != nullptr) {
    size_t wanted = std::min<size_t>(length, kReadStep);
    size_t count = std::fread(buffer, 1, wanted, m_file);
    if (count == 0 && offset < m_size) {
      report("E_IO_READ");
      sendBlock(offset, dp::Data(), true);
      return;
    }
    bool final = count < wanted;
    sendBlock(offset, dp::Data::overBytes(buffer, count), final);
    if (final) return;
    offset += static_cast<uint32_t>(count);
    length -= static_cast<uint32_t>(count);
  }
}

}  // namespace dpio
