// A small document kind for the JVM tests of the binding's document, layout
// and rendering natives. Its content is a text "FAKE&key=value&..." read
// through the client's getResourceStream:
//   pages=N          page count (a double); one screen per page (default 3)
//   title=T          "DC.title"; meta.NAME=V any other metadata
//   password=P       the document asks for a password and wants P
//   error=E          an entry of the error list, reported at load
//   fatal=F          an entry added (and reported) at the first paint
//   fail=1           the load fails
//   natural=WxH      the natural page size (default 300x400)
//   colour=AARRGGBB  what paint writes (blue byte := page index)
//   stuck=1          nextScreen answers true and never moves
//   toc=1            a table of contents: "Contents" (no location) with
//                    "One" (0) and "Two" (1), which holds "Two.A" (1.5)
// It is made for "application/x-fake", "application/pdf", and for
// "application/epub+zip" while the tests allow it. Everything it does is
// logged for the tests (fakeLog).

#include <jni.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../test_renderer.h"
#include "platform/document.h"
#include "platform/document_provider_registry.h"
#include "platform/error_list.h"
#include "platform/stream.h"
#include "runtime/entry_scope.h"

namespace {

// One line for each logged call, ended by a newline, until fakeLog takes the text away.
std::string g_log;
// Read when a document is asked for, so a change doesn't affect documents already made.
bool g_acceptEpub = false;
// Items constructed and not yet destroyed. It returns to zero once the caller has released every
// item it was given, which lets a test detect a leak.
int g_liveTocItems = 0;

void log(const std::string& line) { g_log += line + "\n"; }

// A null string becomes an empty one; the length is passed on, so a zero byte inside the text
// doesn't cut it short.
std::string text(const dp::String& string) {
  size_t length = 0;
  const char* chars = string.data(&length);
  return chars ? std::string(chars, length) : std::string();
}

// A counted position in pages. It starts with one reference that belongs to whoever receives it,
// and since the getters below make a new object on each call, every one received must be released.
class FakeLocation final : public dpdoc::Location {
 public:
  explicit FakeLocation(double position) : m_position(position) {}
  void addRef() override { ++m_references; }
  void release() override {
    if (--m_references == 0) delete this;
  }
  dp::String getBookmark() override {
    // std::to_string writes a double with six decimals, so position 1 gives "page 1.000000".
    std::string mark = "page " + std::to_string(m_position);
    return dp::String(mark.c_str());
  }
  int compare(Location* other) override {
    double a = m_position, b = other->getPagePosition();
    return a < b ? -1 : a > b ? 1 : 0;
  }
  double getPagePosition() override { return m_position; }

 private:
  double m_position;
  int m_references = 1;
};

struct TocNode {
  std::string title;
  double position;  // -1: no location
  std::vector<TocNode> children;
};

// Each item owns a copy of its part of the tree, so a child stays valid after its parent is
// released. There is no count of references: the first release deletes the item.
class FakeTocItem final : public dpdoc::TOCItem {
 public:
  explicit FakeTocItem(const TocNode& node) : m_node(node) { ++g_liveTocItems; }
  ~FakeTocItem() override { --g_liveTocItems; }
  void release() override { delete this; }
  dp::String getTitle() override { return dp::String(m_node.title.c_str()); }
  dpdoc::Location* getLocation() override {
    return m_node.position < 0 ? nullptr : new FakeLocation(m_node.position);
  }
  int getChildCount() override { return static_cast<int>(m_node.children.size()); }
  dpdoc::TOCItem* getChild(int index) override {
    if (index < 0 || index >= getChildCount()) return nullptr;
    return new FakeTocItem(m_node.children[static_cast<size_t>(index)]);
  }

 private:
  TocNode m_node;
};

class FakeDocument;

// Shows one page as one screen and keeps its own page, paging mode and font size. It refers to its
// document without owning it; the document's count of renderers keeps that reference valid until
// the destructor runs. The last two settings are stored and returned but don't change what is
// painted.
class FakeRenderer final : public testrender::QuietRenderer {
 public:
  FakeRenderer(FakeDocument& document, dpdoc::RendererClient* client);
  ~FakeRenderer() override;

  void navigateToLocation(dpdoc::Location* location) override;
  dpdoc::Location* getCurrentLocation() override { return new FakeLocation(m_page); }
  dpdoc::Location* getScreenBeginning() override { return new FakeLocation(m_page); }
  // A screen ends where the next page begins: page 2 reaches from position 2 to 3.
  dpdoc::Location* getScreenEnd() override { return new FakeLocation(m_page + 1); }
  bool getScreenPageRange(int32_t* range) override {
    range[0] = range[1] = m_page;
    return true;
  }
  int getNaturalSize(dpdoc::Rectangle* size, int flags) override;
  void setViewport(double width, double height, int flags) override {
    // The casts drop fractions, so a width of 300.7 is logged as 300.
    log("viewport " + std::to_string(static_cast<int>(width)) + "x" +
        std::to_string(static_cast<int>(height)) + " " + std::to_string(flags));
  }
  void setViewMatrix(const dpdoc::Matrix& m) override {
    char line[128];
    std::snprintf(line, sizeof line, "matrix %g %g %g %g %g %g", m.a, m.b, m.c, m.d, m.e, m.f);
    log(line);
  }
  int paint(int x0, int y0, int x1, int y1, dpdoc::Surface* surface) override;
  // Every event asks for the repaint of a fixed rectangle.
  void handleEvent(dpdoc::Event*) override {
    log("event on page " + std::to_string(m_page));
    // Sent before handleEvent returns, so the client must be able to take the request during its
    // own call.
    m_client->requestRepaint(5, 6, 7, 8);
  }
  int getPagingMode() override { return m_pagingMode; }
  void setPagingMode(int mode) override {
    m_pagingMode = mode;
    log("paging " + std::to_string(mode));
  }
  bool nextScreen() override;
  bool previousScreen() override;
  bool isAtBeginning() override { return m_page == 0; }
  bool isAtEnd() override;
  double getFontSize() override { return m_fontSize; }
  void setFontSize(double size) override {
    m_fontSize = size;
    char line[64];
    std::snprintf(line, sizeof line, "font %g", size);
    log(line);
  }
  int getPlayMode() override { return 16; }

 private:
  FakeDocument& m_document;
  dpdoc::RendererClient* m_client;
  int m_page = 0;
  int m_pagingMode = 0;
  double m_fontSize = 0;
};

// Plays a document whose behaviour comes from the key=value pairs read in setURL; before that call
// every key has its default. The holder and the renderers share its lifetime: it deletes itself
// when release has been called and no renderer is left, whichever comes last.
class FakeDocument final : public dpdoc::Document {
 public:
  FakeDocument(dpdoc::DocumentClient* client, std::string kind)
      : m_client(client), m_kind(std::move(kind)) {
    // A reference of the document's own, so that callers giving back theirs from getErrorList
    // don't drop the last one on a list that is a plain member.
    m_errors.addRef();
  }
  ~FakeDocument() override { log("document gone"); }

  // Gone once its holder and every renderer have let it go.
  void release() override {
    // With two renderers open this only sets the flag, and the second rendererGone deletes the
    // document.
    m_released = true;
    if (m_renderers == 0) delete this;
  }
  void rendererGone() {
    // Without the flag the document stays, so its holder can close the last renderer and make
    // another.
    if (--m_renderers == 0 && m_released) delete this;
  }
  int interfaceVersion() override { return 1; }
  int getCapabilities() override { return 0; }
  void setURL(const dp::String& url) override;
  dp::String getMetadata(const dp::String& name, int index) override {
    std::string key = text(name);
    if (index != 0) return dp::String();
    if (key == "kind") return dp::String(m_kind.c_str());
    // "DC.title" looks up the key title, and another name such as "author" looks up meta.author. A
    // key that was not given yields a null string.
    auto found = m_values.find(key == "DC.title" ? "title" : "meta." + key);
    return found == m_values.end() ? dp::String() : dp::String(found->second.c_str());
  }
  dpdoc::TOCItem* getTOCRoot() override {
    // Whatever value toc has turns the table on, provided it isn't empty.
    if (value("toc").empty()) return nullptr;
    TocNode root{"Contents", -1, {{"One", 0, {}}, {"Two", 1, {{"Two.A", 1.5, {}}}}}};
    return new FakeTocItem(root);
  }
  dpdoc::Location* getBeginning() override { return new FakeLocation(0); }
  dpdoc::Location* getEnd() override { return new FakeLocation(pages()); }
  dpdoc::Location* getLocationFromBookmark(const dp::String&) override { return nullptr; }
  bool findText(dpdoc::Location*, dpdoc::Location*, int, const dp::String&,
                dpdoc::Range*) override {
    return false;
  }
  dp::String getText(dpdoc::Location*, dpdoc::Location*) override { return dp::String(); }
  // Keeps a fraction that pages() drops: pages=2.5 reports 2.5 here but has 2 screens.
  double getPageCount() override { return std::atof(value("pages", "3").c_str()); }
  dpdoc::Location* getLocationFromPagePosition(double position) override {
    // The end itself is a valid position, so with 3 pages both 0 and 3 are accepted.
    return position < 0 || position > pages() ? nullptr : new FakeLocation(position);
  }
  dp::String getPageName(double) override { return dp::String(); }
  double getPagePosition(const dp::String&) override { return 0; }
  dpdoc::ContentIterator* getContentIterator(int, dpdoc::Location*) override { return nullptr; }
  dpdoc::Renderer* createRenderer(dpdoc::RendererClient* client) override {
    // Counted here and taken back by the renderer's destructor; the two must stay paired, or the
    // document would go too early or not at all.
    ++m_renderers;
    return new FakeRenderer(*this, client);
  }
  dp::ErrorList* getErrorList() override {
    // The caller receives a reference of its own and has to release it.
    m_errors.addRef();
    return &m_errors;
  }
  void setDocumentPassword(const dp::String& password) override;
  int getPageProgressionDirection() override { return 0; }

  // The fallback is for a missing key only. A key given with nothing after the equals sign returns
  // the empty string, so "pages=" counts as 0 pages.
  [[nodiscard]] std::string value(const std::string& key, const std::string& fallback = "") const {
    auto found = m_values.find(key);
    return found == m_values.end() ? fallback : found->second;
  }
  [[nodiscard]] int pages() const { return static_cast<int>(std::atof(value("pages", "3").c_str())); }
  // Adds the fatal error at the first paint.
  void painted() {
    std::string fatal = value("fatal");
    if (fatal.empty() || m_fatalAdded) return;
    m_fatalAdded = true;
    m_errors.addError(dp::String(fatal.c_str()));
    m_client->reportDocumentEvent(0, 0);
  }

 private:
  dpdoc::DocumentClient* m_client;
  std::string m_kind;
  std::map<std::string, std::string> m_values;
  ::ErrorList m_errors;
  std::string m_passwordGiven;
  bool m_passwordAccepted = false;
  bool m_answering = false;
  bool m_released = false;
  bool m_fatalAdded = false;
  int m_renderers = 0;
};

// Loads within the call: reads the whole stream, parses the pairs, reports a scripted error, asks
// for the password and then reports the outcome. Each path ends with exactly one loading state,
// and error entries are added before the report that goes with them.
void FakeDocument::setURL(const dp::String& url) {
  dp::Data content = dpio::readStreamFully(m_client->getResourceStream(url, 0));
  size_t length = 0;
  const char* bytes = content.isNull() ? nullptr : reinterpret_cast<const char*>(content.data(&length));
  // Null content becomes an empty body, which the check for FAKE then turns into a failed load.
  std::string body(bytes ? bytes : "", bytes ? length : 0);
  log("load " + m_kind);
  if (body.compare(0, 4, "FAKE") != 0) {
    m_errors.addError(dp::String("E_FAKE_NOT_FAKE"));
    m_client->reportLoadingState(dpdoc::kLoadingFailed, 0);
    return;
  }
  // Skips "FAKE" and the separator after it. A body of just "FAKE" has 4 bytes, so the loop
  // doesn't run and all values keep their defaults.
  size_t start = 5;
  while (start < body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    std::string pair = body.substr(start, end - start);
    size_t equals = pair.find('=');
    // Splits at the first equals sign: "title=A=B" stores "A=B" under title. A piece without the
    // sign is ignored, and a repeated key keeps its last value.
    if (equals != std::string::npos) m_values[pair.substr(0, equals)] = pair.substr(equals + 1);
    start = end + 1;
  }
  // Such an error doesn't stop the load, which can still end as done.
  if (!value("error").empty()) {
    m_errors.addError(dp::String(value("error").c_str()));
    m_client->reportDocumentEvent(0, 0);
  }
  if (!value("password").empty()) {
    // The client has to answer through setDocumentPassword before this returns, because the result
    // is read on the next line; without an accepted answer the load fails.
    m_client->requestDocumentPassword();
    if (!m_passwordAccepted) {
      m_errors.addError(dp::String("E_FAKE_PASSWORD"));
      m_client->reportLoadingState(dpdoc::kLoadingFailed, 0);
      return;
    }
  }
  bool fail = value("fail") == "1";
  m_client->reportLoadingState(fail ? dpdoc::kLoadingFailed : dpdoc::kLoadingDone, 0);
}

void FakeDocument::setDocumentPassword(const dp::String& password) {
  std::string given = password.isNull() ? "(null)" : text(password);
  log("password " + given);
  if (given == value("password")) {
    m_passwordAccepted = true;
    return;
  }
  // A wrong answer: ask once more while this one is handled.
  if (!m_answering && !password.isNull()) {
    m_answering = true;
    m_client->requestDocumentPassword();
    m_answering = false;
  }
}

FakeRenderer::FakeRenderer(FakeDocument& document, dpdoc::RendererClient* client)
    : m_document(document), m_client(client) {}

// This may delete the document, so nothing may use m_document after it.
FakeRenderer::~FakeRenderer() { m_document.rendererGone(); }

void FakeRenderer::navigateToLocation(dpdoc::Location* location) {
  // The fraction is dropped and the page is kept in range: 1.5 goes to page 1, and the end
  // position 3 of a document with 3 pages goes to page 2. With no pages the result is 0.
  int page = static_cast<int>(location->getPagePosition());
  m_page = std::max(0, std::min(page, m_document.pages() - 1));
}

int FakeRenderer::getNaturalSize(dpdoc::Rectangle* size, int) {
  std::string natural = m_document.value("natural", "300x400");
  size->x0 = 0;
  size->y0 = 0;
  size->x1 = std::atof(natural.c_str());
  // atof stops at the x, so "300x400" gives 300 above and 400 here. Without an x, npos + 1 wraps
  // to 0 and the one number serves as both width and height.
  size->y1 = std::atof(natural.c_str() + natural.find('x') + 1);
  return 1;
}

bool FakeRenderer::nextScreen() {
  log("next");
  // Comes before the check for the last page, so a stuck document claims success there too, and
  // each attempt has already been logged.
  if (m_document.value("stuck") == "1") return true;
  if (m_page + 1 >= m_document.pages()) return false;
  ++m_page;
  return true;
}

bool FakeRenderer::previousScreen() {
  if (m_page == 0) return false;
  --m_page;
  return true;
}

bool FakeRenderer::isAtEnd() { return m_page + 1 >= m_document.pages(); }

// Fills the requested rectangle with one colour that carries the page number. The call is logged
// first, so it shows up even if the surface gives no pixels; the error entry and the repaint
// request also follow in that case, after the pixels are unlocked.
int FakeRenderer::paint(int x0, int y0, int x1, int y1, dpdoc::Surface* surface) {
  log("paint page " + std::to_string(m_page) + " " + std::to_string(x0) + "," +
      std::to_string(y0) + "," + std::to_string(x1) + "," + std::to_string(y1));
  uint32_t argb = static_cast<uint32_t>(std::strtoul(m_document.value("colour", "FF000000").c_str(),
                                                     nullptr, 16));
  // The page replaces the blue byte: FF102030 on page 2 becomes FF102002. Only the low 8 bits of
  // the page fit, so page 256 looks like page 0.
  argb = (argb & 0xFFFFFF00u) | static_cast<uint32_t>(m_page & 0xFF);
  int stride = 0;
  uint8_t* first = surface->lockPixels(x0, y0, x1 - x0, y1 - y0, &stride);
  if (first) {
    uint8_t a = argb >> 24, r = argb >> 16, g = argb >> 8, b = argb;
    bool rgba = surface->getPixelLayout() == dpdoc::kPixelRGBA;
    // FF102002 is stored as 10 20 02 FF in the RGBA layout and as 02 20 10 FF otherwise.
    uint8_t pixel[4] = {rgba ? r : b, g, rgba ? b : r, a};
    for (int y = 0; y < y1 - y0; ++y) {
      // The stride counts bytes and comes from the surface, so rows may lie further apart than the
      // width times 4.
      for (int x = 0; x < x1 - x0; ++x) std::memcpy(first + y * stride + x * 4, pixel, 4);
    }
    surface->unlockPixels(0, 0);
  }
  m_document.painted();
  m_client->requestRepaint(x0, y0, x1, y1);
  return 1;
}

class FakeProvider final : public dpdoc::DocumentProvider {
 public:
  dpdoc::Document* createDocument(dpdoc::DocumentClient* client,
                                  const dp::String& mimeType) override {
    std::string type = text(mimeType);
    bool accepted = type == "application/x-fake" || type == "application/pdf" ||
                    (type == "application/epub+zip" && g_acceptEpub);
    log("asked " + type + (accepted ? " yes" : " no"));
    return accepted ? new FakeDocument(client, type) : nullptr;
  }
};

}  // namespace

extern "C" {

// Registers the fake kind once; `acceptEpub` says whether it makes EPUB
// documents from now on.
JNIEXPORT void JNICALL Java_com_trelvik_pomaxe_test_Hooks_fakeDocuments(JNIEnv*, jclass,
                                                                        jboolean acceptEpub) {
  quorrin::EntryScope scope;
  // Static because the registry is given its address and the object must outlive this call.
  static FakeProvider s_provider;
  // The initializer runs on the first call only, so later calls change nothing but the EPUB
  // switch.
  static const bool s_registered = [] {
    dpdoc::registerDocumentProvider(&s_provider);
    return true;
  }();
  static_cast<void>(s_registered);
  g_acceptEpub = acceptEpub;
}

// What the fake documents and renderers did since the last call.
JNIEXPORT jstring JNICALL Java_com_trelvik_pomaxe_test_Hooks_fakeLog(JNIEnv* env, jclass) {
  quorrin::EntryScope scope;
  std::string text;
  // Swapping with an empty string hands over the text and clears the log in one step, so each line
  // is returned once.
  text.swap(g_log);
  return env->NewStringUTF(text.c_str());
}

JNIEXPORT jint JNICALL Java_com_trelvik_pomaxe_test_Hooks_fakeLiveTocItems(JNIEnv*, jclass) {
  return g_liveTocItems;
}

}  // extern "C"
