#pragma once

#include <cstdint>

#include "dom/node.h"
#include "foundation/value.h"

namespace uft {
class ValueParser;
}

namespace mdom {

class MutationListener;

// One entry of the element-class table given to registerElementClasses.
struct ElementClassEntry {
  int32_t typeWord;         // class code * 256 + 1
  uft::Value name;          // qualified name (QName or string)
  uft::Value configs;       // first attribute-configuration Dict
  uft::Value extraConfigs;  // second attribute-configuration Dict
};

// Told about changes of a whole document tree and asked for documents that a
// link needs. Held, not owned, by the document.
class ChangeObserver {
 public:
  virtual ~ChangeObserver() = default;
  // markChanged newly marked a parentless node of type 9 or 201.
  virtual void nodeChanged(const Node& root) = 0;
  // A link designates a document (by URL) that is not loaded yet.
  virtual void documentReferenced(const uft::Value& url) = 0;
  // A one-time document-level notice (KorvelDOM::notifyObserver).
  virtual void documentNotice(intptr_t argument) = 0;
};

// The document object: one per document or layer. It names its kind,
// answers interface queries, hands out the root node and holds the mutation
// listeners and the host context word. Owned by whoever created it.
class DOM {
 public:
  // Stores the context word; the first construction of any document also
  // creates the built-in attribute configurations.
  explicit DOM(uintptr_t context);
  DOM(const DOM&) = delete;
  DOM& operator=(const DOM&) = delete;
  // Releases the Value.
  virtual ~DOM();

  // An atom naming the document kind ("Korvel" for the engine's XML DOM).
  virtual void getTypeName(uft::Value* out) = 0;
  virtual int getCapabilities() = 0;
  // True and the facet in *out when the document has the interface named by
  // the atom ("mdom::DataSink" for XML input); *out unchanged otherwise.
  virtual bool queryInterface(const uft::Value& interfaceAtom, void** out) = 0;
  // Records element classes for count table entries and applies them to the
  // elements of root's subtree (a null root: every document).
  virtual void registerElementClasses(const Node& root, const ElementClassEntry* table,
                                      int count) = 0;
  // Installs an object that parses attribute values before the configured
  // parsers are asked (not owned).
  virtual void setValueParser(uft::ValueParser* parser) = 0;
  // The root (document) node.
  virtual void getRootNode(Node* out) = 0;
  // The root node of the document loaded from url (without fragment); a null
  // Node when none; the main document's root for a null url.
  virtual void getRootNodeFor(Node* out, const uft::Value* url) = 0;
  // Registers, changes (flags non-zero) or removes (flags 0) a listener.
  virtual void setListener(MutationListener* listener, int flags) = 0;
  // The context word given to the constructor.
  virtual uintptr_t getContext() const { return m_context; }
  // Resets all change bits and change records.
  virtual void clearChanges() = 0;
  // A new empty document of the same kind and settings (owned by the
  // caller), or null.
  virtual DOM* newDocument() = 0;
  virtual void setChangeObserver(ChangeObserver* observer) = 0;

  // The Value slot kept for the document's owner (null at construction).
  [[nodiscard]] const uft::Value& value() const { return m_value; }
  void setValue(const uft::Value& value) { m_value = value; }

  // The document a Value stands for through its "mdom::DOM" interface, or
  // null.
  [[nodiscard]] static DOM* fromValue(const uft::Value& value);

 private:
  uft::Value m_value;
  uintptr_t m_context;
};

}  // namespace mdom
