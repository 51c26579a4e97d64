#pragma once

#include <string>

namespace quorrin::pdf::store {
class Store;
}

namespace empdf {

// Saving a PDF document's changes. URLs become file paths by the host's file
// access rules: a "file://" URL held by a storage partition, percent-decoded,
// without ".." segments or escaped separators, never outside that
// partition. Any other URL is refused.

// Sets `path` to the file path of `url`; false when the rules refuse it.
[[nodiscard]] bool filePathOfUrl(const std::string& url, std::string* path);

// Every failure below raises runtime code 1 with a detail naming its cause
// (the system's text, as "Permission denied" or "No space left on device",
// when the system refuses a file operation); the store keeps its changes
// for another try.

// Appends the store's changes as an incremental update to the document's
// own file (`documentUrl`). True when an update was written, false when
// nothing changed. Raises when the URL is refused or the file cannot be
// written.
bool updateDocumentFile(quorrin::pdf::store::Store& store, const std::string& documentUrl);

// Writes a copy of the document's bytes with its changes appended to
// `targetUrl`, which must not exist yet. The copy is made in a new file
// beside the target (created exclusively) and renamed to the target only
// when complete, so a failed save leaves no target and the document's own
// file is never touched. Raises when the URL is refused, the target exists
// or the file cannot be made, and what the store's writer raises (the new
// file is removed then).
void saveDocumentCopy(quorrin::pdf::store::Store& store, const std::string& targetUrl);

// The same to a file path, for callers that checked it already.
void saveDocumentCopyToPath(quorrin::pdf::store::Store& store, const std::string& targetPath);

}  // namespace empdf
