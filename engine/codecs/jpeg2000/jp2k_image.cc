#include "codecs/jpeg2000/jp2k_image.h"

#include <cstring>

#include "codecs/jpeg2000/jp2k_component_transform.h"
#include "codecs/jpeg2000/jp2k_tile_decoder.h"
#include "codecs/jpeg2000/jp2k_tile_part_index.h"

namespace quorrin::jp2k {

namespace {

constexpr char kModule[] = "jp2kimage";
constexpr int32_t kBufferSize = 102400;
constexpr int32_t kBufferLimit = 204800;
// Largest marker segment body.
constexpr int32_t kMaxSegment = 65535;

const uint8_t kJP2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};

// Callbacks over bytes held in memory (the copy of a source that cannot
// seek).
struct MemoryCallbacks {
  using Source = JP2KMemorySource;
  static void* open(void* client, int32_t) { return client; }
  static int32_t close(void*) { return 0; }
  static int32_t read(void* handle, void* destination, int32_t count) {
    auto* s = static_cast<Source*>(handle);
    // A seek may have gone past the end.
    if (count <= 0 || s->position >= s->length) return 0;
    const int64_t left = s->length - s->position;
    const int32_t n = left < count ? static_cast<int32_t>(left) : count;
    std::memcpy(destination, s->data + s->position, static_cast<size_t>(n));
    s->position += n;
    return n;
  }
  static int32_t write(void*, const void*, int32_t) { return -1; }
  static int64_t seek(void* handle, int32_t whence, int32_t offset) {
    auto* s = static_cast<Source*>(handle);
    const int64_t base = whence == kJP2KSeekAbsolute ? 0 : (whence == kJP2KSeekEnd ? s->length : s->position);
    const int64_t target = base + offset;
    if (target < 0) return -1;
    s->position = target;
    return target;
  }
  static int64_t tell(void* handle) { return static_cast<Source*>(handle)->position; }
  static int32_t yes(void*) { return 1; }
  static int32_t no(void*) { return 0; }
};

const JP2KStreamCallbacks kMemoryCallbacks = {
    MemoryCallbacks::open, MemoryCallbacks::close, MemoryCallbacks::read, MemoryCallbacks::write,
    MemoryCallbacks::seek, MemoryCallbacks::tell,  MemoryCallbacks::yes,  MemoryCallbacks::yes,
    MemoryCallbacks::no};

}  // namespace

const JP2KStreamCallbacks* JP2KMemorySourceCallbacks() { return &kMemoryCallbacks; }

namespace {

// The forwarding table of openWithCallbacks: the client value is a
// JP2KClientPair {client value, client table}; every handle is a pair
// {client's handle, client table}.
struct Forwarding {
  static JP2KClientPair* pair(void* p) { return static_cast<JP2KClientPair*>(p); }
  static void* open(void* client, int32_t mode) {
    JP2KClientPair* p = pair(client);
    if (p == nullptr || p->callbacks == nullptr) return nullptr;
    void* handle = p->callbacks->open(p->client, mode);
    // A client that could not open is no stream: no pair, so the failure
    // reaches the caller.
    if (handle == nullptr) return nullptr;
    auto* opened = static_cast<JP2KClientPair*>(JP2KMalloc(sizeof(JP2KClientPair)));
    *opened = {handle, p->callbacks};
    return opened;
  }
  static int32_t close(void* handle) {
    JP2KClientPair* p = pair(handle);
    const int32_t r = p->callbacks->close(p->client);
    JP2KFree(p);
    return r;
  }
  static int32_t read(void* handle, void* destination, int32_t count) {
    return pair(handle)->callbacks->read(pair(handle)->client, destination, count);
  }
  static int32_t write(void* handle, const void* source, int32_t count) {
    return pair(handle)->callbacks->write(pair(handle)->client, source, count);
  }
  static int64_t seek(void* handle, int32_t whence, int32_t offset) {
    return pair(handle)->callbacks->seek(pair(handle)->client, whence, offset);
  }
  static int64_t tell(void* handle) { return pair(handle)->callbacks->tell(pair(handle)->client); }
  static int32_t isSeekable(void* client) { return pair(client)->callbacks->isSeekable(pair(client)->client); }
  static int32_t canRead(void* client) { return pair(client)->callbacks->canRead(pair(client)->client); }
  static int32_t canWrite(void* client) { return pair(client)->callbacks->canWrite(pair(client)->client); }
};

}  // namespace

JP2KStreamCallbacks* JP2KNewForwardingCallbacks() {
  auto* table = static_cast<JP2KStreamCallbacks*>(JP2KMalloc(sizeof(JP2KStreamCallbacks)));
  *table = {Forwarding::open,  Forwarding::close,      Forwarding::read,    Forwarding::write,   Forwarding::seek,
            Forwarding::tell,  Forwarding::isSeekable, Forwarding::canRead, Forwarding::canWrite};
  return table;
}

int32_t JP2KTileComponentRecord::allocLevelPairs() {
  m_levelA.assign(static_cast<size_t>(m_levels) + 1, 0);
  m_levelB.assign(static_cast<size_t>(m_levels) + 1, 0);
  return 0;
}

int32_t JP2KTileComponentRecord::setLevelPair(int32_t level, int32_t a, int32_t b) {
  if (m_levelA.empty() || m_levelB.empty() || level < 0 || level > m_levels) return kJP2KInvalid;
  m_levelA[static_cast<size_t>(level)] = a;
  m_levelB[static_cast<size_t>(level)] = b;
  return 0;
}

int32_t JP2KTileComponentRecord::levelPair(int32_t level, int32_t& a, int32_t& b) const {
  if (m_levelA.empty() || m_levelB.empty() || level < 0 || level > m_levels) return kJP2KInvalid;
  a = m_levelA[static_cast<size_t>(level)];
  b = m_levelB[static_cast<size_t>(level)];
  return 0;
}

struct JP2KImage::TileData {
  JP2KHeader header;
  JP2KVector<uint8_t> body;
  JP2KVector<uint8_t> packed;  // PPM chunks or PPT bodies of the tile
  int32_t parts = 0;
};

int32_t JP2KRuntimeCodeFor(int32_t code) {
  if (code < 1 || code > 31) return 1;
  if (code == 8 || code == 9) return 0;
  if (code == 28) return 1;
  if (code >= 29) return 5;
  return 2;
}

int32_t JP2KImage::fail(int32_t code, int32_t line) {
  m_lastError = {code, line, kModule, 3};
  return code;
}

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
  try {
    pair = static_cast<JP2KClientPair*>(JP2KMalloc(sizeof(JP2KClientPair)));
    *pair = {client, callbacks};
    table = JP2KNewForwardingCallbacks();
  } catch (const JP2KErrorRecord& e) {
    JP2KFree(pair);
    m_lastError = e;
    return e.code;
  }
  const int32_t r = open(pair, table, options, openOptions);
  // Kept whatever open answered: close frees them.
  m_clientWrapped = callbacks;
  m_clientPair = pair;
  m_forwarding = table;
  return r;
}

void* JP2KImage::getClient() const { return m_clientWrapped != nullptr ? m_clientPair->client : m_stream.client(); }

void JP2KImage::freeAuxBlock() {
  if (m_auxBlock != nullptr) {
    JP2KFree(*m_auxBlock);
    *m_auxBlock = nullptr;
  }
  m_auxBlock = nullptr;
}

int32_t JP2KImage::open(void* client, const JP2KStreamCallbacks* callbacks, const JP2KDecodeOptions* options,
                        const JP2KOpenOptions* openOptions) {
  close();
  m_lastError.clear();
  m_rotation = 0;
  m_keepReconstructions = false;
  if (client == nullptr || callbacks == nullptr) return kJP2KInvalid;
  m_options = options != nullptr ? *options : JP2KDecodeOptions{};
  m_progress = Progress{};
  m_progress.table = openOptions != nullptr ? openOptions->progress : nullptr;
  m_progressOption = openOptions != nullptr ? openOptions->progressOption : 0;
  try {
    const int32_t r = openSource(client, callbacks);
    if (r != 0) {
      if (m_lastError.code == 0) fail(r, __LINE__);
      close();
      return r;
    }
  } catch (const JP2KErrorRecord& e) {
    // Geometry errors of severity 1 too: an inconsistent SIZ cannot be
    // decoded safely.
    m_lastError = e;
    close();
    return e.code;
  }
  m_open = true;
  if (m_options.header != nullptr) {
    try {
      fillHeader(*m_options.header);
    } catch (const JP2KErrorRecord& e) {
      m_lastError = e;
      close();
      return e.code;
    }
  }
  return 0;
}

void JP2KImage::fillHeader(JP2KDecodeParams& h) const {
  h = JP2KDecodeParams{};
  h.geometry = m_geometry;
  for (int32_t shift : m_main.roiShift) h.hasRegionOfInterest = h.hasRegionOfInterest || shift >= 0;
  h.multiComponentTransform = m_main.order.mct != 0;
  h.decompositionLevels = m_main.cod.levels;
  h.irreversible = m_main.cod.irreversible;
  h.layers = m_main.order.layers;
  h.progressionOrder = m_main.order.progression;
  if (!m_isJP2) return;
  h.fileKind = 3;
  h.codestreamLength = m_file.codestreamLength;
  h.colourSpecs = m_file.colourSpecs;
  h.hasResolution = m_file.hasResolution;
  if (h.hasResolution) {
    h.resolution[0] = m_file.resolutionX * 0.0254f;
    h.resolution[1] = m_file.resolutionY * 0.0254f;
  }
  h.hasChannelDefs = m_file.hasChannelDefs;
  if (h.hasChannelDefs) h.channelDefs = m_file.channelDefs;
  h.hasPalette = m_file.hasPalette;
  if (h.hasPalette) h.palette = m_file.palette;
}

int32_t JP2KImage::openSource(void* client, const JP2KStreamCallbacks* callbacks) {
  if (m_stream.init(client, callbacks, 0, false) != 0) return kJP2KInvalid;
  if (m_stream.isSeekable()) {
    uint8_t head[12];
    int32_t got = 0;
    while (got < 12) {
      const int32_t n = m_stream.read(head + got, 12 - got);
      if (n <= 0) break;
      got += n;
    }
    const bool raw = got >= 4 && head[0] == 0xFF && head[1] == 0x4F && head[2] == 0xFF && head[3] == 0x51;
    const bool jp2 = got == 12 && std::memcmp(head, kJP2Signature, 12) == 0;
    if (!raw && !jp2) return fail(kJP2KNotJPEG2000, 978);
    if (m_stream.seek(kJP2KSeekAbsolute, 0) != 0) return fail(kJP2KNotJPEG2000, 978);
  }
  m_mgr = &m_streamMgr;
  const int32_t opened = m_mgr->open(kBufferSize, kBufferLimit, &m_stream);
  if (opened != 0) return fail(opened, 1045);
  m_mgr->ensureBytes(1024);
  if (m_mgr->ensureBytes(2) == 0 && m_mgr->byteAt(0) == 0xFF && m_mgr->byteAt(1) == 0x4F) {
    m_isJP2 = false;
  } else {
    m_isJP2 = true;
    m_mgr->setSeekAllowed(false);
    const int32_t r = m_file.readBoxes(*m_mgr);
    m_mgr->setSeekAllowed(true);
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
    m_memorySource = {m_memory.data(), static_cast<int64_t>(m_memory.size()), 0};
    if (m_memoryStream.init(&m_memorySource, &kMemoryCallbacks, 0, false) != 0) return fail(kJP2KNoMemory, __LINE__);
    m_streamMgr.close();
    m_mgr = &m_memoryMgr;
    m_mgr->open(kBufferSize, kBufferLimit, &m_memoryStream);
    m_mgr->markTileDataStart();
  }
  m_mgr->setTileGrid(m_geometry.tilesAcross(), m_geometry.tilesDown());
  return 0;
}

int32_t JP2KImage::readMainHeader() {
  JP2KDecDataMgr& mgr = *m_mgr;
  if (mgr.ensureBytes(4) != 0 || mgr.readUInt(2) != kJP2KSOC || mgr.readUInt(2) != kJP2KSIZ) {
    return kJP2KNotJPEG2000;
  }
  JP2KVector<uint8_t> body;
  auto readBody = [&](int32_t& length) -> bool {
    if (mgr.ensureBytes(2) != 0) return false;
    length = static_cast<int32_t>(mgr.readUInt(2)) - 2;
    if (length < 0 || length > kMaxSegment) return false;
    body.resize(static_cast<size_t>(length) + 1);
    return mgr.readBytes(body.data(), length) == length;
  };
  int32_t length = 0;
  if (!readBody(length) || JP2KParseSIZ(body.data(), length, m_siz) != 0) return kJP2KInvalid;
  const int32_t comps = static_cast<int32_t>(m_siz.components.size());
  m_main.setComponents(comps);
  for (;;) {
    if (mgr.ensureBytes(2) != 0) break;  // no tile-part: an image without data
    const uint16_t marker = static_cast<uint16_t>((mgr.byteAt(0) << 8) | mgr.byteAt(1));
    if (marker == kJP2KSOT || marker == kJP2KEOC) break;
    if ((marker & 0xFF00) != 0xFF00) return kJP2KInvalid;
    mgr.readUInt(2);
    if (marker >= 0xFF30 && marker <= 0xFF3F) continue;  // markers without a segment
    if (!readBody(length)) return kJP2KInvalid;
    const int32_t r = JP2KParseSegment(marker, body.data(), length, comps, m_main);
    if (r != 0) return r;
  }
  if (!m_main.hasCOD || !m_main.hasQCD) return kJP2KInvalid;
  mgr.markTileDataStart();
  return 0;
}

namespace {

// The chunk of PPM data (Nppm bytes after a 4-byte length) of tile-part
// number `k` in stream order.
bool packedChunk(const JP2KVector<uint8_t>& ppm, int32_t k, int64_t& start, int64_t& length) {
  int64_t at = 0;
  for (int32_t i = 0;; ++i) {
    if (at + 4 > static_cast<int64_t>(ppm.size())) return false;
    const int64_t n = (static_cast<int64_t>(ppm[static_cast<size_t>(at)]) << 24) |
                      (ppm[static_cast<size_t>(at + 1)] << 16) | (ppm[static_cast<size_t>(at + 2)] << 8) |
                      ppm[static_cast<size_t>(at + 3)];
    at += 4;
    if (i == k) {
      start = at;
      length = n < static_cast<int64_t>(ppm.size()) - at ? n : static_cast<int64_t>(ppm.size()) - at;
      return true;
    }
    at += n;
  }
}

}  // namespace

bool JP2KImage::gatherTile(int32_t tile, TileData& data) {
  JP2KDecDataMgr& mgr = *m_mgr;
  const int32_t comps = numComponents();
  data.header.setComponents(comps);
  JP2KVector<uint8_t> body;
  for (int32_t part = 0; part < 256; ++part) {
    if (mgr.gotoTilePart(tile, part) != 1) break;
    const int64_t start = mgr.tell();
    if (mgr.ensureBytes(12) != 0 || mgr.readUInt(2) != kJP2KSOT || mgr.readUInt(2) != 10) break;
    const int32_t isot = static_cast<int32_t>(mgr.readUInt(2));
    const int64_t psot = mgr.readUInt(4);
    const int32_t tpsot = static_cast<int32_t>(mgr.readUInt(1));
    mgr.readUInt(1);
    // Parts come in increasing TPsot: a repeated or out-of-order part is
    // never applied again.
    if (isot != tile || tpsot != part) break;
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
    h.poc.insert(h.poc.end(), partHeader.poc.begin(), partHeader.poc.end());
    if (partHeader.hasPackedHeaders) {
      data.packed.insert(data.packed.end(), partHeader.packedHeaders.begin(), partHeader.packedHeaders.end());
      h.hasPackedHeaders = true;
    }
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
      if (n <= 0) break;
      data.body.insert(data.body.end(), piece, piece + n);
      left -= n;
    }
    if (psot == 0 && data.body.size() >= 2 && data.body[data.body.size() - 2] == 0xFF && data.body.back() == 0xD9) {
      data.body.resize(data.body.size() - 2);
    }
    ++data.parts;
  }
  return data.parts > 0;
}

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
      if (e < 0 || e > 25) JP2KThrow(kJP2KUnsupportedColourSpace, 9900, kModule);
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
      if (d.channel == channel - 1) return d.association;
    }
    return 0xFFFF;
  }
  return channel - 1;
}

bool JP2KImage::hasOpacity() const {
  if (!m_isJP2 || !m_file.hasChannelDefs) return false;
  for (const JP2KChannelDef& d : m_file.channelDefs) {
    if (d.type == 1 || d.type == 2) return true;
  }
  return false;
}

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
  if (numComponents() < 3) return false;
  const JP2KComponentInfo& a = m_geometry.component(0);
  const JP2KComponentInfo& b = m_geometry.component(1);
  const JP2KComponentInfo& c = m_geometry.component(2);
  return a.dx != b.dx || a.dx != c.dx || a.dy != b.dy || a.dy != c.dy;
}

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
  const int32_t reduction = numLevels() - level;
  for (size_t c = 0; c < kept.reconstructions.size() && c < kept.components.size(); ++c) {
    KeptReconstruction& saved = kept.reconstructions[c];
    int32_t rMax = kept.components[c].levels() - reduction;
    if (rMax < 0) rMax = 0;
    if (saved.level < 0 || saved.level < rMax) continue;
    saved.level = -1;
    saved.samples.clear();
    saved.samples.shrink_to_fit();
  }
  return 0;
}

JP2KErrorRecord JP2KImage::takeLastError() {
  m_reportedError = m_lastError;
  return m_reportedError;
}

int32_t JP2KImage::getImageOpacityChannel() const {
  if (m_isJP2 && m_file.hasChannelDefs) {
    for (const JP2KChannelDef& d : m_file.channelDefs) {
      if ((d.type == 1 || d.type == 2) && d.association == 0) return d.channel;
    }
  }
  return -1;
}

int32_t JP2KImage::setRotation(int32_t angle) {
  if (angle != 0 && angle != 90 && angle != 180 && angle != 270) return kJP2KInvalid;
  m_rotation = angle;
  return 0;
}

JP2KImageData* JP2KImage::tileSamples(int32_t c) {
  if (!hasSamples(m_samplesTile, c)) return nullptr;
  return &sampleOf(m_samplesTile, c);
}

JP2KVector<JP2KTileComponentRecord>& JP2KImage::recordsOf(int32_t tile) {
  if (m_records.empty()) m_records.resize(static_cast<size_t>(numTiles()));
  JP2KVector<JP2KTileComponentRecord>& records = m_records[static_cast<size_t>(tile)];
  if (records.empty()) {
    m_tilesWithRecords.push_back(tile);
    const int32_t column = m_geometry.tileColumn(tile);
    const int32_t row = m_geometry.tileRow(tile);
    records.reserve(static_cast<size_t>(numComponents()));
    for (int32_t c = 0; c < numComponents(); ++c) {
      records.emplace_back(tile, c, m_geometry.tileComponentRect(column, row, c), m_geometry.component(c), numLevels());
    }
  }
  return records;
}

bool JP2KImage::hasSamples(int32_t tile, int32_t c) const {
  if (tile < 0 || static_cast<size_t>(tile) >= m_records.size()) return false;
  const JP2KVector<JP2KTileComponentRecord>& records = m_records[static_cast<size_t>(tile)];
  return c >= 0 && static_cast<size_t>(c) < records.size() && records[static_cast<size_t>(c)].samples().hasData();
}

void JP2KImage::releaseRecords(int32_t keep) {
  bool kept = false;
  for (int32_t tile : m_tilesWithRecords) {
    if (tile == keep) {
      kept = true;
      continue;
    }
    m_records[static_cast<size_t>(tile)].clear();
    m_records[static_cast<size_t>(tile)].shrink_to_fit();
  }
  m_tilesWithRecords.clear();
  if (kept) m_tilesWithRecords.push_back(keep);
}

JP2KTileComponentRecord* JP2KImage::getTileComponent(int32_t tile, int32_t component) {
  if (!m_open || tile < 0 || tile >= numTiles() || component < 0 || component >= numComponents()) return nullptr;
  return &recordsOf(tile)[static_cast<size_t>(component)];
}

int32_t JP2KImage::getLevelPair(int32_t tile, int32_t component, int32_t level, int32_t& a, int32_t& b) {
  JP2KTileComponentRecord* record = getTileComponent(tile, component);
  if (record == nullptr) return kJP2KInvalid;
  return record->levelPair(level, a, b);
}

int32_t JP2KImage::allocTileBuffers(int32_t tile, int32_t count) {
  if (!m_open || tile < 0 || tile >= numTiles() || count < 0 || count > numComponents()) return kJP2KNoMemory;
  JP2KVector<JP2KTileComponentRecord>& records = recordsOf(tile);
  const JP2KRect& rect = records[0].rect();
  const int32_t kind = m_main.cod.irreversible ? JP2KImageData::kFloat : JP2KImageData::kInt;
  for (int32_t c = 0; c < count; ++c) {
    JP2KImageData buffer;
    const int32_t r = buffer.init(rect.width(), rect.height(), 4, kind);
    if (r != 0) return r;
    records[static_cast<size_t>(c)].samples() = static_cast<JP2KImageData&&>(buffer);
  }
  return 0;
}

bool JP2KImage::decodePackets(int32_t tile, int32_t reduction, JP2KVector<JP2KTileComponent>& components,
                              bool& mct) {
  const int32_t comps = numComponents();
  TileData data;
  if (!gatherTile(tile, data)) return false;
  const JP2KHeader& t = data.header;
  const JP2KRect rect = m_geometry.tileRect(m_geometry.tileColumn(tile), m_geometry.tileRow(tile));
  JP2KTileSetup setup;
  setup.rect = rect;
  setup.order = t.hasCOD ? t.order : m_main.order;
  setup.changes = t.poc.empty() ? m_main.poc : t.poc;
  setup.body = data.body.data();
  setup.bodyLength = static_cast<int64_t>(data.body.size());
  setup.packedHeaders = m_main.hasPackedHeaders || t.hasPackedHeaders;
  setup.headers = data.packed.data();
  setup.headersLength = static_cast<int64_t>(data.packed.size());
  int32_t rMaxAll = 0;
  for (int32_t c = 0; c < comps; ++c) {
    const size_t i = static_cast<size_t>(c);
    JP2KTileComponentSetup s;
    const JP2KComponentInfo& info = m_geometry.component(c);
    s.rect = rect.toComponent(info.dx, info.dy);
    s.coding = t.hasCOC[i] ? t.coc[i] : (t.hasCOD ? t.cod : (m_main.hasCOC[i] ? m_main.coc[i] : m_main.cod));
    s.quant = t.hasQCC[i] ? t.qcc[i] : (t.hasQCD ? t.qcd : (m_main.hasQCC[i] ? m_main.qcc[i] : m_main.qcd));
    s.depth = info.depth;
    s.dx = info.dx;
    s.dy = info.dy;
    s.roiShift = t.roiShift[i] >= 0 ? t.roiShift[i] : m_main.roiShift[i];
    setup.components.push_back(s);
    const int32_t rMax = s.coding.levels - reduction;
    if (rMax > rMaxAll) rMaxAll = rMax;
  }
  JP2KDecodeTilePackets(setup, rMaxAll, components);
  mct = setup.order.mct != 0;
  return true;
}

void JP2KImage::decodeSamples(int32_t tile, int32_t level, bool fuseTo8) {
  const int32_t comps = numComponents();
  m_fusedColour = false;
  // This decode replaces the tile's samples.
  for (JP2KTileComponentRecord& record : recordsOf(tile)) record.samples().freeData();
  m_samplesTile = tile;
  const int32_t reduction = numLevels() - level;
  // With kept decoding state, the tile's packets are read once, for every
  // level, and later requests start from the code-blocks.
  JP2KVector<JP2KTileComponent> fresh;
  JP2KVector<JP2KTileComponent>* held = &fresh;
  bool mct = false;
  if (m_keepReconstructions) {
    if (m_kept.empty()) m_kept.resize(static_cast<size_t>(numTiles()));
    KeptTile& kept = m_kept[static_cast<size_t>(tile)];
    if (!kept.decoded) {
      if (!decodePackets(tile, 0, kept.components, kept.mct)) return;
      kept.decoded = true;
    }
    held = &kept.components;
    mct = kept.mct;
  } else if (!decodePackets(tile, reduction, fresh, mct)) {
    return;
  }
  JP2KVector<JP2KTileComponent>& components = *held;
  KeptTile* kept = m_keepReconstructions ? &m_kept[static_cast<size_t>(tile)] : nullptr;
  if (kept != nullptr) {
    kept->reconstructions.resize(static_cast<size_t>(comps));
    dropStaleKept(tile, level);
  }
  for (int32_t c = 0; c < comps; ++c) {
    JP2KTileComponent& tc = components[static_cast<size_t>(c)];
    int32_t rMax = tc.levels() - reduction;
    if (rMax < 0) rMax = 0;
    const JP2KRect out = tc.rect().atResolution(tc.levels() - rMax);
    if (out.empty()) continue;
    JP2KImageData& d = sampleOf(tile, c);
    d.init(out.width(), out.height(), 4, tc.coding().irreversible ? JP2KImageData::kFloat : JP2KImageData::kInt);
    if (kept == nullptr) {
      tc.reconstruct(rMax, d.samples());
      continue;
    }
    // A reconstruction kept at a lower level (the only kind left) is
    // continued from and used up. Below full size, this one is kept for the
    // next request.
    KeptReconstruction& saved = kept->reconstructions[static_cast<size_t>(c)];
    if (saved.level >= 0) {
      tc.reconstruct(rMax, d.samples(), saved.level, saved.samples.data());
    } else {
      tc.reconstruct(rMax, d.samples());
    }
    saved.level = -1;
    saved.samples.clear();
    saved.samples.shrink_to_fit();
    if (rMax < tc.levels()) {
      const auto* bytes = static_cast<const uint8_t*>(d.samples());
      saved.samples.assign(bytes, bytes + static_cast<size_t>(out.width()) * static_cast<size_t>(out.height()) * 4);
      saved.level = rMax;
    }
  }
  // The inverse component transform needs three components of one size and
  // one filter.
  if (mct && comps >= 3) {
    JP2KImageData& a = sampleOf(tile, 0);
    JP2KImageData& b = sampleOf(tile, 1);
    JP2KImageData& c = sampleOf(tile, 2);
    const bool alike = a.hasData() && b.hasData() && c.hasData() && a.width() == b.width() && a.width() == c.width() &&
                       a.height() == b.height() && a.height() == c.height() && a.sampleKind() == b.sampleKind() &&
                       a.sampleKind() == c.sampleKind();
    if (alike && fuseTo8) {
      // The transform, the level shift and the clamping in one pass.
      const int64_t n = static_cast<int64_t>(a.width()) * a.height();
      JP2KImageData red, green, blue;
      red.init(a.width(), a.height(), 1, JP2KImageData::kInt);
      green.init(a.width(), a.height(), 1, JP2KImageData::kInt);
      blue.init(a.width(), a.height(), 1, JP2KImageData::kInt);
      auto* rp = static_cast<uint8_t*>(red.samples());
      auto* gp = static_cast<uint8_t*>(green.samples());
      auto* bp = static_cast<uint8_t*>(blue.samples());
      if (a.sampleKind() == JP2KImageData::kInt) {
        JP2KInverseRCTTo8(static_cast<const int32_t*>(a.samples()), static_cast<const int32_t*>(b.samples()),
                          static_cast<const int32_t*>(c.samples()), rp, gp, bp, n);
      } else {
        JP2KInverseICTTo8(static_cast<const float*>(a.samples()), static_cast<const float*>(b.samples()),
                          static_cast<const float*>(c.samples()), rp, gp, bp, n);
      }
      a = static_cast<JP2KImageData&&>(red);
      b = static_cast<JP2KImageData&&>(green);
      c = static_cast<JP2KImageData&&>(blue);
      m_fusedColour = true;
    } else if (alike) {
      const int64_t n = static_cast<int64_t>(a.width()) * a.height();
      if (a.sampleKind() == JP2KImageData::kInt) {
        JP2KInverseRCT(static_cast<int32_t*>(a.samples()), static_cast<int32_t*>(b.samples()),
                       static_cast<int32_t*>(c.samples()), n);
      } else {
        JP2KInverseICT(static_cast<float*>(a.samples()), static_cast<float*>(b.samples()),
                       static_cast<float*>(c.samples()), n);
      }
    }
  }
}

int32_t JP2KImage::decodeTileSamples(int32_t tile, int32_t level) { return decodeTileSamples(tile, level, false); }

int32_t JP2KImage::decodeTileSamples(int32_t tile, int32_t level, bool fuseTo8) {
  if (!m_open || tile < 0 || tile >= numTiles() || level < 0 || level > numLevels()) {
    return fail(kJP2KInvalid, __LINE__);
  }
  // The samples of other tiles go: a tile's samples live until another
  // tile is decoded.
  releaseRecords(tile);
  try {
    decodeSamples(tile, level, fuseTo8);
  } catch (const JP2KErrorRecord& e) {
    m_lastError = e;
    releaseRecords(-1);
    return e.code;
  }
  return 0;
}

void JP2KImage::convertSamples(int32_t tile, int32_t level, int32_t bits, int32_t maximum, int32_t minimum) {
  const JP2KRect rect = m_geometry.tileRect(m_geometry.tileColumn(tile), m_geometry.tileRow(tile));
  const JP2KRect atLevel = rect.atResolution(numLevels() - level);
  const int32_t bytes = (bits + 7) / 8;
  bool any = false;
  for (int32_t c = 0; c < numComponents(); ++c) any = any || hasSamples(tile, c);
  for (int32_t c = 0; c < numComponents(); ++c) {
    JP2KImageData& d = sampleOf(tile, c);
    const JP2KComponentInfo& info = m_geometry.component(c);
    if (!any) {
      // Nothing of the tile arrived: a mid-grey tile.
      const int32_t w = m_rotation == 90 || m_rotation == 270 ? atLevel.height() : atLevel.width();
      const int32_t h = m_rotation == 90 || m_rotation == 270 ? atLevel.width() : atLevel.height();
      d.init(w, h, bytes, JP2KImageData::kInt);
      const int64_t mid = bits <= 8 ? 128 : JP2KRoundSample((maximum - minimum) * 0.5);
      const int64_t n = static_cast<int64_t>(w) * h;
      for (int64_t i = 0; i < n; ++i) {
        if (bytes == 1) {
          static_cast<uint8_t*>(d.samples())[i] = static_cast<uint8_t>(mid);
        } else {
          static_cast<uint16_t*>(d.samples())[i] = static_cast<uint16_t>(mid);
        }
      }
      continue;
    }
    if (!d.hasData() || (m_fusedColour && c < 3)) continue;
    d.convertAndRotate(info.depth, bits, maximum, minimum, m_rotation);
    if (info.dx != 1 || info.dy != 1) {
      const bool turned = m_rotation == 90 || m_rotation == 270;
      d.upsample(turned ? atLevel.height() : atLevel.width(), turned ? atLevel.width() : atLevel.height(),
                 turned ? info.dy : info.dx, turned ? info.dx : info.dy);
    }
  }
  if (needsColourConversion() && bits == 8 && any) {
    JP2KImageData& y = sampleOf(tile, 0);
    JP2KImageData& cb = sampleOf(tile, 1);
    JP2KImageData& cr = sampleOf(tile, 2);
    if (y.hasData() && cb.hasData() && cr.hasData() && y.width() == cb.width() && y.width() == cr.width() &&
        y.height() == cb.height() && y.height() == cr.height()) {
      JP2KYCbCrToRGB8(static_cast<uint8_t*>(y.samples()), static_cast<uint8_t*>(cb.samples()),
                      static_cast<uint8_t*>(cr.samples()), y.width(), y.height());
    }
  }
}

void JP2KImage::keepReconstructionsOff() {
  m_keepReconstructions = false;
  m_kept.clear();
  m_kept.shrink_to_fit();
}

void JP2KImage::progressBegin(int32_t total) {
  if (m_progress.table == nullptr || m_progress.active) return;
  m_progress.total = total;
  m_progress.current = 0;
  m_progress.active = true;
  if (m_progress.table->begin != nullptr) m_progress.table->begin();
}

void JP2KImage::progressStep(int32_t n) {
  if (m_progress.table == nullptr || !m_progress.active || n > m_progress.total) return;
  if (m_progress.current <= m_progress.total && m_progress.table->step != nullptr) {
    m_progress.table->step(m_progress.current, m_progress.total);
  }
  ++m_progress.current;
}

void JP2KImage::progressEnd() {
  if (m_progress.table == nullptr || !m_progress.active) return;
  m_progress.current = 0;
  if (m_progress.table->step != nullptr) m_progress.table->step(m_progress.total, m_progress.total);
  if (m_progress.table->end != nullptr) m_progress.table->end();
  m_progress.active = false;
}

int32_t JP2KImage::progressPoll() const {
  return m_progress.table != nullptr && m_progress.table->poll != nullptr ? m_progress.table->poll() : 0;
}

bool JP2KImage::canUseFastPath() const {
  if (!m_open || numComponents() < 3 || m_rotation != 0) return false;
  for (int32_t c = 0; c < 3; ++c) {
    const JP2KComponentInfo& info = m_geometry.component(c);
    if (info.depth != 8 || info.dx != 1 || info.dy != 1) return false;
  }
  return true;
}

int32_t JP2KImage::decodeTile(int32_t tile, int32_t level, int32_t bits, int32_t maximum, int32_t minimum) {
  if (bits != 8 && bits != 16) return fail(kJP2KInvalid, __LINE__);
  const JP2KRect rect = m_open && tile >= 0 && tile < numTiles()
                            ? m_geometry.tileRect(m_geometry.tileColumn(tile), m_geometry.tileRow(tile))
                            : JP2KRect{};
  if (m_open && tile >= 0 && tile < numTiles() && rect.empty()) return 0;
  const int32_t r = decodeTileSamples(tile, level, fastPathFor(bits, maximum, minimum));
  if (r != 0) return r;
  try {
    convertSamples(tile, level, bits, maximum, minimum);
  } catch (const JP2KErrorRecord& e) {
    m_lastError = e;
    releaseRecords(-1);
    return e.code;
  }
  return 0;
}

int32_t JP2KImage::assembleTile(int32_t bits, int32_t tile, JP2KImageData* out) {
  if (out == nullptr || !m_open || tile < 0 || tile >= numTiles()) return fail(kJP2KInvalid, __LINE__);
  if (!hasSamples(tile, 0)) return 0;
  try {
    assemble(tile, bits, *out);
  } catch (const JP2KErrorRecord& e) {
    m_lastError = {e.code, 9194, e.module, e.severity};
    return e.code;
  }
  return 0;
}

int32_t JP2KImage::decodeRegionTo(int32_t tile, int32_t level, int32_t bits, int32_t maximum, int32_t minimum,
                                  int32_t /*unused*/, JP2KImageData* out) {
  if (out == nullptr) return fail(kJP2KInvalid, __LINE__);
  return decodeRegion(tile, level, bits, maximum, minimum, out);
}

void JP2KImage::assemble(int32_t tile, int32_t bits, JP2KImageData& out) {
  const int32_t colours = getNumColorChannels();
  const int32_t comps = numComponents();
  JP2KVector<const JP2KImageData*> planes;
  if (m_isJP2 && m_file.hasChannelDefs) {
    // Colour channels in the order of their association, each once.
    for (int32_t k = 1; k <= comps; ++k) {
      for (const JP2KChannelDef& d : m_file.channelDefs) {
        if (d.type == 0 && d.association == k && d.channel >= 0 && d.channel < comps) {
          planes.push_back(&sampleOf(tile, d.channel));
          break;
        }
      }
    }
    // A single unspecified channel of a greyscale image.
    if (planes.empty() && colours == 1 && m_file.channelDefs[0].channel < comps) {
      planes.push_back(&sampleOf(tile, m_file.channelDefs[0].channel));
    }
  } else {
    for (int32_t c = 0; c < colours && c < comps; ++c) planes.push_back(&sampleOf(tile, c));
  }
  if (planes.empty()) return;
  const int32_t w = planes[0]->width();
  const int32_t h = planes[0]->height();
  const int32_t bytes = (bits + 7) / 8;
  int32_t error = 0;
  const uintptr_t handle = JP2KPackComponents(planes.data(), static_cast<int32_t>(planes.size()), bytes, w, h, error);
  if (error != 0) JP2KThrow(error, 8228, kModule);
  out.init(w, h, bytes, JP2KImageData::kInt, handle);
  m_regionChannels = static_cast<int32_t>(planes.size());
  for (const JP2KImageData* p : planes) const_cast<JP2KImageData*>(p)->freeData();
}

int32_t JP2KImage::decodeRegion(int32_t tile, int32_t level, int32_t bits, int32_t maximum, int32_t minimum,
                                JP2KImageData* out) {
  if (out == nullptr) return decodeTile(tile, level, bits, maximum, minimum);
  if (m_open) (void)getNumColorChannels();  // error 18 before any decoding
  const int32_t r = decodeTile(tile, level, bits, maximum, minimum);
  if (r != 0) return r;
  if (!hasSamples(tile, 0)) return 0;
  try {
    assemble(tile, bits, *out);
  } catch (const JP2KErrorRecord& e) {
    m_lastError = e;
    return e.code;
  }
  return 0;
}

int32_t JP2KImage::decodeAll(int32_t bits, int32_t maximum, int32_t minimum) {
  if (!m_open || (bits != 8 && bits != 16)) return fail(kJP2KInvalid, __LINE__);
  releaseRecords(-1);
  // The tiles that have tile-parts, in stream order; every tile-part header
  // must start with SOT and name a tile of the image.
  JP2KDecDataMgr& mgr = *m_mgr;
  JP2KVector<uint8_t> hasData(static_cast<size_t>(numTiles()), 0);
  JP2KVector<int32_t> order;
  mgr.returnToTileDataStart();
  while (!JP2KAtCodestreamEnd(mgr)) {
    if (!JP2KAtTilePartStart(mgr)) return fail(kJP2KInvalid, __LINE__);
    const int32_t tile = JP2KPeekTileIndex(mgr);
    const int32_t length = JP2KPeekTilePartLength(mgr);
    // SOT (12 bytes) and SOD at least, unless the tile-part runs to the end.
    if (tile < 0 || tile >= numTiles() || length < 0 || (length != 0 && length < 14)) {
      return fail(kJP2KInvalid, __LINE__);
    }
    if (hasData[static_cast<size_t>(tile)] == 0) order.push_back(tile);
    hasData[static_cast<size_t>(tile)] = 1;
    if (length == 0 || mgr.seek(kJP2KSeekAbsolute, mgr.tell() + length) < 0) break;
  }
  // Each such tile at full size, converted as decodeTile does.
  const bool fuse = fastPathFor(bits, maximum, minimum);
  for (int32_t tile : order) {
    try {
      decodeSamples(tile, numLevels(), fuse);
      convertSamples(tile, numLevels(), bits, maximum, minimum);
    } catch (const JP2KErrorRecord& e) {
      m_lastError = e;
      releaseRecords(-1);
      return e.code;
    }
  }
  return 0;
}

}  // namespace quorrin::jp2k
