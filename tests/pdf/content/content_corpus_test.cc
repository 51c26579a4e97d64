// Every page of every corpus PDF recorded and replayed twice; every event
// the replay delivers (state operators, colours, paths with their points,
// text, marked content, images, shadings) in order against qpdf's tokenizer
// reading the same content through pikepdf (content_oracle.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "../store/corpus_files.h"
#include "content_test_support.h"
#include "pdf/content/content_consumer.h"
#include "pdf/content/content_parser.h"
#include "pdf/content/content_stream.h"
#include "pdf/content/parsed_ext_gstate.h"
#include "pdf/content/program_records.h"
#include "pdf/content/resource_lookup.h"
#include "pdf/store/store.h"

#ifdef BOOKENGINE_CORPUS_DIR

namespace quorrin::pdf::content {
namespace {

// Six significant digits hide float noise, so 0.1f prints as 0.1. The qpdf comparison is made on
// these strings, with no tolerance beyond this rounding.
std::string num(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
  return text;
}

std::string nums(const float* values, uint32_t count) {
  std::string text;
  for (uint32_t i = 0; i < count; ++i) text += (i ? " " : "") + num(values[i]);
  return text;
}

// Two lowercase digits a byte, high half first: byte 10 gives "0a". A string holding line breaks
// thus stays on one line, which matters because the oracle's events are read line by line.
std::string hex(const uint8_t* bytes, size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

// Writes what a replay delivers as content_oracle.py reduces the operators.
class EventLog final : public testing::AcceptingConsumer {
 public:
  explicit EventLog(AppContext& context) : AcceptingConsumer(context) {}
  std::vector<std::string> events;

  // The base replays the group into this same consumer, so the group's events land between the q
  // and the Q.
  int runSaved(RecordingReader& reader) override {
    put("q");
    ContentConsumer::runSaved(reader);
    return put("Q");
  }
  int beginTextObject() override { return put("BT"); }
  int endTextObject(RecordingReader&) override { return put("ET"); }
  // Like most handlers here it logs the operands and leaves the state alone; the expected events
  // are operators, not resulting states.
  int concatMatrix(const float* m) override { return put("cm " + nums(m, 6)); }
  int setLineWidth(float v) override { return put("w " + num(v)); }
  int setLineCap(uint8_t v) override { return put("J " + std::to_string(v)); }
  int setLineJoin(uint8_t v) override { return put("j " + std::to_string(v)); }
  int setMiterLimit(float v) override { return put("M " + num(v)); }
  int setDash(const float* lengths, uint32_t count, float phase) override {
    return put("d [" + nums(lengths, count) + "] " + num(phase));
  }
  int setFlatness(float v) override { return put("i " + num(v)); }
  int setRenderingIntent(uint8_t intent) override { return put("ri " + std::to_string(intent)); }
  int setExtGState(const ParsedExtGState& record) override { return put("gs " + std::string(record.name())); }
  int setColorSpace(int32_t family, bool stroke, std::string_view name) override {
    // A device colour operator arrives as two calls, a colour space without a name and then the
    // colour. The family is kept here without an event and joined to the colour: 0.5 g gives the
    // single event "color 0 0 0.5". A named space gives its own cs event and clears the family, so
    // the colour after it logs as sc.
    m_deviceFamily = name.empty() ? family : -1;
    return name.empty() ? 1 : put("cs " + std::to_string(stroke) + " " + std::string(name));
  }
  int setColor(bool stroke, uint32_t count, const float* c, std::string_view pattern) override {
    std::string text = m_deviceFamily >= 0 ? "color " + std::to_string(m_deviceFamily) + " " : "sc ";
    text += std::to_string(stroke) + " " + nums(c, count);
    // Components and pattern may both be present: "sc 1 0.3 /P2" with a tint, "sc 0 /P1" without
    // one.
    if (!pattern.empty()) text += (count ? " /" : "/") + std::string(pattern);
    // The family serves one colour; left set, a later plain sc would log as a device colour.
    m_deviceFamily = -1;
    return put(text);
  }
  int setCharSpacing(float v) override { return put("Tc " + num(v)); }
  int setWordSpacing(float v) override { return put("Tw " + num(v)); }
  int setHorizontalScaling(float v) override { return put("Tz " + num(v)); }
  int setLeading(float v) override {
    // The base must store the leading, since a later T* moves by it. While a move is being carried
    // out the call is part of that move and gives no TL event.
    ContentConsumer::setLeading(v);
    return m_inMove ? 1 : put("TL " + num(v));
  }
  int setTextRenderMode(uint8_t v) override { return put("Tr " + std::to_string(v)); }
  int setTextRise(float v) override { return put("Ts " + num(v)); }
  int setFont(float size, std::string_view name) override { return put("Tf " + std::string(name) + " " + num(size)); }
  int moveTextPosition(float tx, float ty, bool setLeading) override {
    // Logged before the base runs, and not at all when the move is a step of T*, so one operator
    // gives one event.
    if (!m_inMove) put((setLeading ? "TD " : "Td ") + num(tx) + " " + num(ty));
    m_inMove = true;
    ContentConsumer::moveTextPosition(tx, ty, setLeading);
    m_inMove = false;
    return 1;
  }
  int nextLine() override {
    put("T*");
    // Set before the base is called, because the move it makes comes back through moveTextPosition
    // above.
    m_inMove = true;
    ContentConsumer::nextLine();
    m_inMove = false;
    return 1;
  }
  int setTextMatrix(const float* m) override {
    ContentConsumer::setTextMatrix(m);
    return put("Tm " + nums(m, 6));
  }
  int showText(const uint8_t* bytes, size_t length, float*) override { return put("Tj " + hex(bytes, length)); }
  int showTextArray(uint32_t count, const TextArrayElement* elements, float*) override {
    std::string text = "TJ";
    for (uint32_t i = 0; i < count; ++i) {
      // Type 5 is a string element and is logged in hex; other elements are logged as numbers.
      text += " " + (elements[i].type == 5 ? hex(elements[i].bytes, elements[i].length) : num(elements[i].number));
    }
    return put(text);
  }
  // Tag, MCID and structure parents are left out, so marked content is compared by its place in
  // the order and not by its properties.
  int beginMarkedContent(bool, bool, int32_t, int32_t, uintptr_t) override { return put("BMC"); }
  int endMarkedContent() override { return put("EMC"); }
  // Answers visible for each path, so that no path is dropped before paintPath logs it.
  int isPathBoxVisible(const float*, bool) override { return 1; }
  int paintPath(RecordingReader&, int, const PathRange& path, uint32_t flags) override {
    std::string text = "path";
    path.forEach([&](const PathPoint& p) {
      text += " " + std::to_string(p.kind) + ":" + num(p.x) + "," + num(p.y);
    });
    // Clip and fill are two-bit fields: 0 is the nonzero rule, 1 even-odd, 2 none. The path 1 2 3
    // 4 re f gives "path 0:1,2 1:4,2 1:4,6 1:1,6 3:0,0 clip2 fill0 stroke0"; kind 3 closes the
    // subpath.
    text += " clip" + std::to_string((flags >> kPathClipShift) & 3) + " fill" +
            std::to_string((flags >> kPathFillShift) & 3) + " stroke" + std::to_string((flags & kPathStroke) ? 1 : 0);
    return put(text);
  }
  int drawFormXObject(std::string_view name, const float*, const float*) override {
    // The form is logged by name and not entered, so this test compares the page's own content.
    return put("Do " + std::string(name));
  }
  int drawImageXObject(std::string_view name) override { return put("Do " + std::string(name)); }
  int drawInlineImage(const render::ImageInfo&, const uint8_t*, size_t, size_t) override { return put("BI"); }
  int paintShading(std::string_view name) override { return put("sh " + std::string(name)); }

 private:
  int put(std::string text) {
    events.push_back(std::move(text));
    return 1;
  }
  // Family of a device colour whose setColor call is still to come, or -1.
  int32_t m_deviceFamily = -1;
  // True while the base carries out Td, TD or T*; the calls it makes on the way then give no
  // events.
  bool m_inMove = false;
};

struct OracleFile {
  std::string password;
  // False when the oracle reported the file unreadable; its pages then stay empty and the replay
  // has nothing to be compared with.
  bool readable = true;
  std::vector<std::vector<std::string>> pages;  // the events of each page
};

// The lines a test script prints for corpus file `name` ("folder/name.pdf").
std::vector<std::string> scriptLines(const char* script, const std::string& name) {
  std::vector<std::string> lines;
  std::string command = "/usr/bin/python3 '" BOOKENGINE_TEST_DATA "/../pdf/content/" + std::string(script) + "' '" +
                        std::string(BOOKENGINE_CORPUS_DIR) + "' '" + name + "'";
  FILE* pipe = popen(command.c_str(), "r");
  // A pipe that cannot be opened gives the same empty result as a script that prints nothing; the
  // tests check for that case themselves.
  if (pipe == nullptr) return lines;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  pclose(pipe);
  return lines;
}

// The oracle's reading of corpus file `name` ("folder/name.pdf").
OracleFile oracle(const std::string& name) {
  // The first word of a line decides: "password", "unreadable" and "page" are control lines, and
  // anything else is an event of the latest page. Events before a first page line are dropped.
  OracleFile read;
  for (const std::string& line : scriptLines("content_oracle.py", name)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "password") {
      fields >> read.password;
      // The script prints "-" for an empty password, as an empty field could not be read back.
      if (read.password == "-") read.password.clear();
    } else if (kind == "unreadable") {
      read.readable = false;
    } else if (kind == "page") {
      read.pages.emplace_back();
    } else if (!read.pages.empty()) {
      read.pages.back().push_back(line);
    }
  }
  return read;
}

class ContentCorpusTest : public ::testing::TestWithParam<std::string> {
 protected:
  // Opens the corpus file of the test with `password` (or none).
  store::Store& open(const std::string& password) {
    m_bytes = testio::readFile(std::string(BOOKENGINE_CORPUS_DIR "/") + GetParam());
    m_source = store::testing::memorySource(context, m_bytes);
    m_description.emplace(static_cast<int64_t>(m_bytes.size()), false);
    m_store.emplace(*m_source, *m_description);
    m_store->openFileStructure();
    // The security handler is opened only for an encrypted file. A refused password is recorded as
    // a failure, but the store is still returned.
    if (!m_store->trailer().get("Encrypt").isNull()) {
      EXPECT_TRUE(m_store->encryption().openSecurityHandler("Standard", password.c_str()));
    }
    return *m_store;
  }

  AppContext context;

 private:
  // Declared in the order they are built on one another. Destruction runs backwards, so the store
  // goes before the description, source and bytes behind it, and the context above goes last.
  std::string m_bytes;
  RCPtr<BlockSource> m_source;
  std::optional<store::FileSource> m_description;
  std::optional<store::Store> m_store;
};

TEST_P(ContentCorpusTest, EveryPageReplaysTheOperatorsQpdfReads) {
  const OracleFile want = oracle(GetParam());
  // A readable file without pages means the script did not run properly. Without this stop the
  // page comparisons below would be skipped.
  ASSERT_TRUE(!want.readable || !want.pages.empty()) << "content_oracle.py read nothing (python3-pikepdf missing?)";
  store::Store& store = open(want.password);
  int32_t pages = store.pages().pageCount();
  if (want.readable) {
    EXPECT_EQ(static_cast<size_t>(pages), want.pages.size());
  }
  EXPECT_GT(pages, 0);
  for (int32_t page = 0; page < pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    std::unique_ptr<ContentParser> parser = store.pages().createPageContentParser(store.pages().pageDictionary(page), nullptr);
    try {
      EventLog first(context);
      parser->run(first);
      // A second replay runs from the recording alone, its back-references in
      // step, and delivers the same.
      EventLog again(context);
      parser->run(again);
      EXPECT_TRUE(parser->complete());
      EXPECT_EQ(again.events, first.events);
      // Pages the oracle did not report are still replayed twice and compared with themselves.
      if (static_cast<size_t>(page) < want.pages.size()) {
        const std::vector<std::string>& expected = want.pages[page];
        // Length of the common start of both lists. Only the first difference is reported in full,
        // since one missing event shifts those after it; "(end)" stands for the list that ran out.
        size_t same = 0;
        while (same < expected.size() && same < first.events.size() && expected[same] == first.events[same]) ++same;
        EXPECT_EQ(first.events.size(), expected.size());
        if (same < std::max(expected.size(), first.events.size())) {
          ADD_FAILURE() << "event " << same << ": engine \""
                        << (same < first.events.size() ? first.events[same] : "(end)") << "\", qpdf \""
                        << (same < expected.size() ? expected[same] : "(end)") << "\"";
        }
      }
    } catch (const ErrorRecord& error) {
      // Caught page by page, so an error on one page leaves the following pages to be tested.
      ADD_FAILURE() << "raised " << error.category << " " << error.code;
    }
  }
}

// A page entry inherited through the page tree, or null.
store::Object inherited(store::Dictionary page, const char* key) {
  // The page's own entry wins over its ancestors'. The level limit ends the walk when Parent links
  // form a loop.
  for (int level = 0; level < 32; ++level) {
    store::Object value = page.get(key);
    if (!value.isNull()) return value;
    store::Object parent = page.get("Parent");
    if (!parent.is(store::ObjectType::kDictionary)) break;
    page = store::Dictionary(parent);
  }
  return store::Object();
}

// The page-to-device matrix `mutool trace` reports in: the crop box (within
// the media box) turned by Rotate, y downwards, its top left at the origin.
imaging::Matrix traceMatrix(const store::Dictionary& page) {
  auto box = [&](const char* key) {
    store::Object value = inherited(page, key);
    // A missing or malformed box counts as 612 by 792. Corners may be given in either order: [612
    // 792 0 0] gives the same box as [0 0 612 792].
    if (!value.is(store::ObjectType::kArray)) return FloatRect{0, 0, 612, 792};
    store::Array a(value);
    return FloatRect{std::min(a.getNumber(0), a.getNumber(2)), std::min(a.getNumber(1), a.getNumber(3)),
                     std::max(a.getNumber(0), a.getNumber(2)), std::max(a.getNumber(1), a.getNumber(3))};
  };
  FloatRect media = box("MediaBox");
  FloatRect crop = inherited(page, "CropBox").isNull() ? media : box("CropBox");
  crop = FloatRect{std::max(crop.x0, media.x0), std::max(crop.y0, media.y0), std::min(crop.x1, media.x1),
                   std::min(crop.y1, media.y1)};
  // A crop box that lies outside the media box leaves nothing after the cut, so the media box is
  // used instead.
  if (crop.empty()) crop = media;
  store::Object rotate = inherited(page, "Rotate");
  // The second modulo brings negative angles into range: -90 becomes 270. The result is 0 to 359,
  // so the division by 90 below gives an index from 0 to 3.
  int32_t degrees = rotate.is(store::ObjectType::kInteger) ? ((rotate.integerValue() % 360) + 360) % 360 : 0;
  // Page turns by 0, 90, 180 and 270 degrees, each with the flip to y downwards already in it.
  const imaging::Matrix turns[4] = {{1, 0, 0, -1, 0, 0}, {0, 1, 1, 0, 0, 0}, {-1, 0, 0, 1, 0, 0}, {0, -1, -1, 0, 0, 0}};
  imaging::Matrix m = turns[degrees / 90];
  FloatRect mapped;
  imaging::transformRect(mapped, crop, m);
  // Moves the turned box to the origin. An unrotated 612 by 792 page maps to y from -792 to 0, so
  // f becomes 792.
  m.e = -mapped.x0;
  m.f = -mapped.y0;
  return m;
}

// Logs fills, strokes, clips and images with their device matrices, as
// mutool_trace_events.py reduces `mutool trace`; forms run in place after a
// clip to their BBox. A fill with a pattern is a clip (the trace clips to
// the path and paints the pattern's cells or shading in it); strokes with a
// pattern are left out.
class PaintLog final : public ContentConsumer {
 public:
  PaintLog(const GStateFactory& factory, const ContentSource& page) : ContentConsumer(factory, 0) {
    // Form lookups start from this pointer. The page source must therefore outlive the log; in the
    // test it belongs to the parser, which is declared first.
    mutableState().resources = &page;
  }
  std::vector<std::string> events;

  int isPathBoxVisible(const float*, bool) override { return 1; }
  int paintPath(RecordingReader&, int, const PathRange&, uint32_t flags) override {
    // One path can give up to three events, in the order fill, stroke, clip: "W B" gives all
    // three, "W n" just the clip.
    if (((flags >> kPathFillShift) & 3) != 2) put(state().fillColor.patternName.empty() ? "fill" : "clip");
    if ((flags & kPathStroke) != 0 && state().strokeColor.patternName.empty()) put("stroke");
    if (((flags >> kPathClipShift) & 3) != 2) put("clip");
    return 1;
  }
  int drawFormXObject(std::string_view name, const float*, const float* matrix) override {
    const ContentSource& source = *state().resources;
    store::Dictionary form = lookupResourceDictionary(source.resources(), "XObject", name);
    std::unique_ptr<ContentParser> parser = makeStreamContentParser(context(), form, nullptr, source.resources());
    // The form's matrix goes into the current state, outside the copy the form runs in. It has to
    // be put back here, or whatever follows the form would be drawn with it too.
    imaging::Matrix saved = state().currentMatrix();
    concatMatrix(matrix);
    // Logged after the form's matrix is applied, because the clip to the BBox is made in the
    // form's own space.
    put("clip");
    runParserWithState(*parser);
    mutableState().setCurrentMatrix(saved);
    return 1;
  }
  int drawImageXObject(std::string_view) override { return put("image", true); }
  int drawInlineImage(const render::ImageInfo&, const uint8_t*, size_t, size_t) override {
    return put("image", true);
  }
  int paintShading(std::string_view) override { return 1; }
  // Text gives no events and, like shadings, is left out of this comparison.
  int showText(const uint8_t*, size_t, float*) override { return 1; }
  int showTextArray(uint32_t, const TextArrayElement*, float*) override { return 1; }
  int beginTextObject() override { return 1; }
  int endTextObject(RecordingReader&) override { return 1; }

 private:
  // `image`: the trace gives an image's matrix from its top row down.
  int put(const char* kind, bool image = false) {
    imaging::Matrix m = state().deviceMatrix();
    // Maps y to 1 - y in the image's unit square before the device matrix. An image of 100 by 50
    // at the origin of a 792 high page has the device matrix 100 0 0 -50 0 792 and is logged as
    // 100 0 0 50 0 742.
    if (image) imaging::concatMatrix(m, imaging::Matrix{1, 0, 0, -1, 0, 1}, state().deviceMatrix());
    const float values[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    events.push_back(std::string(kind) + " " + nums(values, 6));
    return 1;
  }
};

// Whether two event lines name the same event with matrices equal to a
// thousandth (the trace prints shortest decimals).
bool sameEvent(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string kindA, kindB;
  x >> kindA;
  y >> kindB;
  if (kindA != kindB) return false;
  for (int i = 0; i < 6; ++i) {
    double p = 0, q = 0;
    // The tolerance grows with the expected value `b`: 0.001 up to 1, but 0.792 at 792. A line
    // with fewer than six numbers does not match.
    if (!(x >> p) || !(y >> q) || std::fabs(p - q) > 1e-3 * std::max(1.0, std::fabs(q))) return false;
  }
  return true;
}

TEST_P(ContentCorpusTest, PaintingEventsAgreeWithMutoolTrace) {
  std::string password;
  std::vector<std::vector<std::string>> want;
  for (const std::string& line : scriptLines("mutool_trace_events.py", GetParam())) {
    if (line.rfind("password ", 0) == 0) password = line.substr(9) == "-" ? "" : line.substr(9);
    else if (line.rfind("page ", 0) == 0) want.emplace_back();
    else if (!want.empty()) want.back().push_back(line);
  }
  // No page lines at all, whether mutool refused the file or the script printed nothing, skips the
  // test instead of failing it.
  if (want.empty()) GTEST_SKIP() << "mutool read no page";
  store::Store& store = open(password);
  // Must stop the test when the counts differ: `want` is indexed by page number below without a
  // further check.
  ASSERT_EQ(static_cast<size_t>(store.pages().pageCount()), want.size());
  const int32_t clip[4] = {0, 0, 100000, 100000};
  for (int32_t page = 0; page < store.pages().pageCount(); ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    store::Dictionary dictionary = store.pages().pageDictionary(page);
    // Made anew for each page, since the matrix depends on that page's boxes and rotation.
    GStateFactory factory(context, traceMatrix(dictionary), clip);
    std::unique_ptr<ContentParser> parser = store.pages().createPageContentParser(dictionary, nullptr);
    PaintLog log(factory, parser->source());
    try {
      parser->run(log);
    } catch (const ErrorRecord& error) {
      ADD_FAILURE() << "raised " << error.category << " " << error.code;
    }
    const std::vector<std::string>& expected = want[page];
    // Annotations follow the page's content in the trace.
    bool annotated = !dictionary.get("Annots").isNull();
    size_t same = 0;
    while (same < expected.size() && same < log.events.size() && sameEvent(log.events[same], expected[same])) ++same;
    // Engine events beyond the expected ones are a failure in either case. Expected events left
    // over are accepted only on a page with annotations, whose painting this replay does not
    // include.
    if (same < log.events.size() || (!annotated && same < expected.size())) {
      ADD_FAILURE() << "event " << same << ": engine \"" << (same < log.events.size() ? log.events[same] : "(end)")
                    << "\", mutool \"" << (same < expected.size() ? expected[same] : "(end)") << "\"";
    }
  }
}

// One test instance for each corpus file. The last argument turns the file path into the instance
// name, as gtest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Corpus, ContentCorpusTest,
                         ::testing::ValuesIn(store::testing::corpusPdfFiles(BOOKENGINE_CORPUS_DIR)),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return store::testing::corpusTestName(info.param);
                         });

}  // namespace
}  // namespace quorrin::pdf::content

#endif  // BOOKENGINE_CORPUS_DIR
