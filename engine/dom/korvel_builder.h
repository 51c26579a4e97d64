#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/value.h"

namespace mdom {

class EntityResolver;
class KorvelParser;
struct KorvelRecord;
class KorvelTraversal;
class ParseError;

// Builds the records of one Korvel document as its input arrives: it runs
// the parser over the chunks the document's DataSink receives and links
// the records the parser's events create under the element open on the
// build stack. Owned by its traversal.
class KorvelBuilder {
 public:
  explicit KorvelBuilder(KorvelTraversal& traversal);
  KorvelBuilder(const KorvelBuilder&) = delete;
  KorvelBuilder& operator=(const KorvelBuilder&) = delete;
  ~KorvelBuilder();

  // Parses one chunk; a length of 0 ends the input. See KorvelParser.
  bool parseChunk(const char* bytes, int length, ParseError* error, EntityResolver* resolver);

  // --- Build operations driven by the parser (and createNode) ---
  // Starts an element named by a QName under the open element. attributes
  // holds (name, value) pairs; namespace declarations come first.
  // Returns the new record, or -1 when the nesting is too deep.
  int32_t startElement(const uft::Value& name, const uft::Value* attributes, int count,
                       int namespaceDeclarations);
  void endElement();
  void characters(const char* bytes, int length);
  // False when the data is longer than a record can describe.
  bool processingInstruction(const char* target, const char* data);
  bool comment(const char* text);
  // Turns pending character data into a text record (linked, or standing
  // alone outside document order).
  void flushText(bool link);

 private:
  // The parser reads the resolver of the chunk being parsed and moves the
  // base URL into and out of external entities.
  friend class KorvelParser;
  void linkAtBuildPosition(int32_t index, KorvelRecord& record);
  void pushBuildCell(int32_t value);
  // Builds a comment or processing-instruction record whose text goes to the
  // markup pool, linked at the build position; false when the text is too
  // long for a record.
  bool appendMarkupRecord(uint32_t type, const char* text, const uft::Value& name);

  KorvelTraversal& m_traversal;
  std::unique_ptr<KorvelParser> m_parser;
  uft::Value m_baseURL;
  EntityResolver* m_resolver = nullptr;
  std::vector<int32_t> m_buildStack;
  int32_t m_buildDepth = 1;
  int32_t m_pendingText = -1;
  bool m_inputStarted = false;  // a parser was made for this document
};

}  // namespace mdom
