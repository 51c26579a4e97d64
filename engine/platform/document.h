#pragma once

#include <cstdint>

#include "foundation/value.h"
#include "platform/data_string.h"
#include "platform/interface.h"

namespace dp {
class ErrorList;
}
namespace dpio {
class Stream;
}

namespace dpdoc {

class ContentIterator;
class DocumentClient;
class Location;
class Renderer;
class RendererClient;
class TOCItem;

// The name under which a document's client answers, when the document is
// one part of a package (a chapter of a book), a null-terminated key unique
// in the process to that package: its parts share what they load under it
// (fonts read once for the whole book).
constexpr char kPackageKeyInterface[] = "dpdoc::Document_packageKey";

// An annotation of a document; only the PDF kind defines and makes them.
class Annotation;

// Page positions are doubles that count pages from 0. Every operation that
// returns a Location*, TOCItem*, ContentIterator* or RangeInfo* hands the
// caller one reference (or the ownership), which the caller releases.
// Nothing here throws: failures answer null, 0 or false and problems go to
// the client as error strings.

// A position in a document. Reference counted: a new location has count 0,
// its creator takes the first reference, release deletes it at 0.
class Location : public dp::Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return dp::kInterfaceLocation; }

  virtual void addRef() = 0;
  virtual void release() = 0;
  // One word for the holder; the engine never interprets it.
  virtual void setUserData(uintptr_t word) { m_userData = word; }
  [[nodiscard]] virtual uintptr_t getUserData() { return m_userData; }
  // A text that getLocationFromBookmark of the same document kind turns back
  // into an equal location.
  [[nodiscard]] virtual dp::String getBookmark() = 0;
  // Negative, 0 or positive as this location lies before, at or after the
  // other one (of the same document).
  [[nodiscard]] virtual int compare(Location* other) = 0;
  [[nodiscard]] virtual double getPagePosition() = 0;

 private:
  uintptr_t m_userData = 0;
};

// The start and end of a found range; each set location carries one
// reference for the caller.
struct Range {
  Location* beginning = nullptr;
  Location* end = nullptr;
};

// One entry of the table of contents. Single owner: release deletes it.
class TOCItem : public dp::Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return dp::kInterfaceTOCItem; }

  virtual void release() = 0;
  [[nodiscard]] virtual dp::String getTitle() = 0;
  [[nodiscard]] virtual Location* getLocation() = 0;
  [[nodiscard]] virtual int getChildCount() = 0;
  // A child item, released by the caller independently of its parent.
  [[nodiscard]] virtual TOCItem* getChild(int index) = 0;
};

// Walks the text of a document from a start location.
class ContentIterator : public dp::Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return dp::kInterfaceContentIterator; }

  virtual void release() = 0;
  // The next or previous piece of text; the null string at the end.
  [[nodiscard]] virtual dp::String next(int flags) = 0;
  [[nodiscard]] virtual dp::String previous(int flags) = 0;
  [[nodiscard]] virtual Location* getCurrentLocation(int flags) = 0;
};

// The boxes that a range of text or a link covers on the current screen.
class RangeInfo : public dp::Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return dp::kInterfaceRangeInfo; }

  virtual void release() = 0;
  [[nodiscard]] virtual bool startsBeforeThisScreen() = 0;
  [[nodiscard]] virtual bool endsBeforeThisScreen() = 0;
  [[nodiscard]] virtual bool startsAfterThisScreen() = 0;
  [[nodiscard]] virtual bool endsAfterThisScreen() = 0;
  [[nodiscard]] virtual int getBoxCount() = 0;
  // Fills box[4] = x0, y0, x1, y1.
  virtual bool getBox(int index, int flags, double* box) = 0;
  // Fills matrix[6] = a, b, c, d, e, f (the caller initialises it to the
  // identity).
  virtual bool getBoxMatrix(int index, double* matrix) = 0;
  // Sets *exists to 1 when the box exists.
  virtual void queryBox(int index, int* exists) = 0;
};

// A document of any kind. Single holder: release destroys it, at once or as
// soon as work it has under way ends.
class Document : public dp::Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return dp::kInterfaceDocument; }

  virtual void release() = 0;
  [[nodiscard]] virtual int interfaceVersion() = 0;
  [[nodiscard]] virtual int getCapabilities() = 0;
  // Starts reading the document through the client's getResourceStream.
  virtual void setURL(const dp::String& url) = 0;
  // The index-th value of a metadata item; null when absent.
  [[nodiscard]] virtual dp::String getMetadata(const dp::String& name, int index) = 0;
  // The root of the table of contents, or null.
  [[nodiscard]] virtual TOCItem* getTOCRoot() = 0;
  [[nodiscard]] virtual Location* getBeginning() = 0;
  [[nodiscard]] virtual Location* getEnd() = 0;
  [[nodiscard]] virtual Location* getLocationFromBookmark(const dp::String& bookmark) = 0;
  // Searches between two locations; fills *found on success. Asks the
  // client's canContinueProcessing while it works.
  virtual bool findText(Location* start, Location* end, int flags, const dp::String& text,
                        Range* found) = 0;
  [[nodiscard]] virtual dp::String getText(Location* start, Location* end) = 0;
  [[nodiscard]] virtual double getPageCount() = 0;
  [[nodiscard]] virtual Location* getLocationFromPagePosition(double position) = 0;
  [[nodiscard]] virtual dp::String getPageName(double position) = 0;
  [[nodiscard]] virtual double getPagePosition(const dp::String& pageName) = 0;
  // Where a chapter's pages stand in the whole publication: the page
  // numbers it reports are offset by firstPageOffset, and pageCount is its
  // count when it has no page map. Documents without page numbering of
  // their own ignore it.
  virtual void setPageNumbering(int /*firstPageOffset*/, int /*pageCount*/) {}
  // Names the publication's page-map resource for the document's page
  // labels (an empty URL clears it). Documents without page maps ignore it.
  virtual void setPageMapURL(const dp::String& /*url*/) {}
  [[nodiscard]] virtual ContentIterator* getContentIterator(int variety, Location* start) = 0;
  // A new renderer reporting to the client, owned by the caller; null when
  // the kind refuses one more.
  [[nodiscard]] virtual Renderer* createRenderer(RendererClient* client) = 0;
  // The document's error list, with one reference for the caller.
  [[nodiscard]] virtual dp::ErrorList* getErrorList() = 0;
  virtual void setDocumentPassword(const dp::String& password) = 0;
  // 0 unspecified, 1 left to right, 2 right to left.
  [[nodiscard]] virtual int getPageProgressionDirection() = 0;
  // `properties` is a foundation Dict value; the base makes none.
  [[nodiscard]] virtual Annotation* createAnnotation(const uft::Value& /*properties*/) {
    return nullptr;
  }
  virtual void deleteAnnotation(Annotation* /*annotation*/) {}
  // Writes changes back to the document's own URL; false when that failed
  // (the document's error list says why). The base does nothing and answers
  // true.
  virtual bool updateDocument() { return true; }
  // Saves a copy to another URL; the base answers 0.
  virtual uintptr_t saveDocument(const dp::String& /*url*/) { return 0; }
  // True while the document holds edits its own file does not (annotations
  // made, changed or deleted since it was opened or last updated): opening
  // it again would lose them. The base has none.
  [[nodiscard]] virtual bool hasUnsavedChanges() { return false; }
  // Why the last updateDocument or saveDocument wrote nothing; null after a
  // success, and from kinds that do not say.
  [[nodiscard]] virtual dp::String saveFailure() { return dp::String(); }
};

// Loading states given to reportLoadingState (states 1 and 2 mean the
// document can be shown).
enum LoadingState : int { kLoadingDone = 2, kLoadingFailed = 3 };

// The callback interface of a document's host. Clients pass questions of
// getOptionalInterface that they cannot answer on to their own host client.
class DocumentClient : public dp::Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return dp::kInterfaceDocumentClient; }

  [[nodiscard]] virtual int interfaceVersion() = 0;
  // Opens a resource of the document; the caller owns the stream.
  [[nodiscard]] virtual dpio::Stream* getResourceStream(const dp::String& url, int flags) = 0;
  // False aborts the long work of the given kind.
  [[nodiscard]] virtual bool canContinueProcessing(int kind) = 0;
  virtual void reportLoadingState(int state, uintptr_t word) = 0;
  virtual void reportDocumentError(const dp::String& error) = 0;
  virtual void reportDocumentEvent(uintptr_t first, uintptr_t second) = 0;
  // The host answers with the document's setDocumentPassword.
  virtual void requestDocumentPassword() = 0;
  virtual void notifyDocumentClient(uintptr_t /*word*/) {}
  virtual void notifyDocumentHost(uintptr_t word) = 0;
};

}  // namespace dpdoc
