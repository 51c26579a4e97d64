#pragma once

#include <cstdint>

#include "foundation/value.h"
#include "foundation/value_parsers.h"

namespace uft {

struct StructDescriptor;

// The engine's parsed URL: an immutable "URL" struct value whose payload is
// this class. Parts other than the query are stored percent-decoded; a path
// keeps "%2F" and "%00" encoded so that a decoded path never gains a separator
// or a NUL that the text did not have. Absent parts are the empty atom; the
// scheme is null for a relative reference.
//
// The text is the canonical composition of the parts without the fragment
// and without the password: a password reaches no printed form (text, string
// form, authority); code that needs it asks password().
//
// Every operation that returns a Value hands one reference to the caller.
// Nothing here reports errors: every byte string parses to some URL.
class URL {
 public:
  // Fills a payload in place from the given parts (one reference each) and
  // composes the text. `port` outside 0..65535 is stored as 0.
  URL(const Value& scheme, const Value& user, const Value& password, const Value& host,
      int32_t port, const Value& path, const Value& params, const Value& query,
      const Value& fragment);

  // A new URL value of the given parts (see the constructor).
  [[nodiscard]] static Value create(const Value& scheme, const Value& user, const Value& password,
                                    const Value& host, int32_t port, const Value& path,
                                    const Value& params, const Value& query,
                                    const Value& fragment);
  // The URL of a string's bytes. Forms: a relative reference (no scheme, or
  // a '/' or '#' before the first ':', or a one-letter scheme such as "C:"),
  // the "file" scheme, "scheme://authority/path;params?query#fragment", and
  // any other "scheme:opaque#fragment", whose text is kept as written.
  [[nodiscard]] static Value parse(const Value& string);
  // Parses NUL-terminated bytes into *out (assigned); returns the position
  // of the terminating NUL.
  static const char* parseCString(const char* text, Value* out);

  // Parts, with one more reference.
  [[nodiscard]] static Value scheme(const Value& url);
  [[nodiscard]] static Value user(const Value& url);
  [[nodiscard]] static Value password(const Value& url);
  [[nodiscard]] static Value host(const Value& url);
  [[nodiscard]] static Value path(const Value& url);
  [[nodiscard]] static Value params(const Value& url);
  [[nodiscard]] static Value query(const Value& url);
  [[nodiscard]] static Value fragment(const Value& url);
  [[nodiscard]] static Value text(const Value& url);
  [[nodiscard]] static int32_t port(const Value& url);
  [[nodiscard]] static bool hasScheme(const Value& url);
  // True for the empty reference and for a reference of only a fragment.
  [[nodiscard]] static bool isEmpty(const Value& url);
  // "user@host:port" (no password) as a string; the empty atom for null and
  // for a URL without a scheme.
  [[nodiscard]] static Value authority(const Value& url);

  // The reference resolved against the base by the standard URI reference
  // resolution (RFC 3986, with ";params" read as part of the last path segment). Both must be URL
  // values. ".." never climbs above the root of the path.
  [[nodiscard]] static Value resolve(const Value& base, const Value& reference);

  // `text` is a UTF-8 string or a StringBuffer value. Encoding writes bytes
  // below 0x21 or above 0x7E and any of # ? @ + % & ; ^ as "%XX" (uppercase
  // hex); `reserved` adds '/' and ':'. Decoding reads "%XX" escapes (a
  // malformed escape gives '?') and, when plusIsBlank (form and query text),
  // '+' as a blank. Both return the text's own string form when there is
  // nothing to change.
  [[nodiscard]] static Value percentEncode(const Value& text, bool reserved);
  [[nodiscard]] static Value percentDecode(const Value& text, bool plusIsBlank = false);

  // The atom of the canonical text of the parts (without fragment and
  // password): "scheme:", "//authority" when there is an authority or the
  // path is absolute, the path, ";params", "?query".
  [[nodiscard]] static Value composeText(const Value& scheme, const Value& user, const Value& host,
                                         int32_t port, const Value& path, const Value& params,
                                         const Value& query);
  // The text, then "#" and the encoded fragment when there is one.
  [[nodiscard]] static Value toString(const Value& url);
  // The URL parser that the attribute configurations install.
  [[nodiscard]] static ValueParser* valueParser();

  // The payload of a URL value, else null.
  [[nodiscard]] static const URL* fromValue(const Value& url);
  static const StructDescriptor* descriptor();

  const Value& scheme() const { return m_scheme; }
  const Value& user() const { return m_user; }
  const Value& password() const { return m_password; }
  const Value& host() const { return m_host; }
  int32_t port() const { return m_port; }
  const Value& path() const { return m_path; }
  const Value& params() const { return m_params; }
  const Value& query() const { return m_query; }
  const Value& fragment() const { return m_fragment; }
  const Value& text() const { return m_text; }

 private:
  friend struct URLDescriptor;
  friend struct URLBuilder;
  URL() = default;
  URL(const URL& other) = default;

  Value m_scheme;  // null for a relative reference
  Value m_user;
  Value m_password;
  Value m_host;
  int32_t m_port = 0;
  Value m_path;
  Value m_params;
  Value m_query;  // as written: never decoded
  Value m_fragment;
  Value m_text;
};

// The value parser of URL-valued attributes: parse gives the URL of the
// text's string form (cut at its first NUL); every first byte is accepted.
class URLParser final : public ValueParser {
 public:
  [[nodiscard]] Value parse(ParseContext* context, const Value& text) const override;
  [[nodiscard]] const char* firstChars() const override { return nullptr; }
};

}  // namespace uft
