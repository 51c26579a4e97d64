#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dom/node.h"
#include "epub/zip_archive.h"
#include "foundation/value.h"

namespace package {

struct XmlFile;

// One item of the manifest.
struct ManifestItem {
  std::string id;
  std::string href;       // as written
  std::string path;       // the entry name it designates
  std::string mediaType;  // "" when not given
  std::string properties;  // space-separated tokens, "" when not given
};

// One item of the spine, in reading order.
struct SpineItem {
  size_t manifestIndex;
  bool linear;
  // A fixed-layout page (rendition:layout pre-paginated, of the item or of
  // the package).
  bool prePaginated = false;
};

// What the package files of an archive say: META-INF/container.xml names
// the package document, whose manifest, spine and metadata are read here,
// with the table of contents (the NCX, or the navigation document of
// EPUB 3 books) and the fonts that META-INF/encryption.xml marks as
// obfuscated.
class Publication {
 public:
  // Reads the package files of the archive. Problems go to *problems as
  // error strings naming packageURL; returns null when one is fatal ("F_").
  [[nodiscard]] static std::unique_ptr<Publication> read(
      const std::shared_ptr<const zip::Archive>& archive, const std::string& packageURL,
      std::vector<std::string>* problems);

  // The entry name of the package document.
  [[nodiscard]] const std::string& packagePath() const { return m_packagePath; }
  [[nodiscard]] const std::vector<ManifestItem>& manifest() const { return m_manifest; }
  [[nodiscard]] const std::vector<SpineItem>& spine() const { return m_spine; }
  // The manifest item of an entry name, or null.
  [[nodiscard]] const ManifestItem* itemAtPath(const std::string& path) const;
  // The manifest item of an id, or null.
  [[nodiscard]] const ManifestItem* itemWithId(const std::string& id) const;
  // The "meta::Metadata" record of the package document's metadata; it holds
  // the spine's page-progression-direction when the metadata names none.
  [[nodiscard]] const uft::Value& metadata() const { return m_metadata; }
  // The identifier the package names as its unique identifier ("" if none).
  [[nodiscard]] const std::string& uniqueIdentifier() const { return m_uniqueIdentifier; }
  // True when encryption.xml marks the entry as an obfuscated font.
  [[nodiscard]] bool isObfuscated(const std::string& path) const {
    return m_obfuscated.count(path) != 0;
  }
  // The entry name of the file that lists the pages of the printed
  // edition, or "": the page map the spine names, else the NCX when its
  // pageList leads into the spine, else the navigation document when its
  // page-list nav does (a list whose links all lead elsewhere, such as to
  // the package document, names no page of a chapter).
  [[nodiscard]] const std::string& pageMapPath() const { return m_pageMapPath; }
  // The NCX file (shared with the table-of-contents items) and its entry
  // name: the one the spine names, else the first of the manifest; null
  // when there is no readable NCX.
  [[nodiscard]] const std::shared_ptr<XmlFile>& ncx() const { return m_ncx; }
  // The navMap element of the NCX, or a null node.
  [[nodiscard]] mdom::Node ncxNavMap() const;
  // The navigation document (the manifest item of property "nav"), shared
  // with the table-of-contents items; null when there is none readable.
  [[nodiscard]] const std::shared_ptr<XmlFile>& navigation() const { return m_nav; }
  // The navigation document's nav element of that epub:type ("toc",
  // "page-list"), or a null node.
  [[nodiscard]] mdom::Node navigationList(const char* type) const;
  // True when the table of contents is the navigation document's: the
  // spine names no NCX and the navigation document has a toc nav.
  [[nodiscard]] bool tocFromNavigation() const;

  // The entry name that href, written in the file at entry `from`, points to
  // (percent-decoded, without fragment; ".." stops at the package root);
  // the fragment, decoded, goes to *fragment when given.
  [[nodiscard]] static std::string resolvePath(const std::string& from, const std::string& href,
                                               std::string* fragment = nullptr);

 private:
  Publication() = default;
  bool readContainer(const zip::Archive& archive, std::vector<std::string>* problems);
  bool readPackage(const zip::Archive& archive, std::vector<std::string>* problems);
  void readManifest(const mdom::Node& package, std::vector<std::string>* problems);
  void readSpine(const mdom::Node& package, std::vector<std::string>* problems);
  void readMetadata(const mdom::Node& package, std::vector<std::string>* problems);
  void readNCX(const zip::Archive& archive, std::vector<std::string>* problems);
  void readNavigation(const zip::Archive& archive, std::vector<std::string>* problems);
  void readEncryption(const zip::Archive& archive, std::vector<std::string>* problems);
  void choosePageList();
  // True when one of the links, written in the file at entry `from`, leads
  // to a spine item.
  [[nodiscard]] bool leadsIntoSpine(const std::vector<std::string>& links, const std::string& from) const;

  std::string m_url;
  std::string m_packagePath;
  std::vector<ManifestItem> m_manifest;
  std::map<std::string, size_t> m_byId;
  std::map<std::string, size_t> m_byPath;
  std::vector<SpineItem> m_spine;
  std::string m_tocId;
  std::string m_pageMapPath;
  std::string m_direction;
  uft::Value m_metadata;
  std::string m_uniqueIdentifier;
  std::set<std::string> m_obfuscated;
  std::shared_ptr<XmlFile> m_ncx;
  std::string m_ncxPath;
  std::shared_ptr<XmlFile> m_nav;
  std::string m_navPath;
};

}  // namespace package
