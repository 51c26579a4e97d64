/*
 * Opens a JPEG 2000 source, reads its headers and collects the data of single tiles for decoding.
 * Opening tells a raw codestream from a JP2 file, reads the file boxes if there are some, then the
 * main header, and sets up the geometry and tile grid. A source that cannot seek is first copied
 * to memory, so later tile access goes through whichever data manager m_mgr points to. Gathering a
 * tile merges its tile-part headers and joins their packet data. The colour and opacity queries
 * work from the parsed boxes alone, falling back to defaults when there are no channel
 * definitions.
 */
#include "codecs/jpeg2000/jp2k_image.h"

#include <cstring>

#include "codecs/jpeg2000/jp2k_tile_part_index.h"

namespace quorrin::jp2k {

namespace {

constexpr char kModule[] = "jp2kimage";
constexpr int32_t kBufferSize = 102400;
constexpr int32_t kBufferLimit = 204800;
// Largest marker segment body.
constexpr int32_t kMaxSegment = 65535;

const uint8_t kJP2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};

}  // namespace

// Codes outside 1..31, 0 included, give 1. Within the range 15 gives 2 and 29 gives 5; 28 needs
// its own test or it would fall through to 2.
int32_t JP2KRuntimeCodeFor(int32_t code) {
  if (code < 1 || code > 31) return 1;
  if (code == 8 || code == 9) return 0;
  if (code == 28) return 1;
  if (code >= 29) return 5;
  return 2;
}

// Records the error without throwing and hands the code back, so a caller can return the result
// directly.
int32_t JP2KImage::fail(int32_t code, int32_t line) {
  m_lastError = {code, line, kModule, 3};
  return code;
}

// The managers are closed before the streams they read from, and the memory stream before the
// bytes behind it are freed. m_lastError is left alone, so a failed open can close the image and
// still report its cause.
int32_t JP2KImage::close() {
  freeAuxBlock();
  m_kept.clear();
  m_kept.shrink_to_fit();
  m_records.clear();
  m_records.shrink_to_fit();
  m_tilesWithRecords.clear();
  m_samplesTile = -1;
  m_streamMgr.close();
  m_memoryMgr.close();
  m_mgr = nullptr;
  m_stream.close();
  m_memoryStream.close();
  // The stream closed its handle pair through the forwarding table; the
  // table and the client pair go now.
  if (m_clientWrapped != nullptr) {
    JP2KFree(m_forwarding);
    JP2KFree(m_clientPair);
  }
  // With the pointer cleared, a second close does not free the pair and the table again.
  m_clientWrapped = nullptr;
  m_forwarding = nullptr;
  m_clientPair = nullptr;
  m_memory.clear();
  m_memory.shrink_to_fit();
  m_file = JP2KFileFormat{};
  m_main = JP2KHeader{};
  m_siz = JP2KSizeParams{};
  m_open = false;
  m_isJP2 = false;
  return 0;
}

int32_t JP2KImage::openWithCallbacks(void* client, const JP2KStreamCallbacks* callbacks,
                                     const JP2KDecodeOptions* options, const JP2KOpenOptions* openOptions) {
  close();
  // Forwarding to a missing client or table would call through null.
  if (client == nullptr || callbacks == nullptr) return kJP2KInvalid;
  JP2KClientPair* pair = nullptr;
  JP2KStreamCallbacks* table = nullptr;
  // The pair is declared outside the lambdas so that the undo step can free it when making the
  // table throws.
  const int32_t made = boundary(
      [&] {
        pair = static_cast<JP2KClientPair*>(JP2KMalloc(sizeof(JP2KClientPair)));
        *pair = {client, callbacks};
        table = JP2KNewForwardingCallbacks();
      },
      [&] { JP2KFree(pair); });
  if (made != 0) return made;
  // The members are set only after this returns: open begins with close, which would free the pair
  // and the table if they were already registered.
  const int32_t r = open(pair, table, options, openOptions);
  // Kept whatever open answered: close frees them.
  m_clientWrapped = callbacks;
  m_clientPair = pair;
  m_forwarding = table;
  return r;
}

void* JP2KImage::getClient() const { return m_clientWrapped != nullptr ? m_clientPair->client : m_stream.client(); }

// Frees the block and clears the holder's word, then forgets the holder, which is not freed
// itself.
void JP2KImage::freeAuxBlock() {
  if (m_auxBlock != nullptr) {
    JP2KFree(*m_auxBlock);
    *m_auxBlock = nullptr;
  }
  m_auxBlock = nullptr;
}

// Failures arrive in two ways, as a thrown record caught by boundary or as a code returned by
// openSource. Both close the image again.
int32_t JP2KImage::open(void* client, const JP2KStreamCallbacks* callbacks, const JP2KDecodeOptions* options,
                        const JP2KOpenOptions* openOptions) {
  close();
  m_lastError.clear();
  m_rotation = 0;
  m_keepReconstructions = false;
  if (client == nullptr || callbacks == nullptr) return kJP2KInvalid;
  m_options = options != nullptr ? *options : JP2KDecodeOptions{};
  m_progress = Progress{};
  // The pointer alone is kept, so the client's table must outlive the progress reports.
  m_progress.table = openOptions != nullptr ? openOptions->progress : nullptr;
  m_progressOption = openOptions != nullptr ? openOptions->progressOption : 0;
  // Geometry errors of severity 1 end the open too: an inconsistent SIZ
  // cannot be decoded safely.
  int32_t r = 0;
  const int32_t raised = boundary([&] { r = openSource(client, callbacks); }, [&] { close(); });
  if (raised != 0) return raised;
  if (r != 0) {
    // A record already set by a deeper step is more precise and is not overwritten.
    if (m_lastError.code == 0) fail(r, __LINE__);
    close();
    return r;
  }
  m_open = true;
  if (m_options.header == nullptr) return 0;
  // Filled last, once everything parsed. A throw while copying the vectors also closes the image.
  return boundary([&] { fillHeader(*m_options.header); }, [&] { close(); });
}

void JP2KImage::fillHeader(JP2KDecodeParams& h) const {
  h = JP2KDecodeParams{};
  h.geometry = m_geometry;
  // A shift below 0 marks a component without a region of interest; 0 already counts as having
  // one.
  for (int32_t shift : m_main.roiShift) h.hasRegionOfInterest = h.hasRegionOfInterest || shift >= 0;
  h.multiComponentTransform = m_main.order.mct != 0;
  h.decompositionLevels = m_main.cod.levels;
  h.irreversible = m_main.cod.irreversible;
  h.layers = m_main.order.layers;
  h.progressionOrder = m_main.order.progression;
  // A raw codestream stops here and keeps the defaults set above, fileKind 0 among them.
  if (!m_isJP2) return;
  h.fileKind = 3;
  h.codestreamLength = m_file.codestreamLength;
  h.colourSpecs = m_file.colourSpecs;
  h.hasResolution = m_file.hasResolution;
  if (h.hasResolution) {
    // Pixels per metre to pixels per inch: 10000 becomes 254.
    h.resolution[0] = m_file.resolutionX * 0.0254f;
    h.resolution[1] = m_file.resolutionY * 0.0254f;
  }
  h.hasChannelDefs = m_file.hasChannelDefs;
  if (h.hasChannelDefs) h.channelDefs = m_file.channelDefs;
  h.hasPalette = m_file.hasPalette;
  if (h.hasPalette) h.palette = m_file.palette;
}

// Leaves m_mgr on the manager that will serve tile data. Besides returning codes it can throw, for
// instance from m_geometry.set, and relies on open's boundary to catch that.
int32_t JP2KImage::openSource(void* client, const JP2KStreamCallbacks* callbacks) {
  if (m_stream.init(client, callbacks, 0, false) != 0) return kJP2KInvalid;
  // The early check consumes bytes, so it is made only where the stream can be rewound. Other
  // sources are judged by the parsing below.
  if (m_stream.isSeekable()) {
    uint8_t head[12];
    int32_t got = 0;
    // A read may deliver fewer bytes than asked for, so it is repeated until 12 are there or the
    // source ends.
    while (got < 12) {
      const int32_t n = m_stream.read(head + got, 12 - got);
      if (n <= 0) break;
      got += n;
    }
    // Four bytes are enough for a raw codestream, so a source shorter than the 12-byte signature
    // can still pass.
    const bool raw = got >= 4 && head[0] == 0xFF && head[1] == 0x4F && head[2] == 0xFF && head[3] == 0x51;
    const bool jp2 = got == 12 && std::memcmp(head, kJP2Signature, 12) == 0;
    if (!raw && !jp2) return fail(kJP2KNotJPEG2000, 978);
    // The data manager has to see the source from its first byte.
    if (m_stream.seek(kJP2KSeekAbsolute, 0) != 0) return fail(kJP2KNotJPEG2000, 978);
  }
  m_mgr = &m_streamMgr;
  const int32_t opened = m_mgr->open(kBufferSize, kBufferLimit, &m_stream);
  if (opened != 0) return fail(opened, 1045);
  // The result is ignored because a small file may hold fewer than 1024 bytes; the next line
  // checks the two it needs.
  m_mgr->ensureBytes(1024);
  if (m_mgr->ensureBytes(2) == 0 && m_mgr->byteAt(0) == 0xFF && m_mgr->byteAt(1) == 0x4F) {
    m_isJP2 = false;
  } else {
    m_isJP2 = true;
    m_mgr->setSeekAllowed(false);
    const int32_t r = m_file.readBoxes(*m_mgr);
    m_mgr->setSeekAllowed(true);
    // Success here is kJP2KBoxesDone, not 0, and leaves the reader on the codestream's first byte.
    if (r != kJP2KBoxesDone) return fail(r, 1137);
  }
  m_mgr->setSeekAllowed(false);
  const int32_t header = readMainHeader();
  m_mgr->setSeekAllowed(true);
  if (header != 0) return fail(header, 1204);
  for (const JP2KComponentInfo& c : m_siz.components) {
    if (c.isSigned) return fail(kJP2KUnsupported, 1223);
  }
  JP2KVector<JP2KComponentInfo>& comps = m_siz.components;
  m_geometry.set(m_siz.width, m_siz.height, m_siz.xOrigin, m_siz.yOrigin, m_siz.tileWidth, m_siz.tileHeight,
                 m_siz.tileXOrigin, m_siz.tileYOrigin, std::vector<JP2KComponentInfo>(comps.begin(), comps.end()));
  if (!m_mgr->canSeek()) {
    // Tiles are reached by their tile-parts' positions: keep the rest of a
    // source that cannot seek in memory.
    uint8_t piece[65536];
    for (;;) {
      const int32_t n = m_mgr->readBytes(piece, static_cast<int32_t>(sizeof piece));
      if (n <= 0) break;
      m_memory.insert(m_memory.end(), piece, piece + n);
    }
    // The source points into m_memory, so that vector must not grow or be freed while the memory
    // stream is open.
    m_memorySource = {m_memory.data(), static_cast<int64_t>(m_memory.size()), 0};
    if (m_memoryStream.init(&m_memorySource, JP2KMemorySourceCallbacks(), 0, false) != 0) return fail(kJP2KNoMemory, __LINE__);
    // Closed only now, since the loop above drained the rest of the data through this manager.
    m_streamMgr.close();
    m_mgr = &m_memoryMgr;
    m_mgr->open(kBufferSize, kBufferLimit, &m_memoryStream);
    // The copy starts after the main header, so tile data begins at its first byte and has to be
    // marked anew for this manager.
    m_mgr->markTileDataStart();
  }
  m_mgr->setTileGrid(m_geometry.tilesAcross(), m_geometry.tilesDown());
  return 0;
}

// Reads SOC, SIZ and the following segments into m_siz and m_main, and stops in front of the first
// tile-part. SIZ must come first because the later segments are parsed against its component
// count.
int32_t JP2KImage::readMainHeader() {
  JP2KDecDataMgr& mgr = *m_mgr;
  if (mgr.ensureBytes(4) != 0 || mgr.readUInt(2) != kJP2KSOC || mgr.readUInt(2) != kJP2KSIZ) {
    return kJP2KNotJPEG2000;
  }
  JP2KVector<uint8_t> body;
  auto readBody = [&](int32_t& length) -> bool {
    if (mgr.ensureBytes(2) != 0) return false;
    // The length field counts its own two bytes: a field of 12 leaves a body of 10. A field below
    // 2 is rejected on the next line.
    length = static_cast<int32_t>(mgr.readUInt(2)) - 2;
    if (length < 0 || length > kMaxSegment) return false;
    // The extra byte keeps the buffer non-empty for a body of length 0.
    body.resize(static_cast<size_t>(length) + 1);
    return mgr.readBytes(body.data(), length) == length;
  };
  int32_t length = 0;
  if (!readBody(length) || JP2KParseSIZ(body.data(), length, m_siz) != 0) return kJP2KInvalid;
  const int32_t comps = static_cast<int32_t>(m_siz.components.size());
  m_main.setComponents(comps);
  for (;;) {
    if (mgr.ensureBytes(2) != 0) break;  // no tile-part: an image without data
    // The marker is peeked at, not read, so that an SOT stays in place as the start of the tile
    // data.
    const uint16_t marker = static_cast<uint16_t>((mgr.byteAt(0) << 8) | mgr.byteAt(1));
    if (marker == kJP2KSOT || marker == kJP2KEOC) break;
    if ((marker & 0xFF00) != 0xFF00) return kJP2KInvalid;
    mgr.readUInt(2);
    if (marker >= 0xFF30 && marker <= 0xFF3F) continue;  // markers without a segment
    if (!readBody(length)) return kJP2KInvalid;
    const int32_t r = JP2KParseSegment(marker, body.data(), length, comps, m_main);
    if (r != 0) return r;
  }
  // The main header must supply default coding and quantization values, even if tiles override
  // them.
  if (!m_main.hasCOD || !m_main.hasQCD) return kJP2KInvalid;
  mgr.markTileDataStart();
  return 0;
}

namespace {

// The chunk of PPM data (Nppm bytes after a 4-byte length) of tile-part
// number `k` in stream order.
bool packedChunk(const JP2KVector<uint8_t>& ppm, int32_t k, int64_t& start, int64_t& length) {
  // Walks the chunks from the front, as each length is known only from its own prefix. If chunk 0
  // has 10 bytes, chunk 1 has its length at offset 14 and its data at 18.
  int64_t at = 0;
  for (int32_t i = 0;; ++i) {
    if (at + 4 > static_cast<int64_t>(ppm.size())) return false;
    const int64_t n = (static_cast<int64_t>(ppm[static_cast<size_t>(at)]) << 24) |
                      (ppm[static_cast<size_t>(at + 1)] << 16) | (ppm[static_cast<size_t>(at + 2)] << 8) |
                      ppm[static_cast<size_t>(at + 3)];
    at += 4;
    if (i == k) {
      start = at;
      // A chunk that claims more than is left is cut to the remaining bytes.
      length = n < static_cast<int64_t>(ppm.size()) - at ? n : static_cast<int64_t>(ppm.size()) - at;
      return true;
    }
    at += n;
  }
}

}  // namespace

// Collects the tile-parts in order until one is absent or malformed. Parts gathered before that
// point are kept, so a damaged tile can still yield data; the result is false only when no part
// was usable.
bool JP2KImage::gatherTile(int32_t tile, TileData& data) {
  JP2KDecDataMgr& mgr = *m_mgr;
  const int32_t comps = numComponents();
  data.header.setComponents(comps);
  JP2KVector<uint8_t> body;
  // TPsot is a single byte, so a tile has at most 256 parts.
  for (int32_t part = 0; part < 256; ++part) {
    if (mgr.gotoTilePart(tile, part) != 1) break;
    // Psot counts from the first byte of the SOT marker, so this position is needed to find the
    // end of the part.
    const int64_t start = mgr.tell();
    if (mgr.ensureBytes(12) != 0 || mgr.readUInt(2) != kJP2KSOT || mgr.readUInt(2) != 10) break;
    const int32_t isot = static_cast<int32_t>(mgr.readUInt(2));
    const int64_t psot = mgr.readUInt(4);
    const int32_t tpsot = static_cast<int32_t>(mgr.readUInt(1));
    mgr.readUInt(1);
    // Parts come in increasing TPsot: a repeated or out-of-order part is
    // never applied again.
    if (isot != tile || tpsot != part) break;
    // Parsed into a header of its own, so that a part failing midway leaves the tile's merged
    // header unchanged.
    JP2KHeader partHeader;
    partHeader.setComponents(comps);
    bool headerOk = true;
    for (;;) {
      if (mgr.ensureBytes(2) != 0) {
        headerOk = false;
        break;
      }
      const uint16_t marker = static_cast<uint16_t>(mgr.readUInt(2));
      if (marker == kJP2KSOD) break;
      if (marker >= 0xFF30 && marker <= 0xFF3F) continue;
      int32_t length = static_cast<int32_t>(mgr.readUInt(2)) - 2;
      // A segment may not run past the end of its tile-part. With Psot 0 the part has no stated
      // end and the bound is skipped.
      if ((marker & 0xFF00) != 0xFF00 || length < 0 || (psot != 0 && mgr.tell() + length > start + psot)) {
        headerOk = false;
        break;
      }
      body.resize(static_cast<size_t>(length) + 1);
      if (mgr.readBytes(body.data(), length) != length) {
        headerOk = false;
        break;
      }
      // COD and QCD belong to the first tile-part of a tile only.
      if (part > 0 && (marker == kJP2KCOD || marker == kJP2KQCD)) continue;
      if (JP2KParseSegment(marker, body.data(), length, comps, partHeader) != 0) {
        headerOk = false;
        break;
      }
    }
    if (!headerOk) break;
    // Merge the tile-part's records into the tile's.
    JP2KHeader& h = data.header;
    if (partHeader.hasCOD) {
      h.hasCOD = true;
      h.order = partHeader.order;
      h.cod = partHeader.cod;
    }
    if (partHeader.hasQCD) {
      h.hasQCD = true;
      h.qcd = partHeader.qcd;
    }
    // Component values from a later part replace those of an earlier one, and components the part
    // does not mention keep theirs.
    for (int32_t c = 0; c < comps; ++c) {
      const size_t i = static_cast<size_t>(c);
      if (partHeader.hasCOC[i]) {
        h.hasCOC[i] = 1;
        h.coc[i] = partHeader.coc[i];
      }
      if (partHeader.hasQCC[i]) {
        h.hasQCC[i] = 1;
        h.qcc[i] = partHeader.qcc[i];
      }
      if (partHeader.roiShift[i] >= 0) h.roiShift[i] = partHeader.roiShift[i];
    }
    // Progression changes add up across the parts, so they are appended in part order, not
    // replaced.
    h.poc.insert(h.poc.end(), partHeader.poc.begin(), partHeader.poc.end());
    if (partHeader.hasPackedHeaders) {
      data.packed.insert(data.packed.end(), partHeader.packedHeaders.begin(), partHeader.packedHeaders.end());
      h.hasPackedHeaders = true;
    }
    // PPM chunks follow the stream order of all tile-parts, not the order within a tile. With
    // parts (tile 0, part 0), (tile 1, part 0), (tile 0, part 1), the last one owns chunk 2.
    if (m_main.hasPackedHeaders && mgr.tilePartIndex() != nullptr) {
      const auto& order = mgr.tilePartIndex()->order();
      for (size_t k = 0; k < order.size(); ++k) {
        if (order[k].tile != tile || order[k].part != part) continue;
        int64_t chunkStart = 0;
        int64_t chunkLength = 0;
        if (packedChunk(m_main.packedHeaders, static_cast<int32_t>(k), chunkStart, chunkLength)) {
          const auto first = m_main.packedHeaders.begin() + chunkStart;
          data.packed.insert(data.packed.end(), first, first + chunkLength);
        }
        break;
      }
    }
    // The packet data: up to Psot, or to the end of the codestream.
    int64_t left = psot != 0 ? start + psot - mgr.tell() : INT64_MAX;
    uint8_t piece[16384];
    while (left > 0) {
      const int32_t want = left < static_cast<int64_t>(sizeof piece) ? static_cast<int32_t>(left) : static_cast<int32_t>(sizeof piece);
      const int32_t n = mgr.readBytes(piece, want);
      // On a truncated source the bytes that did arrive are kept and the part still counts.
      if (n <= 0) break;
      data.body.insert(data.body.end(), piece, piece + n);
      left -= n;
    }
    // Reading to the end of the data also picks up the closing EOC marker, which is not packet
    // data.
    if (psot == 0 && data.body.size() >= 2 && data.body[data.body.size() - 2] == 0xFF && data.body.back() == 0xD9) {
      data.body.resize(data.body.size() - 2);
    }
    ++data.parts;
  }
  return data.parts > 0;
}

// Channel definitions take priority and are counted without a cap. Otherwise the first colour box
// decides, limited by the components present: a three-channel space over one component gives 1.
int32_t JP2KImage::getNumColorChannels() const {
  const int32_t comps = numComponents();
  if (m_isJP2 && m_file.hasChannelDefs) {
    int32_t n = 0;
    for (const JP2KChannelDef& d : m_file.channelDefs) n += d.type == 0 ? 1 : 0;
    // One unspecified channel of a greyscale image counts as its colour.
    if (n == 0 && m_file.channelDefs.size() == 1 && m_file.channelDefs[0].type == 0xFFFF) {
      for (const JP2KColourSpec& s : m_file.colourSpecs) {
        if (s.method == 1 && s.enumCS == 17) return 1;
      }
    }
    return n;
  }
  const int32_t n = getFirstSpecChannels();
  return n < comps ? n : comps;
}

int32_t JP2KImage::getFirstSpecChannels() const {
  int32_t n = numComponents();
  if (m_isJP2 && !m_file.colourSpecs.empty()) {
    const JP2KColourSpec& s = m_file.colourSpecs.front();
    if (s.method == 1) {
      const int32_t e = s.enumCS;
      // The range check also keeps the shifts below within the width of the masks.
      if (e < 0 || e > 25) JP2KThrow(kJP2KUnsupportedColourSpace, 9900, kModule);
      // Each mask has one bit per enumerated value. Value 16 is set in the first and gives 3
      // channels, 17 in the second gives 1, 12 in the third gives 4, and 2 is in none, so it
      // throws.
      if ((0x3FD4A1Au >> e) & 1) {
        n = 3;
      } else if ((0x28001u >> e) & 1) {
        n = 1;
      } else if ((0x3000u >> e) & 1) {
        n = 4;
      } else {
        JP2KThrow(kJP2KUnsupportedColourSpace, 9900, kModule);
      }
    } else if (s.method == 2) {
      n = 3;
    }
  }
  return n;
}

// A component that the definitions do not list is unspecified, not colour. Without definitions
// this goes through getNumColorChannels and can throw as it does.
int32_t JP2KImage::getChannelType(int32_t component) const {
  if (m_isJP2 && m_file.hasChannelDefs) {
    for (const JP2KChannelDef& d : m_file.channelDefs) {
      if (d.channel == component) return d.type;
    }
    return 0xFFFF;
  }
  return component < getNumColorChannels() ? 0 : 0xFFFF;
}

int32_t JP2KImage::getChannelAssociation(int32_t channel) const {
  if (m_isJP2 && m_file.hasChannelDefs) {
    for (const JP2KChannelDef& d : m_file.channelDefs) {
      // The argument counts from 1 while Cn counts from 0, so channel 1 looks up the definition
      // with Cn 0. getChannelType takes the Cn value itself.
      if (d.channel == channel - 1) return d.association;
    }
    return 0xFFFF;
  }
  return channel - 1;
}

// Accepts opacity tied to a single colour too; hasImageOpacity asks for association 0.
bool JP2KImage::hasOpacity() const {
  if (!m_isJP2 || !m_file.hasChannelDefs) return false;
  for (const JP2KChannelDef& d : m_file.channelDefs) {
    if (d.type == 1 || d.type == 2) return true;
  }
  return false;
}

// Gives 0 for plain and 1 for premultiplied whole-image opacity, by the first matching definition,
// and 4 when there is none.
int32_t JP2KImage::getOpacityKind() const {
  if (m_isJP2 && m_file.hasChannelDefs) {
    for (const JP2KChannelDef& d : m_file.channelDefs) {
      if (d.association == 0 && d.type == 1) return 0;
      if (d.association == 0 && d.type == 2) return 1;
    }
  }
  return 4;
}

bool JP2KImage::hasImageOpacity() const {
  if (!m_isJP2 || !m_file.hasChannelDefs) return false;
  for (const JP2KChannelDef& d : m_file.channelDefs) {
    if ((d.type == 1 || d.type == 2) && d.association == 0) return true;
  }
  return false;
}

int32_t JP2KImage::getOpacityChannelFor(int32_t association) const {
  if (!m_isJP2 || !m_file.hasChannelDefs || association > static_cast<int32_t>(m_file.channelDefs.size())) return -1;
  for (const JP2KChannelDef& d : m_file.channelDefs) {
    if ((d.type == 1 || d.type == 2) && d.association == association) return d.channel;
  }
  return -1;
}

bool JP2KImage::hasUnevenSampling() const {
  // Also guards the lookups below, which index components 0 to 2.
  if (numComponents() < 3) return false;
  const JP2KComponentInfo& a = m_geometry.component(0);
  const JP2KComponentInfo& b = m_geometry.component(1);
  const JP2KComponentInfo& c = m_geometry.component(2);
  return a.dx != b.dx || a.dx != c.dx || a.dy != b.dy || a.dy != c.dy;
}

// An empty list means nothing was kept for the tile, and level -1 marks a slot without samples;
// either one makes the answer false.
bool JP2KImage::allKept(int32_t tile) const {
  if (!m_keepReconstructions || tile < 0 || static_cast<size_t>(tile) >= m_kept.size()) return false;
  const KeptTile& kept = m_kept[static_cast<size_t>(tile)];
  if (kept.reconstructions.empty()) return false;
  for (const KeptReconstruction& saved : kept.reconstructions) {
    if (saved.level < 0) return false;
  }
  return true;
}

int32_t JP2KImage::dropStaleKept(int32_t tile, int32_t level) {
  if (tile < 0 || static_cast<size_t>(tile) >= m_kept.size()) return 0;
  KeptTile& kept = m_kept[static_cast<size_t>(tile)];
  // The request is expressed as levels below full size, because components may have different
  // level counts. With 5 levels and a request at 3 the reduction is 2: a 5-level component drops
  // what was kept at 3 or above and retains level 2, while a 1-level component is clamped to 0 and
  // drops everything.
  const int32_t reduction = numLevels() - level;
  for (size_t c = 0; c < kept.reconstructions.size() && c < kept.components.size(); ++c) {
    KeptReconstruction& saved = kept.reconstructions[c];
    int32_t rMax = kept.components[c].levels() - reduction;
    if (rMax < 0) rMax = 0;
    if (saved.level < 0 || saved.level < rMax) continue;
    saved.level = -1;
    saved.samples.clear();
    // clear alone keeps the capacity, so this asks for the memory to be given back.
    saved.samples.shrink_to_fit();
  }
  return 0;
}

// The last error is copied, not cleared, so a second call returns the same record.
JP2KErrorRecord JP2KImage::takeLastError() {
  m_reportedError = m_lastError;
  return m_reportedError;
}

// The first definition that matches wins, and -1 means no whole-image opacity.
int32_t JP2KImage::getImageOpacityChannel() const {
  if (m_isJP2 && m_file.hasChannelDefs) {
    for (const JP2KChannelDef& d : m_file.channelDefs) {
      if ((d.type == 1 || d.type == 2) && d.association == 0) return d.channel;
    }
  }
  return -1;
}

int32_t JP2KImage::setRotation(int32_t angle) {
  // A rejected angle leaves the current rotation and the last error as they were.
  if (angle != 0 && angle != 90 && angle != 180 && angle != 270) return kJP2KInvalid;
  m_rotation = angle;
  return 0;
}

}  // namespace quorrin::jp2k
