// The font programs embedded in the corpus PDFs (FontFile, FontFile2 and
// FontFile3 streams, read through the store's filters) and the bare CFF fonts
// of the corpus: glyph outlines against FreeType's unhinted ones; charsets
// and charstrings of CFF programs against fontTools, of Type 1 programs
// against t1disasm.
#ifdef BOOKENGINE_CORPUS_DIR

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "../test_io.h"
#include "../pdf/store/document_dump.h"
#include "font_test_support.h"
#include "program_tables.h"
#include "fonts/cff_font_program.h"
#include "fonts/sfnt_font_program.h"
#include "pdf/store/store.h"
#include "raster/path.h"
#include "fonts/type1_font_program.h"

namespace quorrin::fonts {
namespace {

using testing::compareOutlines;
using testing::FontTest;
using testing::oracleOutlines;
using testing::pathOutline;
using testing::readFile;
using testing::scaled;
using testing::withoutHinting;

enum class Kind { kType1, kSfnt, kCff };

class EmbeddedFontCorpusTest : public FontTest {
 protected:
  // Compares the first 400 glyphs of `bytes` (a program of `kind`) with
  // FreeType's outlines of the same bytes; answers the glyph count.
  uint32_t compare(const std::vector<uint8_t>& bytes, Kind kind, const std::string& what) {
    SCOPED_TRACE(what);
    const std::string file = testio::scratchPath("embedded_font");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    const std::vector<uint8_t> drawn = kind == Kind::kSfnt ? withoutHinting(bytes) : bytes;
    auto source = memorySource(drawn);
    RCPtr<FontProgram> program;
    if (kind == Kind::kSfnt) {
      program = RCPtr<FontProgram>::adopt(context, constructInBlock<SfntFontProgram>(context, context, *source));
    } else if (kind == Kind::kType1) {
      program = RCPtr<FontProgram>::adopt(context, constructInBlock<Type1FontProgram>(context, context, *source));
    } else {
      program = RCPtr<FontProgram>::adopt(context, constructInBlock<CffFontProgram>(context, context, *source, true));
    }
    if (kind != Kind::kSfnt) {
      EXPECT_EQ(testing::compareProgramTables(static_cast<CffFontProgram&>(*program), file), "")
          << "charsets and charstrings";
    }
    auto glyphs = oracleOutlines(file, 0, 0, 400);
    std::remove(file.c_str());
    EXPECT_FALSE(glyphs.empty()) << "FreeType read nothing";
    // TrueType glyphs at 12 pixels per em (the scaler's units), the others at
    // 64 000 device units per em (see cff_outline_test.cc).
    const float scale = kind == Kind::kSfnt ? 12.0f : 64000.0f;
    int failures = 0;
    for (const auto& [glyph, want] : glyphs) {
      if (kind == Kind::kSfnt && glyph == 0) continue;  // never drawn
      const testing::Outline got = engineOutline(*program, static_cast<uint32_t>(glyph), scale);
      const double tolerance = 2.0 / 64 + want.snapped * 0.125;
      std::string difference = kind == Kind::kSfnt ? compareOutlines(scaled(want, scale), got, tolerance, tolerance)
                                                   : compareOutlines(scaled(want, scale), got, 0.3, 1.3);
      EXPECT_EQ(difference, "") << "glyph " << glyph;
      if (!difference.empty() && ++failures > 5) break;
    }
    return program->getGlyphCount();
  }
};

TEST_F(EmbeddedFontCorpusTest, EmbeddedProgramsMatchFreeType) {
  struct Case {
    const char* file;
    int programs;  // embedded font programs in the file
  };
  // Every corpus PDF that embeds font programs: TrueType subsets (one of them
  // with bearings cut from 'hmtx'), Type 1 from pdfTeX, Type1C, CID-keyed CFF,
  // OpenType CFF and a multiple-master instance.
  const Case kCases[] = {
      {"annot-freetext.pdf", 1},         {"annot-link-text-popup.pdf", 1}, {"cjk-noembed-jis7.pdf", 1},
      {"cjk-vertical.pdf", 1},           {"font-cff-glyph_accent.pdf", 1}, {"font-cid-cff.pdf", 1},
      {"font-cid-truetype-arabic.pdf", 8}, {"font-mmtype1.pdf", 1},        {"font-opentype-embedded.pdf", 1},
      {"font-truetype-libreoffice.pdf", 1}, {"font-type1-pdflatex-4-pages.pdf", 1},
      {"shading-type4-freeform.pdf", 3}, {"shading-type5-lattice.pdf", 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> bytes = readFile(std::string(BOOKENGINE_CORPUS_DIR "/pdf/") + c.file);
    RCPtr<BlockSource> pdfSource = memorySource(bytes);
    pdf::store::FileSource description(static_cast<int64_t>(bytes.size()), false);
    pdf::store::Store store(*pdfSource, description);
    store.openFileStructure();
    int programs = 0;
    const int32_t limit = pdf::store::testing::objectNumberLimit(store);
    for (int32_t n = 1; n < limit; ++n) {
      pdf::store::XRefEntry entry = store.crossReferences().findEntry(n);
      if (entry.kind != pdf::store::XRefEntry::kInUse && entry.kind != pdf::store::XRefEntry::kCompressed) continue;
      pdf::store::Object value = store.resolveReference(pdf::store::Reference{n, entry.generation});
      if (!value.is(pdf::store::ObjectType::kDictionary)) continue;
      pdf::store::Dictionary descriptor(value);
      if (!descriptor.get("Type").isName("FontDescriptor")) continue;
      for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
        pdf::store::Object stream = descriptor.get(key);
        if (!stream.is(pdf::store::ObjectType::kDictionary)) continue;
        std::vector<uint8_t> program;
        RCPtr<BlockStream> data = store.openStreamData(pdf::store::Dictionary(stream), false);
        while (BlockRef block = data->nextBlock()) program.insert(program.end(), block->data(), block->data() + block->length());
        Kind kind = key[8] == 0 ? Kind::kType1 : key[8] == '2' ? Kind::kSfnt : Kind::kCff;
        EXPECT_GT(compare(program, kind, std::string(key) + " of object " + std::to_string(n)), 0u);
        ++programs;
      }
    }
    EXPECT_EQ(programs, c.programs);
  }
}

TEST_F(EmbeddedFontCorpusTest, BareCffFontsMatchFreeType) {
  for (const char* name : {"FoxitDingbats.cff", "FoxitSerif.cff", "FoxitSymbol.cff"}) {
    EXPECT_GT(compare(readFile(std::string(BOOKENGINE_CORPUS_DIR "/fonts/") + name), Kind::kCff, name), 100u);
  }
}

}  // namespace
}  // namespace quorrin::fonts

#endif  // BOOKENGINE_CORPUS_DIR
