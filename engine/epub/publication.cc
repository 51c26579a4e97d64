/*
 * Builds a Publication out of an archive's package files in one pass, run by read. The container
 * gives the path of the package document, whose manifest fills m_manifest and the two index maps;
 * the spine, the NCX, the navigation document and the page list are then found through them, so
 * the order of the steps matters. Links between files become entry names through resolvePath, and
 * lookups go by those names. Problems gather as strings whose first letter is a severity, and only
 * a failure of the container or the package document makes read return null.
 */
#include "epub/publication.h"

#include <algorithm>
#include <utility>

#include "dom/metadata_reader.h"
#include "dom/traversal.h"
#include "epub/package_xml_internal.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "platform/metadata.h"

namespace package {

namespace {

constexpr const char* kContainerPath = "META-INF/container.xml";
constexpr const char* kEncryptionPath = "META-INF/encryption.xml";
constexpr const char* kPackageMediaType = "application/oebps-package+xml";
constexpr const char* kFontObfuscation = "http://www.idpf.org/2008/embedding";
constexpr const char* kNcxMediaType = "application/x-dtbncx+xml";

// True when a space-separated list holds the token.
bool hasToken(const std::string& list, const std::string& token) {
  // Whole tokens are compared, so "nav" is found in "scripted nav" but not in "navigation". A last
  // token with no blank after it ends at the list's size, since min turns npos into that.
  for (size_t at = 0; at < list.size();) {
    const size_t start = list.find_first_not_of(" \t\n\r", at);
    if (start == std::string::npos) break;
    const size_t end = std::min(list.find_first_of(" \t\n\r", start), list.size());
    if (list.compare(start, end - start, token) == 0) return true;
    at = end;
  }
  return false;
}

// The first descendant element of that local name whose epub:type holds
// the token, in document order; a null node when none.
mdom::Node descendantOfType(const mdom::Node& parent, const char* localName, const char* type) {
  static const uft::Value typeName = uft::QName::create(
      uft::predefinedAtom(uft::atoms::kNsOps), uft::String::atomFromCString(""),
      uft::String::atomFromCString("type"));
  if (parent.isNull()) return mdom::Node();
  mdom::Node child = parent;
  for (child.traversal()->moveToChild(child, 0, true); !child.isNull();
       child.traversal()->moveToSibling(child, 1, true)) {
    uft::Value value;
    child.traversal()->getAttribute(&value, child, typeName);
    // An element is tested before its descendants, which gives document order: an outer match wins
    // over one nested in it.
    if (localNameOf(child) == localName && hasToken(stringOf(value.toStringKeepNull()), type)) {
      return child;
    }
    mdom::Node below = descendantOfType(child, localName, type);
    if (!below.isNull()) return below;
  }
  return mdom::Node();
}

// The links of a page list's pages: an NCX pageList's pageTarget content
// src, a navigation document's page-list nav's ol/li/a href.
std::vector<std::string> pageLinks(const mdom::Node& list, bool ncx) {
  std::vector<std::string> links;
  if (ncx) {
    for (const mdom::Node& page : childrenNamed(list, "pageTarget")) {
      links.push_back(attributeOf(childNamed(page, "content"), "src"));
    }
  } else {
    for (const mdom::Node& page : childrenNamed(childNamed(list, "ol"), "li")) {
      links.push_back(attributeOf(childNamed(page, "a"), "href"));
    }
  }
  return links;
}

uft::Value stringValue(const std::string& text) {
  return uft::String::fromBytes(text.data(), text.size());
}

// The parsed entry, or null with a problem of the given severity letter.
std::shared_ptr<XmlFile> readXmlEntry(const zip::Archive& archive, const std::string& path,
                                      const std::string& url, char severity,
                                      std::vector<std::string>* problems) {
  const zip::Entry* entry = archive.find(path);
  if (entry == nullptr) {
    problems->push_back(std::string(1, severity) + "_PKG_MISSING_FILE " + url + " " + path);
    return nullptr;
  }
  std::string error;
  dp::Data bytes = archive.read(*entry, &error);
  // Two problems are recorded here: the archive's own error, which tells why, then the
  // package-level one, which carries the severity the caller chose.
  if (bytes.isNull()) {
    problems->push_back(error);
    problems->push_back(std::string(1, severity) + "_PKG_UNREADABLE_FILE " + url + " " + path);
    return nullptr;
  }
  auto file = parseXml(bytes, url + "/" + stringOf(uft::URL::percentEncode(stringValue(path), false)),
                       &error);
  if (file == nullptr) {
    problems->push_back(std::string(1, severity) + "_PKG_BAD_XML " + url + " " + path + " " +
                        error);
  }
  return file;
}

}  // namespace

// Works by URL resolution instead of string joining, so "..", escapes and fragments follow URL
// rules. From "OEBPS/content.opf", the href "text/ch%201.xhtml#p2" resolves to
// /OEBPS/text/ch%201.xhtml; the result is "OEBPS/text/ch 1.xhtml", with the fragment "p2". An
// empty href designates the file `from` itself.
std::string Publication::resolvePath(const std::string& from, const std::string& href,
                                     std::string* fragment) {
  // Entry names resolve as the paths of one file-URL tree rooted at the
  // package root.
  uft::Value base = uft::URL::parse(
      stringValue("file:///" + stringOf(uft::URL::percentEncode(stringValue(from), false))));
  uft::Value resolved = uft::URL::resolve(base, uft::URL::parse(stringValue(href)));
  if (fragment != nullptr) *fragment = stringOf(uft::URL::fragment(resolved));
  std::string path = stringOf(uft::URL::path(resolved));
  // Entry names have no leading slash, so the one of the URL path is dropped; the root itself
  // comes out as an empty string.
  return path.empty() || path[0] != '/' ? path : path.substr(1);
}

std::unique_ptr<Publication> Publication::read(const std::shared_ptr<const zip::Archive>& archive,
                                               const std::string& packageURL,
                                               std::vector<std::string>* problems) {
  std::unique_ptr<Publication> publication(new Publication());
  publication->m_url = packageURL;
  if (!publication->readContainer(*archive, problems)) return nullptr;
  if (!publication->readPackage(*archive, problems)) return nullptr;
  // From here on nothing is fatal. The NCX and navigation readers need the manifest, and
  // choosePageList needs both documents and the spine, so it must follow them.
  publication->readNCX(*archive, problems);
  publication->readNavigation(*archive, problems);
  publication->choosePageList();
  publication->readEncryption(*archive, problems);
  return publication;
}

bool Publication::readContainer(const zip::Archive& archive, std::vector<std::string>* problems) {
  auto container = readXmlEntry(archive, kContainerPath, m_url, 'F', problems);
  if (container == nullptr) return false;
  // The first package document among the rootfiles (others may name other
  // renditions or formats), else the first rootfile.
  std::vector<mdom::Node> rootfiles =
      childrenNamed(childNamed(container->root, "rootfiles"), "rootfile");
  mdom::Node rootfile = rootfiles.empty() ? mdom::Node() : rootfiles.front();
  for (const mdom::Node& candidate : rootfiles) {
    if (attributeOf(candidate, "media-type") == kPackageMediaType) {
      rootfile = candidate;
      break;
    }
  }
  // full-path counts from the package root, not from META-INF, hence the empty base. An empty
  // full-path resolves to the root and so comes out empty, which is reported as missing.
  m_packagePath = resolvePath("", attributeOf(rootfile, "full-path"));
  if (m_packagePath.empty()) {
    problems->push_back("F_PKG_MISSING_ATTR " + m_url + " rootfile full-path");
    return false;
  }
  return true;
}

bool Publication::readPackage(const zip::Archive& archive, std::vector<std::string>* problems) {
  auto opf = readXmlEntry(archive, m_packagePath, m_url, 'F', problems);
  if (opf == nullptr) return false;
  // The order matters: readSpine looks its ids up in the map that readManifest fills, and
  // readMetadata falls back on the direction that readSpine stores.
  readManifest(opf->root, problems);
  readSpine(opf->root, problems);
  readMetadata(opf->root, problems);
  return true;
}

void Publication::readManifest(const mdom::Node& package, std::vector<std::string>* problems) {
  for (const mdom::Node& element : childrenNamed(childNamed(package, "manifest"), "item")) {
    ManifestItem item;
    item.id = attributeOf(element, "id");
    item.href = attributeOf(element, "href");
    item.mediaType = attributeOf(element, "media-type");
    item.properties = attributeOf(element, "properties");
    if (!hasAttribute(element, "href")) {
      problems->push_back("E_PKG_MISSING_ATTR " + m_url + " item href");
      continue;
    }
    if (item.id.empty()) {
      problems->push_back("E_PKG_MISSING_ATTR " + m_url + " item id");
      continue;
    }
    item.path = resolvePath(m_packagePath, item.href);
    // Both maps store the position the item is about to take, an index because the vector may move
    // its elements as it grows. emplace leaves an existing key alone, so of two items with the
    // same id or path the first is the one found, though both stay in the manifest.
    m_byId.emplace(item.id, m_manifest.size());
    m_byPath.emplace(item.path, m_manifest.size());
    m_manifest.push_back(std::move(item));
  }
}

void Publication::readSpine(const mdom::Node& package, std::vector<std::string>* problems) {
  mdom::Node spine = childNamed(package, "spine");
  m_tocId = attributeOf(spine, "toc");
  m_direction = attributeOf(spine, "page-progression-direction");
  // The attribute holds a manifest id. No item has an empty id, so a missing attribute or an
  // unknown id leaves m_pageMapPath empty and the choice to choosePageList.
  const ManifestItem* pageMap = itemWithId(attributeOf(spine, "page-map"));
  if (pageMap != nullptr) m_pageMapPath = pageMap->path;
  // The package's layout, which an item's own properties override.
  bool prePaginated = false;
  for (const mdom::Node& meta : childrenNamed(childNamed(package, "metadata"), "meta")) {
    if (attributeOf(meta, "property") == "rendition:layout") prePaginated = hasToken(textOf(meta), "pre-paginated");
  }
  for (const mdom::Node& element : childrenNamed(spine, "itemref")) {
    std::string idref = attributeOf(element, "idref");
    auto found = m_byId.find(idref);
    // A reference to an unknown id is reported and dropped, so positions in m_spine count only the
    // itemrefs that resolved.
    if (found == m_byId.end()) {
      problems->push_back("E_PKG_BAD_IDREF " + m_url + " itemref " + idref);
      continue;
    }
    const std::string properties = attributeOf(element, "properties");
    // With a pre-paginated package, an itemref without a layout token is fixed and one with
    // rendition:layout-reflowable is not; the item's own pre-paginated token is tested first and
    // wins if both are given.
    const bool fixed = hasToken(properties, "rendition:layout-pre-paginated") ||
                       (prePaginated && !hasToken(properties, "rendition:layout-reflowable"));
    m_spine.push_back({found->second, attributeOf(element, "linear") != "no", fixed});
  }
}

void Publication::readMetadata(const mdom::Node& package, std::vector<std::string>* problems) {
  m_metadata = meta::Metadata::create();
  meta::MetadataReader::read(childNamed(package, "metadata"), m_metadata);
  uft::Value direction = uft::predefinedAtom(uft::atoms::k_page_progression_direction);
  if (!m_direction.empty() && meta::Metadata::count(m_metadata, direction) == 0) {
    meta::Metadata::addEntry(m_metadata, meta::Entry::create(direction, stringValue(m_direction)));
  }
  for (uft::AtomIndex required : {uft::atoms::k_DC_title, uft::atoms::k_DC_identifier}) {
    if (meta::Metadata::count(m_metadata, uft::predefinedAtom(required)) == 0) {
      problems->push_back("W_PKG_MISSING_METADATA " + m_url + " " +
                          uft::predefinedAtomText(required));
    }
  }
  // The unique identifier: the identifier whose id the package names, else
  // the first one.
  std::string wanted = attributeOf(package, "unique-identifier");
  uft::Value name = uft::predefinedAtom(uft::atoms::k_DC_identifier);
  uft::Value idName = uft::predefinedAtom(uft::atoms::k_id);
  for (uint32_t i = 0, n = meta::Metadata::count(m_metadata, name); i < n; ++i) {
    const meta::Entry* entry = meta::Entry::fromValue(meta::Metadata::getValue(m_metadata, name, i));
    // Entry 0 is taken provisionally and a later match replaces it: with ids "isbn" and "uuid" and
    // "uuid" wanted, the first pass stores the isbn value and the second overwrites it.
    if (i == 0 || stringOf(entry->getAttribute(uft::Value(), idName)) == wanted) {
      m_uniqueIdentifier = stringOf(entry->value());
    }
  }
}

void Publication::readNCX(const zip::Archive& archive, std::vector<std::string>* problems) {
  const ManifestItem* item = nullptr;
  if (!m_tocId.empty()) {
    item = itemWithId(m_tocId);
    // A toc reference that leads nowhere is reported and ends the search; the manifest is scanned
    // only when the spine names no NCX.
    if (item == nullptr) problems->push_back("E_PKG_BAD_IDREF " + m_url + " toc " + m_tocId);
  } else {
    // EPUB 3 makes the spine's reference optional: an NCX of the manifest.
    for (const ManifestItem& candidate : m_manifest) {
      if (candidate.mediaType == kNcxMediaType) {
        item = &candidate;
        break;
      }
    }
  }
  if (item == nullptr) return;
  m_ncx = readXmlEntry(archive, item->path, m_url, 'E', problems);
  if (m_ncx != nullptr) m_ncxPath = item->path;
}

void Publication::readNavigation(const zip::Archive& archive, std::vector<std::string>* problems) {
  for (const ManifestItem& item : m_manifest) {
    if (!hasToken(item.properties, "nav")) continue;
    m_nav = readXmlEntry(archive, item.path, m_url, 'W', problems);
    if (m_nav != nullptr) m_navPath = item.path;
    // The first nav item decides, even when it cannot be read; a second one is not tried.
    return;
  }
}

void Publication::choosePageList() {
  if (!m_pageMapPath.empty()) return;
  if (m_ncx != nullptr && leadsIntoSpine(pageLinks(childNamed(m_ncx->root, "pageList"), true), m_ncxPath)) {
    m_pageMapPath = m_ncxPath;
  } else if (m_nav != nullptr && leadsIntoSpine(pageLinks(navigationList("page-list"), false), m_navPath)) {
    m_pageMapPath = m_navPath;
  }
}

bool Publication::leadsIntoSpine(const std::vector<std::string>& links, const std::string& from) const {
  for (const std::string& link : links) {
    // An empty link would resolve to the list's own file, and a navigation document that is itself
    // in the spine would then pass as a page.
    if (link.empty()) continue;
    const ManifestItem* item = itemAtPath(resolvePath(from, link));
    for (const SpineItem& spineItem : m_spine) {
      if (item == &m_manifest[spineItem.manifestIndex]) return true;
    }
  }
  return false;
}

mdom::Node Publication::ncxNavMap() const {
  return m_ncx == nullptr ? mdom::Node() : childNamed(m_ncx->root, "navMap");
}

mdom::Node Publication::navigationList(const char* type) const {
  return m_nav == nullptr ? mdom::Node() : descendantOfType(m_nav->root, "nav", type);
}

bool Publication::tocFromNavigation() const {
  // An NCX found by scanning the manifest gives way to a toc nav, since m_tocId is empty then; one
  // named by the spine is preferred as long as it was read.
  return (m_tocId.empty() || m_ncx == nullptr) && !navigationList("toc").isNull();
}

void Publication::readEncryption(const zip::Archive& archive,
                                 std::vector<std::string>* problems) {
  // The file is optional: testing for it first keeps readXmlEntry from reporting it as missing.
  if (archive.find(kEncryptionPath) == nullptr) return;
  auto encryption = readXmlEntry(archive, kEncryptionPath, m_url, 'W', problems);
  if (encryption == nullptr) return;
  for (const mdom::Node& data : childrenNamed(encryption->root, "EncryptedData")) {
    mdom::Node method = childNamed(data, "EncryptionMethod");
    if (attributeOf(method, "Algorithm") != kFontObfuscation) continue;
    mdom::Node reference = childNamed(childNamed(data, "CipherData"), "CipherReference");
    std::string uri = attributeOf(reference, "URI");
    if (!uri.empty()) m_obfuscated.insert(resolvePath("", uri));
  }
}

const ManifestItem* Publication::itemAtPath(const std::string& path) const {
  auto found = m_byPath.find(path);
  // The result points into m_manifest, so it lives no longer than the Publication.
  return found == m_byPath.end() ? nullptr : &m_manifest[found->second];
}

const ManifestItem* Publication::itemWithId(const std::string& id) const {
  auto found = m_byId.find(id);
  return found == m_byId.end() ? nullptr : &m_manifest[found->second];
}

}  // namespace package
