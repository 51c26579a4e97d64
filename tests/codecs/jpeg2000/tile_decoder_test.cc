#include "codecs/jpeg2000/jp2k_tile_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"

namespace quorrin::jp2k {
namespace {

// One 8 x 8 component without decomposition: one precinct, one band, one
// code-block. The packet header is packed (as PPM or PPT carry it): one
// code-block included with one pass of 5 bytes (bits 1 1 1 0 0 101).
struct Tile {
  JP2KTileSetup setup;
  JP2KVector<JP2KTileComponent> components;

  explicit Tile(const std::vector<uint8_t>& body) {
    static const uint8_t kHeader[] = {0xE5};
    setup.rect = {0, 0, 8, 8};
    setup.order.sop = true;
    JP2KTileComponentSetup component;
    component.rect = {0, 0, 8, 8};
    setup.components.push_back(component);
    setup.body = body.data();
    setup.bodyLength = static_cast<int64_t>(body.size());
    setup.headers = kHeader;
    setup.headersLength = 1;
    setup.packedHeaders = true;
    JP2KDecodeTilePackets(setup, 0, components);
  }
  const JP2KCodeBlock& block() { return components[0].resolution(0).precincts[0].bands[0].blocks[0]; }
};

// The packet's bytes as far as the tile's data holds them; a start-of-packet
// marker cut by the end of the data leaves none (it ran the read position
// past the end, and the copy of a negative length threw out of the decoder).
TEST(TileDecoderTest, PacketDataEndsWithTheTileData) {
  struct Case {
    const char* name;
    std::vector<uint8_t> body;
    std::vector<uint8_t> kept;
  };
  const Case cases[] = {
      {"whole", {0xFF, 0x91, 0, 4, 0, 0, 1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
      {"no marker", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5}},
      {"cut in the packet", {0xFF, 0x91, 0, 4, 0, 0, 1, 2}, {1, 2}},
      {"cut after the marker", {0xFF, 0x91, 0, 4, 0, 0}, {}},
      {"cut in the marker", {0xFF, 0x91, 0, 4}, {}},
      {"cut after its code", {0xFF, 0x91}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tile tile(c.body);
    const JP2KCodeBlock& block = tile.block();
    ASSERT_EQ(block.passes, 1);
    ASSERT_EQ(block.segments.size(), 1u);
    EXPECT_EQ(block.segments[0].length, static_cast<int32_t>(c.kept.size()));
    std::vector<uint8_t> kept;
    if (!block.data.empty()) kept.assign(block.data.begin() + 1, block.data.end());
    EXPECT_EQ(kept, c.kept);
  }
}

}  // namespace
}  // namespace quorrin::jp2k
