#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/data_string.h"
#include "platform/device.h"
#include "platform/partition.h"

namespace dp {

// The storage of the reading device: one device, index 0 of its provider,
// whose partition 0 is the whole file system ("file:///", type "Fixed",
// empty name) with the user's document folder. It owns its partitions and
// tells the lifetime observer when it is destroyed.
class PrimaryDevice : public Device {
 public:
  // Partition 0 with the root and document folder paths (URLs are "file://"
  // and the percent-encoded path).
  PrimaryDevice(DeviceProvider* provider, const char* rootPath, const char* documentFolderPath);
  ~PrimaryDevice() override;
  PrimaryDevice(const PrimaryDevice&) = delete;
  PrimaryDevice& operator=(const PrimaryDevice&) = delete;

  [[nodiscard]] DeviceProvider* getProvider() override { return m_provider; }
  [[nodiscard]] int32_t getIndex() override { return 0; }
  [[nodiscard]] dpio::Partition* getPartition(int32_t index) override;

 protected:
  // The partition at an index, or null when there is none (negative
  // indexes included).
  [[nodiscard]] dpio::FilePartition* partitionAt(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < m_partitions.size()
               ? m_partitions[static_cast<size_t>(index)].get()
               : nullptr;
  }
  [[nodiscard]] int32_t partitionCount() const { return static_cast<int32_t>(m_partitions.size()); }

  DeviceProvider* m_provider;  // not owned
  std::vector<std::unique_ptr<dpio::FilePartition>> m_partitions;
};

// The device whose document folder is the host's external storage folder.
class MobileDevice final : public PrimaryDevice {
 public:
  MobileDevice(DeviceProvider* provider, const char* storageFolder)
      : PrimaryDevice(provider, "/", storageFolder) {}
};

// The device whose folders come from KELVANE_AQ_DOC_FOLDER (default
// "/sdcard/Ardenquill") and KELVANE_AQ_ROOT_FOLDER (default "/"), "~/"
// standing for "/sdcard/". It can mount further "file://" folders as
// partitions 1, 2...
class EnvironmentDevice final : public PrimaryDevice {
 public:
  explicit EnvironmentDevice(DeviceProvider* provider);

  // Adds a partition of the URL (document folder: the URL and
  // "/Ardenquill") and tells the registry's listeners; true. True without
  // adding anything for the URL of partition 0; false for a URL that is not
  // a "file://" URL.
  bool mount(const String& url, const String& name, const String& type);
  // Removes the first mounted partition (never partition 0) whose root is
  // the URL: later partitions move down one index, the listeners hear
  // partitionRemoved while it still exists, then it is deleted. False when
  // none matches.
  bool unmount(const String& url);
};

// The provider of the mobile device: identifier "primary", index 0; it
// refuses mount and unmount.
class MobileDeviceProvider final : public DeviceProvider {
 public:
  [[nodiscard]] String getIdentifier() override { return String("primary"); }
  [[nodiscard]] int32_t getIndex() override { return 0; }
  // The mobile device for 0 (set up on first use), null otherwise.
  [[nodiscard]] Device* getDevice(int32_t index) override;
  bool mount(const String&, const String&, const String&) override { return false; }
  bool unmount(const String&) override { return false; }

 private:
  std::unique_ptr<MobileDevice> m_device;
};

// The provider of the environment device: identifier "primary", index 0.
class EnvironmentDeviceProvider final : public DeviceProvider {
 public:
  [[nodiscard]] String getIdentifier() override { return String("primary"); }
  [[nodiscard]] int32_t getIndex() override { return 0; }
  [[nodiscard]] Device* getDevice(int32_t index) override;
  bool mount(const String& url, const String& name, const String& type) override;
  bool unmount(const String& url) override;

 private:
  EnvironmentDevice* device();

  std::unique_ptr<EnvironmentDevice> m_device;
};

// The host's answer to "which folder is the external storage": a path, the
// empty text when it cannot tell. Set by the host before the mobile device
// is first used; without it the folder is the empty text.
using ExternalStorageQuery = String (*)();
void setExternalStorageQuery(ExternalStorageQuery query);

// Registers the process's one mobile provider with the device registry on
// the first call; answers its index.
int32_t registerMobileDeviceProvider();
// Fills the version information and registers the process's one
// environment provider on the first call; answers its index.
int32_t registerEnvironmentDeviceProvider();

}  // namespace dp
