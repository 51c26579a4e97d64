#include <cstring>
#include <limits>
#include <string_view>

#include "pdf/store/decode_stream.h"
#include "runtime/input_stream.h"
#include "pdf/store/object_crypt.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::store {

namespace {

// "Length" of a stream: its value, or -1 when absent (or -1).
int64_t declaredLength(const Dictionary& stream) {
  Object length = stream.get("Length");
  if (length.isNull()) return -1;
  if (!length.is(ObjectType::kInteger) && !length.is(ObjectType::kBoxedInteger)) raiseMalformedData();
  return length.integerValue();
}

RCPtr<BlockStream> rangeStream(BlockSource& source, int64_t start, int64_t end) {
  AppContext& context = source.context();
  RCPtr<BlockSource> range =
      RCPtr<BlockSource>::adopt(context, constructInBlock<RangeBlockSource>(context, source, start, end));
  return RCPtr<BlockStream>::adopt(context, constructInBlock<BlockSourceStream>(context, *range));
}

// The stream's bytes held in memory, unencoded.
RCPtr<BlockStream> openRaw(AppContext& context, const Dictionary& stream) {
  const Container& body = stream.body();
  if (body.memoryData == nullptr) raiseMalformedData();
  int64_t length = declaredLength(stream);
  if (length < 0 || static_cast<size_t>(length) != body.memoryLength) raiseMalformedData();
  RCPtr<BlockSource> copy = RCPtr<BlockSource>::adopt(
      context, constructInBlock<OwnedMemoryBlockSource>(context, context, body.memoryData, body.memoryLength));
  return rangeStream(*copy, 0, length);
}

// True when "endstream" follows `position` of `file`, after white space,
// and while the bytes there have not arrived yet: the data before them can
// be read meanwhile.
bool endstreamAt(AppContext& context, BlockSource& file, int64_t position) {
  return withTryFrame(
      context,
      [&] {
        InputStream in(file, position);
        in.skipWhiteSpaceBytes();
        const uint8_t* bytes = nullptr;
        constexpr std::string_view kKeyword = "endstream";
        return in.getContiguous(bytes, kKeyword.size()) >= kKeyword.size() &&
               std::memcmp(bytes, kKeyword.data(), kKeyword.size()) == 0;
      },
      [](const ErrorRecord& error) {
        if (error.category != std::string_view(kDataIoDomain)) raiseError(error);
        return true;
      });
}

Object nameAt(const Object& value) {
  if (!value.is(ObjectType::kName)) raiseMalformedData();
  return value;
}

}  // namespace

int64_t Store::fileStreamLength(const Dictionary& stream) {
  const int64_t start = stream.body().streamDataOffset;
  if (start <= 0) raiseMalformedData();
  // A "Length" that cannot be read (of a wrong type, or a reference that
  // leads back to itself) counts as absent.
  const int64_t declared = withTryFrame(
      m_context, [&] { return declaredLength(stream); },
      [](const ErrorRecord& error) -> int64_t {
        if (!isContentError(error)) raiseError(error);
        return -1;
      });
  const bool inFile = declared >= 0 && declared <= m_file.length() - start;
  if (inFile && endstreamAt(m_context, m_file, start + declared)) return declared;
  // Too short, too long or absent: the data ends where "endstream" comes.
  InputStream in(m_file, start);
  if (!in.findForward("endstream", std::numeric_limits<int64_t>::max())) raiseMalformedData();
  return in.position() - 9 - start;
}

RCPtr<BlockStream> Store::openStreamData(const Dictionary& stream, bool abbreviations,
                                         filters::ImageDecoderInfo** extra) {
  const Container& body = stream.body();
  if (body.memoryData != nullptr) return openRaw(m_context, stream);
  const int64_t start = body.streamDataOffset;
  const int64_t length = fileStreamLength(stream);
  RCPtr<BlockStream> chain = rangeStream(m_file, start, start + length);

  // Data read from an encrypted file is decrypted first: by the stream's own
  // "Crypt" filter when it has one, else by the document's stream method.
  security::ObjectCrypt* crypt = stream.heap() != nullptr ? stream.heap()->decryptor : nullptr;
  Object filter = stream.getByKeyIndex(AbbreviatedName::kFilter, abbreviations);
  Object parameters = stream.getByKeyIndex(AbbreviatedName::kDecodeParms, abbreviations);
  auto isCrypt = [](const Object& name) { return name.is(ObjectType::kName) && name.nameText() == "Crypt"; };
  bool ownCryptFilter = isCrypt(filter);
  if (filter.is(ObjectType::kArray)) {
    Array names(filter);
    for (uint32_t i = 0; i < names.count(); ++i) ownCryptFilter = ownCryptFilter || isCrypt(names.get(i));
  }
  if (crypt != nullptr && !ownCryptFilter) crypt->wrapStream(chain);
  auto apply = [&](const Object& name, const Object& elementParameters) {
    if (isCrypt(name)) {
      if (crypt != nullptr) crypt->wrapCryptFilter(chain, elementParameters);
      return;
    }
    filters::createFilter(chain, name.nameText(), elementParameters, abbreviations, extra);
  };
  if (filter.isNull()) return chain;
  if (filter.is(ObjectType::kName)) {
    apply(filter, parameters);
    return chain;
  }
  if (!filter.is(ObjectType::kArray)) raiseMalformedData();
  Array names(filter);
  std::optional<Array> parameterList;
  if (!parameters.isNull()) {
    parameterList.emplace(parameters);
    if (parameterList->count() != names.count()) raiseMalformedData();
  }
  for (uint32_t i = 0; i < names.count(); ++i) {
    Object name = nameAt(names.get(i));
    Object elementParameters = parameterList ? parameterList->get(i) : Object();
    apply(name, elementParameters);
  }
  return chain;
}

}  // namespace quorrin::pdf::store
