#pragma once

namespace uft {
class Value;
}

namespace mdom {

class ParseError;

// Supplies the bytes of external entities (such as an external DTD subset)
// while a document is parsed.
class EntityResolver {
 public:
  virtual ~EntityResolver() = default;
  // Sets result to the entity's bytes (a buffer Value, or any Value whose
  // string form is the entity text), or to null when it has nothing.
  virtual void resolve(uft::Value* result, const uft::Value& publicId,
                       const uft::Value& systemURL) = 0;
  // Sets result (null on entry) to the namespace, an atom, of an unprefixed
  // document element named localName that declares no default namespace,
  // as a DTD's fixed xmlns attribute gives it; left null, the element stays
  // in no namespace.
  virtual void rootNamespace(uft::Value* /*result*/, const uft::Value& /*localName*/) {}
};

// The XML input facet of a document ("mdom::DataSink"). Calling order:
// begin(url), write(url, bytes, n, ...) once or more, then write(url,
// nullptr, 0, ...) to end the input.
class DataSink {
 public:
  // Announces the URL of the document about to be written.
  virtual void begin(const uft::Value* url) = 0;
  // Feeds bytes of the document registered under url (null: the main
  // document). A length of 0 ends the input. On failure returns false and,
  // when error is given, stores the report there. resolver (may be null)
  // serves the external entities met during this call.
  virtual bool write(const uft::Value* url, const char* bytes, int length, ParseError* error,
                     EntityResolver* resolver) = 0;

 protected:
  ~DataSink() = default;
};

}  // namespace mdom
