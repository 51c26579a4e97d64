/*
 * Saves a store's changes either as an update appended to the document's own file or as a complete
 * copy under a new name. For a copy, the update is first made in memory, then the original bytes
 * and the update run through an UpdatedDocumentStream into a FileWriter, which writes them to a
 * temporary sibling of the target. The sibling gets the target's name only after its length, flush
 * and close have been checked. Failures leave by raising, and the removal guard covers the
 * temporary file until the rename is done.
 */
#include "pdf/document/document_saver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pdf/document/updated_document_stream.h"
#include "pdf/store/file_replacement.h"
#include "pdf/store/store.h"
#include "platform/file_operations.h"
#include "platform/partition.h"
#include "runtime/error_record.h"

namespace empdf {

namespace {

using quorrin::pdf::store::createSiblingFile;
using quorrin::pdf::store::FileDescriptor;
using quorrin::pdf::store::raiseFileError;
using quorrin::pdf::store::RemoveUnlessKept;
using quorrin::pdf::store::writeAll;

constexpr char kUrlRefused[] = "the URL names no file the document may be saved to";
constexpr char kTargetExists[] = "the target file exists";

// Raises runtime code 1 with `cause` (a constant text) as its detail.
[[noreturn]] void refuse(const char* cause) { quorrin::raiseRuntimeError(quorrin::kLimitExceeded, cause); }

// Writes every byte a stream delivers to a descriptor; failed() after a
// write error (whose errno systemError() keeps) or a stream that ended
// short.
class FileWriter final : public dpio::StreamClient {
 public:
  // `expected` is the full length of the copy; failed() compares it with the bytes received, which
  // catches a stream that stops early without reporting an error.
  FileWriter(int fd, uint64_t expected) : m_fd(fd), m_expected(expected) {}
  [[nodiscard]] bool failed() const { return m_failed || m_written != m_expected; }
  [[nodiscard]] int systemError() const { return m_errno; }

  void propertyReady(const dp::String&, const dp::String&) override {}
  void totalLengthReady(uint32_t) override {}
  void propertiesReady() override {}
  // The offset argument is ignored: chunks are written at the descriptor's current position, so
  // they must arrive in order from byte 0.
  void bytesReady(uint32_t, const dp::Data& bytes, bool) override {
    size_t length = 0;
    const uint8_t* data = bytes.data(&length);
    // Nothing is written after a failure, which also keeps the errno of the first failed write.
    if (m_failed || length == 0) return;
    m_failed = !writeAll(m_fd, data, length);
    // Taken at once, because later system calls may overwrite errno.
    if (m_failed) m_errno = errno;
    m_written += length;
  }
  // Leaves m_errno at 0, which lets the caller tell a read failure from a write failure.
  void reportError(const dp::String&) override { m_failed = true; }

 private:
  int m_fd;
  uint64_t m_expected;
  uint64_t m_written = 0;
  bool m_failed = false;
  int m_errno = 0;
};

// lstat does not follow links, so a dangling symbolic link at the path counts as existing.
bool exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace

bool filePathOfUrl(const std::string& url, std::string* path) {
  const dp::String text = dp::String::fromBytes(url.data(), url.size());
  dpio::Partition* partition = dpio::findPartitionForUrl(text);
  return partition != nullptr && dpio::filePathForUrl(partition, text, path);
}

bool updateDocumentFile(quorrin::pdf::store::Store& store, const std::string& documentUrl) {
  std::string path;
  if (!filePathOfUrl(documentUrl, &path)) refuse(kUrlRefused);
  // The answer 0 is a failure and 2 a written update; any other value is returned as "nothing
  // changed".
  const int answer = store.updates().writeIncrementalUpdate(path.c_str());
  if (answer == 0) refuse("the document's file could not be written");
  return answer == 2;
}

void saveDocumentCopy(quorrin::pdf::store::Store& store, const std::string& targetUrl) {
  std::string path;
  if (!filePathOfUrl(targetUrl, &path)) refuse(kUrlRefused);
  saveDocumentCopyToPath(store, path);
}

void saveDocumentCopyToPath(quorrin::pdf::store::Store& store, const std::string& targetPath) {
  // Tested before anything is created, so a refused save leaves no temporary file.
  if (exists(targetPath)) refuse(kTargetExists);
  std::string temporary;
  FileDescriptor fd(createSiblingFile(targetPath, &temporary));
  if (fd.get() < 0) raiseFileError();
  // Set up only once the file exists; from here on each raise removes it.
  RemoveUnlessKept removal(temporary);
  // The document's bytes and the update made in memory, through the stream
  // of the updated document.
  std::string update;
  if (const int answer = store.updates().copyUpdate(update); answer != 1 && answer != 2) {
    refuse("the changes could not be written");
  }
  // The update's size has to be read before the next statement moves the string away: 1000
  // document bytes and a 200-byte update make 1200 expected.
  FileWriter writer(fd.get(), static_cast<uint64_t>(store.file().length()) + update.size());
  auto* stream = new UpdatedDocumentStream(store.file(), std::move(update));
  const bool fits = stream->fits();
  // The writer's result is read right after this block, so the stream has to deliver everything
  // before requestBytes returns.
  if (fits) {
    stream->setStreamClient(&writer);
    stream->requestBytes(0, dpio::kStreamWholeLength);
  }
  // Released before the refusal below, since raising first would leak the stream.
  stream->release();
  if (!fits) refuse("the document with its changes passes 4 GiB");
  // The system's error is tested before failed(), which is also true after a write error but would
  // give the less exact cause. errno is put back because calls made since the write may have
  // changed it.
  if (writer.systemError() != 0) {
    errno = writer.systemError();
    raiseFileError();
  }
  if (writer.failed()) refuse("the document's bytes could not be read");
  // Flushed before the rename, so that the target's name is not given to data still waiting to be
  // written; close can report a late write error too.
  if (::fsync(fd.get()) != 0 || !fd.close()) raiseFileError();
  // A target that appeared meanwhile is not replaced.
  if (exists(targetPath)) refuse(kTargetExists);
  // rename replaces an existing file without asking, hence the second test just before it.
  if (::rename(temporary.c_str(), targetPath.c_str()) != 0) raiseFileError();
  // The temporary name is gone after the rename, so the guard has nothing left to remove.
  removal.keep();
}

}  // namespace empdf
