#pragma once

#include <cstdint>
#include <functional>

#include "pdf/fonts/text_map.h"

namespace quorrin::fonts {
class FontProgram;
}

namespace quorrin::pdf::store {
class Dictionary;
}

namespace quorrin::pdf::text {

class CMapCache;

// What the text map of a simple font whose Encoding says too little reads
// from the loaded font object and its program.
struct SimpleFontFacts {
  bool usable = false;
  int32_t charsetKind = 0;  // of the program: 0 named glyphs, 1 sfnt code tables
  bool symbolic = false;
  const char* const* builtinEncoding = nullptr;  // 256 names, or null
  bool embedded = false;                         // the program is the document's own
  // The loaded program (of a Type 0 font, its CIDFont's), or null; it lives
  // while the font cache keeps the font, as it does while a map is made.
  fonts::FontProgram* program = nullptr;
};

// The code-to-Unicode map of a font dictionary, new and owned by the
// caller: the ToUnicode CMap when the font has one that reads (one that
// raises an error of the document's data is passed over), a code it leaves
// unmapped looked up again by its value in the other widths (one to four
// bytes), over the map that follows, which gives the codes it leaves out
// (for a Type 0 font only when that map gives characters); for a simple font its
// Encoding read through the glyph list, else the program's built-in names
// (`fontFacts` is asked only then), else for Symbol and ZapfDingbats
// without a program of their own their standard built-in encodings (also
// under Differences without BaseEncoding), else the codes themselves; for a
// Type 0 font under an Identity encoding over an embedded TrueType program
// without a CIDToGIDMap stream (`fontFacts`), whose CIDs are its glyphs, the
// program's Unicode cmap read backwards; else for a Type 0
// font of a known collection its encoding CMap chained with the
// collection's Unicode CMap (`cmaps` keeps the predefined ones), else for
// an Identity encoding over an embedded sfnt program each
// CID's glyph (CIDToGIDMap) read back through the program's Unicode cmap,
// else the codes themselves. Raises runtime code 2 for a Subtype that is not a name,
// an Encoding of the wrong type, a Type 0 font without Encoding, and the
// errors of the encoding CMaps read.
[[nodiscard]] RCPtr<TextMap> makeTextMap(const store::Dictionary& font, CMapCache& cmaps,
                                         const std::function<SimpleFontFacts()>& fontFacts);

}  // namespace quorrin::pdf::text
