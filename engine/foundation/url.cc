#include "foundation/url.h"

#include <cstring>
#include <new>
#include <string>

#include "foundation/percent_decoding.h"
#include "foundation/predefined_atoms.h"
#include "foundation/scanner.h"
#include "foundation/string.h"
#include "foundation/string_buffer.h"
#include "foundation/struct_descriptor.h"
#include "foundation/url_internal.h"

namespace uft {

using namespace url_detail;

namespace {

constexpr int32_t kMaxPort = 65535;

// The bytes of a string or string buffer, or of another value's string form
// (kept alive in `owner`).
struct Text {
  explicit Text(const Value& value) {
    if (StringBuffer::isStringBuffer(value)) {
      bytes = StringBuffer::chars(value);
      length = StringBuffer::length(value);
      owner = value;
      return;
    }
    owner = value.isString() ? value : value.toString();
    bytes = String::data(owner);
    length = String::length(owner);
  }
  // A string of these bytes: the owner itself when it is that string.
  Value toStringValue() const {
    return owner.isString() ? owner : String::fromBytes(bytes, length);
  }

  Value owner;
  const char* bytes = nullptr;
  size_t length = 0;
};

bool needsEscape(unsigned char c, unsigned flags) {
  if (c < 0x21 || c > 0x7E) return true;
  switch (c) {
    case '#': case '?': case '@': case '%': case '&': case ';': case '^':
      return true;
    case '+':
      return (flags & kEncodePlus) != 0;
    case '/': case ':':
      return (flags & kEncodeReserved) != 0;
    default:
      return false;
  }
}

bool isEscaped(const char* bytes, size_t length, size_t i, unsigned flags) {
  if ((flags & kEncodeKeepSeparators) && isSeparatorEscape(bytes + i, bytes + length)) return false;
  return needsEscape(static_cast<unsigned char>(bytes[i]), flags);
}

Value emptyAtom() { return predefinedAtom(atoms::kEmptyString); }

Value atomOf(const char* bytes, size_t length) { return String::atomFromBytes(bytes, length); }

Value atomOf(const std::string& text) { return atomOf(text.data(), text.size()); }

// The index of the first byte of `set` in [from, to), or `to`.
size_t findAny(const char* bytes, size_t from, size_t to, const char* set) {
  for (size_t i = from; i < to; ++i) {
    if (std::strchr(set, bytes[i]) != nullptr && bytes[i] != '\0') return i;
  }
  return to;
}

// A port number: decimal digits after an optional sign, read up to the first
// other byte; 0 when there is none or it lies outside 0..65535.
int32_t parsePort(const std::string& text) {
  int32_t port = 0;
  const char* begin = text.data();
  if (parseInt(begin, &port, begin + text.size()) == begin) return 0;
  return port >= 0 && port <= kMaxPort ? port : 0;
}

bool startsWith(const Value& part, const char* prefix) {
  return part.isString() && String::startsWithCString(part, prefix);
}

void appendAuthority(const Value& user, const Value& host, int32_t port, unsigned userFlags,
                     std::string* out) {
  if (hasText(user)) {
    appendEncoded(user, userFlags, out);
    out->push_back('@');
  }
  // A ':' or '/' that the host holds would read back as a port or a path:
  // escaped, except in a bracketed IPv6 literal.
  bool bracketed = false;
  if (hasText(host) && String::data(host)[0] == '[') {
    const char* close = static_cast<const char*>(
        std::memchr(String::data(host), ']', String::length(host)));
    bracketed = close == String::data(host) + String::length(host) - 1;
  }
  appendEncoded(host, bracketed ? kEncodeComposed : kEncodeReserved, out);
  if (port != 0) {
    out->push_back(':');
    out->append(std::to_string(port));
  }
}

Value urlToString(const StructDescriptor*, void* payload) {
  return URL::toString(Value::fromPayload(payload));
}

bool urlQuery(const StructDescriptor*, void* payload, const Value& iface, void* out) {
  AtomIndex index = iface.toString().atomIndex();
  if (index != atoms::k_xpath__XPathExpression &&
      index != atoms::k_xpath__XPathExpressionOrSimpleType) {
    return false;
  }
  if (out != nullptr) static_cast<Value*>(out)->assign(Value::fromPayload(payload));
  return true;
}

}  // namespace

// The parser state: the input bytes and the parts found so far.
struct URLBuilder {
  explicit URLBuilder(const Value& input) : text(input), bytes(text.bytes), length(text.length) {
    url.m_user = emptyAtom();
    url.m_password = emptyAtom();
    url.m_host = emptyAtom();
    url.m_path = emptyAtom();
    url.m_params = emptyAtom();
    url.m_query = emptyAtom();
    url.m_fragment = emptyAtom();
  }

  Value parse() {
    size_t colon = findAny(bytes, 0, length, ":");
    size_t slash = findAny(bytes, 0, length, "/");
    size_t hash = findAny(bytes, 0, length, "#");
    // No scheme: no ':', a drive letter ("C:/", "C:\\"), a '/' or '#' before
    // the first ':', or text before it that is no scheme (a letter, then
    // letters, digits, '+', '-' and '.'), so that a printed scheme always
    // reads back as itself.
    bool driveLetter = colon == 1 && colon + 1 < length && (bytes[2] == '/' || bytes[2] == '\\');
    if (colon == length || driveLetter || slash < colon || hash < colon ||
        !isScheme(bytes, colon)) {
      parseRelative();
    } else {
      url.m_scheme = atomOf(bytes, colon);
      if (url.m_scheme.word() == predefinedAtomBareWord(atoms::k_file)) {
        parseFile();
      } else if (colon + 2 < length && bytes[colon + 1] == '/' && bytes[colon + 2] == '/') {
        parseAuthority(colon + 3);
        parsePathAndAfter(authorityEnd);
      } else {
        parseOpaque(colon);
        return finish(false);
      }
    }
    return finish(true);
  }

  // "//authority" starts a network-path reference; anything else is a path.
  void parseRelative() {
    size_t pathStart = 0;
    if (length >= 2 && bytes[0] == '/' && bytes[1] == '/') {
      parseAuthority(2);
      pathStart = authorityEnd;
    }
    parsePathAndAfter(pathStart);
    // "C:/dir" names a drive: the path gets a leading '/'.
    if (pathStart == 0 && length > 2 && isAsciiLetter(bytes[0]) && bytes[1] == ':' &&
        bytes[2] == '/') {
      std::string path = "/";
      path.append(String::data(url.m_path), String::length(url.m_path));
      url.m_path = atomOf(path);
    }
  }

  static bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

  static bool isScheme(const char* text, size_t length) {
    if (length == 0 || !isAsciiLetter(text[0])) return false;
    for (size_t i = 1; i < length; ++i) {
      char c = text[i];
      if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
        return false;
    }
    return true;
  }

  // "file:": everything up to '#' is the path; "file:///a" and "file:/a"
  // both have the path "/a"; "file://host/a" keeps its host. A host is read
  // only when the authority ends at a '/', so the printed form (host, then a
  // path starting with '/') reads back as itself; "file://h#x/y" and
  // "file://h?q/x" are paths.
  void parseFile() {
    size_t start = 5;
    size_t hostEnd = length > 7 ? findAny(bytes, 7, length, "/?#") : length;
    if (hostEnd < length && bytes[hostEnd] == '/' && bytes[5] == '/' && bytes[6] == '/') {
      start = 7;
      if (bytes[7] != '/') {
        parseAuthority(7);
        start = authorityEnd;
      }
    }
    size_t hash = findAny(bytes, start, length, "#");
    url.m_path = decodedAtom(bytes + start, hash - start, kDecodeKeepSeparators);
    parseFragment(hash);
  }

  // [from, authorityEnd) is "user:password@host:port"; it ends at the first
  // '/', '?' or '#'. A bracketed host ("[::1]") is kept whole.
  void parseAuthority(size_t from) {
    authorityEnd = findAny(bytes, from, length, "/?#");
    size_t at = findAny(bytes, from, authorityEnd, "@");
    size_t hostStart = from;
    if (at < authorityEnd) {
      size_t userColon = findAny(bytes, from, at, ":");
      url.m_user = decodedAtom(bytes + from, userColon - from, kDecodePlain);
      if (userColon < at) {
        url.m_password = decodedAtom(bytes + userColon + 1, at - userColon - 1, kDecodePlain);
      }
      hostStart = at + 1;
    }
    size_t portSearch = hostStart;
    if (hostStart < authorityEnd && bytes[hostStart] == '[') {
      size_t close = findAny(bytes, hostStart, authorityEnd, "]");
      if (close < authorityEnd) portSearch = close + 1;
    }
    size_t portColon = findAny(bytes, portSearch, authorityEnd, ":");
    url.m_host = decodedAtom(bytes + hostStart, portColon - hostStart, kDecodePlain);
    if (portColon < authorityEnd) {
      std::string port;
      if (!decodeInto(bytes + portColon + 1, authorityEnd - portColon - 1, kDecodePlain, &port)) {
        port.assign(bytes + portColon + 1, authorityEnd - portColon - 1);
      }
      url.m_port = parsePort(port);
    }
  }

  // path;params?query#fragment from `from` on.
  void parsePathAndAfter(size_t from) {
    size_t hash = findAny(bytes, from, length, "#");
    size_t q = findAny(bytes, from, hash, "?");
    size_t semi = findAny(bytes, from, q, ";");
    url.m_path = decodedAtom(bytes + from, semi - from, kDecodeKeepSeparators);
    if (semi < q) url.m_params = decodedAtom(bytes + semi + 1, q - semi - 1, kDecodePlain);
    if (q < hash) url.m_query = atomOf(bytes + q + 1, hash - q - 1);
    parseFragment(hash);
  }

  void parseFragment(size_t hash) {
    if (hash < length) url.m_fragment = decodedAtom(bytes + hash + 1, length - hash - 1, kDecodePlain);
  }

  // "scheme:anything#fragment": the text is kept as written.
  void parseOpaque(size_t colon) {
    size_t hash = findAny(bytes, colon + 1, length, "#");
    url.m_path = atomOf(bytes + colon + 1, hash - colon - 1);
    url.m_text = atomOf(bytes, hash);
    parseFragment(hash);
  }

  Value finish(bool compose) {
    if (compose) {
      url.m_text = URL::composeText(url.m_scheme, url.m_user, url.m_host, url.m_port, url.m_path,
                                    url.m_params, url.m_query);
    }
    Value result;
    new (result.allocStruct(URL::descriptor())) URL(url);
    return result;
  }

  Text text;
  const char* bytes;
  size_t length;
  size_t authorityEnd = 0;
  URL url;
};

// The descriptor's callbacks reach the private copy constructor.
struct URLDescriptor {
  static void destroy(const StructDescriptor*, void* payload) { static_cast<URL*>(payload)->~URL(); }
  static void copy(const StructDescriptor*, void* destination, const void* source) {
    new (destination) URL(*static_cast<const URL*>(source));
  }
  static constexpr StructDescriptor kRecord = {sizeof(URL), "URL", destroy, copy, urlToString,
                                                urlQuery, StructDescriptor::defaultWeakSlot,
                                                nullptr, 0};
};

namespace url_detail {

bool hasText(const Value& part) { return part.isString() && String::length(part) != 0; }

bool hasAuthority(const Value& user, const Value& host, int32_t port) {
  return hasText(user) || hasText(host) || port != 0;
}

bool decodeInto(const char* bytes, size_t length, unsigned flags, std::string* out) {
  bool plus = (flags & kDecodePlusAsBlank) != 0;
  size_t i = 0;
  while (i < length && bytes[i] != '%' && !(plus && bytes[i] == '+')) ++i;
  if (i == length) return false;
  const PercentDecoding how = {plus, LoneEscape::kReplace, false,
                               (flags & kDecodeKeepSeparators) != 0};
  return percentDecodeAppend(bytes, length, how, out);  // never fails with kReplace
}

bool encodeInto(const char* bytes, size_t length, unsigned flags, std::string* out) {
  size_t i = 0;
  while (i < length && !isEscaped(bytes, length, i, flags)) ++i;
  if (i == length) return false;
  static const char kHex[] = "0123456789ABCDEF";
  out->append(bytes, i);
  for (; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (isEscaped(bytes, length, i, flags)) {
      out->push_back('%');
      out->push_back(kHex[c >> 4]);
      out->push_back(kHex[c & 15]);
    } else {
      out->push_back(static_cast<char>(c));
    }
  }
  return true;
}

Value decodedAtom(const char* bytes, size_t length, unsigned flags) {
  std::string decoded;
  if (!decodeInto(bytes, length, flags, &decoded)) return atomOf(bytes, length);
  return atomOf(decoded);
}

void appendEncoded(const Value& part, unsigned flags, std::string* out) {
  if (!part.isString()) return;
  const char* bytes = String::data(part);
  size_t length = String::length(part);
  if (!encodeInto(bytes, length, flags, out)) out->append(bytes, length);
}

}  // namespace url_detail

URL::URL(const Value& scheme, const Value& user, const Value& password, const Value& host,
         int32_t port, const Value& path, const Value& params, const Value& query,
         const Value& fragment)
    : m_scheme(scheme),
      m_user(user),
      m_password(password),
      m_host(host),
      m_port(port >= 0 && port <= kMaxPort ? port : 0),
      m_path(path),
      m_params(params),
      m_query(query),
      m_fragment(fragment),
      m_text(composeText(scheme, user, host, m_port, path, params, query)) {}

const StructDescriptor* URL::descriptor() { return &URLDescriptor::kRecord; }

const URL* URL::fromValue(const Value& url) {
  return url.isStructOf(descriptor()) ? static_cast<const URL*>(url.payload()) : nullptr;
}

Value URL::create(const Value& scheme, const Value& user, const Value& password,
                  const Value& host, int32_t port, const Value& path, const Value& params,
                  const Value& query, const Value& fragment) {
  Value result;
  new (result.allocStruct(descriptor()))
      URL(scheme, user, password, host, port, path, params, query, fragment);
  return result;
}

Value URL::parse(const Value& string) { return URLBuilder(string).parse(); }

const char* URL::parseCString(const char* text, Value* out) {
  Value string = String::fromCString(text);
  *out = parse(string);
  return text + String::length(string);
}

Value URL::scheme(const Value& url) { return fromValue(url)->m_scheme; }
Value URL::user(const Value& url) { return fromValue(url)->m_user; }
Value URL::password(const Value& url) { return fromValue(url)->m_password; }
Value URL::host(const Value& url) { return fromValue(url)->m_host; }
Value URL::path(const Value& url) { return fromValue(url)->m_path; }
Value URL::params(const Value& url) { return fromValue(url)->m_params; }
Value URL::query(const Value& url) { return fromValue(url)->m_query; }
Value URL::fragment(const Value& url) { return fromValue(url)->m_fragment; }
Value URL::text(const Value& url) { return fromValue(url)->m_text; }
int32_t URL::port(const Value& url) { return fromValue(url)->m_port; }
bool URL::hasScheme(const Value& url) { return !fromValue(url)->m_scheme.isNull(); }
bool URL::isEmpty(const Value& url) { return !hasText(fromValue(url)->m_text); }

Value URL::authority(const Value& url) {
  const URL* parts = fromValue(url);
  if (parts == nullptr || parts->m_scheme.isNull()) return emptyAtom();
  std::string text;
  appendAuthority(parts->m_user, parts->m_host, parts->m_port, kEncodeComposed, &text);
  return String::fromBytes(text.data(), text.size());
}

Value URL::percentEncode(const Value& text, bool reserved) {
  Text in(text);
  std::string encoded;
  if (!encodeInto(in.bytes, in.length, kEncodePlus | (reserved ? kEncodeReserved : 0u), &encoded)) {
    return in.toStringValue();
  }
  return String::fromBytes(encoded.data(), encoded.size());
}

Value URL::percentDecode(const Value& text, bool plusIsBlank) {
  Text in(text);
  std::string decoded;
  if (!decodeInto(in.bytes, in.length, plusIsBlank ? kDecodePlusAsBlank : kDecodePlain, &decoded)) {
    return in.toStringValue();
  }
  return String::fromBytes(decoded.data(), decoded.size());
}

namespace {

// A relative path whose first segment holds ':' would read back as a scheme:
// those colons are written escaped. Only a drive letter before a backslash
// ("C:\\") reads back as the same path and stays; "C:/" would read back with
// a leading '/', so its colon is escaped too.
void escapeFirstSegmentColons(std::string* text, size_t from) {
  const std::string& t = *text;
  if (t.size() > from + 2 && t[from + 1] == ':' && t[from + 2] == '\\') return;
  size_t end = text->find('/', from);
  if (end == std::string::npos) end = text->size();
  for (size_t i = from; i < end; ++i) {
    if ((*text)[i] != ':') continue;
    text->replace(i, 1, "%3A");
    end += 2;
    i += 2;
  }
}

}  // namespace

Value URL::composeText(const Value& scheme, const Value& user, const Value& host, int32_t port,
                       const Value& path, const Value& params, const Value& query) {
  std::string text;
  if (!scheme.isNull()) {
    // Written as is: a parsed scheme holds only letters, digits, '+', '-'
    // and '.', and escapes would make another scheme when read back.
    text.append(String::data(scheme), String::length(scheme));
    text.push_back(':');
  }
  bool authority = hasAuthority(user, host, port);
  // A path that starts with "//" needs an authority in front of it, even an
  // empty one, or it would read as one; so does an absolute path after a
  // scheme ("file:///a").
  if (authority || startsWith(path, "//") || (!scheme.isNull() && startsWith(path, "/"))) {
    text.append("//");
    appendAuthority(user, host, port, kEncodeReserved, &text);
    if (authority && hasText(path) && !startsWith(path, "/")) text.push_back('/');
  }
  size_t pathStart = text.size();
  appendEncoded(path, kEncodeKeepSeparators, &text);
  if (scheme.isNull() && !authority) escapeFirstSegmentColons(&text, pathStart);
  if (hasText(params)) {
    text.push_back(';');
    appendEncoded(params, kEncodeComposed, &text);
  }
  if (hasText(query)) {
    text.push_back('?');
    text.append(String::data(query), String::length(query));
  }
  return atomOf(text);
}

Value URL::toString(const Value& url) {
  const URL* parts = fromValue(url);
  if (!hasText(parts->m_fragment)) return parts->m_text;
  std::string text(String::data(parts->m_text), String::length(parts->m_text));
  text.push_back('#');
  appendEncoded(parts->m_fragment, kEncodeComposed, &text);
  return String::fromBytes(text.data(), text.size());
}

ValueParser* URL::valueParser() {
  static URLParser parser;
  return &parser;
}

Value URLParser::parse(ParseContext*, const Value& text) const {
  Value form = text.toString();
  return URL::parse(String::fromCString(String::data(form)));
}

}  // namespace uft
