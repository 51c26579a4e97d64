#pragma once

// The one handler of every element that brings a style sheet: xhtml:style,
// xhtml:link, svg:style and the xml-stylesheet instruction. When its element
// binds, a sheet in the element itself is attached at once and a linked one
// is asked of the document's owner (a data: URL is read in place); the
// owner's answer comes back through resourceLoaded.

#include "vocabulary/processor_extension.h"

namespace xda {

struct ExpansionServices;

class StyleSheetService final : public ProcessorExtension {
 public:
  // The URL of the reader's own sheet, appended to every document.
  static constexpr const char* kUserStyleSheet = "res:///userStyle.css";
  // How deep @import may nest.
  static constexpr int kMaxImportDepth = 8;
  // The most @import rules one element's sheets load, at every depth
  // together; the rest are left out with the warning
  // "W_PXF_IMPORT_LIMIT <url> kMaxImportCount". An import of a sheet of its
  // own chain (the sheet itself, or one that imports it) loads nothing:
  // "W_PXF_IMPORT_LOOP <url>".
  static constexpr int kMaxImportCount = 64;
  // The largest sheet read.
  static constexpr uint32_t kMaxSheetSize = 4u << 20;

  void bind(BindingScope& scope, const mdom::Node& node, uint32_t nameId) override;
  void attributeChanged(HandlerContext& context, const mdom::Node& node, uint32_t nameId,
                        const uft::Value& name, const uft::Value& value) override;
  void resourceLoaded(const mdom::Node& node, const uft::Value& data, const uft::Value& url,
                      const uft::Value& contentType) override;

  // The process's one instance.
  [[nodiscard]] static StyleSheetService* instance();
};

// Makes the service the handler of the style-sheet kinds in `services`.
void addStyleSheetService(ExpansionServices& services);

}  // namespace xda
