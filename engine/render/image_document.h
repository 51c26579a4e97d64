#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/value.h"
#include "platform/data_string.h"
#include "platform/document.h"
#include "platform/stream.h"

class ErrorList;

namespace quorrin {
class AppContext;
struct ErrorRecord;
}

namespace image {

class ImageDecoder;

// A JPEG, PNG, GIF or BMP file as a document of one page. It reads its own
// stream (it is the stream's client) and decodes the bytes with the push
// decoder that createDecoder picks from the MIME type or the first bytes.
//
// Not counted: release destroys it at once. Renderers made by createRenderer
// borrow the document, which must outlive them. Nothing here throws.
//
// Loading: a stream that reports the basic capability bit is read only when a
// renderer first needs the picture (the deferred mode: loading state 1 at
// setURL); any other stream is read at once. The decoded picture (at most the
// bitmap limit, 10 MiB) is kept until the document is released, so that
// painting again at any size resamples it without reading the file again. Every read ends with
// a loading state: 2 and the bitmap, 2 with "W_PKG_IMAGE_TRUNCATED <url>" for
// a file that ends early, 3 with "E_PKG_IMAGE_TOO_LARGE <url>" for a refused
// or undecodable picture, 3 with "E_PKG_IMAGE_UNREADABLE <url>" for data that
// never became a picture.
class ImageDocument final : public dpdoc::Document, public dpio::StreamClient {
 public:
  // The MIME type is kept unchanged (the provider accepted it). Painting
  // runs in context, which must outlive the document.
  ImageDocument(dpdoc::DocumentClient* client, const dp::String& mimeType, quorrin::AppContext& context);
  ~ImageDocument() override;
  ImageDocument(const ImageDocument&) = delete;
  ImageDocument& operator=(const ImageDocument&) = delete;

  // --- dpdoc::Document ---
  void release() override { delete this; }
  [[nodiscard]] int interfaceVersion() override { return 1; }
  [[nodiscard]] int getCapabilities() override { return 0; }
  void setURL(const dp::String& url) override;
  [[nodiscard]] dp::String getMetadata(const dp::String&, int) override { return dp::String(); }
  [[nodiscard]] dpdoc::TOCItem* getTOCRoot() override { return nullptr; }
  [[nodiscard]] dpdoc::Location* getBeginning() override;
  [[nodiscard]] dpdoc::Location* getEnd() override;
  // A null or empty bookmark is the beginning; any other text the end.
  [[nodiscard]] dpdoc::Location* getLocationFromBookmark(const dp::String& bookmark) override;
  bool findText(dpdoc::Location*, dpdoc::Location*, int, const dp::String&, dpdoc::Range*) override {
    return false;
  }
  [[nodiscard]] dp::String getText(dpdoc::Location*, dpdoc::Location*) override { return dp::String(); }
  [[nodiscard]] double getPageCount() override { return 1.0; }
  [[nodiscard]] dpdoc::Location* getLocationFromPagePosition(double position) override;
  [[nodiscard]] dp::String getPageName(double) override { return dp::String("1"); }
  // The one page is named "1"; any other name names no page (-1).
  [[nodiscard]] double getPagePosition(const dp::String& name) override;
  [[nodiscard]] dpdoc::ContentIterator* getContentIterator(int variety, dpdoc::Location* start) override;
  // A new image renderer for this document, owned by the caller.
  [[nodiscard]] dpdoc::Renderer* createRenderer(dpdoc::RendererClient* client) override;
  [[nodiscard]] dp::ErrorList* getErrorList() override;
  void setDocumentPassword(const dp::String&) override {}
  [[nodiscard]] int getPageProgressionDirection() override { return 0; }

  // --- dpio::StreamClient ---
  void propertyReady(const dp::String&, const dp::String&) override {}
  void totalLengthReady(uint32_t) override {}
  void propertiesReady() override {}
  // Decodes the bytes; see the class comment for how a read ends.
  void bytesReady(uint32_t offset, const dp::Data& bytes, bool final) override;
  // A failure ("E_" or "F_") ends the read as the end of the data would, and
  // the stream's error string joins the error list; warnings are ignored.
  void reportError(const dp::String& error) override;

  // --- For the image renderer ---
  // Reports an error of the imaging core met while drawing: a document error
  // ("quorrin_runtime" codes 1, 2, 5, 6) joins the error list as
  // "E_PDF_ZR_DOC_EXCEPTION <url> setDocumentHost <domain> <code>"; any other
  // error goes to the client at once as "E_PDF_ZR_INTERNAL_EXCEPTION ...";
  // errors of a cancelled core thread (flag set) are not reported.
  void reportCoreError(const quorrin::ErrorRecord& error);
  // Destroys the decoder and forgets the decoded picture.
  void releaseDecodedImage();
  // In deferred mode and without a decoded picture, asks the kept stream for
  // every byte (decoded before the call returns for streams that answer
  // inside the request); else nothing. What sizeFromHeader read is decoded
  // instead of asked for again.
  void loadDeferredBytes();
  // In deferred mode and without a decoded picture: reads every byte of the
  // kept stream without decoding it, and answers the size of the picture
  // when the file's header tells it (ImageDecoder::sizeFromHeader). What was
  // read is kept for loadDeferredBytes, which decodes it as the stream gave
  // it; a picture that then fails to decode keeps the size for its layout
  // and draws nothing. False when it cannot tell.
  [[nodiscard]] bool sizeFromHeader(int32_t* width, int32_t* height);
  [[nodiscard]] bool isDeferred() const { return m_deferred; }
  // The decoded bitmap (a uft::BitmapImageStruct value), or null.
  [[nodiscard]] uft::Value decodedImage() const;
  [[nodiscard]] dpdoc::DocumentClient* client() const { return m_client; }
  [[nodiscard]] quorrin::AppContext& context() const { return m_context; }

 private:
  void receive(uint32_t offset, const dp::Data& bytes, bool final);
  // The stream ended (or failed): decides the loading state of this read.
  void endOfData();
  // Ends the read as failed with "<prefix><url> <cause>" in the error list,
  // and releases the kept stream.
  void fail(const char* prefix, const std::string& cause);
  // Why the current decoder failed, or `otherwise` when it names nothing.
  [[nodiscard]] std::string decoderCause(const char* otherwise) const;
  // Detaches from and releases the kept stream, if any.
  void releaseStream();
  // Adds "<prefix><url>", then a space and `cause` when there is one, to the
  // error list; tells the client when it is new.
  void addError(const char* prefix, const std::string& cause = std::string());
  [[nodiscard]] std::string urlText() const;

  dpdoc::DocumentClient* m_client;  // borrowed
  quorrin::AppContext& m_context;
  uft::Value m_url;                 // a URL value, null before setURL
  uft::Value m_mimeType;            // string
  ::ErrorList* m_errors;            // one reference held
  uft::Value m_image;               // "MutableRef" whose target the decoder sets
  std::unique_ptr<ImageDecoder> m_decoder;
  dpio::Stream* m_stream = nullptr;  // kept in deferred mode only
  bool m_deferred = false;
  bool m_finished = false;  // a failure was reported: later bytes are ignored
  bool m_readEnded = true;  // the current read has reported its loading state
  // What the stream gave while sizeFromHeader read it, in order: bytes, or
  // an error when `error` is set.
  struct Delivery {
    uint32_t offset;
    dp::Data bytes;
    bool final;
    dp::String error;
  };
  std::vector<Delivery> m_held;
  bool m_holding = false;  // sizeFromHeader is reading: deliveries are held
};

}  // namespace image
