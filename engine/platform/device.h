#pragma once

#include <cstdint>

#include "platform/data_string.h"
#include "platform/interface.h"

namespace dpio {
class Partition;
}

namespace dp {

class Device;

// A kind of storage: a list of devices, and possibly mounting of further
// storage as partitions.
class DeviceProvider : public Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return kInterfaceDeviceProvider; }

  [[nodiscard]] virtual String getIdentifier() = 0;
  // The provider's index as it reports it in notifications.
  [[nodiscard]] virtual int32_t getIndex() = 0;
  // The device at an index, null past the last one.
  [[nodiscard]] virtual Device* getDevice(int32_t index) = 0;
  // Adds storage at a "file://" URL when the provider supports it; true when
  // it did or the URL is mounted already.
  virtual bool mount(const String& url, const String& name, const String& type) = 0;
  // Removes what mount added at the URL; true when it did.
  virtual bool unmount(const String& url) = 0;
};

// One storage unit: a list of partitions, which it owns.
class Device : public Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return kInterfaceDevice; }

  [[nodiscard]] virtual DeviceProvider* getProvider() = 0;
  [[nodiscard]] virtual int32_t getIndex() = 0;
  // The partition at an index, null past the last one.
  [[nodiscard]] virtual dpio::Partition* getPartition(int32_t index) = 0;
};

// Hears devices and partitions come and go. Every operation does nothing
// unless overridden.
class DeviceListener : public Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return kInterfaceDeviceListener; }

  // Two notifications that nothing in the engine sends.
  virtual void deviceNotification(int /*providerIndex*/, int /*deviceIndex*/, Device* /*device*/) {}
  virtual void providerNotification(int /*providerIndex*/, int /*deviceIndex*/) {}
  virtual void deviceAdded(int /*providerIndex*/, int /*deviceIndex*/, Device* /*device*/) {}
  // Sent before the provider destroys the device.
  virtual void deviceRemoved(int /*providerIndex*/, int /*deviceIndex*/, Device* /*device*/) {}
  virtual void partitionAdded(int /*providerIndex*/, int /*deviceIndex*/, int /*partitionIndex*/,
                              dpio::Partition* /*partition*/) {}
  // Sent while the partition still exists, before it is deleted.
  virtual void partitionRemoved(int /*providerIndex*/, int /*deviceIndex*/,
                                int /*partitionIndex*/, dpio::Partition* /*partition*/) {}
};

}  // namespace dp
