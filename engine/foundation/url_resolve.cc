// Resolution of a URL reference against a base URL, the standard URI
// reference resolution (RFC 3986). The parts are stored decoded with ";params" split off the path, so the
// merge and the removal of dot segments work on the encoded path with its
// params ("/a/b;p"), where every '/' and ';' is a real separator, and the
// result is split and decoded again.

#include "foundation/url.h"

#include <string>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/url_internal.h"

namespace uft {

using namespace url_detail;

namespace {

// The encoded path followed by ";" and the encoded params when there are any.
std::string encodedPath(const URL& url) {
  std::string text;
  appendEncoded(url.path(), kEncodeKeepSeparators, &text);
  if (hasText(url.params())) {
    text.push_back(';');
    appendEncoded(url.params(), kEncodeComposed, &text);
  }
  return text;
}

bool hasAuthority(const URL& url) { return url_detail::hasAuthority(url.user(), url.host(), url.port()); }

// Drops the last segment of `output` and the '/' before it.
void dropLastSegment(std::string* output) {
  size_t slash = output->rfind('/');
  output->erase(slash == std::string::npos ? 0 : slash);
}

// The path without its dot segments: "." and ".." segments go; ".." never
// climbs above the root.
std::string removeDotSegments(const std::string& path) {
  std::string input = path;
  std::string output;
  while (!input.empty()) {
    if (input.compare(0, 3, "../") == 0) {
      input.erase(0, 3);
    } else if (input.compare(0, 2, "./") == 0) {
      input.erase(0, 2);
    } else if (input.compare(0, 3, "/./") == 0) {
      input.erase(0, 2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.compare(0, 4, "/../") == 0) {
      input.erase(0, 3);
      dropLastSegment(&output);
    } else if (input == "/..") {
      input = "/";
      dropLastSegment(&output);
    } else if (input == "." || input == "..") {
      input.clear();
    } else {
      size_t end = input.find('/', 1);
      if (end == std::string::npos) end = input.size();
      output.append(input, 0, end);
      input.erase(0, end);
    }
  }
  return output;
}

// A relative reference path merged with the base path: it replaces the base
// path's last segment ("/" + it when the base has an authority but no path).
std::string merge(const URL& base, const std::string& referencePath) {
  std::string basePath = encodedPath(base);
  if (hasAuthority(base) && basePath.empty()) return "/" + referencePath;
  size_t slash = basePath.rfind('/');
  if (slash == std::string::npos) return referencePath;
  return basePath.substr(0, slash + 1) + referencePath;
}

struct SplitPath {
  Value path;
  Value params;
};

// Splits an encoded "path;params" at its first ';' and decodes both.
SplitPath decodePath(const std::string& text) {
  size_t semi = text.find(';');
  if (semi == std::string::npos) semi = text.size();
  SplitPath split;
  split.path = decodedAtom(text.data(), semi, kDecodeKeepSeparators);
  split.params = semi < text.size()
                     ? decodedAtom(text.data() + semi + 1, text.size() - semi - 1, kDecodePlain)
                     : String::atomFromBytes("", 0);
  return split;
}

Value withAuthorityOf(const URL& authority, const Value& scheme, const SplitPath& path,
                      const Value& query, const Value& fragment) {
  return URL::create(scheme, authority.user(), authority.password(), authority.host(),
                     authority.port(), path.path, path.params, query, fragment);
}

// A URL read as "scheme:opaque text" (data:, mailto:, urn:...): its path is
// the text as written, never decoded.
bool isOpaque(const URL& url) {
  if (url.scheme().isNull() || url.scheme().atomIndex() == atoms::k_file || hasAuthority(url))
    return false;
  const Value& text = url.text();
  size_t skip = String::length(url.scheme()) + 1;
  return String::length(text) < skip + 2 || String::data(text)[skip] != '/' ||
         String::data(text)[skip + 1] != '/';
}

// The opaque base as written with the reference's query (when it has one)
// and fragment: nothing of the base is decoded and encoded again.
Value withQueryAndFragmentOf(const URL& base, const URL& reference) {
  std::string text(String::data(base.text()), String::length(base.text()));
  if (hasText(reference.query())) {
    size_t question = text.find('?', String::length(base.scheme()) + 1);
    text.erase(question == std::string::npos ? text.size() : question);
    text.push_back('?');
    text.append(String::data(reference.query()), String::length(reference.query()));
  }
  if (!reference.fragment().isNull()) {
    text.push_back('#');
    appendEncoded(reference.fragment(), kEncodeComposed, &text);
  }
  return URL::parse(String::fromBytes(text.data(), text.size()));
}

}  // namespace

Value URL::resolve(const Value& base, const Value& reference) {
  const URL& b = *fromValue(base);
  const URL& r = *fromValue(reference);
  if (!r.scheme().isNull()) {
    // An absolute reference: only a hierarchical path loses its dot segments.
    std::string path = encodedPath(r);
    if (path.empty() || path[0] != '/') return reference;
    std::string clean = removeDotSegments(path);
    if (clean == path) return reference;
    return withAuthorityOf(r, r.scheme(), decodePath(clean), r.query(), r.fragment());
  }
  if (hasAuthority(r)) {
    return withAuthorityOf(r, b.scheme(), decodePath(removeDotSegments(encodedPath(r))), r.query(),
                           r.fragment());
  }
  std::string path = encodedPath(r);
  if (path.empty() && isOpaque(b)) return withQueryAndFragmentOf(b, r);
  if (path.empty()) {
    SplitPath same{b.path(), b.params()};
    return withAuthorityOf(b, b.scheme(), same, hasText(r.query()) ? r.query() : b.query(),
                           r.fragment());
  }
  std::string target = path[0] == '/' ? removeDotSegments(path) : removeDotSegments(merge(b, path));
  return withAuthorityOf(b, b.scheme(), decodePath(target), r.query(), r.fragment());
}

}  // namespace uft
