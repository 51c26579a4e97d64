#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/matrix.h"
#include "pdf/shading/paint_source.h"
#include "pdf/store/object.h"

namespace quorrin::pdf::content {
class ContentParser;
}

namespace quorrin::pdf::render {

class PaintCaches;
class RenderConsumer;

// A tiling pattern's cell as its dictionary describes it.
struct TilingCell {
  FloatRect bbox{};
  float xStep = 0;
  float yStep = 0;
  // Pattern space to the device: the pattern's Matrix, its origin moved to
  // the lattice point nearest the device origin, then the base matrix.
  imaging::Matrix matrix;
  bool uncoloured = false;
};

// Reads "PaintType" (1 or 2), "TilingType" (1 to 3), "XStep" and "YStep"
// (numbers, not 0), "BBox" and "Matrix" of `pattern` under `base`, the
// matrix in force where the content holding the pattern began. Raises
// runtime code 2 for a missing or malformed entry.
void readTilingCell(TilingCell& cell, const store::Dictionary& pattern, const imaging::Matrix& base);

// A cell of the lattice: the cell moved by i x |XStep| and j x |YStep|.
struct Tile {
  int32_t i;
  int32_t j;
};

// The tiles whose cells reach into the period [BBox.x0, BBox.x0 + |XStep|)
// x [BBox.y0, BBox.y0 + |YStep|): columns 1 - n .. 0 for a BBox n steps
// wide (rows likewise), row by row, each in the order of its step's sign.
[[nodiscard]] std::vector<Tile> periodTiles(const TilingCell& cell);
// The tiles whose cells meet the device rectangle `rect`: the rows that its
// outline in pattern space crosses and, in each, the columns between the
// outline's leftmost and rightmost point in the row's band (the bounding
// box's when the matrix keeps the axes). Ordered as periodTiles; at most
// 65536. Raises runtime code 2 for a singular matrix.
[[nodiscard]] std::vector<Tile> deviceTiles(const TilingCell& cell, const IntRect& rect);

// Runs the cell's content `parser` into `consumer` once for every tile of
// `tiles`, each clipped to the tile's BBox; true when the consumer has
// painted with a blend mode other than Normal.
bool paintTiles(RenderConsumer& consumer, content::ContentParser& parser, const TilingCell& cell,
                const std::vector<Tile>& tiles);

// The paint of tiling pattern `pattern` over the device rectangle `rect`:
// one period of the lattice (the cell and the parts of its neighbours that
// reach into it) painted once into a raster at twice the device resolution,
// then repeated over the plane and sampled bilinearly; a period too large
// for such a raster is drawn cell by cell into a raster over `rect`. An
// uncoloured pattern paints `tint` (device components) through the cell's
// opacity. The cell's content runs with the pattern's "Resources", else
// `resources` (those of the content using it), its text in the fonts of
// `caches`, `nesting` + 1 cells deep. Null when the pattern paints nothing:
// an empty rectangle or BBox, a singular matrix, cells nested four deep (a
// pattern reached again through its own cell); null with `blends` set when
// the content of a coloured cell paints with a blend mode other than Normal,
// which must meet what lies under the pattern: the cells are then to be
// drawn straight onto the target (the raster has nothing under them).
[[nodiscard]] std::unique_ptr<PaintSource> makeTilingPatternSource(
    AppContext& context, PaintCaches& caches, const store::Dictionary& pattern,
    const store::OptionalObject<store::Dictionary>& resources, const imaging::Matrix& base, const IntRect& rect,
    bool gray, const uint8_t* tint, int32_t nesting, bool& blends);

}  // namespace quorrin::pdf::render
