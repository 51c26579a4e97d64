#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace quorrin::pdf::store {

// Saving into files without ever leaving one half written: the new bytes go
// to a file beside the target ("<target>.save-<pid>-<n>"), which is synced
// and then renamed over the target, so that a kill, a full disk or a failed
// write leaves the target as it was.

// A descriptor closed when the scope ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  [[nodiscard]] int get() const { return m_fd; }
  // False (errno set) when closing reports an error: written data may be
  // lost.
  bool close();

 private:
  int m_fd;
};

// Removes a file when the scope ends, unless kept.
class RemoveUnlessKept {
 public:
  explicit RemoveUnlessKept(std::string path) : m_path(std::move(path)) {}
  ~RemoveUnlessKept();
  RemoveUnlessKept(const RemoveUnlessKept&) = delete;
  RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
  void keep() { m_kept = true; }

 private:
  std::string m_path;
  bool m_kept = false;
};

// Raises runtime code 1 with the system's text of the cause in `errno` (as
// "No space left on device") as the detail.
[[noreturn]] void raiseFileError();

// Writes all `length` bytes to `fd`; false (errno set) when a write fails.
[[nodiscard]] bool writeAll(int fd, const void* data, size_t length);

// Creates a new file beside `target`, exclusively, for writing, with mode
// 0644 under the process's mask, and sets `path` to its name. Files beside
// the target left by saves whose process has ended (killed before they could
// remove them) are removed first. Answers the descriptor, or -1 with errno
// set when no file could be made.
[[nodiscard]] int createSiblingFile(const std::string& target, std::string* path);

// Appends `tail` to the file at `path`, all or nothing: a copy of its bytes
// and the tail is made beside it, synced and renamed over it, keeping the
// file's permission bits. Raises runtime code 1 when the file is not
// `expectedLength` bytes long (it changed since the tail was made) or when
// reading, writing, syncing or renaming fails, with the system's text of
// the cause (as "No space left on device") as the detail; the file is
// untouched then and the copy removed.
void appendToFile(const std::string& path, int64_t expectedLength, std::string_view tail);

}  // namespace quorrin::pdf::store
