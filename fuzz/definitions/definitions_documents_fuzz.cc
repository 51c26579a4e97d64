// Documents of every vocabulary through the expansion processor, with the
// built-in element definitions in place. The bytes choose, from the
// known-name table, the elements of a document, the attributes each element
// accepts and their values (a few typical texts, or bytes of the input), and
// the nesting; the document is then walked and processed as
// ../expansion/expansion_walk.h does.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "../expansion/expansion_walk.h"
#include "definitions/element_definition_table.h"
#include "foundation/dict.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/element_definitions.h"
#include "vocabulary/known_name_table.h"
#include "vocabulary/vocabulary_namespaces.h"

namespace {

std::string textOf(const uft::Value& value) {
  uft::Value form = value.isString() ? value : value.toString();
  return form.isString() ? std::string(uft::String::data(form), uft::String::length(form))
                         : std::string();
}

struct Element {
  std::string name;                     // as written, with its canonical prefix
  std::vector<std::string> attributes;  // qualified names it accepts
};

// The named records and the attribute names of each, once.
const std::vector<Element>& elements() {
  static const std::vector<Element> table = [] {
    xda::initElementDefinitions(fuzzing::definedServices().definitions);
    std::vector<Element> named;
    for (uint32_t index = 1; index < xda::kKnownNameCount; ++index) {
      const xda::KnownNameRecord& record = xda::knownNameRecordAt(index);
      if (record.qualifiedName.isNull()) continue;
      Element element{textOf(uft::QName::qualifiedName(record.qualifiedName)), {}};
      for (const uft::Value* dict : {&record.attributeDefs, &record.commonAttributeDefs}) {
        const uft::Value* key = nullptr;
        uft::Value* value = nullptr;
        const uft::DictPayload* payload = uft::Dict::payload(*dict);
        for (uint32_t i = uft::Dict::next(payload, 0, &key, &value); i != 0;
             i = uft::Dict::next(payload, i, &key, &value)) {
          element.attributes.push_back(textOf(*key));
        }
      }
      named.push_back(std::move(element));
    }
    return named;
  }();
  return table;
}

// Every namespace of the vocabulary, declared with its canonical prefix.
const std::string& namespaceDeclarations() {
  static const std::string declarations = [] {
    std::string text;
    for (uint8_t i = 1; i < static_cast<uint8_t>(xda::VocabularyNamespace::kCount); ++i) {
      auto space = static_cast<xda::VocabularyNamespace>(i);
      text += " xmlns:" + textOf(xda::prefixOf(space)) + "='" +
              textOf(xda::namespaceURIOf(space)) + "'";
    }
    return text;
  }();
  return declarations;
}

constexpr const char* kValues[] = {"1",   "50%",    "2em",  "auto", "none", "#a",   "0 0 10 10",
                                   "red", "url(#a)", "block", "inline", "left", "M0 0L5 5z", "-3"};

// Reads the input a byte at a time; zero once it is used up.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool more() const { return m_at < m_size; }
  uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }
  // Up to n raw bytes as an attribute value (quotes and markup dropped).
  std::string text(size_t n) {
    std::string value;
    for (size_t i = 0; i < n && more(); ++i) {
      char c = static_cast<char>(next());
      if (c >= ' ' && c != '<' && c != '&' && c != '\'') value += c;
    }
    return value;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

void appendAttributes(Bytes& bytes, const Element& element, std::string& xml) {
  int count = bytes.next() % 4;
  for (int i = 0; i < count && !element.attributes.empty(); ++i) {
    const std::string& name = element.attributes[bytes.next() % element.attributes.size()];
    if (xml.find(" " + name + "=", xml.rfind('<')) != std::string::npos) continue;
    uint8_t choice = bytes.next();
    std::string value = choice < 200 ? kValues[choice % std::size(kValues)] : bytes.text(choice - 200);
    xml += " " + name + "='" + value + "'";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<Element>& table = elements();
  Bytes bytes(data, size);
  std::string xml = "<xhtml:html" + namespaceDeclarations() + ">";
  std::vector<const Element*> open;
  while (bytes.more() && open.size() < 64) {
    uint8_t op = bytes.next();
    if (op < 160) {
      const Element& element = table[(op * 256u + bytes.next()) % table.size()];
      xml += "<" + element.name;
      appendAttributes(bytes, element, xml);
      xml += ">";
      open.push_back(&element);
    } else if (op < 224 && !open.empty()) {
      xml += "</" + open.back()->name + ">";
      open.pop_back();
    } else {
      xml += "text ";
    }
  }
  for (; !open.empty(); open.pop_back()) xml += "</" + open.back()->name + ">";
  xml += "</xhtml:html>";
  fuzzing::processDocument(xml.data(), xml.size());
  return 0;
}
