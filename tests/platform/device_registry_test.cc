/*
 * These tests check how a device registry picks a provider for a mount and passes partition events
 * to its listeners. Providers keep the index they got on registration but are asked from the
 * newest to the oldest until one accepts. Listeners are kept one entry per registration and may be
 * added while an event is being delivered. Most tests use a registry of their own, so their
 * providers and listeners on the stack do not stay behind in the shared instance.
 */
#include "platform/device_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "partition_log.h"

namespace {

using platform_test::PartitionLog;

// A provider that accepts mounts or refuses them, and records the calls.
class FakeProvider final : public dp::DeviceProvider {
 public:
  explicit FakeProvider(bool accepts) : m_accepts(accepts) {}
  dp::String getIdentifier() override { return dp::String("fake"); }
  int32_t getIndex() override { return 0; }
  dp::Device* getDevice(int32_t /*index*/) override { return nullptr; }
  bool mount(const dp::String& /*url*/, const dp::String& /*name*/,
             const dp::String& /*type*/) override {
    // Counted before the answer, so a refused call shows as well as an accepted one.
    ++mounts;
    return m_accepts;
  }
  bool unmount(const dp::String& /*url*/) override {
    ++unmounts;
    return m_accepts;
  }
  int mounts = 0;
  int unmounts = 0;

 private:
  bool m_accepts;
};

TEST(DeviceRegistryTest, ProvidersKeepTheirIndexes) {
  dp::DeviceRegistry registry;
  FakeProvider first(false);
  EXPECT_EQ(registry.addProvider(&first), 0);
  EXPECT_EQ(registry.getProvider(0), &first);
  // An index equal to the count or below zero gives null, so callers can walk upwards until null.
  EXPECT_EQ(registry.getProvider(1), nullptr);
  EXPECT_EQ(registry.getProvider(-1), nullptr);
  FakeProvider second(false);
  EXPECT_EQ(registry.addProvider(&second), 1);
  // The shared instance is one object, however often it is asked for.
  EXPECT_EQ(&dp::DeviceRegistry::instance(), &dp::DeviceRegistry::instance());
}

TEST(DeviceRegistryTest, MountAsksTheLastRegisteredFirst) {
  dp::DeviceRegistry registry;
  FakeProvider early(true), late(true), refusing(false);
  registry.addProvider(&early);
  registry.addProvider(&late);
  EXPECT_TRUE(registry.mount(dp::String("file:///mnt/a"), dp::String(""), dp::String("t")));
  EXPECT_EQ(late.mounts, 1);
  // Both providers would accept, so the zero shows that the walk stops at the first that does.
  // Unmounting follows the same order.
  EXPECT_EQ(early.mounts, 0);
  EXPECT_TRUE(registry.unmount(dp::String("file:///mnt/a")));
  EXPECT_EQ(late.unmounts, 1);
  EXPECT_EQ(early.unmounts, 0);

  dp::DeviceRegistry none;
  none.addProvider(&refusing);
  // With nobody accepting, the result is false, and an empty registry below gives the same.
  EXPECT_FALSE(none.mount(dp::String("file:///x"), dp::String(""), dp::String("t")));
  EXPECT_FALSE(none.unmount(dp::String("file:///x")));
  EXPECT_FALSE(dp::DeviceRegistry().mount(dp::String("file:///x"), dp::String(""), dp::String("")));
}

TEST(DeviceRegistryTest, NotificationsReachEveryRegistration) {
  dp::DeviceRegistry registry;
  PartitionLog twice, late;
  registry.addListener(&twice);
  // Registering twice is not merged: the listener hears each event twice and needs two removals.
  registry.addListener(&twice);
  // A listener added during a notification hears that notification too.
  twice.onAdded = [&] {
    if (late.log.empty() && twice.log.size() == 1) registry.addListener(&late);
  };
  registry.partitionAdded(0, 0, 1, nullptr);
  EXPECT_EQ(twice.log, (std::vector<std::string>{"added 001", "added 001"}));
  EXPECT_EQ(late.log, (std::vector<std::string>{"added 001"}));

  // One removal takes one entry: the next event is heard once, the second removal still succeeds,
  // and the third finds nothing.
  EXPECT_TRUE(registry.removeListener(&twice));
  twice.log.clear();
  registry.partitionRemoved(0, 0, 2, nullptr);
  EXPECT_EQ(twice.log, (std::vector<std::string>{"removed 002"}));
  EXPECT_TRUE(registry.removeListener(&twice));
  EXPECT_FALSE(registry.removeListener(&twice));
}

}  // namespace

namespace {

TEST(PlatformStartTest, InitPlatformRunsOnce) {
  // The result tells whether the platform had been started already, so the first call gives false
  // and the second true. An earlier call in the same process would make the first expectation
  // fail.
  EXPECT_FALSE(dp::initPlatform(-1));
  EXPECT_TRUE(dp::initPlatform(-1));
  // Checked while compiling: a build for another kind of platform stops here instead of failing at
  // run time.
  static_assert(dp::isMobilePlatform(), "built for a mobile device");
}

}  // namespace
