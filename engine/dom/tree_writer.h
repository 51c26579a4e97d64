#pragma once

// Writing a tree of any traversal as a sequence of receiver events, and the
// XML text writer that receives them.

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dom/node.h"
#include "foundation/value.h"

namespace mdom {

// Yields the (name, value) pairs of one start tag.
class AttributeCursor {
 public:
  virtual ~AttributeCursor() = default;
  // True while it yields a pair.
  virtual bool next(uft::Value* name, uft::Value* value) = 0;
};

// Receives the events of writeTree. String arguments are Values (null for
// an absent namespace or prefix).
class TreeReceiver {
 public:
  virtual ~TreeReceiver() = default;
  virtual void characters(const uft::Value& text) = 0;
  // The same as characters, for text the tree keeps as bytes: makes the
  // string unless the receiver can take the bytes as they are.
  virtual void characterBytes(const char* data, size_t length);
  virtual void comment(const uft::Value& text) = 0;
  // The same as comment and processingInstruction, for data the tree keeps
  // as bytes: make the string unless the receiver can take the bytes.
  virtual void commentBytes(const char* data, size_t length);
  virtual void processingInstructionBytes(const uft::Value& target, const char* data,
                                          size_t length);
  virtual void endDocument() = 0;
  virtual void endElement(const uft::Value& namespaceURI, const uft::Value& localName,
                          const uft::Value& prefix) = 0;
  virtual void endEntityReference(const uft::Value& name) = 0;
  virtual void processingInstruction(const uft::Value& target, const uft::Value& data) = 0;
  virtual void startDocument() = 0;
  virtual void startElement(const Node& node, const uft::Value& namespaceURI,
                            const uft::Value& localName, const uft::Value& prefix,
                            AttributeCursor* attributes) = 0;
  virtual void startEntityReference(const uft::Value& name) = 0;
};

// The cursor writeTree makes for one element: first the namespace
// declarations the element carries or its prefixed attributes need, as
// xmlns-namespace names, then the plain attributes.
class NodeAttributeCursor final : public AttributeCursor {
 public:
  NodeAttributeCursor() = default;
  explicit NodeAttributeCursor(const Node& element) : m_element(element) {}
  bool next(uft::Value* name, uft::Value* value) override;
  // Starts over on another element, whose attributes it lists on the first
  // call of next, keeping the room already allocated.
  void reset(const Node& element);
  // Starts over on an element whose attributes the caller gives through
  // add, in the order the element's attribute listing yields them.
  void clear() {
    m_attributes.clear();
    m_declarations.clear();
    m_nextDeclaration = 0;
    m_nextAttribute = 0;
    m_unfilled = false;
  }
  // Takes one (name, value) pair of the element's attribute listing.
  void add(const uft::Value& name, const uft::Value& value);

 private:
  void fill();
  void needPrefix(const uft::Value& prefix, const uft::Value& namespaceURI);

  Node m_element;
  std::vector<std::pair<uft::Value, uft::Value>> m_attributes;
  std::vector<std::pair<uft::Value, uft::Value>> m_declarations;  // prefix, URI atom
  size_t m_nextDeclaration = 0;
  size_t m_nextAttribute = 0;
  bool m_unfilled = true;
};

// Walks root's subtree in document order and tells the receiver about each
// node (see Traversal::writeSubtree). Always returns 1.
int writeTree(const Node& root, TreeReceiver* receiver);

// Produces XML text: declares namespaces where a scope needs them and
// renames a prefix that one start tag binds to two URIs ("p_autogen_1").
// Everything is escaped so that parsing the text gives the tree back.
class XMLWriter final : public TreeReceiver {
 public:
  // The prefix "xml" is bound from the start: it is never declared.
  XMLWriter();
  XMLWriter(const XMLWriter&) = delete;
  XMLWriter& operator=(const XMLWriter&) = delete;

  void characters(const uft::Value& text) override;
  void characterBytes(const char* data, size_t length) override;
  void comment(const uft::Value& text) override;
  void commentBytes(const char* data, size_t length) override;
  void processingInstructionBytes(const uft::Value& target, const char* data,
                                  size_t length) override;
  void endDocument() override {}
  void endElement(const uft::Value& namespaceURI, const uft::Value& localName,
                  const uft::Value& prefix) override;
  void endEntityReference(const uft::Value& name) override;
  void processingInstruction(const uft::Value& target, const uft::Value& data) override;
  void startDocument() override;
  void startElement(const Node& node, const uft::Value& namespaceURI, const uft::Value& localName,
                    const uft::Value& prefix, AttributeCursor* attributes) override;
  void startEntityReference(const uft::Value& name) override;

  // The text written so far, as a string.
  void getResult(uft::Value* out) const;

  // Bytes appended at the end of one block that grows by realloc, so that a
  // large text is extended in place rather than copied at every growth.
  class Output {
   public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output();
    const char* data() const { return m_data; }
    size_t size() const { return m_size; }
    void append(const char* bytes, size_t count) {
      // Room is kept for one byte more, so that no copy goes to a null block.
      if (count >= m_capacity - m_size) grow(count);
      copy(m_data + m_size, bytes, count);
      m_size += count;
    }
    template <size_t N>
    void append(const char (&literal)[N]) {
      append(literal, N - 1);
    }
    // Appends the first count bytes (at most eight) of an eight-byte word.
    void appendWord(const char (&word)[8], size_t count) {
      if (sizeof word >= m_capacity - m_size) grow(sizeof word);
      std::memcpy(m_data + m_size, word, sizeof word);
      m_size += count;
    }
    void append(char byte) {
      if (m_size == m_capacity) grow(1);
      m_data[m_size++] = byte;
    }

   private:
    // Makes room for count more bytes; raises std::bad_alloc when memory
    // runs out.
    void grow(size_t count);
    // Most pieces are a few bytes long: they are moved as two overlapping
    // words of a fixed width instead of through a call.
    static void copy(char* to, const char* from, size_t count) {
      if (count > 16) {
        std::memcpy(to, from, count);
      } else if (count >= 8) {
        copyEnds<uint64_t>(to, from, count);
      } else if (count >= 4) {
        copyEnds<uint32_t>(to, from, count);
      } else if (count >= 2) {
        copyEnds<uint16_t>(to, from, count);
      } else if (count == 1) {
        *to = *from;
      }
    }
    // The first and the last sizeof(Word) bytes of count, at least that many.
    template <typename Word>
    static void copyEnds(char* to, const char* from, size_t count) {
      Word first, last;
      std::memcpy(&first, from, sizeof first);
      std::memcpy(&last, from + count - sizeof last, sizeof last);
      std::memcpy(to, &first, sizeof first);
      std::memcpy(to + count - sizeof last, &last, sizeof last);
    }

    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
  };

 private:
  // Keys, URIs and prefixes are atoms (the empty atom for none), so that
  // comparing two is comparing words and nothing is copied per tag.
  struct Binding {
    uft::Value key;  // a prefix, or "xmlns" for the default namespace
    uft::Value uri;
  };
  struct Renaming {
    size_t depth;
    uft::Value prefix;  // the generated prefix
    uft::Value stem;    // the generated prefix cut before its "_autogen_" part
  };
  // An open element: the name its start tag wrote, prefix (null when none)
  // and local name, and where its scope's bindings and renamings start.
  struct OpenTag {
    uft::Value prefix;
    uft::Value localName;
    size_t bindings;
    size_t renamings;
  };

  const uft::Value* boundURI(const uft::Value& key) const;
  const uft::Value& renamedPrefix(const uft::Value& namespaceURI, const uft::Value& prefix) const;
  void writeDeclaration(const uft::Value& key, const uft::Value& uri);
  void writeAttribute(const uft::Value& name, const uft::Value& value);

  // Binds key to uri in the innermost scope.
  void bind(const uft::Value& key, const uft::Value& uri);
  // Records a generated prefix for uri in the innermost scope (the first one
  // a scope makes for a URI holds within it).
  void rename(const uft::Value& uri, const uft::Value& prefix);
  // Closes the innermost scope and its bindings and renamings.
  void popScope();

  // The open elements, innermost last; the scope outside them all holds the
  // "xml" binding.
  std::vector<OpenTag> m_open;
  // The bindings made by every open scope, innermost scope's last, and the
  // URIs each scope renamed, in the same way.
  std::vector<Binding> m_bindings;
  std::vector<uft::Value> m_renamedURIs;
  // The bindings in force, innermost last, so that a lookup costs no walk
  // over the open elements: key to URIs, URI to renamings.
  std::unordered_map<uintptr_t, std::vector<uft::Value>> m_boundByKey;
  // The entry of m_boundByKey looked up last (entries are never erased).
  mutable uintptr_t m_lastKey = 0;
  mutable const std::vector<uft::Value>* m_lastBound = nullptr;
  std::unordered_map<uintptr_t, std::vector<Renaming>> m_renamedByURI;
  Output m_output;
  int32_t m_counter = 1;
  uft::Value m_defaultKey;  // "xmlns"
  uft::Value m_emptyAtom;
};

}  // namespace mdom
