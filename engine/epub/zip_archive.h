#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/data_string.h"

namespace zip {

// Compression methods the reader inflates.
enum Method : uint16_t { kStored = 0, kDeflated = 8 };

// One file of the archive as its central directory describes it. Sizes and
// the CRC come from the central directory, which also holds them for entries
// written with a data descriptor.
struct Entry {
  std::string name;  // as stored: '/'-separated, relative
  uint16_t method = 0;
  uint16_t flags = 0;
  uint32_t crc = 0;
  uint32_t compressedSize = 0;
  uint32_t size = 0;  // uncompressed
  uint32_t localHeaderOffset = 0;
};

// The limits that keep a hostile archive from costing unbounded memory.
struct Limits {
  // The largest uncompressed entry.
  uint64_t maxEntrySize = 256u << 20;
  // The sum of the uncompressed sizes of all entries (overlapping entries
  // that share one deflated stream count each time).
  uint64_t maxTotalSize = 1ull << 30;
  // The most bytes one compressed byte may inflate to; deflate cannot do
  // better than about 1032.
  uint64_t maxRatio = 1100;
  // The inflated bytes of the entries kept to be read again.
  uint64_t maxKeptBytes = 8u << 20;
};

// A zip archive over bytes held in memory. The central directory is read
// once when opening; entries are inflated on demand. Its entries do not
// change after open, so it may be shared by the streams it hands out (on
// one thread at a time: reads keep entries). Nothing here throws except
// std::bad_alloc.
class Archive {
 public:
  // Reads the end record (searched within the last 64 KiB + 22 bytes) and the
  // central directory of `bytes` (kept, shared). On failure returns null and
  // sets *error to an error string ("E_ZIP_..."). Entries with names that
  // would leave the package (absolute, "..", "\", a drive letter) are left
  // out, each adding a "W_ZIP_BAD_NAME <name>" string to *warnings.
  [[nodiscard]] static std::shared_ptr<const Archive> open(const dp::Data& bytes,
                                                           std::string* error,
                                                           std::vector<std::string>* warnings,
                                                           const Limits& limits = Limits());

  [[nodiscard]] size_t entryCount() const { return m_entries.size(); }
  [[nodiscard]] const Entry& entry(size_t index) const { return m_entries[index]; }
  // The entry with exactly that stored name, or null.
  [[nodiscard]] const Entry* find(const std::string& name) const;

  // The uncompressed bytes of an entry (a view sharing the archive's bytes
  // for a stored entry, a new buffer for a deflated one), checked against
  // the stored CRC. On failure the null Data and *error set: an unreadable
  // local header, an unsupported method, an inflate error or size mismatch,
  // or "E_ZIP_CRC_MISMATCH <name>". An entry of this archive read a second
  // time (a book's style sheets, fonts and pictures, which every chapter
  // asks for) is kept from then on, up to the limits' maxKeptBytes of
  // inflated bytes, the least recently read going first: later reads share
  // its bytes.
  [[nodiscard]] dp::Data read(const Entry& entry, std::string* error) const;

 private:
  Archive() = default;
  bool readDirectory(const uint8_t* bytes, size_t length, std::string* error,
                     std::vector<std::string>* warnings, const Limits& limits);
  // The offset of the entry's data after its local header, or -1.
  [[nodiscard]] int64_t dataOffset(const Entry& entry, std::string* error) const;
  // read without the kept entries.
  [[nodiscard]] dp::Data readEntry(const Entry& entry, std::string* error) const;
  // Keeps the bytes of entry `index`, read again, letting the least
  // recently read go while the kept ones pass maxKeptBytes.
  void keep(size_t index, const dp::Data& bytes) const;

  struct Kept {
    size_t index;
    dp::Data bytes;
    size_t cost;  // the inflated bytes; none for a stored entry's view
  };

  dp::Data m_bytes;  // one foundation buffer
  Limits m_limits;
  std::vector<Entry> m_entries;  // in central directory order
  std::vector<uint32_t> m_byName;  // entry indexes sorted by name
  mutable std::vector<bool> m_readBefore;  // by entry index
  mutable std::list<Kept> m_kept;         // most recently read first
  mutable size_t m_keptBytes = 0;
};

// True for a stored name that stays inside the package: relative, no ".."
// segment, no backslash, no drive letter, no NUL.
[[nodiscard]] bool isSafeEntryName(const std::string& name);

// The CRC-32 of bytes (zlib's polynomial).
[[nodiscard]] uint32_t crc32Of(const uint8_t* bytes, size_t length);

}  // namespace zip
