#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dom/data_sink.h"
#include "dom/dom.h"
#include "dom/mutation_listener.h"
#include "foundation/value.h"

namespace mdom {

class KorvelTraversal;

// Payload of "KRNodeClass": an element class given by registerElementClasses.
struct KorvelNodeClass {
  int32_t typeWord;  // class code * 256 + 1
  uint8_t flag;
  uft::Value name;
  uft::Value unused;
  uft::Value configs;
  uft::Value extraConfigs;
  uft::Value idConfig;  // the first AttrConfig with the id flag, or null

  [[nodiscard]] static uft::Value make(const ElementClassEntry& entry);
  [[nodiscard]] static KorvelNodeClass* fromValue(const uft::Value& value);
};

// Element classes keyed by the word of the qualified-name atom; each entry
// holds that atom and the class Value.
using KorvelClassMap = std::unordered_map<uintptr_t, std::pair<uft::Value, uft::Value>>;

// The element classes of a DOM family (a document and the documents made by
// its newDocument). Families registered with equal tables share one map,
// built once and never changed while shared; a family that registers more
// classes first takes a copy of its own.
class KorvelClassCell {
 public:
  KorvelClassCell() : m_classes(std::make_shared<const KorvelClassMap>()) {}
  [[nodiscard]] const KorvelClassMap& classes() const { return *m_classes; }
  // Takes the shared map of an equal table (built on first use) when the
  // family has no classes yet; false when it has some.
  bool shareClassesOf(const ElementClassEntry* table, int count);
  // The map to change: the family's own.
  KorvelClassMap& writable();

 private:
  std::shared_ptr<const KorvelClassMap> m_classes;
  bool m_owned = true;
};

// The engine's XML DOM: a family of documents keyed by URL, each a
// KorvelTraversal over its own store, with the XML input facet, element
// classes, listeners and change observer shared by the family.
class KorvelDOM final : public DOM, public DataSink {
 public:
  // Store flags (KorvelStoreFlags): 1 drops comments, 2 processing
  // instructions. The caller owns the result.
  [[nodiscard]] static KorvelDOM* create(uintptr_t hostContext, uint32_t storeFlags);
  KorvelDOM(uintptr_t hostContext, uint32_t storeFlags);
  ~KorvelDOM() override;

  // --- mdom::DOM ---
  void getTypeName(uft::Value* out) override;
  int getCapabilities() override;
  bool queryInterface(const uft::Value& interfaceAtom, void** out) override;
  void registerElementClasses(const Node& root, const ElementClassEntry* table, int count) override;
  void setValueParser(uft::ValueParser* parser) override { m_valueParser = parser; }
  void getRootNode(Node* out) override;
  void getRootNodeFor(Node* out, const uft::Value* url) override;
  void setListener(MutationListener* listener, int flags) override {
    m_listeners.set(listener, flags);
  }
  void clearChanges() override;
  DOM* newDocument() override;
  void setChangeObserver(ChangeObserver* observer) override { m_observer = observer; }

  // --- mdom::DataSink ---
  void begin(const uft::Value* url) override;
  bool write(const uft::Value* url, const char* bytes, int length, ParseError* error,
             EntityResolver* resolver) override;

  // --- Korvel additions ---
  // Once per document object: tells the observer's documentNotice.
  void notifyObserver(intptr_t argument);
  // Tells the observer that a root node was newly marked changed.
  void notifyRootChanged(const Node& root);

  [[nodiscard]] uint32_t storeFlags() const { return m_storeFlags; }
  ListenerList& listeners() { return m_listeners; }
  [[nodiscard]] uft::ValueParser* valueParser() const { return m_valueParser; }
  [[nodiscard]] const KorvelClassMap& elementClasses() const { return m_elementClasses->classes(); }
  // The traversal of the main document, or null.
  [[nodiscard]] KorvelTraversal* mainTraversal() const;
  // The document registered under a URL (its text without fragment); a
  // missing one is made empty, registered, and asked of the change observer
  // (documentReferenced) so that the host loads it.
  KorvelTraversal* referencedDocument(const uft::Value& url);
  // A new empty document "korvel:hidden:doc<n>" (n counts from 1), kept by
  // this family but never found by URL.
  KorvelTraversal* createHiddenDocument();

 private:
  KorvelDOM(const KorvelDOM& other, int);
  // The document registered under a URL's text, or null.
  uft::Value* documentFor(const uft::Value& url);

  uint32_t m_storeFlags;
  ChangeObserver* m_observer = nullptr;
  uft::Value m_hiddenDocumentCounter;
  uft::Value m_currentURL;
  std::shared_ptr<KorvelClassCell> m_elementClasses;
  std::map<std::string, uft::Value> m_documents;  // URL text -> traversal Value
  uft::Value m_mainTraversal;
  std::vector<uft::Value> m_hiddenDocuments;  // traversal Values
  ListenerList m_listeners;
  bool m_observerNotified = false;
  uft::ValueParser* m_valueParser = nullptr;
};

}  // namespace mdom
