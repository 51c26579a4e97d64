#include "reflow/main_stream_feed.h"

#include "dom/korvel_dom.h"
#include "dom/parse_error.h"
#include "foundation/buffer.h"
#include "foundation/predefined_atoms.h"
#include "foundation/url.h"
#include "reflow/builtin_dtd.h"
#include "reflow/value_text.h"

namespace pxf {

namespace {

// The DTDs of XHTML and OEB documents from the built-in text.
class BuiltinDTDResolver final : public mdom::EntityResolver {
 public:
  void resolve(uft::Value* result, const uft::Value&, const uft::Value& systemURL) override {
    const std::string id =
        textOf(uft::URL::fromValue(systemURL) != nullptr ? uft::URL::toString(systemURL) : systemURL);
    size_t length = 0;
    const char* text = builtinDTDFor(id.c_str(), &length);
    *result = text != nullptr ? uft::Buffer::fromBytes(text, static_cast<uint32_t>(length)) : uft::Value();
  }
};

// The same for a document served as HTML: its document element html, when
// it declares no namespace, is in the XHTML namespace, as the XHTML DTDs'
// fixed xmlns attribute puts it.
class HtmlDTDResolver final : public mdom::EntityResolver {
 public:
  void resolve(uft::Value* result, const uft::Value& publicId, const uft::Value& systemURL) override {
    m_dtds.resolve(result, publicId, systemURL);
  }
  void rootNamespace(uft::Value* result, const uft::Value& localName) override {
    if (localName == uft::predefinedAtom(uft::atoms::k_html)) *result = uft::predefinedAtom(uft::atoms::kNsXhtml);
  }

 private:
  BuiltinDTDResolver m_dtds;
};

mdom::EntityResolver& dtdResolver(bool servedAsHtml) {
  static BuiltinDTDResolver resolver;
  static HtmlDTDResolver htmlResolver;
  if (servedAsHtml) return htmlResolver;
  return resolver;
}

}  // namespace

void MainStreamFeed::begin(mdom::KorvelDOM& dom, const uft::Value& url, std::string urlText, bool servedAsHtml) {
  m_dom = &dom;
  m_servedAsHtml = servedAsHtml;
  m_url = url;
  m_urlText = std::move(urlText);
  m_dom->begin(uft::URL::fromValue(m_url) != nullptr ? &m_url : nullptr);
}

void MainStreamFeed::write(const char* bytes, uint32_t length, bool final) {
  if (m_dom == nullptr) return;
  const uint32_t received = m_bytesReceived;
  if (!m_truncated) {
    uint32_t fed = length;
    if (uint64_t{received} + length > kTruncationLimit) {
      m_report("E_PKG_RESOURCE_TOO_LONG " + m_urlText);
      m_truncated = true;
      fed = kTruncationLimit - received;
    }
    // What the parser reads, the first kTruncationLimit bytes of a longer
    // file too, is cut into sections past the limit.
    if (!m_needsSections && uint64_t{received} + fed > kArtificialSectionsLimit) {
      m_report("W_PKG_ARTIFICIAL_PAGE_BREAKS " + m_urlText);
      m_needsSections = true;
    }
    if (fed > 0) parse(bytes, fed);
  }
  m_bytesReceived = uint64_t{received} + length > UINT32_MAX ? UINT32_MAX : received + length;
  if (final) parse(nullptr, 0);
}

void MainStreamFeed::parse(const char* bytes, uint32_t length) {
  if (m_parseFailed) return;
  mdom::ParseError error;
  if (!m_dom->write(&m_url, bytes, static_cast<int>(length), &error, &dtdResolver(m_servedAsHtml)) && !m_truncated) {
    m_parseFailed = true;
    m_report("E_PKG_XML_PARSE_ERROR " + m_urlText + " " + textOf(error.message()));
  }
}

}  // namespace pxf
