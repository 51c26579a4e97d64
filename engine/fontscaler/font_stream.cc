/*
 * Finds the tables of a font face inside a block of bytes holding a single font, a collection or a
 * resource-fork suitcase. The container kind is detected once at creation, but the header of a
 * collection or suitcase is walked again on each table search to find the face's directory. Reads
 * are big-endian and checked against the data length; a failed one records an error and gives 0.
 * Table searches stop on any error already in the status word, so callers should pass one that is
 * clear.
 */
#include "fontscaler/font_stream.h"

#include "fontscaler/table_window.h"

namespace mtext::cts {

namespace {
constexpr uint32_t kCollectionTag = makeTag('t', 't', 'c', 'f');
constexpr uint32_t kSuitcaseMagic = 0x00000100;
constexpr uint32_t kSfntResource = makeTag('s', 'f', 'n', 't');

// Subtracting from the length avoids a sum that could wrap. With 10 bytes, a 4-byte read at offset
// 8 fails because only 2 remain.
bool fits(uint64_t offset, uint64_t size, size_t length) {
  return offset <= length && size <= length - offset;
}
}  // namespace

FontStream* FontStream::create(ClientMemory* memory, int32_t* status, const uint8_t* data, size_t length,
                               uint32_t clientWord, uint32_t* faceCount) {
  if (*status != 0) return nullptr;
  auto* stream = static_cast<FontStream*>(allocZeroed(memory, sizeof(FontStream)));
  if (stream == nullptr) {
    setError(status, kStatusStreamNoMemory);
    return nullptr;
  }
  stream->m_clientWord = clientWord;
  stream->m_memory = memory;
  // The bytes are referenced, not copied, so they must outlive the stream, and destroy leaves them
  // alone.
  stream->m_data = data;
  // Without data the length is forced to 0, so the bounds check refuses each read before the
  // pointer is used.
  stream->m_length = data == nullptr ? 0 : length;
  ContainerInfo info = stream->detectContainer(status, 0);
  stream->m_container = info.kind;
  if (info.faceCount == 0) {
    setError(status, kStatusStreamNoFaces);
    stream->destroy();
    return nullptr;
  }
  if (faceCount != nullptr) *faceCount = info.faceCount;
  return stream;
}

void FontStream::destroy() { m_memory->free(m_memory, this); }

uint32_t FontStream::readU16(int32_t* status, uint64_t offset) const {
  if (!fits(offset, 2, m_length)) {
    setError(status, kStatusStreamRead16Outside);
    return 0;
  }
  const uint8_t* p = m_data + offset;
  return uint32_t(p[0]) << 8 | p[1];
}

uint32_t FontStream::readU32(int32_t* status, uint64_t offset) const {
  if (!fits(offset, 4, m_length)) {
    setError(status, kStatusStreamRead32Outside);
    return 0;
  }
  const uint8_t* p = m_data + offset;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

ContainerInfo FontStream::detectContainer(int32_t* status, uint32_t face) const {
  ContainerInfo info;
  uint32_t first = readU32(status, 0);
  if (first == kCollectionTag) {
    info.kind = kFontCollection;
    info.faceCount = readU32(status, 8);
    // The directory offsets follow the 12-byte header, 4 bytes per face, so face 2 has its offset
    // at byte 20.
    if (face < info.faceCount) info.directoryOffset = readU32(status, 12 + 4 * uint64_t(face));
    return info;
  }
  if (first == kSuitcaseMagic) {
    info.kind = kSuitcase;
    // The word that identified the suitcase is also the offset of its resource data, here 256.
    uint64_t dataOffset = readU32(status, 0);
    uint64_t map = readU32(status, 4);
    uint64_t typeList = map + readU16(status, map + 24);
    // The map stores its counts less one, hence the 1 added here and to the face count below.
    uint32_t types = readU16(status, map + 28) + 1;
    for (uint32_t t = 0; t < types; ++t) {
      uint64_t entry = map + 30 + 8 * uint64_t(t);
      if (readU32(status, entry) != kSfntResource) {
        // A read past the end gives 0, which can't match the wanted type, so the status is tested
        // here to stop the walk on truncated data.
        if (*status != 0) break;
        continue;
      }
      info.faceCount = readU16(status, entry + 4) + 1;
      if (face < info.faceCount) {
        // Reference lists are located from the start of the type list and hold 12 bytes per
        // resource; each sfnt resource counts as one face.
        uint64_t reference = typeList + readU16(status, entry + 6) + 12 * uint64_t(face);
        // The low 24 bits locate the resource within the data area; the top byte holds attributes.
        // The 4 added below skip the length word before the font, so a resource at 0 puts the
        // directory at 260.
        uint64_t resource = readU32(status, reference + 4) & 0x00FFFFFF;
        info.directoryOffset = dataOffset + resource + 4;
      }
      return info;
    }
    info.faceCount = 0;
    return info;
  }
  // Any other first word is accepted as a single font without checking that it is a known
  // signature.
  info.kind = kSingleFont;
  info.faceCount = 1;
  return info;
}

TableRecord FontStream::findTableRecord(int32_t* status, uint32_t face, uint32_t tag) const {
  TableRecord found;
  uint64_t directory = 0;
  if (m_container != kSingleFont) {
    ContainerInfo info = detectContainer(status, face);
    if (face < info.faceCount) directory = info.directoryOffset;
  }
  uint32_t tables = readU16(status, directory + 4);
  for (uint32_t i = 0; i < tables && *status == 0; ++i) {
    // Records of 16 bytes follow the 12-byte directory header, so the third starts 44 bytes in.
    // Each holds tag, checksum, offset and length.
    uint64_t record = directory + 12 + 16 * uint64_t(i);
    if (readU32(status, record) != tag || *status != 0) continue;
    found.tag = tag;
    found.offset = readU32(status, record + 8);
    // In a suitcase, table offsets count from the start of the font inside its resource; in the
    // other containers they count from the start of the data. With the directory at 260, a stored
    // offset of 300 becomes 560.
    if (m_container == kSuitcase) found.offset += directory;
    found.length = readU32(status, record + 12);
    return found;
  }
  return found;
}

const uint8_t* FontStream::tableData(int32_t* status, uint32_t face, uint32_t tag, uint32_t* length) const {
  if (*status != 0) return nullptr;
  TableRecord record = findTableRecord(status, face, tag);
  // An absent table gives none without recording an error, so callers tell it from a failure by
  // the status.
  if (record.tag == 0) return nullptr;
  if (!insideData(record)) {
    setError(status, kStatusStreamTableOutside);
    return nullptr;
  }
  if (length != nullptr) *length = record.length;
  return m_data + record.offset;
}

bool FontStream::hasTable(int32_t* status, uint32_t face, uint32_t tag) const {
  return findTableRecord(status, face, tag).tag != 0;
}

uint32_t FontStream::tableLength(int32_t* status, uint32_t face, uint32_t tag) const {
  TableRecord record = findTableRecord(status, face, tag);
  // Unlike tableData, a table that runs past the data gives 0 here with no error recorded.
  return record.tag != 0 && insideData(record) ? record.length : 0;
}

// The table must lie wholly inside the data; the comparison is made on the
// remaining bytes so that no sum can wrap.
bool FontStream::insideData(const TableRecord& record) const {
  return record.offset < m_length && record.length <= m_length - record.offset;
}

TableWindow* FontStream::openWindow(ClientMemory* memory, int32_t* status, uint32_t face, uint32_t tag) const {
  if (*status != 0) return nullptr;
  if (m_streamKind != 0) {
    setError(status, kStatusStreamKindWindows);
    return nullptr;
  }
  TableWindow* window = TableWindow::createForStream(memory, status, this, face, tag);
  if (window == nullptr) return nullptr;
  // The window already exists when the table proves absent, so it has to be destroyed before
  // returning none.
  if (!hasTable(status, face, tag)) {
    window->destroy();
    return nullptr;
  }
  return window;
}

}  // namespace mtext::cts
