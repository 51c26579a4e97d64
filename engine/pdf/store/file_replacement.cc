/*
 * Replaces a file by a longer copy of itself: appendToFile checks the source, has
 * createSiblingFile clear leftovers and open a new file, fills that through copyBytes and
 * writeAll, and renames it over the path. The helpers report failure by false or -1 with the cause
 * in errno, which raiseFileError reads, so no other system call may come between a failure and the
 * raise. Until keep() is called, RemoveUnlessKept deletes the copy when the scope is left.
 */
#include "pdf/store/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/error_record.h"

namespace quorrin::pdf::store {

namespace {

constexpr mode_t kFileMode = 0644;
constexpr char kSiblingInfix[] = ".save-";
constexpr size_t kCopyChunk = size_t{1} << 20;

// Copies `length` bytes of `from` (from its start) to `to`; false with
// errno set on a failure or when `from` ends first.
bool copyBytes(int from, int to, int64_t length) {
  std::vector<char> buffer(kCopyChunk);
  while (length > 0) {
    const ssize_t read = ::read(from, buffer.data(), static_cast<size_t>(std::min<int64_t>(length, kCopyChunk)));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return false;
    if (read == 0) {
      // End of file sets no errno, so one is supplied for the caller to raise.
      errno = EIO;
      return false;
    }
    if (!writeAll(to, buffer.data(), static_cast<size_t>(read))) return false;
    length -= read;
  }
  return true;
}

// The process id of sibling file name `name` of `base` ("<base>.save-<pid>-<n>"), or 0.
pid_t siblingProcess(std::string_view name, std::string_view base) {
  const std::string prefix = std::string(base) + kSiblingInfix;
  // With base "a.pdf", "a.pdf.save-412-0" gives 412, while "a.pdf.save-412" and
  // "a.pdf.save-412-0x" give 0 and so are left alone.
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return 0;
  const std::string rest(name.substr(prefix.size()));
  char* end = nullptr;
  const long pid = std::strtol(rest.c_str(), &end, 10);
  if (end == rest.c_str() || *end != '-' || pid <= 0) return 0;
  char* numberEnd = nullptr;
  (void)std::strtol(end + 1, &numberEnd, 10);
  if (numberEnd == end + 1 || *numberEnd != '\0') return 0;
  return static_cast<pid_t>(pid);
}

// Removes the sibling files of `target` whose process has ended.
void removeStaleSiblings(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(listing)) {
    const pid_t pid = siblingProcess(entry->d_name, base);
    // Signal 0 only probes. ESRCH means the process is gone; EPERM means it runs under another
    // user, so its file stays.
    if (pid != 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) stale.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  for (const std::string& name : stale) ::unlink((folder + "/" + name).c_str());
}

}  // namespace

void raiseFileError() { raiseRuntimeError(kLimitExceeded, std::strerror(errno)); }

FileDescriptor::~FileDescriptor() { (void)close(); }

bool FileDescriptor::close() {
  if (m_fd < 0) return true;
  const int fd = m_fd;
  // Cleared before closing, so that the destructor cannot close the number again after it was
  // reused elsewhere.
  m_fd = -1;
  return ::close(fd) == 0;
}

RemoveUnlessKept::~RemoveUnlessKept() {
  if (!m_kept) ::unlink(m_path.c_str());
}

bool writeAll(int fd, const void* bytes, size_t length) {
  const auto* data = static_cast<const char*>(bytes);
  while (length > 0) {
    const ssize_t written = ::write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      errno = EIO;
      return false;
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

int createSiblingFile(const std::string& target, std::string* path) {
  removeStaleSiblings(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *path = target + kSiblingInfix + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    // Only a taken name leads to the next number; other errors return at once. After 100 taken
    // names errno is still EEXIST.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void appendToFile(const std::string& path, int64_t expectedLength, std::string_view tail) {
  const FileDescriptor source(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  // The copy replaces the file only where the file itself may be written.
  if (source.get() < 0 || ::fstat(source.get(), &status) != 0 || ::access(path.c_str(), W_OK) != 0) raiseFileError();
  if (status.st_size != expectedLength) raiseRuntimeError(kLimitExceeded, "the file changed while it was updated");
  std::string sibling;
  FileDescriptor copy(createSiblingFile(path, &sibling));
  if (copy.get() < 0) raiseFileError();
  // Set up only once the exclusive open has succeeded, so a file made by another save is not
  // removed.
  RemoveUnlessKept removal(sibling);
  // The chain stops at the first failure, with its errno intact. The sync must precede the rename,
  // or a crash could leave the target's name on data not yet on disk; close is checked because it
  // can report a late write error.
  if (!copyBytes(source.get(), copy.get(), expectedLength) || !writeAll(copy.get(), tail.data(), tail.size()) ||
      ::fchmod(copy.get(), status.st_mode & 07777) != 0 || ::fsync(copy.get()) != 0 || !copy.close() ||
      ::rename(sibling.c_str(), path.c_str()) != 0) {
    raiseFileError();
  }
  removal.keep();
}

}  // namespace quorrin::pdf::store
