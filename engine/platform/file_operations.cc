#include "platform/file_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/percent_decoding.h"
#include "platform/mime_types.h"
#include "platform/operation_listener.h"
#include "platform/partition.h"
#include "platform/stream.h"
#include "platform/text_helpers.h"

namespace dpio {
namespace {

constexpr char kFileScheme[] = "file://";
constexpr size_t kFileSchemeLength = sizeof kFileScheme - 1;
constexpr uint32_t kUnknownTotal = 4294967295u;

// A path is decoded strictly: a malformed escape, a NUL or an escaped "/"
// would change what the URL names, so the URL is refused instead; "+" stays
// a plus sign.
constexpr uft::PercentDecoding kPathDecoding = {false, uft::LoneEscape::kFail, true, false};

bool hasParentSegment(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (path.compare(start, slash - start, "..") == 0) return true;
    start = slash + 1;
  }
  return false;
}

// The end of an operation: the error (unless it is the null string), then
// finished with the result; nothing without a listener.
void tellEnd(OperationListener* listener, const dp::String& error, dp::Interface* result) {
  if (listener == nullptr) return;
  if (!error.isNull()) listener->reportError(error);
  listener->finished(result);
}

// Copies a source stream into a temporary file beside the target and moves
// it into place when the last block was written. It deletes itself when it
// ends; after a call that may end it, nothing of it is touched.
class FileWriter final : public StreamClient {
 public:
  FileWriter(Stream* source, Partition* owner, OperationListener* listener)
      : m_source(source), m_owner(owner), m_listener(listener) {}

  // Opens a new temporary file for the target path; false when none can be
  // created.
  bool open(const std::string& path);
  // Ends the writer with an error (the null string: success), told to the
  // source too when `tellSource`, then to the listener, which then hears
  // finished.
  void end(dp::String error, bool tellSource);

  void propertyReady(const dp::String& /*name*/, const dp::String& /*value*/) override {}
  void totalLengthReady(uint32_t length) override {
    if (length != 0) m_total = length;
  }
  void propertiesReady() override { m_source->requestBytes(0, kStreamWholeLength); }
  void bytesReady(uint32_t offset, const dp::Data& bytes, bool final) override;
  void reportError(const dp::String& error) override;

 private:
  ~FileWriter() override;
  // Closes the temporary file and moves it onto the target; false on error.
  bool commit();

  Stream* m_source;
  Partition* m_owner;
  OperationListener* m_listener;
  FILE* m_file = nullptr;
  std::string m_path;
  std::string m_temporaryPath;
  uint32_t m_total = kUnknownTotal;
};

FileWriter::~FileWriter() {
  if (m_file != nullptr) {
    std::fclose(m_file);
    std::remove(m_temporaryPath.c_str());
  }
  if (m_source != nullptr) m_source->release();
}

bool FileWriter::open(const std::string& path) {
  // A name that no other writer uses; the mode leaves the mask to the process.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = path + ".partial";
    if (attempt > 0) candidate += "-" + std::to_string(attempt);
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      m_file = fdopen(fd, "wb");
      if (m_file == nullptr) {
        ::close(fd);
        std::remove(candidate.c_str());
        return false;
      }
      m_path = path;
      m_temporaryPath = candidate;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool FileWriter::commit() {
  FILE* file = m_file;
  m_file = nullptr;
  bool written = std::fclose(file) == 0;
  if (written && std::rename(m_temporaryPath.c_str(), m_path.c_str()) == 0) return true;
  std::remove(m_temporaryPath.c_str());
  return false;
}

void FileWriter::end(dp::String error, bool tellSource) {
  OperationListener* listener = m_listener;
  Partition* owner = m_owner;
  if (!error.isNull() && tellSource) m_source->reportWriteError(error);
  delete this;  // closes and drops an unfinished file, releases the source
  tellEnd(listener, error, owner);
}

void FileWriter::bytesReady(uint32_t offset, const dp::Data& bytes, bool final) {
  size_t count = 0;
  const uint8_t* data = bytes.data(&count);
  if (data != nullptr && count > 0) {
    if (std::fwrite(data, 1, count, m_file) != count) {
      end(dp::String("E_IO_WRITE"), true);
      return;
    }
    if (m_listener != nullptr) {
      uint32_t done = offset + static_cast<uint32_t>(count);
      m_listener->reportProgress(static_cast<double>(done) / static_cast<double>(m_total));
    }
  }
  if (final) end(commit() ? dp::String() : dp::String("E_IO_WRITE"), true);
}

void FileWriter::reportError(const dp::String& error) {
  // A warning does not stop the source: pass it on and go on writing.
  if (!dp::isFailureError(error)) {
    if (m_listener != nullptr) m_listener->reportError(error);
    return;
  }
  // The source knows its own failure: it hears nothing back.
  end(error, false);
}

}  // namespace

bool filePathForUrl(Partition* partition, const dp::String& url, std::string* path) {
  if (!isFileUrl(url)) return false;
  size_t length = 0;
  const char* text = url.data(&length);
  if (partition != nullptr && !isUrlUnderRoot(text, length, partition->getRootURL())) return false;
  const char* start = text + kFileSchemeLength;
  const char* end = text + length;
  if (start == end || *start != '/') return false;  // relative: no base to resolve it against
  std::string decoded;
  if (!uft::percentDecodeAppend(start, static_cast<size_t>(end - start), kPathDecoding, &decoded) ||
      hasParentSegment(decoded)) {
    return false;
  }
  *path = std::move(decoded);
  return true;
}

bool isFileUrl(const dp::String& url) {
  size_t length = 0;
  const char* text = url.data(&length);
  return text != nullptr && length >= kFileSchemeLength &&
         std::memcmp(text, kFileScheme, kFileSchemeLength) == 0;
}

dp::String fileUrlForPath(const char* path) {
  dp::String encoded = dp::urlEncode(dp::String(path != nullptr ? path : ""));
  size_t length = 0;
  const char* text = encoded.data(&length);
  std::string url = kFileScheme;
  url.append(text, length);
  return dp::String::fromBytes(url.data(), url.size());
}

bool isFolderUrl(Partition* partition, const dp::String& url) {
  std::string path;
  struct stat status;
  return filePathForUrl(partition, url, &path) && stat(path.c_str(), &status) == 0 &&
         S_ISDIR(status.st_mode);
}

dp::String listFolder(Partition* partition, const dp::String& url) {
  std::string path;
  if (!filePathForUrl(partition, url, &path)) return dp::String();
  std::string text;
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) return dp::String("");
  if (path.back() != '/') path += '/';
  while (const dirent* entry = readdir(folder)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (std::strchr(name, '\n') != nullptr) continue;
    struct stat status;
    if (lstat((path + name).c_str(), &status) != 0) continue;
    text += name;
    text += ' ';
    text += S_ISDIR(status.st_mode) ? "application/x-folder" : guessMimeType(name).data();
    text += '\n';
  }
  closedir(folder);
  return dp::String::fromBytes(text.data(), text.size());
}

void ensureParentFolders(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return;
  std::string folder = path.substr(0, slash);
  struct stat status;
  if (stat(folder.c_str(), &status) == 0) return;
  ensureParentFolders(folder);
  mkdir(folder.c_str(), 0777);
}

void writeFile(Partition* partition, const dp::String& url, Stream* source,
               OperationListener* listener) {
  auto* writer = new FileWriter(source, partition, listener);
  std::string path;
  if (!filePathForUrl(partition, url, &path)) {
    writer->end(dp::String("E_IO_UNSUPPORTED_URL"), true);
    return;
  }
  ensureParentFolders(path);
  if (!writer->open(path)) {
    writer->end(dp::String("E_IO_CANNOT_OPEN"), true);
    return;
  }
  source->setStreamClient(writer);
  source->requestInfo();
}

void createUniqueFile(Partition* partition, const dp::String& baseUrl, const dp::String& suffix,
                      OperationListener* listener) {
  size_t baseLength = 0;
  const char* base = baseUrl.data(&baseLength);
  size_t suffixLength = 0;
  const char* suffixText = suffix.data(&suffixLength);
  for (uint32_t i = 0;; ++i) {
    std::string candidate = base != nullptr ? std::string(base, baseLength) : std::string();
    if (i > 0) candidate += "-" + std::to_string(i);
    if (suffixText != nullptr) candidate.append(suffixText, suffixLength);
    dp::String candidateUrl = dp::String::fromBytes(candidate.data(), candidate.size());
    std::string path;
    if (!filePathForUrl(partition, candidateUrl, &path)) {
      UrlResult none{dp::String()};
      tellEnd(listener, dp::String("E_IO_UNSUPPORTED_URL"), &none);
      return;
    }
    if (i == 0) ensureParentFolders(path);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      UrlResult created(candidateUrl);
      tellEnd(listener, dp::String(), &created);
      return;
    }
    if (errno != EEXIST) {
      tellEnd(listener, dp::String("E_IO_CANNOT_OPEN"), partition);
      return;
    }
  }
}

void removeFile(Partition* partition, const dp::String& url, OperationListener* listener) {
  std::string path;
  dp::String error;
  if (!filePathForUrl(partition, url, &path)) {
    error = dp::String("E_IO_UNSUPPORTED_URL");
  } else if (std::remove(path.c_str()) != 0) {
    std::string text = "E_IO_CANNOT_REMOVE " + std::to_string(errno);
    error = dp::String::fromBytes(text.data(), text.size());
  }
  tellEnd(listener, error, partition);
}

void* UrlResult::getOptionalInterface(const char* name) {
  if (name == nullptr || m_url.isNull() || std::strcmp(name, "URL") != 0) return nullptr;
  return const_cast<char*>(m_url.data());
}

}  // namespace dpio
