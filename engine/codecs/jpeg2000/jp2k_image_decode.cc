// The decoding half of JP2KImage: tile records, packets to samples, the
// conversion of samples to output depth, and the region and whole-image
// entry points with their progress calls.
#include "codecs/jpeg2000/jp2k_image.h"

#include <algorithm>
#include <cstring>

#include "codecs/jpeg2000/jp2k_component_transform.h"
#include "codecs/jpeg2000/jp2k_tile_decoder.h"
#include "codecs/jpeg2000/jp2k_tile_part_index.h"

namespace quorrin::jp2k {

namespace {

constexpr char kModule[] = "jp2kimage";

}  // namespace

// The pointer goes into the record of the tile decoded last, so it must not be held across another
// decode or a releaseRecords that drops that tile.
JP2KImageData* JP2KImage::tileSamples(int32_t c) {
  if (!hasSamples(m_samplesTile, c)) return nullptr;
  return &sampleOf(m_samplesTile, c);
}

// Builds the records on first use, for all components of a tile together, so a non-empty vector is
// a complete one. The tile index is not checked here; callers must have done it. Noting the tile
// in m_tilesWithRecords is what lets releaseRecords find it later.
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

// Looks without creating anything, unlike recordsOf. Hence the bounds tests: the table may still
// be empty, and a tile of -1 simply answers false.
bool JP2KImage::hasSamples(int32_t tile, int32_t c) const {
  if (tile < 0 || static_cast<size_t>(tile) >= m_records.size()) return false;
  const JP2KVector<JP2KTileComponentRecord>& records = m_records[static_cast<size_t>(tile)];
  return c >= 0 && static_cast<size_t>(c) < records.size() && records[static_cast<size_t>(c)].samples().hasData();
}

// Passing -1 keeps nothing, as no tile has that index. Only the listed tiles are visited, and the
// list is rebuilt so that it still names the kept one. The decoding state in m_kept is not
// touched, so a released tile can be reconstructed again without reading its packets.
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

// Creates the tile's records if need be, so a non-null result does not mean that samples were
// decoded. The pointer is good until releaseRecords drops the tile.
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
    // The buffer is moved in only after its init succeeded. A failure at component c therefore
    // leaves the components before it with new buffers and the rest as they were.
    records[static_cast<size_t>(c)].samples() = static_cast<JP2KImageData&&>(buffer);
  }
  return 0;
}

// Merges the main header with the tile's own header into one setup and reads the packets into
// `components`. Returns false, with `components` and `mct` untouched, when gatherTile delivers
// nothing.
bool JP2KImage::decodePackets(int32_t tile, int32_t reduction, JP2KVector<JP2KTileComponent>& components,
                              bool& mct) {
  const int32_t comps = numComponents();
  TileData data;
  if (!gatherTile(tile, data)) return false;
  const JP2KHeader& t = data.header;
  const JP2KRect rect = m_geometry.tileRect(m_geometry.tileColumn(tile), m_geometry.tileRow(tile));
  JP2KTileSetup setup;
  setup.rect = rect;
  // The progression order comes whole from the tile's COD if there is one. Progression changes are
  // not merged either: a non-empty list in the tile replaces the main one.
  setup.order = t.hasCOD ? t.order : m_main.order;
  setup.changes = t.poc.empty() ? m_main.poc : t.poc;
  // These pointers go into `data`, which lives only until this function returns; the setup must
  // not outlive it.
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
    // Precedence is tile COC, tile COD, main COC, main COD. A component with a COC in the main
    // header thus still follows the tile's COD when the tile has one. The quantization below is
    // chosen by the same rule.
    s.coding = t.hasCOC[i] ? t.coc[i] : (t.hasCOD ? t.cod : (m_main.hasCOC[i] ? m_main.coc[i] : m_main.cod));
    s.quant = t.hasQCC[i] ? t.qcc[i] : (t.hasQCD ? t.qcd : (m_main.hasQCC[i] ? m_main.qcc[i] : m_main.qcd));
    s.depth = info.depth;
    s.dx = info.dx;
    s.dy = info.dy;
    // A negative shift means that the tile header gave none. Zero is a real value and overrides
    // the main header.
    s.roiShift = t.roiShift[i] >= 0 ? t.roiShift[i] : m_main.roiShift[i];
    setup.components.push_back(s);
    // Components may differ in their number of levels, so the packets are read up to the highest
    // resolution that one of them needs. With a reduction of 2, components of 5 and 3 levels want
    // resolutions 3 and 1, and rMaxAll becomes 3.
    const int32_t rMax = s.coding.levels - reduction;
    if (rMax > rMaxAll) rMaxAll = rMax;
  }
  JP2KDecodeTilePackets(setup, rMaxAll, components);
  mct = setup.order.mct != 0;
  return true;
}

// Runs the tile from packets to samples at `level`: packets, wavelet synthesis per component, then
// the inverse component transform. If no packets can be had it returns with the samples freed,
// which convertSamples later turns into a grey tile. Arguments are not checked here.
void JP2KImage::decodeSamples(int32_t tile, int32_t level, bool fuseTo8) {
  const int32_t comps = numComponents();
  // Cleared before the early returns below, since convertSamples would otherwise skip the colour
  // components on the word of an earlier tile.
  m_fusedColour = false;
  // This decode replaces the tile's samples.
  for (JP2KTileComponentRecord& record : recordsOf(tile)) record.samples().freeData();
  m_samplesTile = tile;
  // Levels count upwards from the smallest image, reductions downwards from full size: with 5
  // levels, level 3 is a reduction of 2.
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
      // Reads with reduction 0 whatever level was asked for, because a later request may want a
      // higher one. The flag is set only after success, so a tile without data is asked for again
      // next time.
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
    // A component with fewer levels than the reduction cannot shrink that far and stays at its
    // lowest resolution: 1 level under a reduction of 2 gives -1, raised to 0.
    int32_t rMax = tc.levels() - reduction;
    if (rMax < 0) rMax = 0;
    // atResolution takes the number of levels left out, not the resolution index. reconstruct
    // derives its row width from the same expression, so the buffer must be sized by this
    // rectangle.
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
      // The copy has to be taken here, because the component transform and convertSamples rewrite
      // d in place, while synthesis can continue only from plain wavelet output. Both sample
      // kinds, int32 and float, take 4 bytes.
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
      // The transform, the level shift and the clamping in one pass, each
      // byte written over the start of its own component's buffer (no
      // second copy of the tile).
      const int64_t n = static_cast<int64_t>(a.width()) * a.height();
      // Input and output share memory. Sample i is read at byte 4i and its result goes to byte i,
      // so a pass from front to back does not overwrite samples still to be read: sample 10 sits
      // at byte 40 and lands at byte 10.
      auto* rp = static_cast<uint8_t*>(a.samples());
      auto* gp = static_cast<uint8_t*>(b.samples());
      auto* bp = static_cast<uint8_t*>(c.samples());
      if (a.sampleKind() == JP2KImageData::kInt) {
        JP2KInverseRCTTo8(static_cast<const int32_t*>(a.samples()), static_cast<const int32_t*>(b.samples()),
                          static_cast<const int32_t*>(c.samples()), rp, gp, bp, n);
      } else {
        JP2KInverseICTTo8(static_cast<const float*>(a.samples()), static_cast<const float*>(b.samples()),
                          static_cast<const float*>(c.samples()), rp, gp, bp, n);
      }
      a.narrowToBytes();
      b.narrowToBytes();
      c.narrowToBytes();
      // fuseTo8 is only a permission. Without the component transform, or with components that
      // differ, this flag stays false and convertSamples does the ordinary conversion.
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

// Level 0 is the smallest image and numLevels() is full size. The second callable is the failure
// path: it drops all records, so that hasSamples does not report a half-decoded tile.
int32_t JP2KImage::decodeTileSamples(int32_t tile, int32_t level, bool fuseTo8) {
  if (!m_open || tile < 0 || tile >= numTiles() || level < 0 || level > numLevels()) {
    return fail(kJP2KInvalid, __LINE__);
  }
  // The samples of other tiles go: a tile's samples live until another
  // tile is decoded.
  releaseRecords(tile);
  return boundary([&] { decodeSamples(tile, level, fuseTo8); }, [&] { releaseRecords(-1); });
}

// Turns the raw samples of decodeSamples into output samples in the same buffers. It must run once
// per decode, as a second run would take converted samples for raw ones.
void JP2KImage::convertSamples(int32_t tile, int32_t level, int32_t bits, int32_t maximum, int32_t minimum) {
  const JP2KRect rect = m_geometry.tileRect(m_geometry.tileColumn(tile), m_geometry.tileRow(tile));
  const JP2KRect atLevel = rect.atResolution(numLevels() - level);
  const int32_t bytes = (bits + 7) / 8;
  bool any = false;
  // Settled for the whole tile before the loop, since filling component 0 with grey would make
  // hasSamples true for it. If only some components are missing they are left without data, not
  // made grey.
  for (int32_t c = 0; c < numComponents(); ++c) any = any || hasSamples(tile, c);
  for (int32_t c = 0; c < numComponents(); ++c) {
    JP2KImageData& d = sampleOf(tile, c);
    const JP2KComponentInfo& info = m_geometry.component(c);
    if (!any) {
      // Nothing of the tile arrived: a mid-grey tile.
      const int32_t w = m_rotation == 90 || m_rotation == 270 ? atLevel.height() : atLevel.width();
      const int32_t h = m_rotation == 90 || m_rotation == 270 ? atLevel.width() : atLevel.height();
      d.init(w, h, bytes, JP2KImageData::kInt);
      // At 8 bits the grey is 128 whatever range was asked for. Deeper output takes half the
      // range, so 0 to 4095 gives 2047.5 before rounding.
      const int64_t mid = bits <= 8 ? 128 : JP2KRoundSample((maximum - minimum) * 0.5);
      const auto n = static_cast<size_t>(int64_t{w} * h);
      void* samples = d.samples();
      if (samples == nullptr || n == 0) continue;
      if (bytes == 1) {
        std::memset(samples, static_cast<uint8_t>(mid), n);
      } else {
        std::fill_n(static_cast<uint16_t*>(samples), n, static_cast<uint16_t>(mid));
      }
      continue;
    }
    // Fused components already hold level-shifted bytes; converting them again would read those
    // bytes as 4-byte samples.
    if (!d.hasData() || (m_fusedColour && c < 3)) continue;
    d.convertAndRotate(info.depth, bits, maximum, minimum, m_rotation);
    if (info.dx != 1 || info.dy != 1) {
      // The samples are already rotated at this point, so the target size and the factors must be
      // turned too. With dx 2 and dy 1, a quarter turn leaves the missing samples in the vertical
      // direction, and the factors become 1 and 2.
      const bool turned = m_rotation == 90 || m_rotation == 270;
      d.upsample(turned ? atLevel.height() : atLevel.width(), turned ? atLevel.width() : atLevel.height(),
                 turned ? info.dy : info.dx, turned ? info.dx : info.dy);
    }
  }
  // Comes after the loop because subsampled chroma planes reach the size of the luma plane only
  // through upsample. Planes that still differ in size are left unconverted.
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

// Gives up the packets and reconstructions of all tiles. Later decodes read the packets again, and
// only up to the resolution they need.
void JP2KImage::keepReconstructionsOff() {
  m_keepReconstructions = false;
  m_kept.clear();
  m_kept.shrink_to_fit();
}

void JP2KImage::progressBegin(int32_t total) {
  // A begin inside a running operation is ignored, so the outer total stays in force.
  if (m_progress.table == nullptr || m_progress.active) return;
  m_progress.total = total;
  m_progress.current = 0;
  m_progress.active = true;
  if (m_progress.table->begin != nullptr) m_progress.table->begin();
}

// n only decides whether the call counts; the position reported is m_progress.current. It is
// reported before it is advanced, so with a total of 4 the first calls report 0, 1, 2, 3 and 4.
void JP2KImage::progressStep(int32_t n) {
  if (m_progress.table == nullptr || !m_progress.active || n > m_progress.total) return;
  if (m_progress.current <= m_progress.total && m_progress.table->step != nullptr) {
    m_progress.table->step(m_progress.current, m_progress.total);
  }
  ++m_progress.current;
}

// Reports total of total however many steps were made, then ends. active is cleared last, so a
// progressBegin made from one of these callbacks has no effect.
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

// The fused pass neither rotates, upsamples nor rescales, so the three colour components must need
// none of that. Further components do not matter here, because convertSamples still handles them
// one by one.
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
  // A tile with no area succeeds without decoding. A closed image or a bad index also has an empty
  // rect, but must not end here: it goes on to decodeTileSamples, which reports the error.
  if (m_open && tile >= 0 && tile < numTiles() && rect.empty()) return 0;
  const int32_t r = decodeTileSamples(tile, level, fastPathFor(bits, maximum, minimum));
  if (r != 0) return r;
  return boundary([&] { convertSamples(tile, level, bits, maximum, minimum); }, [&] { releaseRecords(-1); });
}

// Needs a tile already converted by decodeTile with the same bits, as the sample size is derived
// from them. Without samples for component 0 it returns 0 and leaves `out` as it was.
int32_t JP2KImage::assembleTile(int32_t bits, int32_t tile, JP2KImageData* out) {
  if (out == nullptr || !m_open || tile < 0 || tile >= numTiles()) return fail(kJP2KInvalid, __LINE__);
  if (!hasSamples(tile, 0)) return 0;
  // The record names the assembly as its line.
  return boundary([&] { assemble(tile, bits, *out); }, [&] { m_lastError.line = 9194; });
}

int32_t JP2KImage::decodeRegionTo(int32_t tile, int32_t level, int32_t bits, int32_t maximum, int32_t minimum,
                                  int32_t /*unused*/, JP2KImageData* out) {
  // A null `out` is an error here, whereas decodeRegion takes it as a request to decode without
  // assembling.
  if (out == nullptr) return fail(kJP2KInvalid, __LINE__);
  return decodeRegion(tile, level, bits, maximum, minimum, out);
}

void JP2KImage::assemble(int32_t tile, int32_t bits, JP2KImageData& out) {
  const int32_t colours = getNumColorChannels();
  const int32_t comps = numComponents();
  JP2KVector<JP2KImageData*> planes;
  if (m_isJP2 && m_file.hasChannelDefs) {
    // Colour channels in the order of their association, each once.
    for (int32_t k = 1; k <= comps; ++k) {
      for (const JP2KChannelDef& d : m_file.channelDefs) {
        // Associations count from 1 and type 0 marks a colour channel, so opacity channels are
        // left out. If channels 0, 1 and 2 are associated with colours 3, 2 and 1, the planes come
        // out as 2, 1, 0. The break makes the first definition win when two share an association.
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
  const auto count = static_cast<int32_t>(planes.size());
  uintptr_t handle = JP2KInterleaveInPlace(planes.data(), count);
  // Packing is the fallback for when the planes could not be interleaved in place, which a zero
  // handle tells.
  if (handle == 0) handle = JP2KPackComponents(planes.data(), count, bytes, w, h, error);
  if (error != 0) JP2KThrow(error, 8228, kModule);
  out.init(w, h, bytes, JP2KImageData::kInt, handle);
  m_regionChannels = count;
  // The planes are given up once `out` has the pixels, so assembling the tile again takes a new
  // decode.
  for (JP2KImageData* p : planes) p->freeData();
}

int32_t JP2KImage::decodeRegion(int32_t tile, int32_t level, int32_t bits, int32_t maximum, int32_t minimum,
                                JP2KImageData* out) {
  if (out == nullptr) return decodeTile(tile, level, bits, maximum, minimum);
  if (m_open) (void)getNumColorChannels();  // error 18 before any decoding
  const int32_t r = decodeTile(tile, level, bits, maximum, minimum);
  if (r != 0) return r;
  if (!hasSamples(tile, 0)) return 0;
  return boundary([&] { assemble(tile, bits, *out); }, [] {});
}

// Scans the tile-part headers first, then decodes each tile found. Unlike decodeTile it leaves the
// samples of all these tiles in their records. The first failure ends the run and drops every
// tile, finished ones included.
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
    // A tile may have several tile-parts but must be decoded once, so only its first one adds it
    // to the order.
    if (hasData[static_cast<size_t>(tile)] == 0) order.push_back(tile);
    hasData[static_cast<size_t>(tile)] = 1;
    // The length counts from the first byte of SOT, so the position must still be there after the
    // peeks: a tile-part at 100 with length 500 leads to 600. Length 0 means that it runs to the
    // end. A failed seek ends the scan without an error, and the tiles found so far are decoded.
    if (length == 0 || mgr.seek(kJP2KSeekAbsolute, mgr.tell() + length) < 0) break;
  }
  // Each such tile at full size, converted as decodeTile does.
  const bool fuse = fastPathFor(bits, maximum, minimum);
  for (int32_t tile : order) {
    const int32_t r = boundary(
        [&] {
          // Calls decodeSamples directly, because decodeTileSamples would release the tiles
          // already finished.
          decodeSamples(tile, numLevels(), fuse);
          convertSamples(tile, numLevels(), bits, maximum, minimum);
        },
        [&] { releaseRecords(-1); });
    if (r != 0) return r;
  }
  return 0;
}

}  // namespace quorrin::jp2k
