/*
 * Checks what readImageInfo makes of image dictionaries, first on small hand-written ones and
 * then, when a corpus directory is defined, on whole PDF files. For the corpus, ImageLister runs
 * the content of a page and keeps three parallel lists with one entry per image or mask: a
 * description line, raw samples and an object number. The lines must equal the listing of
 * pdfimages. The samples are compared with the files pdfimages extracts, and where those do not
 * agree, with the ones mutool extracts.
 */
#include "pdf/paint/image_description.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "../store/corpus_files.h"
#include "../store/pdf_test_support.h"
#include "pdf/colorspace/derived_color_space.h"
#include "pdf/content/content_consumer.h"
#include "pdf/content/content_parser.h"
#include "pdf/content/page_content_source.h"
#include "pdf/content/resource_lookup.h"
#include "pdf/paint/image_samples.h"
#include "pdf/store/image_decoder_info.h"
#include "pdf/store/store.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::render {
namespace {

using store::testing::raisedCode;

// An image dictionary and what its description holds, or the code reading
// it raises.
struct DescriptionCase {
  const char* dictionary;
  int code;  // -1: read
  // The table shows the values: 0 for no mask, 1 for a Mask dictionary, 2 for a Mask array of
  // colour key ranges, 3 for an SMask.
  int32_t maskKind;
  int32_t components;
  bool indexed;
  // True when each component runs from 1 to 0 and the image is not indexed; an indexed image stays
  // false even with its pairs reversed.
  bool invertedDecode;
  // Empty means that info.decode must be null, as for an image without a Decode array or one whose
  // array is the default.
  std::vector<float> decode;
};

// Stencil masks come out flipped: no Decode gives {1, 0}, and [1 0] gives {0, 1}. Indexed pairs
// are divided by the largest index, so at 8 bits [255 0] becomes {1, 0} and [0 255] counts as the
// default. Numbers past 2 x components are ignored, as the 5 5 after three RGB pairs, but too few
// raise code 2. An SMask wins over a Mask in the same dictionary. In the rows that raise, the
// fields after the code are not checked.
const DescriptionCase kDescriptions[] = {
    {"<< /Width 2 /Height 2 /ImageMask true >>", -1, 0, 1, false, true, {1, 0}},
    {"<< /Width 2 /Height 2 /ImageMask true /Decode [1 0] >>", -1, 0, 1, false, false, {0, 1}},
    {"<< /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>] "
     "/Decode [0 255] >>", -1, 0, 1, true, false, {}},
    {"<< /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>] "
     "/Decode [255 0] >>", -1, 0, 1, true, false, {1, 0}},
    {"<< /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Decode [1 0 1 0 1 0 5 5] >>", -1, 0, 3,
     false, true, {1, 0, 1, 0, 1, 0}},
    {"<< /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /SMask << /Width 1 >> /Mask [0 0] >>", -1, 3, 1,
     false, false, {}},
    {"<< /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /Mask [0 0] >>", -1, 2, 1, false, false,
     {}},
    {"<< /Width 2 /Height 2 /BitsPerComponent 1 /ColorSpace /DeviceGray /Mask << /Width 1 >> >>", -1, 1, 1, false, false,
     {}},
    {"<< /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace [/Separation /Spot /DeviceGray "
     "<< /FunctionType 2 /Domain [0 1] /N 1 >>] >>", -1, 0, 1, false, false, {}},
    {"<< /Width 2 /Height 2 /BitsPerComponent 3 /ColorSpace /DeviceGray >>", 2, 0, 0, false, false, {}},
    {"<< /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /Pattern >>", 2, 0, 0, false, false, {}},
    {"<< /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Decode [0 1 0 1] >>", 2, 0, 0, false, false, {}},
    {"<< /Width 2 /Height 2 /BitsPerComponent 8 >>", 2, 0, 0, false, false, {}},
    {"<< /Width 2.5 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray >>", 2, 0, 0, false, false, {}},
    {"<< /Width 2 /Height 2 /ImageMask 1 >>", 2, 0, 0, false, false, {}},
};

class ImageDescriptionTest : public store::testing::PdfTest {};

TEST_F(ImageDescriptionTest, ReadsTheDictionary) {
  for (const DescriptionCase& c : kDescriptions) {
    SCOPED_TRACE(c.dictionary);
    TransientHeap& heap = context.transientHeap();
    TransientHeapMark mark(heap);
    ImageInfo info;
    ColorSpaceRef space;
    const store::Dictionary image(parse(c.dictionary));
    ASSERT_EQ(raisedCode([&] { readImageInfo(info, space, context, image, nullptr, heap, nullptr, 0); }), c.code);
    // A raised error leaves info without a full description, so there is nothing more to compare
    // in that case.
    if (c.code >= 0) continue;
    EXPECT_EQ(info.maskKind, c.maskKind);
    EXPECT_EQ(info.components, c.components);
    EXPECT_EQ(info.indexed, c.indexed);
    EXPECT_EQ(info.invertedDecode, c.invertedDecode);
    // The array has a low and a high value per component and no length of its own, so the count
    // comes from info.components; null is turned into an empty vector to match the table.
    const std::vector<float> decode =
        info.decode == nullptr ? std::vector<float>() : std::vector<float>(info.decode, info.decode + 2 * info.components);
    EXPECT_EQ(decode, c.decode);
  }
}

// The second pass of a colour-key image reads 2 x components integers.
TEST_F(ImageDescriptionTest, ColorKeyRanges) {
  // Three RGB components need six integers. Two numbers are too few, and 50.5 is not an integer,
  // so both of those raise code 2.
  for (const auto& [mask, code] : std::vector<std::pair<std::string, int>>{
           {"[0 10 20 30 40 50]", -1}, {"[10 20]", 2}, {"[0 10 20 30 40 50.5]", 2}}) {
    SCOPED_TRACE(mask);
    TransientHeap& heap = context.transientHeap();
    TransientHeapMark mark(heap);
    const std::string text = "<< /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Mask " + mask + " >>";
    const store::Dictionary image(parse(text));
    ImageInfo info;
    ColorSpaceRef space;
    // The last argument is the component count of the colour space, 3 for DeviceRGB; the other
    // calls here pass 0, and their Mask array [0 0] is only classified.
    ASSERT_EQ(raisedCode([&] { readImageInfo(info, space, context, image, nullptr, heap, nullptr, 3); }), code);
    if (code < 0) {
      // colorKey is read only after a call that did not raise, and holds exactly 2 x 3 values.
      EXPECT_EQ(std::vector<int32_t>(info.colorKey, info.colorKey + 6), (std::vector<int32_t>{0, 10, 20, 30, 40, 50}));
    }
  }
}

#ifdef BOOKENGINE_CORPUS_DIR

// The images a page draws, in drawing order and into its forms, one line
// each in pdfimages' words: "type width height color comp bpc", an image's
// stencil mask ("mask") or soft mask ("smask") after it.
class ImageLister final : public content::ContentConsumer {
 public:
  explicit ImageLister(const content::GStateFactory& factory) : ContentConsumer(factory, 0) {}

  int isPathBoxVisible(const float*, bool) override { return 1; }
  int paintPath(content::RecordingReader&, int, const content::PathRange&, uint32_t) override { return 1; }
  int paintShading(std::string_view) override { return 1; }
  int showText(const uint8_t*, size_t, float*) override { return 1; }
  int showTextArray(uint32_t, const content::TextArrayElement*, float*) override { return 1; }
  int beginTextObject() override { return 1; }
  int endTextObject(content::RecordingReader&) override { return 1; }

  int drawFormXObject(std::string_view name, const float*, const float*) override {
    const store::OptionalObject<store::Dictionary>& resources = state().resources->resources();
    const store::Dictionary form = content::lookupResourceDictionary(resources, "XObject", name);
    // The form's content runs through this same consumer, so its images land in the lists at the
    // point where the form is drawn. The two matrix arguments are not needed, since the lines give
    // pixel sizes and not placement.
    std::unique_ptr<content::ContentParser> parser = content::makeStreamContentParser(context(), form, nullptr, resources);
    return runParserWithState(*parser);
  }
  int drawImageXObject(std::string_view name) override {
    const store::OptionalObject<store::Dictionary>& resources = state().resources->resources();
    const store::Dictionary image = content::lookupResourceDictionary(resources, "XObject", name);
    // The lookup above yields the image itself, while this takes the entry as it stands in the
    // XObject dictionary, because only an unresolved reference still tells the object number.
    const store::Object entry(resources->getDictionary("XObject").findSlot(name), nullptr, nullptr);
    const int32_t maskKind = describe(image, "image");
    // describe has just appended an entry with number 0, and this overwrites it. It has to happen
    // before the mask is described, since after that back() would be the entry of the mask.
    if (entry.is(store::ObjectType::kReference)) objects.back() = entry.reference().number;
    const store::Object mask = image.get(maskKind == 1 ? "Mask" : "SMask");
    // Only masks that are images get a line of their own; a colour key, kind 2, is part of the
    // image. The entry of a mask keeps object number 0.
    if ((maskKind == 1 || maskKind == 3) && mask.is(store::ObjectType::kDictionary)) {
      describe(store::Dictionary(mask), maskKind == 1 ? "mask" : "smask");
    }
    return 1;
  }
  int drawInlineImage(const ImageInfo& info, const uint8_t*, size_t, size_t) override {
    // The operand is copied because info is const and store::Object is given a pointer to the
    // slot.
    store::Slot operand = info.colorSpaceOperand;
    ColorSpaceRef space;
    const store::OptionalObject<store::Dictionary>& resources = state().resources->resources();
    resolveImageColorSpace(info, space, context(), store::Object(&operand, nullptr, nullptr),
                           resources ? &*resources : nullptr);
    // Inline images get a line but no samples, so the corpus test compares only their description.
    add(info, space, "image");
    return 1;
  }

  std::vector<std::string> lines;
  // Per line: the 8-bit samples of a gray or RGB image of 1 or 8 bits
  // without a Decode array, as the pipeline hands them before any
  // conversion; empty for the other lines.
  std::vector<std::string> samples;
  // Per line: the object number of an image XObject named by reference, or
  // 0.
  std::vector<int32_t> objects;

 private:
  int32_t describe(const store::Dictionary& image, const char* type) {
    TransientHeap& heap = context().transientHeap();
    TransientHeapMark mark(heap);
    filters::ImageDecoderInfo* decoder = nullptr;
    // Opening the stream comes first because it may fill in decoder, which readImageInfo takes as
    // an argument. The same open stream later supplies the rows.
    ImageData data{image.store()->openStreamData(image, false, &decoder), BlockRef()};
    ImageInfo info;
    ColorSpaceRef space;
    const store::OptionalObject<store::Dictionary>& resources = state().resources->resources();
    readImageInfo(info, space, context(), image, resources ? &*resources : nullptr, heap, decoder, 0);
    // This appends the entry that samples.back() below refers to, so it must come before the
    // samples are read.
    add(info, space, type);
    // An image mask has no colour space to ask for a family; -1 also fails the test below, so no
    // samples are kept for it.
    const int32_t family = info.imageMask ? -1 : space.space->family();
    if (info.decode == nullptr && !info.indexed && (family == 0 || family == 1) &&
        (info.bitsPerComponent == 8 || info.bitsPerComponent == 1)) {
      SampleStage& first = streamRowReader(heap, info, data);
      // The two null arguments leave out colour conversion, and the full rectangle with shift 0
      // means no cropping and no averaging, so the rows can be compared sample by sample.
      SampleStage& last = buildSamplePipeline(heap, info, nullptr, nullptr, first,
                                              SampleRequest{IntRect{0, 0, info.width, info.height}, 0});
      std::string& rows = samples.back();
      // Each call of nextRow moves on by one row, so the bytes are copied out before the next
      // call.
      for (int32_t y = 0; y < info.height; ++y) rows.append(reinterpret_cast<const char*>(last.nextRow()), last.rowBytes);
    }
    return info.maskKind;
  }
  void add(const ImageInfo& info, const ColorSpaceRef& space, const char* type) {
    std::string color = "-";
    if (!info.imageMask) {
      const int32_t family = space.space->family();
      // The indexed test comes first because pdfimages prints "index" whatever the base space is.
      // A Separation family with one component is "sep", with more it is "devn"; a family not
      // named here falls through to "lab".
      color = info.indexed                 ? "index"
              : family == kFamilySeparation ? (info.components == 1 ? "sep" : "devn")
              : family == 0                ? "gray"
              : family == 1                ? "rgb"
              : family == 2                ? "cmyk"
                                           : "lab";
    }
    std::ostringstream line;
    // A stencil drawn as an image is listed as "stencil", while one used as the Mask of another
    // image keeps "mask". A 2 by 2 RGB image of 8 bits gives "image 2 2 rgb 3 8".
    line << (info.imageMask && std::string(type) == "image" ? "stencil" : type) << " " << info.width << " "
         << info.height << " " << color << " " << info.components << " " << info.bitsPerComponent;
    // The three lists grow together here and nowhere else, which keeps one index valid for all of
    // them.
    lines.push_back(line.str());
    samples.emplace_back();
    objects.push_back(0);
  }
};

// The samples of a binary PPM, PGM or PBM file written by pdfimages, as
// 8-bit samples (a PBM bit 1 is black, sample 0); empty when unreadable.
std::string netpbmSamples(const std::string& path) {
  const std::string bytes = testio::readFile(path);
  std::istringstream in(bytes);
  std::string magic;
  int width = 0;
  int height = 0;
  int maxValue = 1;
  in >> magic >> width >> height;
  // A PBM header has no maximum value, so for P4 the 1 set above stays and the next number is not
  // consumed.
  if (magic != "P4") in >> maxValue;
  // Exactly one whitespace byte separates the header from the data. Skipping more would lose
  // samples whose value happens to be a whitespace character.
  in.get();
  // This also catches a file that could not be read, since the header extraction then fails.
  if (!in || maxValue != (magic == "P4" ? 1 : 255)) return "";
  const std::string body = bytes.substr(static_cast<size_t>(in.tellg()));
  if (magic != "P4") return body;
  std::string out;
  // PBM rows are padded to whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes.
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) / 8;
      // The leftmost pixel is the highest bit. Pixel 9 of a row is in byte 1 at shift 7 - 1 = 6.
      // Bits past the end of the data count as white.
      const bool black = at < body.size() && (static_cast<uint8_t>(body[at]) >> (7 - x % 8) & 1) != 0;
      out.push_back(static_cast<char>(black ? 0 : 255));
    }
  }
  return out;
}

// The samples of image object `number` as mutool extract writes it into
// `folder` (a PNG, read through ImageMagick as 8-bit gray or RGB); empty
// when there is none.
std::string mutoolSamples(const std::string& folder, int32_t number, bool rgb) {
  char name[32];
  // The number is padded to four digits, so object 7 is looked for in /image-0007.png.
  std::snprintf(name, sizeof name, "/image-%04d.png", number);
  const testio::CommandResult raw =
      testio::runCommand("convert " + folder + name + " -depth 8 " + (rgb ? "rgb:-" : "gray:-") + " 2>/dev/null");
  return raw.status == 0 ? raw.output : "";
}

// The largest difference between two sample strings of one length.
int largestDifference(const std::string& a, const std::string& b) {
  int most = 0;
  // b must be at least as long as a. The casts matter where char is signed: 0xFF against 0x00 then
  // counts as 255 and not as 1.
  for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(uint8_t(a[i]) - uint8_t(b[i])));
  return most;
}

// pdfimages' lines of one page in the same words; an ICC-based space is
// named by its component count, as the engine maps it.
std::vector<std::string> pdfimagesLines(const std::string& listing, int page) {
  std::vector<std::string> lines;
  std::istringstream in(listing);
  std::string row;
  while (std::getline(in, row)) {
    std::istringstream fields(row);
    int number = 0;
    std::string index, type, width, height, color, comp, bpc;
    // The heading and the dashed line do not start with a number, so their extraction fails and
    // they are passed over. The listing counts pages from 1, the caller from 0.
    if (!(fields >> number >> index >> type >> width >> height >> color >> comp >> bpc) || number != page + 1) {
      continue;
    }
    if (color == "icc") color = comp == "1" ? "gray" : comp == "3" ? "rgb" : "cmyk";
    lines.push_back(type + " " + width + " " + height + " " + color + " " + comp + " " + bpc);
  }
  return lines;
}

class ImageDescriptionCorpusTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ImageDescriptionCorpusTest, AgreesWithPdfimages) {
  const std::string path = std::string(BOOKENGINE_CORPUS_DIR "/") + GetParam();
  if (testio::commandOutput("command -v pdfimages && command -v mutool").empty()) {
    GTEST_SKIP() << "pdfimages or mutool is not installed";
  }
  // The peers take the password without SASLprep, the engine as typed.
  const std::string password = store::testing::peerPassword(BOOKENGINE_CORPUS_DIR, GetParam());
  const testio::CommandResult listing =
      testio::runCommand("pdfimages -list -upw '" + password + "' " + path + " 2>/dev/null");
  ASSERT_EQ(listing.status, 0) << "pdfimages cannot list this file";
  AppContext context;
  const std::string bytes = testio::readFile(path);
  RCPtr<BlockSource> source = store::testing::memorySource(context, bytes);
  store::FileSource description(static_cast<int64_t>(bytes.size()), false);
  store::Store store(*source, description);
  store.openFileStructure();
  // An encrypted file needs its security handler opened before any of its pages or streams are
  // read; others skip this step.
  if (!store.trailer().get("Encrypt").isNull()) {
    ASSERT_TRUE(store.encryption().openSecurityHandler("Standard",
                                          store::testing::manifestPassword(BOOKENGINE_CORPUS_DIR, GetParam()).c_str()));
  }
  // mkdtemp writes the final name over the X characters, so this has to be a writable array.
  char folder[] = "/tmp/pdf_paint_imagesXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // With -p the page number becomes part of each file name, which the stem built below relies on.
  ASSERT_EQ(testio::runCommand("pdfimages -p -upw '" + password + "' " + path + " " + folder + "/i").status, 0);
  // mutool extract writes into the current directory, hence the cd; the corpus path therefore has
  // to be absolute.
  ASSERT_EQ(testio::runCommand("cd " + std::string(folder) + " && mutool extract -r -p '" + password + "' " + path +
                               " > /dev/null 2>&1")
                .status,
            0);
  // Files whose samples neither oracle gives: mutool cannot decode the
  // JBIG2 page and pdftoppm differs (the JBIG2 corpus tests show what it
  // holds); pdfimages reads the colour of JPEG 2000 pixels that carry
  // opacity three bytes at a time and mutool writes them with it (the
  // engine's samples equal opj_decompress's colour channels).
  const bool samplesCompared = GetParam() != "jbig2/pdfjs-bitmap-refine-template1-tpgron.pdf" &&
                               GetParam() != "pdf/img-jpx-smaskindata.pdf";
  const int32_t clip[4] = {0, 0, 1, 1};
  const content::GStateFactory factory(context, imaging::Matrix{}, clip);
  // pdfimages numbers its files through the whole document, so this counter is not reset per page.
  int32_t listed = 0;
  for (int32_t page = 0; page < store.pages().pageCount(); ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    ImageLister lister(factory);
    content::ContentParser parser(context,
                                  std::make_unique<store::PageContentSource>(store, store.pages().pageDictionary(page)), nullptr);
    lister.runParserWithState(parser);
    // A difference here does not stop the test, so the samples of the page are still compared.
    EXPECT_EQ(lister.lines, pdfimagesLines(listing.output, page));
    // listed advances for every entry, also for those skipped below, because pdfimages writes a
    // file for each of them.
    for (size_t i = 0; i < lister.samples.size(); ++i, ++listed) {
      if (lister.samples[i].empty() || !samplesCompared) continue;
      char stem[64];
      // The sixth image of the file, on page 2, has the stem "/i-002-005.".
      std::snprintf(stem, sizeof stem, "/i-%03d-%03d.", page + 1, listed);
      std::string theirs;
      for (const char* extension : {"ppm", "pgm", "pbm"}) {
        // The extension depends on the kind of image, so all three are tried and the first that
        // gives samples is kept.
        if (theirs.empty()) theirs = netpbmSamples(folder + std::string(stem) + extension);
      }
      const std::string& ours = lister.samples[i];
      // A gray image may come as PPM.
      if (theirs.size() == 3 * ours.size()) {
        std::string gray;
        // The three values of a gray pixel in a PPM are equal, so the first of each triple is
        // enough.
        for (size_t k = 0; k < theirs.size(); k += 3) gray.push_back(theirs[k]);
        theirs = gray;
      }
      SCOPED_TRACE(lister.lines[i]);
      // JPEG decoders may round a sample differently; the two oracles
      // decode some JBIG2 streams differently, so agreeing with one will do.
      if (theirs.size() == ours.size() && largestDifference(theirs, ours) <= 2) continue;
      // The spaces around rgb match the colour column of the line and not a part of another word.
      const std::string mutool = mutoolSamples(folder, lister.objects[i], lister.lines[i].find(" rgb ") != std::string::npos);
      // mutool is the last resort, so a missing file, which gives an empty string, fails here.
      ASSERT_EQ(mutool.size(), ours.size());
      EXPECT_LE(largestDifference(mutool, ours), 2);
    }
  }
  std::system(("rm -rf " + std::string(folder)).c_str());
}

INSTANTIATE_TEST_SUITE_P(Corpus, ImageDescriptionCorpusTest,
                         ::testing::ValuesIn(store::testing::corpusPdfFiles(BOOKENGINE_CORPUS_DIR)),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // The name must be unique and made of characters GoogleTest accepts,
                           // which a file path is not.
                           return store::testing::corpusTestName(info.param);
                         });

#endif

}  // namespace
}  // namespace quorrin::pdf::render
