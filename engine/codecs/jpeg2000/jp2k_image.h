#pragma once

#include <cstdint>

#include "codecs/jpeg2000/jp2k_client_callbacks.h"
#include "codecs/jpeg2000/jp2k_coding_params.h"
#include "codecs/jpeg2000/jp2k_dec_data_mgr.h"
#include "codecs/jpeg2000/jp2k_file_format.h"
#include "codecs/jpeg2000/jp2k_geometry.h"
#include "codecs/jpeg2000/jp2k_image_data.h"
#include "codecs/jpeg2000/jp2k_image_map.h"
#include "codecs/jpeg2000/jp2k_stream.h"
#include "codecs/jpeg2000/jp2k_tile_component_record.h"

namespace quorrin::jp2k {

// A client's progress functions, each optional: poll (its result is handed
// back), begin, end, and step (current, total).
struct JP2KProgressTable {
  int32_t (*poll)() = nullptr;
  void (*begin)() = nullptr;
  void (*end)() = nullptr;
  void (*step)(int32_t current, int32_t total) = nullptr;
};

// Options of open beyond the decode options: the client's progress table
// (none by default) and a word the image keeps for its owner.
struct JP2KOpenOptions {
  const JP2KProgressTable* progress = nullptr;
  int32_t progressOption = 0;
};

// The header information open hands to a caller who asks for it: the
// geometry, the main header's default coding values and, for JP2 files, the
// colour boxes and the resolution.
struct JP2KDecodeParams {
  JP2KGeometry geometry;
  bool hasRegionOfInterest = false;     // RGN markers in the main header
  bool multiComponentTransform = false;
  int32_t decompositionLevels = 0;
  bool irreversible = false;            // the 9-7 wavelet
  int32_t layers = 0;
  int32_t progressionOrder = 0;
  int32_t fileKind = 0;                 // 3 for a JP2 file, 0 for a raw codestream
  int64_t codestreamLength = 0;         // JP2: the codestream box's contents (0: to the end)
  JP2KVector<JP2KColourSpec> colourSpecs;
  bool hasResolution = false;
  float resolution[2] = {0, 0};         // pixels per inch, horizontal and vertical
  bool hasChannelDefs = false;
  JP2KVector<JP2KChannelDef> channelDefs;
  bool hasPalette = false;
  JP2KPalette palette;
};

// What a caller asks of a decode beyond the samples.
struct JP2KDecodeOptions {
  // JP2 files whose first three components are sampled unevenly: convert
  // them from YCbCr to RGB after up-sampling.
  bool convertSubsampledColour = false;
  // Filled by a successful open when not null.
  JP2KDecodeParams* header = nullptr;
};

// One JPEG 2000 image being decoded: a raw codestream or a JP2 file read
// through client callbacks. Open reads the file boxes and the main header;
// tiles then decode on request at any resolution level (0 the lowest,
// numLevels() full size).
//
// Errors: inside the decoder a failure throws its JP2KErrorRecord. The
// operations of this class that return an int32_t are the boundary: each
// answers 0 or the record's code and keeps the record as lastError(), all
// through one helper (`boundary`). Only the colour queries throw: error 18
// of getNumColorChannels, getFirstSpecChannels and the decodeRegion that
// asks them.
class JP2KImage {
 public:
  JP2KImage() = default;
  JP2KImage(const JP2KImage&) = delete;
  JP2KImage& operator=(const JP2KImage&) = delete;
  ~JP2KImage() { close(); }

  // 15 for a null client or table; 17 for data that is neither a raw
  // codestream nor a JP2 file; 29 for a signed component; 15 for an
  // inconsistent SIZ; 8 for memory; other box and header failures.
  int32_t open(void* client, const JP2KStreamCallbacks* callbacks, const JP2KDecodeOptions* options = nullptr,
               const JP2KOpenOptions* openOptions = nullptr);
  // open over the client's own table through a client pair and a forwarding
  // table (JP2KNewForwardingCallbacks), which the image keeps and close
  // frees. 15 for a null client or table; otherwise open's result.
  int32_t openWithCallbacks(void* client, const JP2KStreamCallbacks* callbacks,
                            const JP2KDecodeOptions* options = nullptr, const JP2KOpenOptions* openOptions = nullptr);
  // Releases everything open built; the image may be opened again.
  int32_t close();

  // The client value given to open (openWithCallbacks: the caller's, not the
  // pair), the stream's callback table (the forwarding table after
  // openWithCallbacks) and the auxiliary client word, which no open sets
  // (always null).
  [[nodiscard]] void* getClient() const;
  [[nodiscard]] const JP2KStreamCallbacks* getClientCallbacks() const { return m_stream.callbacks(); }
  [[nodiscard]] void* getClientAux() const { return nullptr; }
  // The allocator of sample records: none is ever set here, so records and
  // samples come from the memory functions (null).
  [[nodiscard]] JP2KBlockAllocator* getSampleAllocator() const { return m_sampleAllocator; }
  // Frees the auxiliary block (an owner's block behind a holder word; the
  // decoder never fills it) and clears both levels. Close and a failed open
  // do the same.
  void freeAuxBlock();

  // Header queries.
  [[nodiscard]] int32_t numComponents() const { return m_geometry.components(); }
  [[nodiscard]] int32_t numTiles() const { return m_geometry.tileCount(); }
  [[nodiscard]] int32_t numLevels() const { return m_main.cod.levels; }
  [[nodiscard]] const JP2KGeometry& geometry() const { return m_geometry; }
  [[nodiscard]] bool isJP2() const { return m_isJP2; }
  [[nodiscard]] const JP2KFileFormat& fileFormat() const { return m_file; }
  [[nodiscard]] bool irreversible() const { return m_main.cod.irreversible; }
  [[nodiscard]] int32_t layers() const { return m_main.order.layers; }
  [[nodiscard]] int32_t progressionOrder() const { return m_main.order.progression; }
  [[nodiscard]] bool multiComponentTransform() const { return m_main.order.mct != 0; }
  [[nodiscard]] bool hasPalette() const { return m_isJP2 && m_file.hasPalette; }
  // Colour channels: Typ-0 channel definitions, else by the first colour
  // box ("colr"), capped at the component count. Throws 18 for an
  // unsupported enumerated colour space.
  [[nodiscard]] int32_t getNumColorChannels() const;
  // The colour rule of the first colour box (colr) alone (no channel
  // definitions, no cap at the component count); throws 18 as above.
  [[nodiscard]] int32_t getFirstSpecChannels() const;
  [[nodiscard]] int32_t getChannelType(int32_t component) const;
  [[nodiscard]] int32_t getChannelAssociation(int32_t channel) const;
  [[nodiscard]] bool hasOpacity() const;
  [[nodiscard]] int32_t getOpacityKind() const;
  [[nodiscard]] int32_t getImageOpacityChannel() const;
  // Opacity for the whole image (channel definitions of association 0).
  [[nodiscard]] bool hasImageOpacity() const;
  // The opacity channel associated with colour `association` (0: the whole
  // image), -1 when there is none.
  [[nodiscard]] int32_t getOpacityChannelFor(int32_t association) const;
  [[nodiscard]] bool hasResolution() const { return m_isJP2 && m_file.hasResolution; }
  // At least three components, the first three not sampled alike; with a
  // JP2 file and convertSubsampledColour their YCbCr is turned into RGB.
  [[nodiscard]] bool hasUnevenSampling() const;
  [[nodiscard]] bool needsColourConversion() const {
    return hasUnevenSampling() && m_isJP2 && m_options.convertSubsampledColour;
  }

  // Kept decoding state (cleared by open): while on, a tile's packets are
  // read once for every level and kept with its code-blocks, so a later
  // request of the tile, at any level, starts from them; a reconstruction
  // below full size is kept too, and a later request at a higher level
  // continues from it (the code-blocks of the levels it covers are not
  // decoded again). Off frees them.
  void keepReconstructionsOn() { m_keepReconstructions = true; }
  void keepReconstructionsOff();
  [[nodiscard]] bool keepsReconstructions() const { return m_keepReconstructions; }
  // Whether every component of the tile has a kept reconstruction.
  [[nodiscard]] bool allKept(int32_t tile) const;
  // Drops the tile's kept reconstructions that a request at `level` cannot
  // continue from (kept at that level or above); 0. Decoding does this
  // first.
  int32_t dropStaleKept(int32_t tile, int32_t level);

  // Progress through the client's table of open (nothing without one):
  // begin(total) starts a run unless one is active; step(n), for n not above
  // the total, reports (current, total) and advances; end reports
  // (total, total) and ends the run; poll answers the client's poll (0
  // without one).
  void progressBegin(int32_t total);
  void progressStep(int32_t n);
  void progressEnd();
  [[nodiscard]] int32_t progressPoll() const;
  [[nodiscard]] int32_t progressOption() const { return m_progressOption; }

  // 0, 90, 180 or 270; 15 for any other angle.
  int32_t setRotation(int32_t angle);
  [[nodiscard]] int32_t getRotation() const { return m_rotation; }
  [[nodiscard]] const JP2KErrorRecord& lastError() const { return m_lastError; }
  // A copy of the last error, also kept as the reported one.
  JP2KErrorRecord takeLastError();
  [[nodiscard]] const JP2KErrorRecord& reportedError() const { return m_reportedError; }
  void setError(const JP2KErrorRecord& e) { m_lastError = e; }

  // Decodes tile `tile` at resolution `level` into per-component samples:
  // 4-byte samples centred on zero (integers for the reversible filter,
  // floats for the irreversible one) after the inverse component transform,
  // each at its own tile-component size. 15 for a level above the levels.
  int32_t decodeTileSamples(int32_t tile, int32_t level);
  // Whether 8-bit output over 0..255 takes the fast path: at least three
  // components, the first three of 8 bits and not sub-sampled, no rotation.
  // The path runs when the tile also applies the component transform.
  [[nodiscard]] bool canUseFastPath() const;
  // decodeTileSamples, then every component converted to `bits` (8 or 16)
  // bits over minimum..maximum, rotated, and up-sampled to the tile size at
  // the level when sub-sampled.
  int32_t decodeTile(int32_t tile, int32_t level, int32_t bits, int32_t maximum, int32_t minimum);
  // decodeTile, then the colour channels interleaved into `out` (left
  // untouched when the tile has no samples). With a null `out`, decodeTile.
  int32_t decodeRegion(int32_t tile, int32_t level, int32_t bits, int32_t maximum, int32_t minimum,
                       JP2KImageData* out);
  // decodeRegion with one further word, which is ignored; 15 for a null
  // output.
  int32_t decodeRegionTo(int32_t tile, int32_t level, int32_t bits, int32_t maximum, int32_t minimum,
                         int32_t unused, JP2KImageData* out);
  // The output half of decodeRegion for the last decoded tile (15 for
  // another tile or a null output); 0 without output when the tile's first
  // component has no samples.
  int32_t assembleTile(int32_t bits, int32_t tile, JP2KImageData* out);
  // Decodes every tile that has tile-parts, found in stream order, at full
  // size and converts it as decodeTile does; each tile's samples stay in its
  // tile-component records (getTileComponent). 15 when the tile data holds
  // something other than a tile-part of this image; decoding errors end the
  // call.
  int32_t decodeAll(int32_t bits, int32_t maximum, int32_t minimum);
  // The record of component `component` of tile `tile`, null outside the
  // image. A record lives until another tile is decoded (decodeTile,
  // decodeRegion, decodeAll release the other tiles' records) or close.
  [[nodiscard]] JP2KTileComponentRecord* getTileComponent(int32_t tile, int32_t component);
  // The record's pair for `level`: 15 without the record or its pairs, or for
  // a level outside 0..numLevels.
  int32_t getLevelPair(int32_t tile, int32_t component, int32_t level, int32_t& a, int32_t& b);
  // Gives each of the first `count` components of the tile a new zero-filled
  // buffer of component 0's tile-component size, 4-byte samples (floats for
  // the irreversible wavelet), in place of its samples. 8 when the tile or a
  // component has no record.
  int32_t allocTileBuffers(int32_t tile, int32_t count);
  // Interleaved channels of the samples the last decodeRegion delivered.
  [[nodiscard]] int32_t regionChannels() const { return m_regionChannels; }
  // The samples of component c of the last decoded tile (null when absent).
  [[nodiscard]] JP2KImageData* tileSamples(int32_t c);

 private:
  // The data of one tile gathered from its tile-parts.
  struct TileData {
    JP2KHeader header;
    JP2KVector<uint8_t> body;
    JP2KVector<uint8_t> packed;  // PPM chunks or PPT bodies of the tile
    int32_t parts = 0;
  };
  int32_t fail(int32_t code, int32_t line);
  // Runs `step`; a record it throws becomes the last error and the answer,
  // after `undo` released what the step left. 0 when nothing was thrown.
  template <class Step, class Undo>
  int32_t boundary(Step&& step, Undo&& undo) {
    try {
      step();
      return 0;
    } catch (const JP2KErrorRecord& e) {
      m_lastError = e;
      undo();
      return e.code;
    }
  }
  int32_t openSource(void* client, const JP2KStreamCallbacks* callbacks);
  int32_t readMainHeader();
  bool gatherTile(int32_t tile, TileData& data);
  // Gathers the tile's tile-parts and reads its packets into `components`,
  // keeping code-block data for the levels that `reduction` leaves; false
  // when the tile has no data. `mct`: the tile's component transform.
  void fillHeader(JP2KDecodeParams& h) const;
  bool decodePackets(int32_t tile, int32_t reduction, JP2KVector<JP2KTileComponent>& components, bool& mct);
  // With `fuseTo8`, three alike components under the component transform
  // come out as 8-bit R, G, B planes (the fast path).
  void decodeSamples(int32_t tile, int32_t level, bool fuseTo8);
  int32_t decodeTileSamples(int32_t tile, int32_t level, bool fuseTo8);
  void convertSamples(int32_t tile, int32_t level, int32_t bits, int32_t maximum, int32_t minimum);
  void assemble(int32_t tile, int32_t bits, JP2KImageData& out);
  bool fastPathFor(int32_t bits, int32_t maximum, int32_t minimum) const {
    return bits == 8 && maximum == 255 && minimum == 0 && canUseFastPath();
  }
  // The records of a tile, made on first use.
  JP2KVector<JP2KTileComponentRecord>& recordsOf(int32_t tile);
  JP2KImageData& sampleOf(int32_t tile, int32_t c) { return recordsOf(tile)[static_cast<size_t>(c)].samples(); }
  bool hasSamples(int32_t tile, int32_t c) const;
  // Frees the records of every tile but `keep` (-1: all).
  void releaseRecords(int32_t keep);

  JP2KStream m_stream;
  // openWithCallbacks: the client's table, the pair the stream opened over
  // and the forwarding table.
  const JP2KStreamCallbacks* m_clientWrapped = nullptr;
  JP2KClientPair* m_clientPair = nullptr;
  JP2KStreamCallbacks* m_forwarding = nullptr;
  void** m_auxBlock = nullptr;
  JP2KBlockAllocator* m_sampleAllocator = nullptr;
  JP2KStream m_memoryStream;
  JP2KVector<uint8_t> m_memory;  // the codestream of a source that cannot seek
  JP2KMemorySource m_memorySource{};
  JP2KDecDataMgr* m_mgr = nullptr;
  JP2KDecDataMgr m_streamMgr;
  JP2KDecDataMgr m_memoryMgr;
  bool m_open = false;
  bool m_isJP2 = false;
  JP2KFileFormat m_file;
  JP2KSizeParams m_siz;
  JP2KGeometry m_geometry;
  JP2KHeader m_main;
  JP2KDecodeOptions m_options;
  JP2KErrorRecord m_lastError;
  JP2KErrorRecord m_reportedError;
  int32_t m_rotation = 0;
  // Per tile, its tile-component records (empty until used).
  JP2KVector<JP2KVector<JP2KTileComponentRecord>> m_records;
  // The tiles whose records exist, so that releasing them costs what was
  // made, not a pass over every tile of the image.
  JP2KVector<int32_t> m_tilesWithRecords;
  int32_t m_samplesTile = -1;
  int32_t m_regionChannels = 0;
  bool m_fusedColour = false;  // components 0-2 of m_samples are 8-bit R, G, B
  // A component's reconstruction at a level below full size (4-byte
  // samples, before the component transform).
  struct KeptReconstruction {
    int32_t level = -1;
    JP2KVector<uint8_t> samples;
  };
  struct KeptTile {
    JP2KVector<JP2KTileComponent> components;
    JP2KVector<KeptReconstruction> reconstructions;
    bool mct = false;
    bool decoded = false;
  };
  bool m_keepReconstructions = false;
  JP2KVector<KeptTile> m_kept;  // per tile while m_keepReconstructions is on
  struct Progress {
    const JP2KProgressTable* table = nullptr;
    int32_t total = 0;
    int32_t current = 0;
    bool active = false;
  };
  Progress m_progress;
  int32_t m_progressOption = 0;
};

// The runtime error code with which a decoder code reaches the PDF core:
// 2 for malformed or unsupported data, 0 for memory, 5 for unsupported
// components, 1 otherwise.
[[nodiscard]] int32_t JP2KRuntimeCodeFor(int32_t decoderCode);

}  // namespace quorrin::jp2k
