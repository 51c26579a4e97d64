#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/rect.h"
#include "foundation/value.h"
#include "pdf/annotations/content_writer.h"
#include "pdf/document/pdf_document.h"
#include "pdf/store/object.h"

namespace quorrin::pdf::store {
class Store;
}

namespace empdf {

class PDFAnnotManager;

// Keys of an annotation's property Dict (a uft Dict keyed by these integers,
// in page space) and the forms of their values.
enum AnnotProperty : int32_t {
  kPropContents = 0,       // string
  kPropRect = 1,           // rectangle Dict of the four keys below
  kPropFlags = 2,          // integer
  kPropTitle = 3,          // string
  kPropColor = 5,          // Vector of three floats (RGB)
  kPropModDate = 12,       // string: M/D/YYYY read, a W3C date-time written
  kPropCreationDate = 13,  // as 12
  kPropPage = 16,          // integer page index, -1 without "P"
  kPropIntent = 22,        // string
  kPropRectX0 = 26,        // floats of the rectangle Dict
  kPropRectY0 = 27,
  kPropRectX1 = 28,
  kPropRectY1 = 29,
  kPropInkList = 30,      // Vector of Vectors of floats
  kPropSubtype = 31,      // integer: the subtype codes below
  kPropReplies = 32,      // Dict of property Dicts under 1, 2, ...
  kPropQuadPoints = 36,   // Vector of floats
};

// The most numbers a "QuadPoints" array written from properties holds:
// 65,536 quadrilaterals of 8 numbers (far more than the lines of a page).
inline constexpr uint32_t kMaxQuadPointNumbers = 65536 * 8;

// Subtype codes (property 31).
enum AnnotSubtype : int32_t { kSubtypeText = 0, kSubtypePopup = 1, kSubtypeHighlight = 2, kSubtypeFreeText = 3,
                              kSubtypeInk = 4, kSubtypeOther = 5 };

// Helpers of property Dicts.
[[nodiscard]] const uft::Value* findProperty(const uft::Value& properties, int32_t id);
void putProperty(uft::Value& properties, int32_t id, const uft::Value& value);

// One annotation dictionary of an open document. Reads go to the dictionary
// each time and writes change it at once (marked modified, saved with the
// document). Each subtype with an object generates its own appearance.
//
// The accessors that carry a log name catch their failures, report them as
// warnings under that name and answer their default; the others let core
// errors pass to the caller's try frame.
class PDFAnnot : public dpdoc::Annotation {
 public:
  struct BorderStyle {
    std::string style = "Solid";
    float width = 1.0f;
    CLayout::DashRec dash;
  };

  PDFAnnot(const quorrin::pdf::store::Dictionary& annotation, PDFAnnotManager& manager);
  PDFAnnot(const PDFAnnot&) = delete;
  PDFAnnot& operator=(const PDFAnnot&) = delete;
  ~PDFAnnot() override;

  // A handle on the annotation dictionary (it shares the dictionary).
  [[nodiscard]] quorrin::pdf::store::Dictionary dictionary() const { return m_dictionary; }

  // The subtype code of "Subtype"; 5 for other names and, after a warning,
  // for a Subtype that is not a name.
  [[nodiscard]] int32_t getSubtye();
  // Adds property `id` to `properties`; unknown ids add nothing.
  void getProperty(uft::Value& properties, int32_t id);
  // Writes property `id` of `properties` (nothing when absent there);
  // colour and ink list regenerate the appearance. An edit of any but the
  // dates sets "M" to the current time.
  void setProperty(const uft::Value& properties, int32_t id);
  // The distance in units from (x, y) to "Rect", 0 inside it, when the point
  // lies within 15 device pixels (`scale` pixels a unit) of it; nothing
  // otherwise. Simple replies are never hit.
  [[nodiscard]] std::optional<double> hitDistance(double x, double y, double scale);
  // The properties of a hit annotation and, under 32, its replies.
  void loadHitProperties(uft::Value& out);
  virtual void generateAppearance() = 0;
  virtual void loadProperties(uft::Value& out) = 0;
  virtual void setColor(const uft::Value& properties, bool create, bool regenerate);
  // Called after an edit of "Contents"; a kind whose appearance shows the
  // text makes it again.
  virtual void contentsChanged() {}
  // Writes a new annotation's entries from the application's properties.
  virtual void initNewAnnot(const uft::Value& properties);

  // Entries (framed).
  [[nodiscard]] std::string getName(std::string_view key);
  void setName(std::string_view key, std::string_view text);
  [[nodiscard]] std::optional<std::string> getString(std::string_view key);
  // Written as PDFDocEncoding when every character has a byte there, else
  // as UTF-16BE after a byte order mark.
  void setString(std::string_view key, std::string_view utf8);
  [[nodiscard]] int32_t getInt(std::string_view key, int32_t fallback);
  void setInt(std::string_view key, int32_t value);
  void setIntent(std::string_view text);
  [[nodiscard]] int32_t getPageNum();
  [[nodiscard]] bool isAnnotSimpleReply();
  // The annotation "IRT" names, when the list has an object for it.
  [[nodiscard]] PDFAnnot* getInReplyTo();
  // The first annotation of this one's reply thread; a cycle of "IRT"
  // entries ends at the last annotation before it repeats.
  [[nodiscard]] PDFAnnot* getThreadRoot();

  // Entries for the appearance generators (unframed).
  [[nodiscard]] std::optional<quorrin::pdf::store::Dictionary> getPopup();
  [[nodiscard]] float getOpacity();
  [[nodiscard]] ColorRec getColorRec();
  [[nodiscard]] BorderStyle getBorderStyle();

 protected:
  // Property loaders: each adds its property (framed; a failure leaves it
  // out).
  void loadContents(uft::Value& out) { loadText(out, kPropContents, "Contents"); }
  void loadTitle(uft::Value& out) { loadText(out, kPropTitle, "T"); }
  void loadRect(uft::Value& out);
  void loadFlags(uft::Value& out);
  void loadColor(uft::Value& out);
  void loadDate(uft::Value& out, int32_t id);
  void loadIntent(uft::Value& out);
  void loadInkList(uft::Value& out);
  void loadQuadPoints(uft::Value& out);

  // Property writers: each does nothing when its property is absent.
  void setRect(const uft::Value& properties, bool create);
  void writeContents(const uft::Value& properties);
  void writeFlags(const uft::Value& properties);
  // "F" of a new annotation: property 2, else printed (4), as readers
  // print annotations only with that flag.
  void writeNewFlags(const uft::Value& properties);
  // "T" from property 3 when it is a string.
  void writeTitle(const uft::Value& properties);
  void writeDate(const uft::Value& properties, int32_t id);
  void setInkList(const uft::Value& properties, bool create, bool regenerate);
  void setQuadPoints(const uft::Value& properties, bool create);
  // "CreationDate" and "M" from the current time.
  void writeCurrentDates();
  // "M" from the current time.
  void writeModifiedNow();
  // The steps every new annotation but a note takes: rectangle, Subtype,
  // flags, contents, title, dates and colour.
  void initCommonEntries(const uft::Value& properties, std::string_view subtype);
  // Writes `rgb` as "C" when the properties give no colour, so that every
  // reader shows a new annotation in the same colour.
  void writeDefaultColor(const uft::Value& properties, const std::array<float, 3>& rgb);
  // Makes `form` the normal appearance: AP's "N" (a present N must be a
  // reference), then "R" and "D" removed.
  void setNormalAppearance(quorrin::pdf::store::Reference form);

  [[nodiscard]] PDFDocument& document() const;
  [[nodiscard]] quorrin::pdf::store::Store& store() const;
  // Runs `body` under a try frame, failures reported as warnings under
  // `operation`.
  template <typename Body>
  void framed(std::string_view operation, Body&& body) {
    document().guarded(operation, kWarning, 0, [&] {
      body();
      return 0;
    });
  }

 private:
  void loadText(uft::Value& out, int32_t id, std::string_view key);

  quorrin::pdf::store::Dictionary m_dictionary;
  PDFAnnotManager& m_manager;
};

}  // namespace empdf
