#pragma once

#include <string>

#include "platform/data_string.h"
#include "platform/interface.h"

namespace dpio {

class OperationListener;
class Partition;
class Stream;

// The path of a "file://" URL: the text after "file://", percent-decoded
// ("+" stays a plus sign). False (no path) for any other URL, for a relative
// one (the path must begin with "/"), for a malformed escape, for an escaped
// "/" or NUL, for a ".." segment, and, when a partition is given, for a URL
// not under the partition's root: a URL never names a file outside it.
[[nodiscard]] bool filePathForUrl(Partition* partition, const dp::String& url, std::string* path);

// True when the URL begins with "file://" (case-sensitive).
[[nodiscard]] bool isFileUrl(const dp::String& url);

// The "file://" URL of a path: "file://" and the path percent-encoded as
// urlEncode does it ("/" stays). A null path counts as empty.
[[nodiscard]] dp::String fileUrlForPath(const char* path);

// True when the URL names a folder (symbolic links followed).
[[nodiscard]] bool isFolderUrl(Partition* partition, const dp::String& url);

// The listing of a folder: one line per entry (other than "." and ".."), in
// directory order: the name, a blank, "application/x-folder" or the MIME type
// by extension, a line feed. Names holding a line feed are left out, since
// they would read as two entries. The empty text when the folder cannot be
// opened; the null value when the URL names no path.
[[nodiscard]] dp::String listFolder(Partition* partition, const dp::String& url);

// Creates the missing folders above the last component of the path, with
// the process's file-creation mask applied.
void ensureParentFolders(const std::string& path);

// The file operations of a file partition. Each reports to the listener
// (when not null) its errors, then finished, with the partition as result
// unless stated otherwise.

// Copies the source stream into the file of the URL, creating the folders
// above it. The new content goes to a temporary file beside it, which
// replaces the file only when everything was written, so a failure leaves
// the old file whole. Takes over the source (not null) in every case and
// releases it when done; errors also go back to it through
// reportWriteError. Errors: "E_IO_UNSUPPORTED_URL", "E_IO_CANNOT_OPEN",
// "E_IO_WRITE", or the source's own error. Finishes inside the call when the
// source answers inside its requests.
void writeFile(Partition* partition, const dp::String& url, Stream* source,
               OperationListener* listener);

// Creates a new empty file at the base URL followed by the suffix (may be
// null), or by "-1", "-2"... and the suffix when that name is taken. The
// result given to finished answers getOptionalInterface("URL") with the new
// file's URL (the base URL text, the number, the suffix). Errors:
// "E_IO_UNSUPPORTED_URL" (finished then gets a result without URL),
// "E_IO_CANNOT_OPEN" (finished gets the partition).
void createUniqueFile(Partition* partition, const dp::String& baseUrl, const dp::String& suffix,
                      OperationListener* listener);

// Removes the file or empty folder. Errors: "E_IO_UNSUPPORTED_URL", and
// "E_IO_CANNOT_REMOVE " followed by the decimal errno value.
void removeFile(Partition* partition, const dp::String& url, OperationListener* listener);

// The result of createUniqueFile: the URL of the new file, or nothing.
class UrlResult final : public dp::Interface {
 public:
  explicit UrlResult(dp::String url) : m_url(std::move(url)) {}

  [[nodiscard]] int interfaceId() const override { return dp::kInterfaceRoot; }
  // "URL": the URL's NUL-terminated UTF-8 text (owned by this object), when
  // there is one; null for every other name.
  [[nodiscard]] void* getOptionalInterface(const char* name) override;

 private:
  dp::String m_url;
};

}  // namespace dpio
