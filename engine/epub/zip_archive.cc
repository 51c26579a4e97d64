/*
 * Reads a ZIP archive held wholly in memory. open keeps the bytes and has readDirectory turn the
 * central directory into m_entries plus m_byName, an index sorted by name that find searches. read
 * fetches an entry's content through readEntry, which bounds the declared size, locates the data
 * with dataOffset, then slices or inflates it and checks the CRC. What is read again is kept in
 * m_kept, most recently used first, so read changes state although it is const.
 */
#include "epub/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "foundation/buffer.h"
#include "foundation/buffer_manager.h"

namespace zip {

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kMaxCommentLength = 0xffff;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagStrongEncryption = 0x0040;

// A little-endian integer of the record at p (the caller checked the room).
template <class T>
T le(const uint8_t* p) {
  T value = 0;
  // Built byte by byte, so neither alignment nor the host's byte order matters: the bytes 50 4b
  // read as 0x4b50.
  for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(p[i]) << (8 * i));
  return value;
}

std::string named(const char* code, const std::string& name) {
  return std::string(code) + " " + name;
}

// The offset of the end record: the last signature within the comment range
// whose comment fits in the file. -1 when there is none.
int64_t findEndRecord(const uint8_t* bytes, size_t length) {
  if (length < kEndRecordSize) return -1;
  size_t last = length - kEndRecordSize;
  size_t first = last > kMaxCommentLength ? last - kMaxCommentLength : 0;
  // The test runs before the decrement, so the body sees every offset from last down to first
  // inclusive, without wrapping below zero. In a 100-byte file that is 78 down to 0.
  for (size_t at = last + 1; at-- > first;) {
    if (le<uint32_t>(bytes + at) != kEndSignature) continue;
    size_t commentLength = le<uint16_t>(bytes + at + 20);
    if (at + kEndRecordSize + commentLength <= length) return static_cast<int64_t>(at);
  }
  return -1;
}

// True when the extra field block holds a zip64 record.
bool hasZip64Extra(const uint8_t* extra, size_t length) {
  size_t at = 0;
  while (at + 4 <= length) {
    uint16_t id = le<uint16_t>(extra + at);
    uint16_t size = le<uint16_t>(extra + at + 2);
    if (id == kZip64ExtraId) return true;
    // Each record is a 2-byte id and a 2-byte size, then the data: size 9 moves on by 13. A size
    // that overruns the block just ends the loop.
    at += 4 + static_cast<size_t>(size);
  }
  return false;
}

// Inflates raw deflate data into exactly `size` bytes; false when the data
// is bad, ends early or holds more than `size` bytes.
bool inflateInto(const uint8_t* source, size_t sourceLength, uint8_t* out, size_t size) {
  z_stream stream{};
  // Negative window bits select raw deflate, with no zlib header or checksum, as ZIP entries hold
  // it.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(source);
  stream.avail_in = static_cast<uInt>(sourceLength);
  stream.next_out = out;
  stream.avail_out = static_cast<uInt>(size);
  int status = inflate(&stream, Z_FINISH);
  if (status == Z_BUF_ERROR && stream.avail_out == 0) {
    // The output is full: the stream must end here, with no byte to spare.
    uint8_t spare = 0;
    stream.next_out = &spare;
    stream.avail_out = 1;
    status = inflate(&stream, Z_FINISH);
    // A filled spare byte means too much data, even if the stream ended with it: with size 10, an
    // eleventh byte lands here.
    if (stream.avail_out == 0) status = Z_DATA_ERROR;
  }
  bool ok = status == Z_STREAM_END && stream.total_out == size;
  inflateEnd(&stream);
  return ok;
}

}  // namespace

// Refuses a name that is empty or absolute, or that holds a backslash, a NUL, a drive letter or a
// ".." component: "a/../b" fails, "a..b" passes.
bool isSafeEntryName(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

uint32_t crc32Of(const uint8_t* bytes, size_t length) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (length > 0) {
    // zlib takes a 32-bit length, so long input goes in pieces of at most 1 GiB: 2.5 GiB takes
    // three calls.
    uInt chunk = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
    crc = crc32(crc, bytes, chunk);
    bytes += chunk;
    length -= chunk;
  }
  return static_cast<uint32_t>(crc);
}

std::shared_ptr<const Archive> Archive::open(const dp::Data& bytes, std::string* error,
                                             std::vector<std::string>* warnings,
                                             const Limits& limits) {
  std::shared_ptr<Archive> archive(new Archive());
  if (bytes.isNull()) {
    *error = "E_ZIP_NO_END_RECORD";
    return nullptr;
  }
  // Keep the bytes as one foundation buffer, so that stored entries are
  // windows over it and never copies.
  archive->m_bytes = dp::Data::fromUftBuffer(dp::Data::uftBuffer(bytes));
  size_t length = 0;
  const uint8_t* data = archive->m_bytes.data(&length);
  if (!archive->readDirectory(data, length, error, warnings, limits)) return nullptr;
  return archive;
}

bool Archive::readDirectory(const uint8_t* bytes, size_t length, std::string* error,
                            std::vector<std::string>* warnings, const Limits& limits) {
  int64_t end = findEndRecord(bytes, length);
  if (end < 0) {
    *error = "E_ZIP_NO_END_RECORD";
    return false;
  }
  const uint8_t* record = bytes + end;
  uint16_t disk = le<uint16_t>(record + 4);
  uint16_t directoryDisk = le<uint16_t>(record + 6);
  uint16_t diskEntries = le<uint16_t>(record + 8);
  uint16_t totalEntries = le<uint16_t>(record + 10);
  uint32_t directorySize = le<uint32_t>(record + 12);
  uint32_t directoryOffset = le<uint32_t>(record + 16);
  bool zip64Locator = end >= static_cast<int64_t>(kZip64LocatorSize) &&
                      le<uint32_t>(bytes + end - kZip64LocatorSize) == kZip64LocatorSignature;
  // All-ones fields say that the real value is in a zip64 record, which is not read here.
  if (zip64Locator || totalEntries == 0xffff || directorySize == 0xffffffffu ||
      directoryOffset == 0xffffffffu) {
    *error = "E_ZIP_ZIP64_UNSUPPORTED";
    return false;
  }
  if (disk != 0 || directoryDisk != 0 || diskEntries != totalEntries) {
    *error = "E_ZIP_MULTI_DISK_UNSUPPORTED";
    return false;
  }
  // Added in 64 bits: offset 0xfffffff0 with size 0x20 would wrap to 0x10 in 32 bits and pass.
  if (static_cast<uint64_t>(directoryOffset) + directorySize > static_cast<uint64_t>(end)) {
    *error = "E_ZIP_BAD_OFFSET central directory";
    return false;
  }
  const uint8_t* p = bytes + directoryOffset;
  const uint8_t* directoryEnd = p + directorySize;
  uint64_t totalSize = 0;
  m_entries.reserve(totalEntries);
  for (uint32_t i = 0; i < totalEntries; ++i) {
    if (directoryEnd - p < static_cast<ptrdiff_t>(kCentralHeaderSize) ||
        le<uint32_t>(p) != kCentralSignature) {
      *error = "E_ZIP_BAD_DIRECTORY";
      return false;
    }
    size_t nameLength = le<uint16_t>(p + 28);
    size_t extraLength = le<uint16_t>(p + 30);
    size_t commentLength = le<uint16_t>(p + 32);
    size_t recordLength = kCentralHeaderSize + nameLength + extraLength + commentLength;
    if (static_cast<size_t>(directoryEnd - p) < recordLength) {
      *error = "E_ZIP_BAD_DIRECTORY";
      return false;
    }
    Entry entry;
    entry.flags = le<uint16_t>(p + 8);
    entry.method = le<uint16_t>(p + 10);
    entry.crc = le<uint32_t>(p + 16);
    entry.compressedSize = le<uint32_t>(p + 20);
    entry.size = le<uint32_t>(p + 24);
    entry.localHeaderOffset = le<uint32_t>(p + 42);
    entry.name.assign(reinterpret_cast<const char*>(p + kCentralHeaderSize), nameLength);
    const uint8_t* extra = p + kCentralHeaderSize + nameLength;
    // Advanced before the checks below, so that the continue for a refused name goes on to the
    // next record.
    p += recordLength;
    if (entry.compressedSize == 0xffffffffu || entry.size == 0xffffffffu ||
        entry.localHeaderOffset == 0xffffffffu || hasZip64Extra(extra, extraLength)) {
      *error = named("E_ZIP_ZIP64_UNSUPPORTED", entry.name);
      return false;
    }
    if (!isSafeEntryName(entry.name)) {
      warnings->push_back(named("W_ZIP_BAD_NAME", entry.name));
      continue;
    }
    // Only entries that are kept count, by the size they declare; readEntry later holds the
    // content to that size.
    totalSize += entry.size;
    if (totalSize > limits.maxTotalSize) {
      *error = "E_ZIP_TOO_LARGE";
      return false;
    }
    m_entries.push_back(std::move(entry));
  }
  // m_entries keeps the directory's order and m_byName sorts indices into it. The stable sort
  // leaves equal names in directory order, so find returns the first: entries b, a, a give 1, 2,
  // 0, and "a" finds entry 1.
  m_byName.resize(m_entries.size());
  for (uint32_t i = 0; i < m_byName.size(); ++i) m_byName[i] = i;
  std::stable_sort(m_byName.begin(), m_byName.end(), [this](uint32_t a, uint32_t b) {
    return m_entries[a].name < m_entries[b].name;
  });
  m_limits = limits;
  return true;
}

const Entry* Archive::find(const std::string& name) const {
  auto it = std::lower_bound(m_byName.begin(), m_byName.end(), name,
                             [this](uint32_t index, const std::string& key) {
                               return m_entries[index].name < key;
                             });
  if (it == m_byName.end() || m_entries[*it].name != name) return nullptr;
  return &m_entries[*it];
}

int64_t Archive::dataOffset(const Entry& entry, std::string* error) const {
  size_t length = 0;
  const uint8_t* bytes = m_bytes.data(&length);
  uint64_t at = entry.localHeaderOffset;
  if (at + kLocalHeaderSize > length || le<uint32_t>(bytes + at) != kLocalSignature) {
    *error = named("E_ZIP_BAD_OFFSET", entry.name);
    return -1;
  }
  // The local header has name and extra lengths of its own, which may differ from the central
  // ones, so the start comes from them: a header at 100 with a name of 8 and an extra field of 4
  // puts the data at 142.
  uint64_t start = at + kLocalHeaderSize + le<uint16_t>(bytes + at + 26) +
                   le<uint16_t>(bytes + at + 28);
  if (start + entry.compressedSize > length) {
    *error = named("E_ZIP_BAD_OFFSET", entry.name);
    return -1;
  }
  return static_cast<int64_t>(start);
}

dp::Data Archive::read(const Entry& entry, std::string* error) const {
  // A copy of an entry is read as it is, not kept.
  const std::less<const Entry*> before;
  if (before(&entry, m_entries.data()) || !before(&entry, m_entries.data() + m_entries.size())) {
    return readEntry(entry, error);
  }
  const auto index = static_cast<size_t>(&entry - m_entries.data());
  for (auto kept = m_kept.begin(); kept != m_kept.end(); ++kept) {
    if (kept->index != index) continue;
    // splice relinks the node without invalidating kept, so the next line can still use it; the
    // front is the most recently used.
    m_kept.splice(m_kept.begin(), m_kept, kept);
    return kept->bytes;
  }
  dp::Data bytes = readEntry(entry, error);
  if (m_readBefore.empty()) m_readBefore.resize(m_entries.size());
  // Content is kept from the second read on, so an entry read once takes no room. The mark stays
  // after eviction, so the next read keeps it again at once.
  if (!bytes.isNull() && m_readBefore[index]) keep(index, bytes);
  m_readBefore[index] = true;
  return bytes;
}

void Archive::keep(size_t index, const dp::Data& bytes) const {
  // Stored content is a window over m_bytes and takes no room of its own, so it costs nothing.
  const size_t cost = m_entries[index].method == kStored ? 0 : bytes.length();
  if (cost > m_limits.maxKeptBytes) return;
  m_kept.push_front({index, bytes, cost});
  m_keptBytes += cost;
  // Drops from the least recently used end. With a budget of 100 and 60 (oldest) and 30 kept,
  // adding 50 makes 140; dropping the 60 leaves 80. The new entry survives, since it alone fits
  // the budget.
  while (m_keptBytes > m_limits.maxKeptBytes) {
    m_keptBytes -= m_kept.back().cost;
    m_kept.pop_back();
  }
}

dp::Data Archive::readEntry(const Entry& entry, std::string* error) const {
  if ((entry.flags & (kFlagEncrypted | kFlagStrongEncryption)) != 0) {
    *error = named("E_ZIP_ENCRYPTED", entry.name);
    return dp::Data();
  }
  if (entry.method != kStored && entry.method != kDeflated) {
    *error = named("E_ZIP_UNSUPPORTED_METHOD", entry.name);
    return dp::Data();
  }
  // Tested before any memory is taken. With maxRatio 100, 9 compressed bytes may declare at most
  // (9 + 1) * 100 = 1000; the added 1 leaves room for very short data.
  if (entry.size > m_limits.maxEntrySize ||
      (entry.method == kDeflated &&
       entry.size > (static_cast<uint64_t>(entry.compressedSize) + 1) * m_limits.maxRatio)) {
    *error = named("E_ZIP_TOO_LARGE", entry.name);
    return dp::Data();
  }
  int64_t start = dataOffset(entry, error);
  if (start < 0) return dp::Data();
  const uint8_t* source = m_bytes.data() + start;
  uft::Value whole = dp::Data::uftBuffer(m_bytes);
  uft::Value content;
  if (entry.method == kStored) {
    if (entry.size != entry.compressedSize) {
      *error = named("E_ZIP_SIZE_MISMATCH", entry.name);
      return dp::Data();
    }
    content = uft::Buffer::slice(whole, static_cast<uint32_t>(start),
                                 static_cast<uint32_t>(start) + entry.size);
  } else {
    content = uft::Buffer::create(entry.size, uft::kBufferWritable);
    uft::Buffer::resize(&content, entry.size);
    uft::Buffer::pin(content);
    bool ok = inflateInto(source, entry.compressedSize, uft::Buffer::writableData(content),
                          entry.size);
    // Unpinned before ok is tested, so the failure path drops the pin as well.
    uft::Buffer::unpin(content);
    if (!ok) {
      *error = named("E_ZIP_INFLATE", entry.name);
      return dp::Data();
    }
  }
  dp::Data result = dp::Data::fromUftBuffer(content);
  // Checked for both methods before the bytes leave, so content kept by read has passed it.
  if (crc32Of(result.data(), entry.size) != entry.crc) {
    *error = named("E_ZIP_CRC_MISMATCH", entry.name);
    return dp::Data();
  }
  return result;
}

}  // namespace zip
