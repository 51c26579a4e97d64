/*
 * Checks the two providers of the primary device. The environment provider takes its folders from
 * variables and can mount further partitions, which it numbers and announces through the
 * process-wide registry. The mobile provider has one fixed partition, refuses mounts and asks a
 * host callback for its document folder. Environment variables, the registry and that callback are
 * shared by the whole process, so the tests set what they rely on before using a provider.
 */
#include "platform/primary_devices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/device_registry.h"
#include "platform/partition.h"
#include "partition_log.h"
#include "recording_stream_client.h"
#include "scoped_environment.h"

namespace {

using dptest::bytesOf;
using platform_test::PartitionLog;
using platform_test::ScopedEnvironment;

TEST(EnvironmentDeviceTest, FoldersComeFromTheEnvironment) {
  struct Case {
    const char* documents;
    const char* root;
    const char* documentUrl;
    const char* rootUrl;
  };
  const Case kCases[] = {
      {nullptr, nullptr, "file:///sdcard/Ardenquill", "file:///"},
      {"~/Books", "~/", "file:///sdcard/Books", "file:///sdcard/"},
      {"/my docs", "/data", "file:///my%20docs", "file:///data"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.documentUrl);
    // Declared before the provider, so the variables are in place when it is made and are restored
    // only after it is gone.
    ScopedEnvironment environment;
    environment.set("KELVANE_AQ_DOC_FOLDER", c.documents);
    environment.set("KELVANE_AQ_ROOT_FOLDER", c.root);
    dp::EnvironmentDeviceProvider provider;
    EXPECT_EQ(bytesOf(provider.getIdentifier()), "primary");
    EXPECT_EQ(provider.getIndex(), 0);
    EXPECT_EQ(provider.getDevice(1), nullptr);
    dpio::Partition* partition = provider.getDevice(0)->getPartition(0);
    EXPECT_EQ(bytesOf(partition->getDocumentFolder()), c.documentUrl);
    EXPECT_EQ(bytesOf(partition->getRootURL()), c.rootUrl);
    EXPECT_EQ(bytesOf(partition->getType()), "Fixed");
    EXPECT_EQ(partition->getDevice()->getProvider(), &provider);
  }
}

TEST(EnvironmentDeviceTest, MountAndUnmountRenumberAndNotify) {
  ScopedEnvironment environment;
  environment.set("KELVANE_AQ_ROOT_FOLDER", nullptr);
  dp::EnvironmentDeviceProvider provider;
  // The provider is not added to the registry here, yet its notices arrive through it. The log is
  // declared after the provider and so stops listening before the provider goes.
  PartitionLog listener(&dp::DeviceRegistry::instance());
  dp::Device* device = provider.getDevice(0);

  EXPECT_TRUE(provider.mount(dp::String("file:///mnt/usb"), dp::String("usb"), dp::String("USB")));
  dpio::Partition* usb = device->getPartition(1);
  ASSERT_NE(usb, nullptr);
  EXPECT_EQ(bytesOf(usb->getDocumentFolder()), "file:///mnt/usb/Ardenquill");
  EXPECT_EQ(bytesOf(usb->getName()), "usb");
  EXPECT_EQ(bytesOf(usb->getType()), "USB");
  EXPECT_TRUE(usb->getTemporaryFolder().isNull());
  // The root of partition 0 is mounted already; other schemes are refused.
  EXPECT_TRUE(provider.mount(dp::String("file:///"), dp::String(""), dp::String("")));
  EXPECT_FALSE(provider.mount(dp::String("http://host/"), dp::String(""), dp::String("")));
  EXPECT_TRUE(provider.mount(dp::String("file:///mnt/sd"), dp::String("sd"), dp::String("SD")));
  // Only partitions 0 to 2 exist: neither the repeated root nor the refused scheme has added one.
  EXPECT_EQ(device->getPartition(3), nullptr);

  EXPECT_TRUE(provider.unmount(dp::String("file:///mnt/usb")));
  // Removing partition 1 moves the later one from 2 down to 1, and its own index follows. It is
  // looked up again because indexes taken before an unmount no longer hold.
  dpio::Partition* sd = device->getPartition(1);
  EXPECT_EQ(bytesOf(sd->getRootURL()), "file:///mnt/sd");
  EXPECT_EQ(sd->getIndex(), 1);
  EXPECT_EQ(device->getPartition(2), nullptr);
  // Partition 0 stays for good, and a root that is already gone cannot be unmounted again.
  EXPECT_FALSE(provider.unmount(dp::String("file:///")));
  EXPECT_FALSE(provider.unmount(dp::String("file:///mnt/usb")));
  // The calls that changed nothing left no entry. The removal is told with the index held before
  // renumbering, and its partition can still answer its root URL.
  EXPECT_EQ(listener.log, (std::vector<std::string>{"added 001 file:///mnt/usb",
                                                    "added 002 file:///mnt/sd",
                                                    "removed 001 file:///mnt/usb"}));
}

// The process's provider is a static that is made before the first string
// of its device: at exit it goes after everything made later, and its
// partitions still release their strings and tell the lifetime observer.
TEST(MobileDeviceDeathTest, ProviderEndsCleanlyAtExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no statics made yet
  // The statement runs in the child process. It leaves through std::exit because that runs the
  // destructors of statics, and the exit code stays 0 only if they all finish.
  EXPECT_EXIT(
      {
        int32_t index = dp::registerMobileDeviceProvider();
        static_cast<void>(dp::DeviceRegistry::instance().getProvider(index)->getDevice(0));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(MobileDeviceTest, RefusesMountsAndAnswersNoFolderWithoutAHost) {
  // Clears a callback that an earlier test in the same process may have set.
  dp::setExternalStorageQuery(nullptr);
  dp::MobileDeviceProvider provider;
  EXPECT_EQ(bytesOf(provider.getIdentifier()), "primary");
  EXPECT_FALSE(provider.mount(dp::String("file:///mnt/usb"), dp::String(""), dp::String("")));
  EXPECT_FALSE(provider.unmount(dp::String("file:///")));
  EXPECT_EQ(provider.getDevice(1), nullptr);
  dpio::Partition* partition = provider.getDevice(0)->getPartition(0);
  // With no host to ask, the path is empty and only the scheme is left, while the root does not
  // depend on the host.
  EXPECT_EQ(bytesOf(partition->getDocumentFolder()), "file://");
  EXPECT_EQ(bytesOf(partition->getRootURL()), "file:///");
}

}  // namespace
