/*
 * Walks a tile's packets in progression order and collects the passes, segment lengths and bytes
 * of each code-block. The progression picks the next component, resolution, precinct and layer;
 * the packet reader then parses that header and takes the body bytes it announces. Both work on
 * the same component list, and the code-block state in it carries over from one layer to the next.
 * Packets have no index, so each must be consumed in exact stream order, even when its data is not
 * kept. Once the reader is finished, the loops unwind and what was read so far remains.
 */
#include "codecs/jpeg2000/jp2k_tile_decoder.h"

namespace quorrin::jp2k {

namespace {

constexpr char kModule[] = "JP2KImageMap";

// A byte stream of packet data.
struct Cursor {
  const uint8_t* data = nullptr;
  int64_t length = 0;
  int64_t pos = 0;
  // The bounds test comes first, so a marker cut off by the end of the data simply does not match.
  [[nodiscard]] bool at(int64_t k, uint8_t b) const { return pos + k < length && data[pos + k] == b; }
  // Moves past n bytes, stopping at the end: a marker cut by the end of the
  // data leaves nothing after it.
  void skip(int64_t n) { pos = n < length - pos ? pos + n : length; }
};

// Packet-header bits (ITU-T T.800 B.10.1): after a 0xFF byte the next byte
// holds only 7 bits. Past the end it reads 0 and marks the end.
class HeaderBits {
 public:
  explicit HeaderBits(Cursor& cursor) : m_in(cursor) {}
  int32_t bit() {
    if (m_left == 0) {
      if (m_in.pos >= m_in.length) {
        m_ended = true;
        return 0;
      }
      // m_byte still holds the previous byte here. After 0xFF, the top bit of the new byte is
      // stuffing and is passed over by starting with 7 bits left.
      m_left = m_byte == 0xFF ? 7 : 8;
      m_byte = m_in.data[m_in.pos++];
    }
    return (m_byte >> --m_left) & 1;
  }
  uint32_t bits(int32_t n) {
    uint32_t v = 0;
    for (int32_t i = 0; i < n; ++i) v = (v << 1) | static_cast<uint32_t>(bit());
    return v;
  }
  // Ends the header: the rest of the byte goes, and the byte after a whole
  // 0xFF, whose top bit was stuffed.
  void align() {
    // The cursor belongs to the caller, so after this step it stands on the first byte behind the
    // header, where an EPH marker, the body or the next header begins.
    if (m_byte == 0xFF && m_in.pos < m_in.length) ++m_in.pos;
    m_left = 0;
    m_byte = 0;
  }
  [[nodiscard]] bool ended() const { return m_ended; }

 private:
  Cursor& m_in;
  uint8_t m_byte = 0;
  int32_t m_left = 0;
  bool m_ended = false;
};

int32_t floorLog2(int32_t v) {
  int32_t n = 0;
  while (v > 1) {
    v >>= 1;
    ++n;
  }
  return n;
}

// Decodes the variable-length pass count: 0 gives 1, 10 gives 2, then two bits give 3 to 5, five
// more give 6 to 36, and seven more give 37 to 164. The bits 1101 read as 3 + 1 = 4 passes. An
// all-ones group means that the next, longer group follows.
int32_t codingPasses(HeaderBits& in) {
  if (in.bit() == 0) return 1;
  if (in.bit() == 0) return 2;
  const int32_t two = static_cast<int32_t>(in.bits(2));
  if (two != 3) return 3 + two;
  const int32_t five = static_cast<int32_t>(in.bits(5));
  if (five != 31) return 6 + five;
  return 37 + static_cast<int32_t>(in.bits(7));
}

// One contribution of a code-block to a packet: the passes it adds to each
// segment, whose lengths follow in the header.
struct Contribution {
  // Points into the component tree, so the blocks must not move while the list is in use.
  JP2KCodeBlock* block;
  int32_t firstSegment;
  int32_t segments;
  int64_t bytes;
};

// Keeps one position in the body and one in the packed headers across all packets. The finished
// flag is never cleared, so one end of data or corrupt header stops all later reads.
class PacketReader {
 public:
  PacketReader(const JP2KTileSetup& setup, int32_t rMax, JP2KVector<JP2KTileComponent>& components)
      : m_setup(setup), m_rMax(rMax), m_components(components) {
    m_body.data = setup.body;
    m_body.length = setup.bodyLength;
    m_headers.data = setup.headers;
    m_headers.length = setup.headersLength;
  }

  // Reads packet (c, r, p, layer); false once the data has ended.
  bool read(int32_t c, int32_t r, int32_t p, int32_t layer);
  [[nodiscard]] bool finished() const { return m_finished; }

 private:
  bool readHeader(JP2KResolution& res, JP2KPrecinct& precinct, int32_t layer, Cursor& source);
  void addPasses(JP2KCodeBlock& cb, int32_t passes, uint8_t style, HeaderBits& in,
                 JP2KVector<Contribution>& list);

  const JP2KTileSetup& m_setup;
  int32_t m_rMax;
  JP2KVector<JP2KTileComponent>& m_components;
  Cursor m_body;
  Cursor m_headers;
  JP2KVector<Contribution> m_list;
  bool m_finished = false;
  uint8_t m_style = 0;
};

// Works in two rounds because the header gives the pass count first and the lengths afterwards.
// The first round spreads the passes over segments, filling the last open one before starting
// another; the second reads one length for each segment touched.
void PacketReader::addPasses(JP2KCodeBlock& cb, int32_t passes, uint8_t style, HeaderBits& in,
                             JP2KVector<Contribution>& list) {
  Contribution contribution{&cb, -1, 0, 0};
  int32_t remaining = passes;
  JP2KVector<int32_t> taken;
  while (remaining > 0) {
    bool full = true;
    if (!cb.segments.empty()) {
      // The index of the segment's first pass within the code-block, on which the segment's
      // capacity depends together with the style.
      const int32_t first = cb.passes - cb.segments.back().passes;
      full = cb.segments.back().passes >= JP2KSegmentMaxPasses(style, first);
    }
    if (full) cb.segments.push_back({0, 0});
    // Taken only after the push_back above, which may move the segments and would invalidate an
    // earlier reference.
    JP2KCodeBlockSegment& segment = cb.segments.back();
    const int32_t first = cb.passes - segment.passes;
    const int32_t room = JP2KSegmentMaxPasses(style, first) - segment.passes;
    const int32_t take = remaining < room ? remaining : room;
    segment.passes += take;
    cb.passes += take;
    remaining -= take;
    if (contribution.firstSegment < 0) contribution.firstSegment = static_cast<int32_t>(cb.segments.size()) - 1;
    ++contribution.segments;
    taken.push_back(take);
  }
  for (int32_t s = 0; s < contribution.segments; ++s) {
    // The length field grows with the passes taken by this segment: with lblock 3 and 6 passes it
    // has 3 + 2 = 5 bits.
    const int32_t bits = cb.lblock + floorLog2(taken[static_cast<size_t>(s)]);
    if (bits > 30) {
      // No segment of a real code-block needs more; the header is corrupt.
      m_finished = true;
      return;
    }
    const int64_t length = in.bits(bits);
    // Added, not assigned, because a segment left open by an earlier layer can continue in this
    // packet.
    cb.segments[static_cast<size_t>(contribution.firstSegment + s)].length += static_cast<int32_t>(length);
    contribution.bytes += length;
  }
  list.push_back(contribution);
}

// Fills m_list with the contributions in header order, which is also the order of their bytes in
// the body. A first bit of 0 marks an empty packet and leaves the list empty.
bool PacketReader::readHeader(JP2KResolution& res, JP2KPrecinct& precinct, int32_t layer, Cursor& source) {
  HeaderBits in(source);
  m_list.clear();
  if (in.bit() != 0) {
    for (int32_t k = 0; k < res.bandCount && !m_finished; ++k) {
      JP2KPrecinctBand& pb = precinct.bands[k];
      const int32_t maxPlanes = res.bands[k].bitPlanes;
      for (int32_t v = 0; v < pb.blocksHigh && !m_finished; ++v) {
        for (int32_t u = 0; u < pb.blocksWide && !m_finished; ++u) {
          JP2KCodeBlock& cb = pb.blocks[static_cast<size_t>(v) * pb.blocksWide + u];
          bool included;
          if (cb.included) {
            included = in.bit() != 0;
          } else {
            // Reads only as many bits as needed to settle whether the block starts by this layer.
            // In layer 0, a 0 bit that raises the value to 1 ends the loop with the block left
            // out; layer 1 resumes from that same tree state.
            while (!in.ended() && JP2KTagTreeIsDone(u, v, &pb.inclusion) == 0 &&
                   JP2KTagTreeValue(u, v, &pb.inclusion) <= layer) {
              JP2KTagTreeDecodeBit(&pb.inclusion, in.bit(), u, v);
            }
            included = JP2KTagTreeIsDone(u, v, &pb.inclusion) != 0 &&
                       JP2KTagTreeValue(u, v, &pb.inclusion) <= layer;
          }
          if (in.ended()) {
            // The break leaves only the innermost loop; the flag in the loop conditions ends the
            // other two.
            m_finished = true;
            break;
          }
          if (!included) continue;
          if (!cb.included) {
            // Zero bit-planes: at most M_b, and never past the end of data.
            while (!in.ended() && JP2KTagTreeIsDone(u, v, &pb.zeroPlanes) == 0 &&
                   JP2KTagTreeValue(u, v, &pb.zeroPlanes) <= maxPlanes) {
              JP2KTagTreeDecodeBit(&pb.zeroPlanes, in.bit(), u, v);
            }
            cb.zeroPlanes = JP2KTagTreeValue(u, v, &pb.zeroPlanes);
            // From now on a single bit per packet tells whether the block contributes, and neither
            // tag tree is read for it again.
            cb.included = true;
          }
          const int32_t passes = codingPasses(in);
          // Each 1 bit widens the length fields by one bit. The increase stays with the block for
          // later packets, so it has to be applied before addPasses reads any length.
          while (in.bit() != 0 && !in.ended()) {
            if (++cb.lblock > 32) break;
          }
          if (in.ended() || cb.lblock > 32) {
            m_finished = true;
            break;
          }
          addPasses(cb, passes, m_style, in, m_list);
        }
      }
    }
  }
  // Needed for empty packets as well, since the next item in the stream starts on a byte boundary.
  in.align();
  if (in.ended()) m_finished = true;
  if (m_setup.order.eph && source.at(0, 0xFF) && source.at(1, 0x92)) source.skip(2);
  return !m_finished;
}

bool PacketReader::read(int32_t c, int32_t r, int32_t p, int32_t layer) {
  if (m_finished) return false;
  JP2KTileComponent& tc = m_components[static_cast<size_t>(c)];
  JP2KResolution& res = tc.resolution(r);
  JP2KPrecinct& precinct = res.precincts[static_cast<size_t>(p)];
  m_style = tc.coding().cbStyle;
  // SOP is looked for in the body even when headers are packed elsewhere. The 6 bytes are the
  // marker, its length field and the packet number.
  if (m_setup.order.sop && m_body.at(0, 0xFF) && m_body.at(1, 0x91)) m_body.skip(6);
  Cursor& source = m_setup.packedHeaders ? m_headers : m_body;
  // With packed headers an exhausted body is no reason to stop here, as the remaining packets may
  // be empty.
  if (!m_setup.packedHeaders && m_body.pos >= m_body.length) {
    m_finished = true;
    return false;
  }
  // The result is not needed: contributions listed before the data ended are still served below,
  // and m_finished decides the return value.
  readHeader(res, precinct, layer, source);
  const bool keep = r <= m_rMax;
  for (const Contribution& contribution : m_list) {
    JP2KCodeBlock& cb = *contribution.block;
    const int64_t available = m_body.length - m_body.pos;
    const int64_t take = contribution.bytes < available ? contribution.bytes : available;
    if (take < contribution.bytes) {
      // Truncated data: shorten the segments to the bytes that are there.
      int64_t missing = contribution.bytes - take;
      // Cuts from the last segment backwards, because the bytes present belong to the earlier
      // ones. For lengths 10 and 20 with 12 bytes left, 18 are missing: the last segment shrinks
      // to 2 and the first keeps 10.
      for (int32_t s = contribution.firstSegment + contribution.segments - 1;
           s >= contribution.firstSegment && missing > 0; --s) {
        JP2KCodeBlockSegment& segment = cb.segments[static_cast<size_t>(s)];
        const int64_t cut = missing < segment.length ? missing : segment.length;
        segment.length -= static_cast<int32_t>(cut);
        missing -= cut;
      }
      m_finished = true;
    }
    if (keep) {
      // A zero byte goes in front, so the block's coded bytes start at index 1 of data.
      if (cb.data.empty()) cb.data.push_back(0);
      if (static_cast<int64_t>(cb.data.size()) + take > 0x7FFFFFFF) JP2KThrow(kJP2KNoMemory, __LINE__, kModule);
      cb.data.insert(cb.data.end(), m_body.data + m_body.pos, m_body.data + m_body.pos + take);
    }
    // Moves on for discarded resolutions too; otherwise the next packet would be read from the
    // wrong place.
    m_body.pos += take;
  }
  return !m_finished;
}

int64_t stepOf(int32_t sub, int32_t exponent) {
  // Caps the step at 2^40, which avoids an oversized shift. Among positions below that, only 0 is
  // a multiple of it.
  if (exponent >= 40) return int64_t{1} << 40;
  return static_cast<int64_t>(sub) << exponent;
}

// Visits the packets of one progression entry in its order.
class Progression {
 public:
  Progression(const JP2KTileSetup& setup, JP2KVector<JP2KTileComponent>& components, PacketReader& reader)
      : m_setup(setup), m_components(components), m_reader(reader) {}

  void run(const JP2KProgressionChange& e) {
    const int32_t comps = static_cast<int32_t>(m_components.size());
    // Works on a copy whose ends are cut to what the tile has, because the loops below index
    // components directly and an entry may name larger ends.
    m_e = e;
    if (m_e.componentEnd > comps) m_e.componentEnd = comps;
    if (m_e.layerEnd > m_setup.order.layers) m_e.layerEnd = m_setup.order.layers;
    int32_t maxRes = 0;
    for (const JP2KTileComponent& tc : m_components) {
      if (tc.levels() + 1 > maxRes) maxRes = tc.levels() + 1;
    }
    if (m_e.resolutionEnd > maxRes) m_e.resolutionEnd = maxRes;
    switch (e.order) {
      case 0:  // LRCP
        for (int32_t l = 0; l < m_e.layerEnd && more(); ++l)
          for (int32_t r = m_e.resolutionStart; r < m_e.resolutionEnd && more(); ++r)
            for (int32_t c = m_e.componentStart; c < m_e.componentEnd && more(); ++c) allPrecincts(c, r, l);
        break;
      case 1:  // RLCP
        for (int32_t r = m_e.resolutionStart; r < m_e.resolutionEnd && more(); ++r)
          for (int32_t l = 0; l < m_e.layerEnd && more(); ++l)
            for (int32_t c = m_e.componentStart; c < m_e.componentEnd && more(); ++c) allPrecincts(c, r, l);
        break;
      case 2:  // RPCL
        for (int32_t r = m_e.resolutionStart; r < m_e.resolutionEnd && more(); ++r) positions(-1, r);
        break;
      case 3:  // PCRL
        positions(-1, -1);
        break;
      case 4:  // CPRL
        for (int32_t c = m_e.componentStart; c < m_e.componentEnd && more(); ++c) positions(c, -1);
        break;
      default:
        break;
    }
  }

 private:
  bool more() const { return !m_reader.finished(); }

  // Progression entries may overlap. If one entry covers layers 0 and 1 and a later one layers 0
  // to 4, the later one skips the first two here and reads on from layer 2.
  void packet(int32_t c, int32_t r, int32_t p, int32_t l) {
    JP2KPrecinct& precinct = m_components[static_cast<size_t>(c)].resolution(r).precincts[static_cast<size_t>(p)];
    // Layers of a precinct come in order, each once.
    if (precinct.nextLayer != l) return;
    ++precinct.nextLayer;
    m_reader.read(c, r, p, l);
  }

  void allPrecincts(int32_t c, int32_t r, int32_t l) {
    JP2KTileComponent& tc = m_components[static_cast<size_t>(c)];
    // Components can have different numbers of levels; one without resolution r has no packets
    // there.
    if (r > tc.levels()) return;
    const int32_t count = static_cast<int32_t>(tc.resolution(r).precincts.size());
    for (int32_t p = 0; p < count && more(); ++p) packet(c, r, p, l);
  }

  // Precinct of (c, r) that starts at (x, y), or -1.
  int32_t precinctAt(int32_t c, int32_t r, int64_t x, int64_t y) {
    JP2KTileComponent& tc = m_components[static_cast<size_t>(c)];
    if (r > tc.levels()) return -1;
    const JP2KTileComponentSetup& s = m_setup.components[static_cast<size_t>(c)];
    JP2KResolution& res = tc.resolution(r);
    if (res.precincts.empty()) return -1;
    const int32_t n = tc.levels() - r;
    const int64_t ystep = stepOf(s.dy, res.ppy + n);
    const int64_t xstep = stepOf(s.dx, res.ppx + n);
    // A precinct is due where its top edge falls on the grid, or at the tile's edge if the tile
    // cuts into it. With dy 1, ppy 7 and n 1 the step is 256. A tile starting at y 100 has
    // resolution row 50, not a multiple of 128, so its first precincts are due at 100.
    const bool yOk = y % ystep == 0 || (y == m_setup.rect.y0 && (res.rect.y0 & ((1 << res.ppy) - 1)) != 0);
    const bool xOk = x % xstep == 0 || (x == m_setup.rect.x0 && (res.rect.x0 & ((1 << res.ppx) - 1)) != 0);
    if (!yOk || !xOk) return -1;
    const int32_t k = JP2KPrecinctAtPosition(tc, s, r, x, y);
    return k >= 0 && k < static_cast<int32_t>(res.precincts.size()) ? k : -1;
  }

  void layers(int32_t c, int32_t r, int32_t p) {
    for (int32_t l = 0; l < m_e.layerEnd && more(); ++l) packet(c, r, p, l);
  }

  // Position-driven orders: component fixed (CPRL), resolution fixed (RPCL)
  // or neither (PCRL).
  void positions(int32_t onlyComponent, int32_t onlyResolution) {
    const int32_t c0 = onlyComponent >= 0 ? onlyComponent : m_e.componentStart;
    const int32_t c1 = onlyComponent >= 0 ? onlyComponent + 1 : m_e.componentEnd;
    // Zero means no step found yet. It remains when no component has the wanted resolution, and
    // the early return then keeps the remainders below from dividing by zero.
    int64_t xstep = 0;
    int64_t ystep = 0;
    for (int32_t c = c0; c < c1; ++c) {
      JP2KTileComponent& tc = m_components[static_cast<size_t>(c)];
      const JP2KTileComponentSetup& s = m_setup.components[static_cast<size_t>(c)];
      for (int32_t r = 0; r <= tc.levels(); ++r) {
        if (onlyResolution >= 0 && r != onlyResolution) continue;
        const JP2KResolution& res = tc.resolution(r);
        const int64_t xs = stepOf(s.dx, res.ppx + tc.levels() - r);
        const int64_t ys = stepOf(s.dy, res.ppy + tc.levels() - r);
        if (xstep == 0 || xs < xstep) xstep = xs;
        if (ystep == 0 || ys < ystep) ystep = ys;
      }
    }
    if (xstep == 0 || ystep == 0) return;
    const JP2KRect& t = m_setup.rect;
    // Advances to the next multiple of the step rather than by a full step, since the tile need
    // not start on one: from 100 with step 64 the rows are 100, 128, 192.
    for (int64_t y = t.y0; y < t.y1 && more(); y += ystep - (y % ystep)) {
      for (int64_t x = t.x0; x < t.x1 && more(); x += xstep - (x % xstep)) {
        if (onlyResolution >= 0) {
          for (int32_t c = c0; c < c1 && more(); ++c) {
            const int32_t p = precinctAt(c, onlyResolution, x, y);
            if (p >= 0) layers(c, onlyResolution, p);
          }
        } else if (onlyComponent >= 0) {
          for (int32_t r = m_e.resolutionStart; r < m_e.resolutionEnd && more(); ++r) {
            const int32_t p = precinctAt(onlyComponent, r, x, y);
            if (p >= 0) layers(onlyComponent, r, p);
          }
        } else {
          for (int32_t c = c0; c < c1 && more(); ++c) {
            for (int32_t r = m_e.resolutionStart; r < m_e.resolutionEnd && more(); ++r) {
              const int32_t p = precinctAt(c, r, x, y);
              if (p >= 0) layers(c, r, p);
            }
          }
        }
      }
    }
  }

  const JP2KTileSetup& m_setup;
  JP2KVector<JP2KTileComponent>& m_components;
  PacketReader& m_reader;
  JP2KProgressionChange m_e;
};

}  // namespace

// Scales the position down to resolution r, then counts precincts from the one holding the
// resolution's corner. With dx 1, n 1, ppx 7 and x 300, the sample is 150 and its column 1; if
// rect.x0 is 50, that corner is in column 0 and i is 1. Positions outside the precinct grid give
// -1.
int32_t JP2KPrecinctAtPosition(const JP2KTileComponent& tc, const JP2KTileComponentSetup& setup, int32_t r,
                               int64_t x, int64_t y) {
  const int32_t n = tc.levels() - r;
  const JP2KResolution& res = const_cast<JP2KTileComponent&>(tc).resolution(r);
  const int64_t px = JP2KCeilDiv(x, stepOf(setup.dx, n)) >> res.ppx;
  const int64_t py = JP2KCeilDiv(y, stepOf(setup.dy, n)) >> res.ppy;
  const int64_t i = px - (res.rect.x0 >> res.ppx);
  const int64_t j = py - (res.rect.y0 >> res.ppy);
  if (i < 0 || j < 0 || i >= res.precinctsWide || j >= res.precinctsHigh) return -1;
  return static_cast<int32_t>(i + static_cast<int64_t>(res.precinctsWide) * j);
}

void JP2KDecodeTilePackets(const JP2KTileSetup& setup, int32_t rMax, JP2KVector<JP2KTileComponent>& components) {
  components.clear();
  // Sized once, before the reader and progression take references and before contributions point
  // at blocks inside; resizing later would leave those pointers dangling.
  components.resize(setup.components.size());
  for (size_t c = 0; c < setup.components.size(); ++c) {
    const JP2KTileComponentSetup& s = setup.components[c];
    components[c].prepare(s.rect, s.coding, s.quant, s.depth, s.roiShift);
  }
  PacketReader reader(setup, rMax, components);
  Progression progression(setup, components, reader);
  if (setup.changes.empty()) {
    JP2KProgressionChange all;
    all.layerEnd = setup.order.layers;
    // Deliberately an upper bound; run cuts it to the levels the components have.
    all.resolutionEnd = kJP2KMaxLevels + 1;
    all.componentEnd = static_cast<int32_t>(components.size());
    all.order = setup.order.progression;
    progression.run(all);
  } else {
    // The same reader and precinct layer counters serve all entries, so each entry continues where
    // the previous one stopped.
    for (const JP2KProgressionChange& change : setup.changes) {
      if (reader.finished()) break;
      progression.run(change);
    }
  }
}

}  // namespace quorrin::jp2k
