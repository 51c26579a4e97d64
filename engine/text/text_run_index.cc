// The position index of a run: the boundary values of its cluster and word
// starts, nested runs and merged lists included.

#include "text/text_run.h"
#include "text/text_run_internal.h"

namespace mtext::cts {
namespace {

// A non-zero kind asks for bit 30, zero for bit 29. The zero case still has to test, since words
// from merged lists enter the index unfiltered.
bool qualifies(int32_t value, int32_t kind) {
  uint32_t v = static_cast<uint32_t>(value);
  return kind != 0 ? boundaryBit30(v) != 0 : boundaryBit29(v) != 0;
}


}  // namespace

// A first pass without a buffer counts the words, a second fills an array of exactly that size.
// m_indexCount is set last, so a non-zero count means a filled index, which is reused as it stands
// whatever has changed in the run since. A run with nothing to index gives false and sets no
// error.
bool TextRun::buildIndex() {
  if (m_indexCount != 0) return true;
  int32_t n = collectBoundaryTags(this, m_count, nullptr, 0);
  if (n <= 0) return false;
  if (!m_index.allocate(n)) {
    setError(this, kRunIndexFailed);
    return false;
  }
  collectBoundaryTags(this, m_count, reinterpret_cast<uint32_t*>(m_index.get()), 0);
  m_indexCount = n;
  return true;
}

// k with tag(index[k]) <= position < tag(index[k + 1]); -1 outside.
int32_t TextRun::indexInterval(int32_t position) const {
  int32_t n = m_indexCount;
  auto tagAt = [&](int32_t k) { return boundaryTag(static_cast<uint32_t>(m_index[k])); };
  // The last tag closes the final interval and opens none: with tags 0, 4, 9, position 4 gives 1
  // but position 9 gives -1.
  if (n < 2 || position < tagAt(0) || position >= tagAt(n - 1)) return -1;
  int32_t lo = 0;
  int32_t hi = n - 1;
  // Needs ascending tags. Keeps tag(lo) <= position < tag(hi), so lo is the answer once the two
  // are neighbours.
  while (hi - lo > 1) {
    int32_t mid = lo + (hi - lo) / 2;
    if (tagAt(mid) <= position) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

int32_t TextRun::nextMarkedPosition(TextRun* run, int32_t position, int32_t kind) {
  if (!run->buildIndex()) return -1;
  int32_t k = run->indexInterval(position);
  if (k < 0) return -1;
  for (int32_t j = k + 1; j < run->m_indexCount; ++j) {
    uint32_t value = static_cast<uint32_t>(run->m_index[j]);
    if (qualifies(static_cast<int32_t>(value), kind)) return boundaryTag(value);
  }
  return -1;
}

int32_t TextRun::previousMarkedPosition(TextRun* run, int32_t position, int32_t kind) {
  if (!run->buildIndex()) return -1;
  int32_t k = run->indexInterval(position);
  if (k < 0) return -1;
  // Starts at k itself, so a marked position is its own answer, whereas nextMarkedPosition starts
  // past it.
  for (int32_t j = k; j >= 0; --j) {
    uint32_t value = static_cast<uint32_t>(run->m_index[j]);
    if (qualifies(static_cast<int32_t>(value), kind)) return boundaryTag(value);
  }
  return -1;
}

int32_t collectBoundaryTags(const TextRun* run, int32_t count, uint32_t* values, int32_t index) {
  // A run of count items has count + 1 boundaries; the last has no item after it, hence the break
  // below.
  for (int32_t i = 0; i <= count; ++i) {
    uint32_t v = TextRun::boundaryValue(run, i);
    if (boundaryBit29(v) != 0) {
      if (values != nullptr) values[index] = v;
      ++index;
    }
    if (i == count) break;
    int32_t kind = TextRun::itemKind(run, i);
    if (kind <= 3) {
      const StyleRecord* style = RunRecords::item(run, i).style;
      const int32_t* list = style != nullptr ? style->mergedList.get() : nullptr;
      int32_t n = list != nullptr ? list[0] : 0;
      // list[0] is the entry count; the boundary words sit at list[2], list[4] and so on.
      for (int32_t k = 0; k < n; ++k) {
        if (values != nullptr) values[index] = static_cast<uint32_t>(list[2 + 2 * k]);
        ++index;
      }
    } else if (kind == 4) {
      const TextRun* nested = TextRun::nestedRun(run, i);
      if (nested == nullptr) continue;
      // A position shared by the parent's boundary and the nested run's first
      // (or last) boundary is written once; only a word that was written is
      // stepped back over.
      if (boundaryBit29(v) != 0 && boundaryBit29(TextRun::boundaryValue(nested, 0)) != 0) --index;
      // The nested run's first word overwrites the parent's, and the parent's next boundary later
      // overwrites the nested run's last. The counting pass takes the same steps, so both passes
      // agree on the size.
      index = collectBoundaryTags(nested, TextRun::itemCount(nested), values, index);
      if (boundaryBit29(TextRun::boundaryValue(nested, TextRun::itemCount(nested))) != 0 &&
          boundaryBit29(TextRun::boundaryValue(run, i + 1)) != 0) {
        --index;
      }
    }
  }
  return index;
}

}  // namespace mtext::cts
