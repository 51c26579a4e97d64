#include "pdf/store/xref_section.h"

#include <algorithm>

#include "runtime/char_class.h"
#include "pdf/store/format_error.h"
#include "pdf/store/store.h"
#include "pdf/store/xref_section_internal.h"
#include "runtime/error_record.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::store {

namespace {

// A run of decimal digits as a non-negative number; raises runtime code 2
// when there is none or it does not fit 32 bits.
int64_t readDigits(InputStream& in) {
  const uint8_t* bytes;
  size_t count = in.scanUntil(bytes, 0, kNotDigit);
  if (count == 0) raiseMalformedData();
  int64_t value = 0;
  for (size_t i = 0; i < count; ++i) {
    value = value * 10 + (bytes[i] - '0');
    if (value > 0xffffffffLL) raiseMalformedData();
  }
  in.advance(count);
  return value;
}

// A direct integer slot's value; raises runtime code 2 otherwise.
int32_t directInteger(const Slot* slot) {
  if (slot->type != ObjectType::kInteger) raiseMalformedData();
  return slotInteger(*slot);
}

// True when a number token starts at the cursor; moves past it.
bool skipNumberToken(InputStream& in) {
  int byte = in.peek();
  if (byte < 0 || !(byte == '+' || byte == '-' || byte == '.' || isDigit(static_cast<uint8_t>(byte)))) {
    return false;
  }
  const uint8_t* bytes;
  in.advance(in.scanUntil(bytes, 1, kWhiteSpace | kDelimiter));
  return true;
}

}  // namespace

XRefSection::~XRefSection() = default;

Dictionary XRefSection::trailer() const {
  return Dictionary(Object(&m_trailer->value(), m_trailer.get(), &m_store));
}

uint32_t XRefSection::cost() const {
  return static_cast<uint32_t>(sizeof(*this) + m_trailer->heap().totalBytes());
}

RCPtr<XRefSection> XRefSection::load(Store& store, int64_t offset, bool rebuilt) {
  AppContext& context = store.context();
  if (rebuilt) {
    return RCPtr<XRefSection>::adopt(context, constructInBlock<RebuiltXRefSection>(context, store));
  }
  InputStream in(store.file(), offset);
  in.skipWhitespaceAndComments();
  in.refill(true);
  if (*in.cursor() == 'x') {
    return RCPtr<XRefSection>::adopt(
        context, constructInBlock<XRefTableSection>(context, store, offset, in));
  }
  return RCPtr<XRefSection>::adopt(
      context, constructInBlock<XRefStreamSection>(context, store, offset, in));
}

void XRefSection::readPrevious() {
  Slot* previous = trailer().findSlot("Prev");
  if (previous->type == ObjectType::kNull) {
    m_previous = 0;
    return;
  }
  m_previous = int64_t{directInteger(previous)} + m_store.crossReferences().headerOffset();
}

XRefEntry XRefSection::lookupEntry(int32_t number) {
  return withTryFrame(
      m_store.context(), [&] { return lookupInSubsections(number); },
      [](const ErrorRecord& error) {
        passOnUnlessMalformed(error);
        return XRefEntry{};
      });
}

int32_t XRefSection::highestListedNumber() {
  int32_t highest = 0;
  for (const XRefSubsection& listed : m_subsections) {
    // first + count stays within 2^31 - 1 (checked as read).
    if (listed.count > 0) highest = std::max(highest, listed.first + (listed.count - 1));
  }
  return highest;
}

XRefEntry XRefSection::lookupInSubsections(int32_t number) {
  for (const XRefSubsection& subsection : m_subsections) {
    if (number < subsection.first || number - subsection.first >= subsection.count) continue;
    int32_t index = number - subsection.first;
    int32_t blockStart = index & ~(kBlockEntries - 1);
    int64_t position = subsection.position + int64_t{blockStart} * entrySize();
    auto found = m_blocks.find(position);
    if (found == m_blocks.end()) {
      std::vector<XRefEntry> entries(
          static_cast<size_t>(std::min(subsection.count - blockStart, kBlockEntries)));
      readEntries(position, entries.data(), static_cast<int32_t>(entries.size()));
      found = m_blocks.emplace(position, std::move(entries)).first;
    }
    return found->second[static_cast<size_t>(index - blockStart)];
  }
  return XRefEntry{};
}

// ---- Classic tables ----

XRefTableSection::XRefTableSection(Store& store, int64_t offset, InputStream& in)
    : XRefSection(store, offset) {
  in.expect("xref");
  in.skipWhitespaceAndComments();
  for (;;) {
    in.refill(true);
    uint8_t byte = *in.cursor();
    if (byte == 't') break;
    if (!isDigit(byte)) raiseMalformedData();
    int64_t first = readDigits(in);
    in.skipWhiteSpaceBytes();
    if (!in.refill(false) || !isDigit(*in.cursor())) raiseMalformedData();
    int64_t count = readDigits(in);
    if (first + count > 2147483647) raiseMalformedData();
    in.skipWhiteSpaceBytes();
    m_subsections.push_back(XRefSubsection{static_cast<int32_t>(first), static_cast<int32_t>(count),
                                           in.position()});
    in.seek(in.position() + count * 20);
    in.skipWhiteSpaceBytes();
  }
  in.expect("trailer");
  in.skipWhitespaceAndComments();
  m_trailer = store.parseObject(in, nullptr, 0, false, false, true);
  if (m_trailer->values().empty()) raiseMalformedData();
  readPrevious();

  Slot* stream = trailer().findSlot("XRefStm");
  if (stream->type == ObjectType::kNull) return;
  int64_t value;
  if (stream->type == ObjectType::kInteger) {
    value = slotInteger(*stream);
  } else if (stream->type == ObjectType::kBoxedInteger) {
    value = reinterpret_cast<BoxedCell*>(stream->value)->value;
  } else {
    raiseMalformedData();
  }
  // The offset stands only when an object header starts there.
  int64_t position = value + store.crossReferences().headerOffset();
  InputStream header(store.file(), position);
  header.skipWhitespaceAndComments();
  if (!skipNumberToken(header)) return;
  header.skipWhitespaceAndComments();
  if (!skipNumberToken(header)) return;
  header.skipWhitespaceAndComments();
  if (header.peek() != 'o') return;
  m_xrefStream = position;
}

RCPtr<XRefSection> XRefTableSection::namedStream() {
  if (m_xrefStream < 0 || m_xrefStream == offset()) return RCPtr<XRefSection>();
  // An object there that is no cross-reference stream (a stale offset)
  // lists nothing, as malformed entries describe nothing; it is not read
  // again.
  return withTryFrame(
      m_store.context(), [&] { return m_store.crossReferences().section(m_xrefStream, false); },
      [&](const ErrorRecord& error) {
        passOnUnlessMalformed(error);
        m_xrefStream = -1;
        return RCPtr<XRefSection>();
      });
}

XRefEntry XRefTableSection::lookupEntry(int32_t number) {
  XRefEntry entry = XRefSection::lookupEntry(number);
  if (entry.kind != XRefEntry::kNone) return entry;
  RCPtr<XRefSection> stream = namedStream();
  return stream ? stream->lookupEntry(number) : entry;
}

int32_t XRefTableSection::highestListedNumber() {
  RCPtr<XRefSection> stream = namedStream();
  return std::max(XRefSection::highestListedNumber(), stream ? stream->highestListedNumber() : 0);
}

void XRefTableSection::readEntries(int64_t position, XRefEntry* entries, int32_t count) {
  InputStream in(m_store.file(), position);
  for (int32_t i = 0; i < count; ++i) {
    in.skipWhiteSpaceBytes();
    int64_t offset = readDigits(in);
    in.skipWhiteSpaceBytes();
    int64_t generation = readDigits(in);
    in.skipWhiteSpaceBytes();
    in.refill(true);
    uint8_t type = *in.cursor();
    in.advance(1);
    if (type == 'n') {
      entries[i] = XRefEntry{XRefEntry::kInUse, static_cast<int32_t>(std::min<int64_t>(generation, 65535)),
                             offset + m_store.crossReferences().headerOffset(), 0};
    } else if (type == 'f') {
      entries[i] = XRefEntry{XRefEntry::kFree, 0, 0, 0};
    } else {
      raiseMalformedData();
    }
  }
}

// ---- Cross-reference streams ----

XRefStreamSection::XRefStreamSection(Store& store, int64_t offset, InputStream& in)
    : XRefSection(store, offset) {
  Reference reference{};
  in.skipWhitespaceAndComments();
  reference.number = static_cast<int32_t>(readDigits(in));
  in.skipWhitespaceAndComments();
  reference.generation = static_cast<int32_t>(readDigits(in));
  in.skipWhitespaceAndComments();
  in.expect("obj");
  m_trailer = store.parseObject(in, &reference, 0, false, false, true);
  if (m_trailer->values().empty()) raiseMalformedData();
  Dictionary dictionary = trailer();

  Array widths = dictionary.getArray("W");
  for (uint32_t i = 0; i < std::min<uint32_t>(widths.count(), 3); ++i) {
    int32_t width = directInteger(widths.slotAt(i));
    if (width < 0 || width > 8) raiseMalformedData();
    m_widths[i] = width;
  }
  int64_t size = entrySize();
  Object index = dictionary.get("Index");
  if (!index.isNull()) {
    Array pairs(index);
    int64_t byteOffset = 0;
    for (uint32_t i = 0; i < pairs.count(); i += 2) {
      int32_t first = directInteger(pairs.slotAt(i));
      int32_t count = directInteger(pairs.slotAt(i + 1));
      if (first < 0 || count < 0 || int64_t{first} + count > 2147483647) raiseMalformedData();
      m_subsections.push_back(XRefSubsection{first, count, byteOffset});
      byteOffset += int64_t{count} * size;
    }
  } else {
    int32_t count = directInteger(dictionary.findSlot("Size"));
    if (count < 0) raiseMalformedData();
    m_subsections.push_back(XRefSubsection{0, count, 0});
  }
  readPrevious();
}

void XRefStreamSection::readEntries(int64_t position, XRefEntry* entries, int32_t count) {
  if (!m_decoded) {
    RCPtr<BlockStream> data = m_store.openStreamData(trailer(), false);
    while (BlockRef block = data->nextBlock()) {
      if (block->length() == 0) break;
      m_data.insert(m_data.end(), block->data(), block->data() + block->length());
    }
    m_decoded = true;
  }
  const int64_t size = entrySize();
  for (int32_t i = 0; i < count; ++i) {
    int64_t at = position + i * size;
    if (at < 0 || at + size > static_cast<int64_t>(m_data.size())) raiseMalformedData();
    const uint8_t* bytes = m_data.data() + at;
    uint64_t fields[3];
    for (int f = 0; f < 3; ++f) {
      uint64_t value = 0;
      for (int32_t k = 0; k < m_widths[f]; ++k) value = (value << 8) | *bytes++;
      fields[f] = m_widths[f] == 0 ? (f == 0 ? 1 : 0) : value;
    }
    switch (fields[0]) {
      case 1:
        if (fields[2] > 65535) raiseMalformedData();
        entries[i] = XRefEntry{XRefEntry::kInUse, static_cast<int32_t>(fields[2]),
                               static_cast<int64_t>(fields[1] & 0x7fffffffffffLL) + m_store.crossReferences().headerOffset(), 0};
        break;
      case 2:
        entries[i] = XRefEntry{XRefEntry::kCompressed, 0,
                               static_cast<int64_t>(std::min<uint64_t>(fields[1], 0x7fffffff)),
                               static_cast<int32_t>(std::min<uint64_t>(fields[2], 0x7fffffff))};
        break;
      default:
        entries[i] = XRefEntry{XRefEntry::kFree, 0, 0, 0};
    }
  }
}

}  // namespace quorrin::pdf::store
