/*
 * Turns the bytes of one picture file into a decoded bitmap behind a one-page document and reports
 * how the read ended. Stream deliveries enter through bytesReady and reportError; receive feeds
 * the bytes to a push decoder, which publishes into m_image, and endOfData or fail settles the
 * loading state. setURL either reads at once or keeps the stream; then loadDeferredBytes starts
 * the read later, and sizeFromHeader may run before it and hold the deliveries for it to replay.
 * m_readEnded stops endOfData from settling a read twice, while m_finished makes a failure final
 * for the document.
 */
#include "render/image_document.h"

#include <cstring>
#include <string>
#include <utility>

#include "foundation/bitmap.h"
#include "foundation/reference.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "platform/error_list.h"
#include "render/image_decoder.h"
#include "render/image_decoder_internal.h"
#include "render/image_location.h"
#include "render/image_renderer.h"
#include "runtime/error_record.h"

namespace image {

namespace {

// Each prefix ends in a space because the URL text is joined directly to it.
constexpr char kTooLarge[] = "E_PKG_IMAGE_TOO_LARGE ";
constexpr char kUnreadable[] = "E_PKG_IMAGE_UNREADABLE ";
constexpr char kTruncated[] = "W_PKG_IMAGE_TRUNCATED ";
constexpr char kDocumentException[] = "E_PDF_ZR_DOC_EXCEPTION ";
constexpr char kInternalException[] = "E_PDF_ZR_INTERNAL_EXCEPTION ";
// The causes the document names itself, when no decoder names one.
constexpr char kNoMemory[] = "out of memory while decoding";
constexpr char kUnknownFormat[] = "not a GIF, JPEG, PNG or BMP file";
constexpr char kEndedEarly[] = "the data ends before the picture's first rows";
// Core error messages fit a 256-byte buffer with its terminating NUL.
constexpr size_t kMaxCoreMessage = 255;

// The target starts as null, which endOfData reads as "the decoder published nothing".
uft::Value newImageReference() { return uft::Ref::create(uft::Value(), uft::Ref::kMutableRef); }

// Appends as much of `text` as fits below the limit; false when it was cut.
bool appendCut(std::string* message, const std::string& text) {
  // The message must not be longer than the limit on entry, or this unsigned subtraction would
  // wrap.
  const size_t room = kMaxCoreMessage - message->size();
  message->append(text, 0, room);
  return text.size() <= room;
}

bool isDocumentError(const quorrin::ErrorRecord& error) {
  const bool runtime = error.category != nullptr &&
                       std::strncmp(error.category, quorrin::kRuntimeDomain,
                                    sizeof quorrin::kRuntimeDomain - 1) == 0;
  const int32_t code = error.code;
  return runtime && (code == 1 || code == 2 || code == 5 || code == 6);
}

}  // namespace

ImageDocument::ImageDocument(dpdoc::DocumentClient* client, const dp::String& mimeType,
                             quorrin::AppContext& context)
    : m_client(client),
      m_context(context),
      m_mimeType(dp::String::uftString(mimeType)),
      m_errors(new ::ErrorList()),
      m_image(newImageReference()) {
  m_errors->addRef();
}

// The decoder goes first, then the target is cleared so that another holder of the reference does
// not keep the bitmap alive. The stream is detached so that it cannot call back into a destroyed
// document.
ImageDocument::~ImageDocument() {
  m_decoder.reset();
  uft::MutableRef::set(m_image, uft::Value());
  m_image = uft::Value();
  releaseStream();
  m_errors->release();
}

void ImageDocument::releaseStream() {
  // The member is emptied before the calls below, so a nested releaseStream finds null and the
  // reference is dropped once.
  dpio::Stream* stream = std::exchange(m_stream, nullptr);
  if (!stream) return;
  stream->setStreamClient(nullptr);
  stream->release();
}

void ImageDocument::setURL(const dp::String& url) {
  m_url = uft::URL::parse(dp::String::uftString(url));
  dpio::Stream* stream = m_client ? m_client->getResourceStream(url, 0) : nullptr;
  if (!stream) {
    if (m_client) m_client->reportLoadingState(dpdoc::kLoadingFailed, 0);
    return;
  }
  stream->setStreamClient(this);
  if (stream->getCapabilities() & dpio::kStreamCapabilityBasic) {
    m_stream = stream;
    m_deferred = true;
    if (m_client) m_client->reportLoadingState(1, 0);
    return;
  }
  // Opens the read before any bytes arrive, so that an error reported ahead of the first byte
  // still ends it with a loading state.
  m_readEnded = false;
  stream->requestBytes(0, dpio::kStreamWholeLength);
  stream->setStreamClient(nullptr);
  stream->release();
}

dpdoc::Location* ImageDocument::getBeginning() { return ImageLocation::create(kImageBeginning); }

dpdoc::Location* ImageDocument::getEnd() { return ImageLocation::create(kImageEnd); }

dpdoc::Location* ImageDocument::getLocationFromBookmark(const dp::String& bookmark) {
  return ImageLocation::create(bookmark.isNull() || bookmark.length() == 0 ? kImageBeginning : kImageEnd);
}

double ImageDocument::getPagePosition(const dp::String& name) {
  size_t length = 0;
  const char* text = name.isNull() ? nullptr : name.data(&length);
  return text != nullptr && length == 1 && text[0] == '1' ? 0.0 : -1.0;
}

dpdoc::Location* ImageDocument::getLocationFromPagePosition(double position) {
  return ImageLocation::create(position);
}

dpdoc::ContentIterator* ImageDocument::getContentIterator(int, dpdoc::Location*) {
  return new ImageContentIterator();
}

dpdoc::Renderer* ImageDocument::createRenderer(dpdoc::RendererClient* client) {
  return new ImageRenderer(this, client);
}

dp::ErrorList* ImageDocument::getErrorList() {
  // This reference is for the caller, who must release it; the document keeps its own.
  m_errors->addRef();
  return m_errors;
}

void ImageDocument::bytesReady(uint32_t offset, const dp::Data& bytes, bool final) {
  if (m_holding) {
    // The null error string marks this entry as bytes when loadDeferredBytes replays it.
    m_held.push_back({offset, bytes, final, dp::String()});
    return;
  }
  try {
    receive(offset, bytes, final);
  } catch (...) {
    // Out of memory while decoding: this read cannot end in a picture.
    m_decoder.reset();
    fail(kUnreadable, kNoMemory);
  }
}

void ImageDocument::receive(uint32_t offset, const dp::Data& bytes, bool final) {
  if (m_finished) return;
  size_t length = 0;
  const uint8_t* data = bytes.data(&length);
  // A delivery at offset 0 with no decoder begins a read; later pieces go to the same decoder.
  if (offset == 0 && !m_decoder) {
    m_readEnded = false;
    m_decoder = createDecoder(m_mimeType, data, length);
  }
  if (!m_decoder) {
    // Bytes no decoder recognised, or bytes of a read that never began.
    if (final && !m_readEnded) fail(kUnreadable, kUnknownFormat);
    return;
  }
  if (m_decoder->feed(m_image, data, length)) {
    const uft::Value image = decodedImage();
    // An empty bitmap means that the headers are not complete yet, unless the
    // data ends here; anything that is no bitmap is a refused picture.
    const bool waiting = uft::BitmapImageStruct::isBitmap(image) && !bitmapHasPixels(image) && !final;
    if (!waiting && !bitmapHasPixels(image)) {
      // The cause is copied out first because its text belongs to the decoder destroyed next.
      const std::string cause = decoderCause(kEndedEarly);
      m_decoder.reset();
      fail(kTooLarge, cause);
      return;
    }
  }
  if (final) endOfData();
}

void ImageDocument::endOfData() {
  if (m_readEnded) return;
  const bool complete = m_decoder && m_decoder->feed(m_image, nullptr, 0);
  const std::string cause = decoderCause(kEndedEarly);
  m_decoder.reset();
  if (!bitmapHasPixels(decodedImage())) {
    // Something published but no picture (an empty bitmap, the error value)
    // is a refused picture, as it is before the end; nothing at all is
    // unreadable data.
    fail(m_image.resolve().isNull() ? kUnreadable : kTooLarge, cause);
    return;
  }
  // Rows decoded before an early end still count as a loaded picture, with only a warning added.
  if (!complete) addError(kTruncated);
  m_readEnded = true;
  if (m_client) m_client->reportLoadingState(dpdoc::kLoadingDone, 0);
}

void ImageDocument::reportError(const dp::String& error) {
  if (m_holding) {
    m_held.push_back({0, dp::Data(), false, error});
    return;
  }
  if (m_finished || m_readEnded || !dp::isFailureError(error)) return;
  if (m_errors->addError(error) && m_client) m_client->reportDocumentEvent(0, 0);
  // Rows already decoded stay usable after a stream failure. With no bytes received there is no
  // decoder and nothing published, so this ends as unreadable.
  endOfData();
}

void ImageDocument::fail(const char* prefix, const std::string& cause) {
  // Both flags are set before the stream and client are called, so calls they make back into the
  // document find the read closed. Nothing clears m_finished again.
  m_finished = true;
  m_readEnded = true;
  // No later read is made: the kept stream goes now, so that one still
  // delivering (this may be inside its callback) stops sending the rest.
  releaseStream();
  addError(prefix, cause);
  if (m_client) m_client->reportLoadingState(dpdoc::kLoadingFailed, 0);
}

std::string ImageDocument::decoderCause(const char* otherwise) const {
  if (m_decoder && !m_decoder->failureCause().empty()) return m_decoder->failureCause();
  return otherwise;
}

void ImageDocument::addError(const char* prefix, const std::string& cause) {
  const std::string text = prefix + urlText() + (cause.empty() ? std::string() : " " + cause);
  // The client's error-list notification.
  if (m_errors->addError(dp::String::fromBytes(text.data(), text.size())) && m_client) {
    m_client->reportDocumentEvent(0, 0);
  }
}

std::string ImageDocument::urlText() const {
  if (m_url.isNull()) return std::string();
  const uft::Value text = uft::URL::toString(m_url);
  if (!text.isString()) return std::string();
  return std::string(uft::String::data(text), uft::String::length(text));
}

void ImageDocument::reportCoreError(const quorrin::ErrorRecord& error) {
  if (error.flag != 0) return;  // a cancelled core thread
  const bool documentError = isDocumentError(error);
  std::string message = documentError ? kDocumentException : kInternalException;
  message[0] = 'E';
  // The chain stops at the first part that is cut. After the 23-byte document prefix 232 bytes
  // remain, so a longer URL is cut and the domain and code are left out.
  appendCut(&message, urlText()) && appendCut(&message, " setDocumentHost ") &&
      appendCut(&message, error.category ? error.category : "") && appendCut(&message, " ");
  if (message.size() < kMaxCoreMessage) {
    const std::string code = std::to_string(error.code);
    // The code is written whole or replaced by "*", never shortened to a wrong number: after 252
    // bytes a three-digit code just fits, after 253 it becomes "*".
    appendCut(&message, message.size() + code.size() <= kMaxCoreMessage ? code : "*");
  }
  const dp::String text = dp::String::fromBytes(message.data(), message.size());
  if (documentError) {
    if (m_errors->addError(text) && m_client) m_client->reportDocumentEvent(0, 0);
  } else if (m_client) {
    m_client->reportDocumentError(text);
  }
}

void ImageDocument::releaseDecodedImage() {
  m_decoder.reset();
  // A fresh reference, not a cleared one, leaves the old target to anyone still holding it. With
  // no picture here, loadDeferredBytes can read the kept stream again unless the document has
  // failed.
  m_image = newImageReference();
}

void ImageDocument::loadDeferredBytes() {
  if (!m_deferred || !m_stream || m_finished || !decodedImage().isNull()) return;
  if (m_held.empty()) {
    m_stream->requestBytes(0, dpio::kStreamWholeLength);
    return;
  }
  // The list is moved out before the replay, so m_held is already empty while the calls below run.
  // If one piece fails, the rest are ignored through m_finished.
  for (const Delivery& delivery : std::exchange(m_held, {})) {
    if (delivery.error.isNull()) {
      bytesReady(delivery.offset, delivery.bytes, delivery.final);
    } else {
      reportError(delivery.error);
    }
  }
}

bool ImageDocument::sizeFromHeader(int32_t* width, int32_t* height) {
  if (!m_deferred || !m_stream || m_finished || !decodedImage().isNull()) return false;
  // A repeated call reuses the held deliveries instead of reading the stream again.
  if (m_held.empty()) {
    m_holding = true;
    m_stream->requestBytes(0, dpio::kStreamWholeLength);
    m_holding = false;
  }
  // An error held last has final unset, so a failed read also stops here. The deliveries stay held
  // for loadDeferredBytes.
  if (m_held.empty() || !m_held.back().final) return false;
  std::vector<uint8_t> file;
  for (const Delivery& delivery : m_held) {
    size_t length = 0;
    const uint8_t* bytes = delivery.bytes.data(&length);
    // Pieces must join without gap or overlap: after 4096 bytes the next offset must be 4096.
    if (!delivery.error.isNull() || delivery.offset != file.size()) return false;
    file.insert(file.end(), bytes, bytes + length);
  }
  // A separate decoder answers the size, leaving m_decoder and m_image untouched for the real
  // decode.
  std::unique_ptr<ImageDecoder> decoder = createDecoder(m_mimeType, file.data(), file.size());
  return decoder && decoder->sizeFromHeader(file.data(), file.size(), width, height);
}

// An empty bitmap is returned as it is, so a non-null result does not prove that there are pixels.
uft::Value ImageDocument::decodedImage() const {
  uft::Value image = m_image.resolve();
  return uft::BitmapImageStruct::isBitmap(image) ? image : uft::Value();
}

}  // namespace image
