/*
 * Drives an ImageDocument from its URL to a decoded picture and checks what its host is told on
 * the way. A RecordingDocumentClient hands out the stream that setURL asks for and records the
 * states, where 1 is a document waiting for its bytes, 2 a loaded one and 3 a failed one. Errors
 * travel by two routes: some go straight to the client's documentErrors, others into the
 * document's own list, with a notice to the client that the list changed.
 */
#include "render/image_document.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../test_release.h"
#include "decode_test_support.h"
#include "foundation/bitmap.h"
#include "document_test_support.h"
#include "platform/document_provider_registry.h"
#include "render/image_document_provider.h"
#include "render/image_location.h"
#include "runtime/error_record.h"
#include "runtime/app_context.h"

// Freed memory is overwritten in sanitizer builds, so that a read of it by
// the uninstrumented JPEG library shows as a failed or wrong decode.
extern "C" const char* __asan_default_options() { return "max_free_fill_size=1048576:free_fill_byte=255"; }

namespace image {
namespace {

using imagetest::Bytes;
using imagetest::ChunkStream;
using imagetest::RecordingDocumentClient;

const std::string kData = std::string(BOOKENGINE_TEST_DATA) + "/render/";
// The bytes come from the client's makeStream, so the URL serves as a name: the client records it
// and the error texts repeat it.
constexpr char kURL[] = "file:///books/picture.png";

using DocumentHolder = testrelease::Held<ImageDocument>;

// A document of the type fed by a stream of `chunk`-byte blocks.
DocumentHolder openWith(RecordingDocumentClient* client, const char* type, Bytes bytes, size_t chunk = 0,
                        ChunkStream::Ending ending = ChunkStream::Ending::kFinal, uint32_t capabilities = 0) {
  // This must be set before setURL, which is what asks for the stream. The lambda copies the
  // bytes, so they outlive this function's parameters, and each call makes a fresh stream. The
  // tests declare the client before the document, so the document goes first and its client
  // pointer stays valid until then.
  client->makeStream = [=] { return new ChunkStream(bytes, chunk, capabilities, ending); };
  DocumentHolder document(new ImageDocument(client, dp::String(type), quorrin::defaultAppContext()));
  document->setURL(dp::String(kURL));
  return document;
}

TEST(ImageDocumentTest, ProviderAcceptsExactlyTheFourTypes) {
  registerImageDocumentProvider();
  registerImageDocumentProvider();  // a second call does nothing
  RecordingDocumentClient client;
  struct Case {
    const char* type;
    bool accepted;
  };
  // Types are matched whole and by case, so "image/PNG" is refused, and a null type is refused as
  // well rather than sniffed.
  const Case cases[] = {{"image/jpeg", true}, {"image/png", true},  {"image/gif", true},  {"image/bmp", true},
                        {"image/PNG", false}, {"text/html", false}, {"image/tiff", false}, {nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type ? c.type : "(null)");
    dpdoc::Document* document = dpdoc::createDocument(&client, dp::String(c.type));
    EXPECT_EQ(document != nullptr, c.accepted);
    if (document) {
      EXPECT_NE(dynamic_cast<ImageDocument*>(document), nullptr);
      // createDocument hands over a reference that no holder takes here, so it is released by
      // hand.
      document->release();
    }
  }
}

TEST(ImageDocumentTest, OnePageLocationsAndBookmarks) {
  RecordingDocumentClient client;
  // No URL is ever set: the page count, names and locations must be right before any byte has
  // arrived.
  DocumentHolder document(new ImageDocument(&client, dp::String("image/png"), quorrin::defaultAppContext()));
  EXPECT_EQ(document->getPageCount(), 1.0);
  EXPECT_STREQ(document->getPageName(0.5).data(), "1");
  // Its one page is "1"; a name no page has is at -1.
  const struct {
    const char* name;
    double position;
  } names[] = {{"1", 0.0}, {"7", -1.0}, {"0", -1.0}, {"", -1.0}, {"1x", -1.0}, {"01", -1.0}};
  // The name is compared as text: "01" would pass a numeric reading as page 1, yet it has no
  // position.
  for (const auto& page : names) EXPECT_EQ(document->getPagePosition(dp::String(page.name)), page.position) << page.name;
  EXPECT_EQ(document->getTOCRoot(), nullptr);
  EXPECT_TRUE(document->getMetadata(dp::String("DC.title"), 0).isNull());

  dpdoc::Location* begin = document->getBeginning();
  dpdoc::Location* end = document->getEnd();
  // The end lies just short of the page count of 1.0, so it still falls on the only page.
  EXPECT_EQ(end->getPagePosition(), 0.999);
  EXPECT_STREQ(begin->getBookmark().data(), "");
  EXPECT_STREQ(end->getBookmark().data(), "#point(:1)");
  struct Case {
    const char* bookmark;
    double position;
  };
  // Null and empty bookmarks lead to the beginning; other text leads to the end, even text such as
  // "anything" that does not have the form of a bookmark.
  for (const Case& c : {Case{nullptr, 0.0}, Case{"", 0.0}, Case{"#point(:1)", 0.999}, Case{"anything", 0.999}}) {
    dpdoc::Location* location = document->getLocationFromBookmark(dp::String(c.bookmark));
    EXPECT_EQ(location->getPagePosition(), c.position) << (c.bookmark ? c.bookmark : "(null)");
    location->release();
  }
  dpdoc::Location* quarter = document->getLocationFromPagePosition(0.25);
  dpdoc::Location* half = document->getLocationFromPagePosition(0.5);
  // Two different positions inside the page compare as equal, so compare cannot be used to order
  // points within the picture. The beginning and the end are still told apart.
  EXPECT_EQ(quarter->compare(half), 0);
  EXPECT_EQ(begin->compare(end), -1);
  EXPECT_EQ(end->compare(begin), 1);
  EXPECT_EQ(begin->compare(begin), 0);
  for (dpdoc::Location* location : {begin, end, quarter, half}) location->release();

  // A picture has no text to iterate over: the first next is already null and the iterator stays
  // at the beginning.
  dpdoc::ContentIterator* iterator = document->getContentIterator(0, nullptr);
  EXPECT_TRUE(iterator->next(0).isNull());
  dpdoc::Location* current = iterator->getCurrentLocation(0);
  EXPECT_EQ(current->getPagePosition(), 0.0);
  current->release();
  iterator->release();
}

TEST(ImageDocumentTest, LoadsAndReportsTheState) {
  struct Case {
    const char* name;
    const char* type;
    Bytes bytes;
    size_t chunk;
    ChunkStream::Ending ending;
    int state;
    std::vector<std::string> errors;
  };
  const Bytes jpeg = imagetest::readFile(kData + "gray8x8.jpg");
  const Bytes png = imagetest::readFile(kData + "palette-short.png");
  const Bytes arithmetic = imagetest::readFile(kData + "arith-64x48.jpg");
  const Bytes bmp = imagetest::makeSolidBmp(3, 2, 1, 2, 3);
  const std::string url = kURL;
  // A cut file may load or fail, depending on whether picture rows could be had. The PNG loses its
  // last 12 bytes, which are the closing IEND chunk (length, type and CRC of 4 bytes each), so it
  // loads with a warning; the BMP cut at 20 bytes ends inside its headers and fails. When the
  // stream itself fails, its own error comes first in the list, before the one about the picture.
  const Case cases[] = {
      {"JPEG in one piece", "image/jpeg", jpeg, 0, ChunkStream::Ending::kFinal, 2, {}},
      {"JPEG byte by byte", "image/jpeg", jpeg, 1, ChunkStream::Ending::kFinal, 2, {}},
      {"arithmetic-coded JPEG in one piece", "image/jpeg", arithmetic, 0, ChunkStream::Ending::kFinal, 2, {}},
      {"arithmetic-coded JPEG byte by byte", "image/jpeg", arithmetic, 1, ChunkStream::Ending::kFinal, 2, {}},
      {"arithmetic-coded JPEG by its signature", "", arithmetic, 100, ChunkStream::Ending::kFinal, 2, {}},
      {"BMP byte by byte: an empty bitmap before the end is not refused", "image/bmp", bmp, 1,
       ChunkStream::Ending::kFinal, 2, {}},
      {"PNG larger than a bitmap: decoded at a reduced size", "image/png",
       imagetest::readFile(kData + "palette-4000x1000.png"), 0, ChunkStream::Ending::kFinal, 2, {}},
      {"PNG without its end", "image/png", Bytes(png.begin(), png.end() - 12), 5, ChunkStream::Ending::kFinal, 2,
       {"W_PKG_IMAGE_TRUNCATED " + url}},
      {"JPEG cut in half", "image/jpeg", Bytes(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2)), 7,
       ChunkStream::Ending::kFinal, 3, {"E_PKG_IMAGE_UNREADABLE " + url + " the data ends before the picture's first rows"}},
      {"BMP header only", "image/bmp", Bytes(bmp.begin(), bmp.begin() + 20), 0, ChunkStream::Ending::kFinal, 3,
       {"E_PKG_IMAGE_TOO_LARGE " + url + " the data ends before the picture's first rows"}},
      {"bytes no decoder knows", "", Bytes{'h', 'e', 'l', 'l', 'o'}, 0, ChunkStream::Ending::kFinal, 3,
       {"E_PKG_IMAGE_UNREADABLE " + url + " not a GIF, JPEG, PNG or BMP file"}},
      {"a stream that fails", "image/bmp", Bytes(bmp.begin(), bmp.begin() + 30), 10, ChunkStream::Ending::kError, 3,
       {"E_IO_READ_FAILED", "E_PKG_IMAGE_TOO_LARGE " + url + " the data ends before the picture's first rows"}},
      {"a stream that fails after the headers", "image/bmp", Bytes(bmp.begin(), bmp.end() - 2), 10,
       ChunkStream::Ending::kError, 2, {"E_IO_READ_FAILED", "W_PKG_IMAGE_TRUNCATED " + url}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDocumentClient client;
    DocumentHolder document = openWith(&client, c.type, c.bytes, c.chunk, c.ending);
    EXPECT_EQ(client.requestedURL, kURL);
    // The whole list is compared, so the state must be reported exactly once, with no step in
    // between, however many blocks the bytes came in.
    EXPECT_EQ(client.states, std::vector<int>{c.state});
    EXPECT_EQ(imagetest::errorsOf(document.get()), c.errors);
    EXPECT_EQ(client.errorListChanges, int(c.errors.size()));
    const uft::Value image = document->decodedImage();
    // A failed document may hold no image or an empty one; either counts as no picture. The null
    // test must come first, as payload is then not asked of a null value.
    EXPECT_EQ(!image.isNull() && uft::BitmapImageStruct::payload(image)->width() > 0, c.state == 2);
  }
}

// A picture that cannot be decoded fails with the error its kind of failure
// is listed under, followed by what is wrong in the file.
TEST(ImageDocumentTest, AFailedPictureNamesItsCause) {
  struct Case {
    const char* name;
    const char* type;
    Bytes bytes;
    std::string error;
  };
  Bytes precision = imagetest::readFile(kData + "gray8x8.jpg");
  // FF C0 opens the frame header; two length bytes follow, so the precision is 4 bytes past the
  // FF. The bound k + 4 < size keeps that write inside the file. If no marker were found the JPEG
  // would stay intact and its row would fail by loading.
  for (size_t k = 0; k + 4 < precision.size(); ++k) {
    if (precision[k] == 0xFF && precision[k + 1] == 0xC0) {
      precision[k + 4] = 12;  // the frame's sample precision
      break;
    }
  }
  Bytes png = imagetest::readFile(kData + "palette-short.png");
  // 8 signature bytes, 4 of length, 4 of type and 13 of header data put the CRC's first byte at
  // 29. Flipping every bit changes it whatever its value.
  png[29] ^= 0xFF;  // the header chunk's CRC
  Bytes compressed = imagetest::makeSolidBmp(3, 2, 1, 2, 3);
  // The 14-byte file header and 16 bytes of the info header come before the compression field.
  compressed[30] = 4;  // compression 4: a JPEG inside
  Bytes wide = imagetest::makeSolidBmp(1, 2, 1, 2, 3);
  // The width is little-endian: 0x00011170 is 70000. The fourth byte is still 0 from the width of
  // 1, and the pixel data keeps its small size, since the header alone must get the file refused.
  wide[18] = 0x70, wide[19] = 0x11, wide[20] = 0x01;  // 70000 pixels wide
  const std::string url = kURL;
  // E_PKG_IMAGE_TOO_LARGE covers more than size: four of these rows have other causes, so the text
  // after the URL is what tells them apart.
  const Case cases[] = {
      {"JPEG of 12-bit samples", "image/jpeg", precision,
       "E_PKG_IMAGE_TOO_LARGE " + url + " JPEG data: Unsupported JPEG data precision 12"},
      {"PNG with a damaged header", "image/png", png, "E_PKG_IMAGE_TOO_LARGE " + url + " PNG data: IHDR: CRC error"},
      {"BMP of a compression not supported", "image/bmp", compressed,
       "E_PKG_IMAGE_TOO_LARGE " + url + " BMP depth or compression not supported"},
      {"BMP too wide", "image/bmp", wide,
       "E_PKG_IMAGE_TOO_LARGE " + url + " a picture of 70000 x 2 pixels, past the largest side of 65535"},
      {"GIF of an unknown version", "image/gif", Bytes{'G', 'I', 'F', '9', '0', 'a', 0, 0, 0, 0, 0, 0, 0},
       "E_PKG_IMAGE_TOO_LARGE " + url + " not a GIF 87a or 89a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDocumentClient client;
    DocumentHolder document = openWith(&client, c.type, c.bytes, 5);
    EXPECT_EQ(client.states, std::vector<int>{3});
    EXPECT_EQ(imagetest::errorsOf(document.get()), std::vector<std::string>{c.error});
  }
}

TEST(ImageDocumentTest, NoStreamFailsAndLaterBytesChangeNothing) {
  RecordingDocumentClient client;
  // This client has no makeStream, so setURL gets no stream and the document fails at once.
  DocumentHolder document(new ImageDocument(&client, dp::String("image/png"), quorrin::defaultAppContext()));
  document->setURL(dp::String(kURL));
  EXPECT_EQ(client.states, std::vector<int>{3});

  RecordingDocumentClient refused;
  DocumentHolder failed = openWith(&refused, "", Bytes{'h', 'e', 'l', 'l', 'o'});
  const Bytes png = imagetest::readFile(kData + "palette-short.png");
  // A complete PNG, handed over directly as the final block. The document's type is empty, so the
  // signature could have been recognised; the failure already reported has to stand.
  failed->bytesReady(0, dp::Data(png.data(), png.size()), true);
  EXPECT_EQ(refused.states, std::vector<int>{3});
  EXPECT_TRUE(failed->decodedImage().isNull());
}

TEST(ImageDocumentTest, DeferredStreamsAreReadWhenThePictureIsNeeded) {
  RecordingDocumentClient client;
  // The stream's capabilities make the document deferred: setURL stops at state 1 and nothing is
  // decoded until loadDeferredBytes, which has the picture ready when it returns.
  DocumentHolder document = openWith(&client, "image/bmp", imagetest::makeSolidBmp(4, 3, 9, 9, 9), 0,
                                     ChunkStream::Ending::kFinal, dpio::kStreamCapabilityBasic);
  EXPECT_TRUE(document->isDeferred());
  EXPECT_EQ(client.states, std::vector<int>{1});
  EXPECT_TRUE(document->decodedImage().isNull());
  document->loadDeferredBytes();
  EXPECT_EQ(client.states, (std::vector<int>{1, 2}));
  EXPECT_FALSE(document->decodedImage().isNull());
  document->loadDeferredBytes();  // the picture is kept: not read again
  EXPECT_EQ(client.states, (std::vector<int>{1, 2}));
  // Dropping the picture lets the next loadDeferredBytes do its work again. The states are not
  // compared after this, so the test does not fix what is reported for the second decode.
  document->releaseDecodedImage();
  EXPECT_TRUE(document->decodedImage().isNull());
  document->loadDeferredBytes();  // decoded again
  EXPECT_FALSE(document->decodedImage().isNull());
}

TEST(ImageDocumentTest, CoreErrors) {
  RecordingDocumentClient client;
  DocumentHolder document(new ImageDocument(&client, dp::String("image/png"), quorrin::defaultAppContext()));
  // Without a stream the load fails, but the document now has the URL that the messages below
  // contain. That failure adds nothing to the error list, which is why a single entry is expected
  // later.
  document->setURL(dp::String(kURL));
  const std::string url = kURL;
  // A cancelled core thread is not reported.
  document->reportCoreError(quorrin::makeError(quorrin::kRuntimeDomain, quorrin::kThreadCancelled));
  EXPECT_TRUE(client.documentErrors.empty());
  // Code 3 without the flag is an internal error: told at once.
  document->reportCoreError({quorrin::kRuntimeDomain, 3, 0, nullptr});
  EXPECT_EQ(client.documentErrors,
            std::vector<std::string>{"E_PDF_ZR_INTERNAL_EXCEPTION " + url + " setDocumentHost quorrin_runtime 3"});
  // Codes 1, 2, 5 and 6 are document errors: listed once, notified once.
  document->reportCoreError(quorrin::makeError(quorrin::kRuntimeDomain, quorrin::kMalformedData));
  // The same error a second time: neither the list nor the count of notices may grow.
  document->reportCoreError(quorrin::makeError(quorrin::kRuntimeDomain, quorrin::kMalformedData));
  EXPECT_EQ(imagetest::errorsOf(document.get()),
            std::vector<std::string>{"E_PDF_ZR_DOC_EXCEPTION " + url + " setDocumentHost quorrin_runtime 2"});
  EXPECT_EQ(client.errorListChanges, 1);
  // A message is cut at 255 characters; a code that no longer fits is "*".
  document->reportCoreError({"Multiple alpha channels in channel format.", 0, 0, nullptr});
  // Earlier reports are still in documentErrors, so from here on the last entry is checked. A
  // domain that is itself a sentence is printed as it stands, followed by the code.
  EXPECT_EQ(client.documentErrors.back(), "E_PDF_ZR_INTERNAL_EXCEPTION " + url +
                                              " setDocumentHost Multiple alpha channels in channel format. 0");
  // 300 characters overrun the limit on their own, so the cut falls inside the domain.
  const std::string longDomain(300, 'd');
  document->reportCoreError({longDomain.c_str(), 12345, 0, nullptr});
  EXPECT_EQ(client.documentErrors.back().size(), 255u);
  // The measured text ends in two spaces, one before the domain and one before the code. It is 71
  // characters long, so the domain gets 255 - 71 - 2 = 182 and the message reaches 253 before the
  // code. The five digits of 12345 do not fit in the 2 left, but "*" does.
  std::string almost(255 - std::string("E_PDF_ZR_INTERNAL_EXCEPTION " + url + " setDocumentHost  ").size() - 2, 'x');
  document->reportCoreError({almost.c_str(), 12345, 0, nullptr});
  EXPECT_EQ(client.documentErrors.back().substr(client.documentErrors.back().size() - 2), " *");
}

}  // namespace
}  // namespace image
