/*
 * Supplies two stream callback tables: one reads a memory block, the other passes calls on to a
 * client's own table. The memory table uses the JP2KMemorySource itself as the handle, so its
 * position is the whole stream state. The forwarding table needs to know whose functions to call,
 * so its open wraps the client's handle in a new pair that carries the table along. That pair
 * lives until close, which must therefore run once for each successful open.
 */
#include "codecs/jpeg2000/jp2k_client_callbacks.h"

#include <cstring>

#include "codecs/jpeg2000/jp2k_memory_funcs.h"

namespace quorrin::jp2k {

namespace {

// Callbacks over bytes held in memory (the copy of a source that cannot
// seek).
struct MemoryCallbacks {
  using Source = JP2KMemorySource;
  // Nothing is allocated and the position is not reset: reading starts where the source stands,
  // and two opens of one source share its position.
  static void* open(void* client, int32_t) { return client; }
  static int32_t close(void*) { return 0; }
  static int32_t read(void* handle, void* destination, int32_t count) {
    auto* s = static_cast<Source*>(handle);
    // A seek may have gone past the end.
    if (count <= 0 || s->position >= s->length) return 0;
    const int64_t left = s->length - s->position;
    // Near the end the read is short: with length 10, position 8 and count 4, it copies 2 bytes.
    // The cast loses nothing, since left is then below an int32_t count.
    const int32_t n = left < count ? static_cast<int32_t>(left) : count;
    std::memcpy(destination, s->data + s->position, static_cast<size_t>(n));
    s->position += n;
    return n;
  }
  static int32_t write(void*, const void*, int32_t) { return -1; }
  static int64_t seek(void* handle, int32_t whence, int32_t offset) {
    auto* s = static_cast<Source*>(handle);
    // Any whence other than absolute or end counts from the current position. With length 100, an
    // offset of -10 from the end gives 90.
    const int64_t base = whence == kJP2KSeekAbsolute ? 0 : (whence == kJP2KSeekEnd ? s->length : s->position);
    const int64_t target = base + offset;
    // A target before the start fails and leaves the position as it was.
    if (target < 0) return -1;
    s->position = target;
    return target;
  }
  static int64_t tell(void* handle) { return static_cast<Source*>(handle)->position; }
  static int32_t yes(void*) { return 1; }
  static int32_t no(void*) { return 0; }
};

// The slots are filled by position, so the order must match JP2KStreamCallbacks; the last three
// answer seekable, readable and not writable.
const JP2KStreamCallbacks kMemoryCallbacks = {
    MemoryCallbacks::open, MemoryCallbacks::close, MemoryCallbacks::read, MemoryCallbacks::write,
    MemoryCallbacks::seek, MemoryCallbacks::tell,  MemoryCallbacks::yes,  MemoryCallbacks::yes,
    MemoryCallbacks::no};

}  // namespace

// This table is static and shared, so it must not be freed, unlike one from
// JP2KNewForwardingCallbacks.
const JP2KStreamCallbacks* JP2KMemorySourceCallbacks() { return &kMemoryCallbacks; }

namespace {

// The forwarding table of openWithCallbacks: the client value is a
// JP2KClientPair {client value, client table}; every handle is a pair
// {client's handle, client table}.
struct Forwarding {
  static JP2KClientPair* pair(void* p) { return static_cast<JP2KClientPair*>(p); }
  static void* open(void* client, int32_t mode) {
    JP2KClientPair* p = pair(client);
    // Only open checks its pair; the other slots dereference theirs directly and need a valid one.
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
    // The pair is freed whatever the client's close returned, so the handle is dead even after a
    // failed close. It has to come after that call, which reads both of its fields.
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

// The table holds no client state, only functions; the client is found through the pair passed to
// each call.
JP2KStreamCallbacks* JP2KNewForwardingCallbacks() {
  auto* table = static_cast<JP2KStreamCallbacks*>(JP2KMalloc(sizeof(JP2KStreamCallbacks)));
  *table = {Forwarding::open,  Forwarding::close,      Forwarding::read,    Forwarding::write,   Forwarding::seek,
            Forwarding::tell,  Forwarding::isSeekable, Forwarding::canRead, Forwarding::canWrite};
  return table;
}

}  // namespace quorrin::jp2k
