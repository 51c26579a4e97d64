/*
 * Checks what partitions say about themselves and how a URL is matched to one of them. Two
 * providers share the process-wide registry: the mobile one, whose partition covers the whole file
 * system, and a card provider defined here, whose root lies inside it. The first test to call
 * registerProviders sets both up, and later calls get the same two partitions. The tests only read
 * this shared state, so they can run in any order.
 */
#include "platform/partition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/device_registry.h"
#include "platform/mime_types.h"
#include "platform/primary_devices.h"
#include "recording_stream_client.h"

namespace {

using dptest::bytesOf;

dp::String hostStorageFolder() { return dp::String("/storage/emulated/0"); }

// A second provider with one device whose one partition is a memory card.
class CardProvider final : public dp::DeviceProvider, public dp::Device {
 public:
  // One object is both provider and device, so it passes itself as the partition's device and
  // answers itself from getDevice(0).
  CardProvider()
      : m_card(dpio::createFilePartition(this, 0, dp::String("card"), dp::String("Removable"),
                                         dp::String("file:///mnt/card"),
                                         dp::String("file:///mnt/card/Ardenquill"))) {}
  dp::String getIdentifier() override { return dp::String("card"); }
  int32_t getIndex() override { return 1; }
  dp::Device* getDevice(int32_t index) override { return index == 0 ? this : nullptr; }
  bool mount(const dp::String&, const dp::String&, const dp::String&) override { return false; }
  bool unmount(const dp::String&) override { return false; }
  dp::DeviceProvider* getProvider() override { return this; }
  dpio::Partition* getPartition(int32_t index) override {
    return index == 0 ? m_card.get() : nullptr;
  }

 private:
  // Owned here; getPartition lends a plain pointer that is valid only as long as this provider
  // lives.
  std::unique_ptr<dpio::FilePartition> m_card;
};

// The process-wide registry as the host sets it up: the mobile provider
// first, then the card provider. Registered once per process.
struct Registered {
  dpio::Partition* mobile;
  dpio::Partition* card;
};

const Registered& registerProviders() {
  // The initializer runs on the first call only. The card provider is static as well, because the
  // registry keeps being used by later tests after this function returns.
  static const Registered registered = [] {
    static CardProvider card;
    // Set before the mobile provider is registered, so a host answer is there whenever the device
    // asks for it.
    dp::setExternalStorageQuery(hostStorageFolder);
    int32_t index = dp::registerMobileDeviceProvider();
    // A second registration must answer the index of the first instead of adding another provider.
    EXPECT_EQ(dp::registerMobileDeviceProvider(), index) << "registered once";
    dp::DeviceRegistry::instance().addProvider(&card);
    dp::DeviceProvider* mobile = dp::DeviceRegistry::instance().getProvider(index);
    return Registered{mobile->getDevice(0)->getPartition(0), card.getPartition(0)};
  }();
  return registered;
}

TEST(PartitionTest, MobilePartitionDescribesTheWholeFileSystem) {
  dpio::Partition* mobile = registerProviders().mobile;
  EXPECT_EQ(mobile->interfaceId(), 18);
  EXPECT_EQ(mobile->getIndex(), 0);
  EXPECT_EQ(bytesOf(mobile->getRootURL()), "file:///");
  EXPECT_EQ(bytesOf(mobile->getDocumentFolder()), "file:///storage/emulated/0");
  EXPECT_EQ(bytesOf(mobile->getType()), "Fixed");
  // bytesOf gives "" for a null string too, so this separate check is what shows the name to be
  // empty and not null.
  EXPECT_FALSE(mobile->getName().isNull());
  EXPECT_EQ(bytesOf(mobile->getName()), "");
  EXPECT_EQ(mobile->getDevice()->getIndex(), 0);
  EXPECT_EQ(mobile->getDevice()->getPartition(1), nullptr);
  EXPECT_EQ(mobile->getDevice()->getPartition(-1), nullptr);

  EXPECT_EQ(mobile->getOptionalInterface("dpio::Partition"), mobile);
  // Interface names are matched with their letter case.
  EXPECT_EQ(mobile->getOptionalInterface("DPIO::Partition"), nullptr);
  EXPECT_EQ(mobile->getOptionalInterface(""), nullptr);
}

TEST(PartitionTest, OnlyTheFirstPartitionHasATemporaryFolder) {
  const Registered& registered = registerProviders();
  EXPECT_EQ(bytesOf(registered.mobile->getTemporaryFolder()),
            bytesOf(dpio::getTemporaryFolder()));
  EXPECT_TRUE(registered.card->getTemporaryFolder().isNull());
}

TEST(PartitionTest, FindsThePartitionAtAPathBoundary) {
  const Registered& registered = registerProviders();
  struct Case {
    const char* url;
    dpio::Partition* partition;
  };
  const Case kCases[] = {
      {"file:///mnt/card/a.epub", registered.card},
      {"file:///mnt/card", registered.card},
      {"file:///mnt/cardx", registered.mobile},
      {"file:///mnt/cardx/a.epub", registered.mobile},
      {"file:///sdcard/a.epub", registered.mobile},
      {"res:///fonts/a.ttf", nullptr},
      {"", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(dpio::findPartitionForUrl(dp::String(c.url)), c.partition);
  }
  EXPECT_EQ(dpio::findPartitionForUrl(dp::String()), nullptr);
}

TEST(PartitionTest, RootMatchesOnlyWholeSegments) {
  struct Case {
    const char* url;
    const char* root;
    bool under;
  };
  const Case kCases[] = {
      {"file:///mnt/card/a", "file:///mnt/card", true},
      {"file:///mnt/card", "file:///mnt/card", true},
      {"file:///mnt/cardx", "file:///mnt/card", false},
      {"file:///mnt/card/", "file:///mnt/card/", true},
      {"file:///mnt/car", "file:///mnt/card", false},
      {"file:///x", "file:///", true},
      {"file:///x", "", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.url) + " in " + c.root);
    EXPECT_EQ(dpio::isUrlUnderRoot(c.url, std::strlen(c.url), dp::String(c.root)), c.under);
  }
}

}  // namespace
