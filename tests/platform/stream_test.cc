/*
 * Checks readStreamFully, which drives a stream through its callbacks and returns the collected
 * bytes or null, along with error classification and unknown interface names. Most cases use a
 * scripted stream that announces a length on requestInfo and plays a list of errors and blocks on
 * requestBytes, all inside the request. The reader takes over the stream it is given, and a flag
 * set on destruction shows that it let go of it. Memory streams then go through the same reader.
 */
#include "platform/stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/runtime.h"
#include "platform/memory_stream.h"
#include "recording_stream_client.h"

namespace dpio {
namespace {

using dptest::bytesOf;

// One callback a scripted stream sends on requestBytes.
struct Step {
  enum Kind { kError, kBytes } kind;
  const char* text;  // the error, or the block's bytes (null: a null block)
  // Read for byte steps only; an error step does not end the script.
  bool final;
};

// A stream that announces a length (unless it is kNoLength) and answers
// requestBytes with a script, inside the request, or not at all when it is
// asynchronous. It records its own destruction.
class ScriptedStream final : public StreamBase {
 public:
  // Lies outside the uint32_t range of real lengths, which is why the length is held in 64 bits: 0
  // and 4294967295 can both be announced.
  static constexpr int64_t kNoLength = -1;

  ScriptedStream(int64_t length, std::vector<Step> script, bool* destroyed, bool async = false)
      : m_length(length), m_script(std::move(script)), m_destroyed(destroyed), m_async(async) {}

  uint32_t getCapabilities() override { return kStreamCapabilityBasic; }
  void requestInfo() override {
    BusyScope busy(this);
    if (m_length != kNoLength && client() != nullptr) {
      client()->totalLengthReady(static_cast<uint32_t>(m_length));
    }
    // The client is asked for again, since the callback before may have taken it away.
    if (client() != nullptr) client()->propertiesReady();
  }
  void requestBytes(uint32_t /*offset*/, uint32_t /*length*/) override {
    // Covers the whole loop, which goes on reading members after each callback.
    BusyScope busy(this);
    // Returns without any callback, now or later, so a reader sees a request that stays
    // unanswered.
    if (m_async) return;
    uint32_t offset = 0;
    for (const Step& step : m_script) {
      if (client() == nullptr) return;
      if (step.kind == Step::kError) {
        client()->reportError(dp::String(step.text));
        continue;
      }
      // A null text makes a null block of length 0, which leaves the offset where it is. The
      // blocks "ab", "cd" and "ef" go out at offsets 0, 2 and 4. The length comes from strlen, so
      // a scripted block cannot hold a zero byte.
      dp::Data block = step.text == nullptr ? dp::Data() : dp::Data(step.text, strlen(step.text));
      client()->bytesReady(offset, block, step.final);
      offset += static_cast<uint32_t>(block.length());
    }
  }
  void reportWriteError(const dp::String&) override {}

 private:
  void destroyNow() override {
    *m_destroyed = true;
    // The stream deletes itself, so it has to be created with new. The flag is written first
    // because the pointer to it is a member.
    delete this;
  }

  int64_t m_length;
  std::vector<Step> m_script;
  bool* m_destroyed;
  bool m_async;
};

TEST(ReadStreamFullyTest, NullStreamGivesNull) { EXPECT_TRUE(readStreamFully(nullptr).isNull()); }

TEST(ReadStreamFullyTest, ScriptedStreams) {
  struct Case {
    const char* name;
    int64_t length;
    std::vector<Step> script;
    // Kept apart from the wanted text because bytesOf gives "" for null and for empty data alike.
    bool wantNull;
    const char* want;
  };
  // Without a final block the result is null. Of several errors the last one counts: "E_IO_READ"
  // alone gives null, but followed by "W_X" the bytes pass. An announced length of 0 turns an
  // empty answer into empty data, where no announcement leaves it null. Otherwise the length is
  // only a hint: 1000 announced still gives the 4 bytes of "tiny", and 1 announced gives all 6 of
  // "longer".
  const Case kCases[] = {
      {"one block", 3, {{Step::kBytes, "abc", true}}, false, "abc"},
      {"blocks appended in order",
       6,
       {{Step::kBytes, "ab", false}, {Step::kBytes, "cd", false}, {Step::kBytes, "ef", true}},
       false,
       "abcdef"},
      {"no length announced",
       ScriptedStream::kNoLength,
       {{Step::kBytes, "xyz", true}},
       false,
       "xyz"},
      {"warning then bytes",
       2,
       {{Step::kError, "W_IO_CANNOT_MEMMAP", false}, {Step::kBytes, "ok", true}},
       false,
       "ok"},
      {"error", 2, {{Step::kError, "E_IO_READ", false}, {Step::kBytes, nullptr, true}}, true, ""},
      {"fatal", 2, {{Step::kError, "F_IO_LOST", false}, {Step::kBytes, "ok", true}}, true, ""},
      {"warning after error passes",
       2,
       {{Step::kError, "E_IO_READ", false},
        {Step::kError, "W_X", false},
        {Step::kBytes, "ok", true}},
       false,
       "ok"},
      {"never final", 2, {{Step::kBytes, "ok", false}}, true, ""},
      {"nothing announced, nothing sent",
       ScriptedStream::kNoLength,
       {{Step::kBytes, nullptr, true}},
       true,
       ""},
      {"zero announced", 0, {{Step::kBytes, nullptr, true}}, false, ""},
      {"length larger than the content", 1000, {{Step::kBytes, "tiny", true}}, false, "tiny"},
      {"length smaller than the content", 1, {{Step::kBytes, "longer", true}}, false, "longer"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    bool destroyed = false;
    dp::Data data = readStreamFully(new ScriptedStream(c.length, c.script, &destroyed));
    // Must hold in every row, including those that give null, as nothing else here releases the
    // stream.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(data.isNull(), c.wantNull);
    EXPECT_EQ(bytesOf(data), c.want);
  }
}

// A stream that announces far more than it sends: the read allocates for
// what arrives, never for the announced size.
TEST(ReadStreamFullyTest, AnnouncedLengthDoesNotDriveAllocation) {
  // Taken before the read, while the data is still held at the second reading, so the difference
  // includes the result. The announced 4294967295 bytes are the most a uint32_t can carry; the
  // growth must stay below 4 << 20, that is 4194304 bytes.
  int64_t before = uft::Runtime::instance()->bytesInUse();
  bool destroyed = false;
  dp::Data data =
      readStreamFully(new ScriptedStream(4294967295, {{Step::kBytes, "tiny", true}}, &destroyed));
  EXPECT_EQ(bytesOf(data), "tiny");
  EXPECT_LT(uft::Runtime::instance()->bytesInUse() - before, int64_t{4} << 20);
}

TEST(ReadStreamFullyTest, AsynchronousStreamReadsAsNull) {
  bool destroyed = false;
  // The reader does not wait for a later answer: it gives null and still lets the stream go.
  EXPECT_TRUE(readStreamFully(new ScriptedStream(3, {}, &destroyed, true)).isNull());
  EXPECT_TRUE(destroyed);
}

TEST(ReadStreamFullyTest, MemoryStreams) {
  // Over the null value: the announced length 0 made an empty buffer.
  dp::Data fromNull =
      readStreamFully(createMemoryStream(dp::String("a/b"), dp::Data(), nullptr, nullptr));
  EXPECT_FALSE(fromNull.isNull());
  EXPECT_EQ(fromNull.length(), 0u);

  dp::Data fromEmpty =
      readStreamFully(createMemoryStream(dp::String("a/b"), dp::Data("", 0), nullptr, nullptr));
  EXPECT_FALSE(fromEmpty.isNull());
  EXPECT_EQ(fromEmpty.length(), 0u);

  // Long enough to show that size and order survive however many blocks the stream sends.
  std::string big(100000, 'q');
  dp::Data fromBig = readStreamFully(
      createMemoryStream(dp::String("a/b"), dp::Data(big.data(), big.size()), nullptr, nullptr));
  EXPECT_EQ(bytesOf(fromBig), big);
}

TEST(InterfaceTest, FailureErrorStrings) {
  struct Case {
    const char* error;
    bool failure;
  };
  // A failure starts with "E" or "F" directly followed by an underscore. "EX_IO" has another
  // letter in between, "E" ends too early, and "W_" marks a warning. A null string is no failure.
  const Case kCases[] = {
      {"E_IO_READ", true},
      {"F_PDF_BROKEN x", true},
      {"W_IO_CANNOT_MEMMAP", false},
      {"E", false},
      {"", false},
      {"EX_IO", false},
      {nullptr, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.error == nullptr ? "null" : c.error);
    EXPECT_EQ(dp::isFailureError(dp::String(c.error)), c.failure);
  }
}

TEST(InterfaceTest, UnknownOptionalInterfaceIsNull) {
  Stream* stream = createMemoryStream(dp::String("a/b"), dp::Data(), nullptr, nullptr);
  EXPECT_EQ(stream->getOptionalInterface(""), nullptr);
  EXPECT_EQ(stream->getOptionalInterface("dpio::Partition"), nullptr);
  // No reader has taken over this stream, so the test gives up its reference itself.
  stream->release();
  dptest::RecordingClient client;
  EXPECT_EQ(client.interfaceId(), dp::kInterfaceStreamClient);
  EXPECT_EQ(client.getOptionalInterface("URL"), nullptr);
}

}  // namespace
}  // namespace dpio
