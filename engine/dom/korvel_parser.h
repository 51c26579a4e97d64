#pragma once

#include <expat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/value.h"

namespace mdom {

class KorvelBuilder;
class ParseError;

// Parse-error codes beyond the XML parser's own (1 to 26).
enum KorvelParseErrorCode : int {
  kErrorUserHandler = 28,  // a record limit refused the input
  kErrorUnboundPrefix = 29,
  kErrorTooDeep = 30,  // an element deeper than the store's kKorvelMaxDepth
  kErrorAmplification = 31,  // entities expand past the XML parser's amplification limit
};

// The error name of a parse-error code; one fallback name for codes the
// table lacks.
[[nodiscard]] const char* korvelErrorName(int code);

// Drives expat for one Korvel document. Expat runs without its namespace
// mode: this class resolves prefixes itself, so that the fixed prefixes
// "xlink" and "svg" bind on demand where a stock namespace parser would
// reject them. Element, text, comment and processing-instruction events
// become records through the document's builder.
class KorvelParser {
 public:

  explicit KorvelParser(KorvelBuilder* builder);
  ~KorvelParser();
  KorvelParser(const KorvelParser&) = delete;
  KorvelParser& operator=(const KorvelParser&) = delete;

  // Parses a chunk (the final one when isFinal). On failure fills error
  // (when given) with "NAME line column" and returns false.
  bool parse(const char* bytes, int length, bool isFinal, ParseError* error);

 private:
  struct Binding {
    uft::Value prefix;  // atom; the empty atom for the default namespace
    uft::Value uri;     // atom
  };

  static void XMLCALL onStartElement(void* data, const XML_Char* name, const XML_Char** atts);
  static void XMLCALL onEndElement(void* data, const XML_Char* name);
  static void XMLCALL onCharacters(void* data, const XML_Char* text, int length);
  static void XMLCALL onProcessingInstruction(void* data, const XML_Char* target,
                                              const XML_Char* text);
  static void XMLCALL onComment(void* data, const XML_Char* text);
  static void XMLCALL onStartDoctype(void* data, const XML_Char* name, const XML_Char* sysid,
                                     const XML_Char* pubid, int hasInternalSubset);
  static void XMLCALL onEndDoctype(void* data);
  static int XMLCALL onExternalEntity(XML_Parser parser, const XML_Char* context,
                                      const XML_Char* base, const XML_Char* systemId,
                                      const XML_Char* publicId);

  template <typename Body>
  static void guarded(void* data, Body&& body);
  void startElement(const char* name, const char** atts);
  // Binds the element's own namespace declarations; false (parser stopped)
  // for a declaration that undeclares a prefix.
  bool declareNamespaces(const char** atts, std::vector<Binding>* decls);
  // Declares the default namespace that the resolver gives an unprefixed
  // document element without one of its own (as a DTD's fixed xmlns would).
  void declareRootNamespace(const char* name, std::vector<Binding>* decls);
  // The name of an element (a QName, in the default namespace when
  // unprefixed) or attribute (a plain atom when unprefixed); false (parser
  // stopped) for an unbound prefix.
  bool resolveName(const char* name, bool isElement, std::vector<Binding>* decls, uft::Value* out);
  void endElement();
  int externalEntity(XML_Parser parser, const char* systemId, const char* publicId);
  // The URI bound to prefix (an atom), binding the fixed prefixes on
  // demand into decls; null when the prefix is unbound.
  uft::Value resolvePrefix(const uft::Value& prefix, std::vector<Binding>* decls);
  // The index in m_names of a NUL-terminated raw name, added when new.
  int32_t nameEntry(const char* name);
  // The string of a NUL-terminated attribute value: the one made for the
  // same bytes before when the value table still holds it, else a new one.
  uft::Value attributeValue(const char* text);
  // Something changed the bindings in force: resolved names made before
  // are not used again.
  void bindingsChanged() { ++m_bindingEpoch; }
  // Stops the parser with one of our own error codes.
  void abort(int code);

  // One distinct raw element or attribute name of the document, split at
  // its colon, with its resolved forms and the binding epoch each was made
  // under (0: not made yet). Names repeat far more often than bindings
  // change, so most names resolve without interning or a prefix look-up.
  struct NameEntry {
    std::string bytes;
    uint32_t hash = 0;
    int32_t colon = -1;     // offset of the first ':', -1 when unprefixed
    uft::Value prefix;      // atom; the empty atom when unprefixed
    uft::Value localName;   // atom
    uint64_t elementEpoch = 0;
    uft::Value element;     // QName
    uint64_t attributeEpoch = 0;
    uft::Value attribute;   // QName (prefixed attribute names only)
  };

  // Attribute values repeat (class names, the links of a paragraph): the
  // last short value seen in each slot is shared by the attributes that
  // repeat it instead of a string made for each. A string is never changed
  // in place while shared (a writer copies it first), so sharing is not seen.
  struct ValueSlot {
    uint32_t hash = 0;
    uint32_t length = 0;
    uft::Value value;  // null while the slot is unused
  };
  static constexpr size_t kValueSlots = 256;  // a power of two
  static constexpr size_t kLongestSharedValue = 64;

  XML_Parser m_parser;
  KorvelBuilder* m_builder;
  std::vector<Binding> m_bindings;
  std::vector<uint32_t> m_scopes;  // binding count before each open element
  std::vector<NameEntry> m_names;
  std::vector<int32_t> m_nameSlots;  // open addressing into m_names; -1 free
  uint64_t m_bindingEpoch = 1;
  std::vector<Binding> m_declarations;  // the open start tag's own bindings
  std::vector<uft::Value> m_attributeScratch;
  std::vector<uft::Value> m_declaredScratch;
  std::vector<ValueSlot> m_values;
  int m_abortCode = 0;
  XML_Size m_abortLine = 0;
  XML_Size m_abortColumn = 0;
  int m_entityDepth = 0;
};

}  // namespace mdom
