#pragma once

#include <cstdint>

#include "platform/data_string.h"
#include "platform/device.h"
#include "platform/pointer_vector.h"

namespace dp {

// The registered device providers (in registration order, indexes never
// change) and the device listeners. It owns neither. As a listener it passes
// every notification on to all registered listeners, index 0 first, reading
// the count afresh before each call (a listener added meanwhile hears it
// too). The process uses the one instance(); other instances serve tests.
class DeviceRegistry final : public DeviceListener {
 public:
  DeviceRegistry() = default;
  DeviceRegistry(const DeviceRegistry&) = delete;
  DeviceRegistry& operator=(const DeviceRegistry&) = delete;

  // The process-wide registry, created on first use.
  [[nodiscard]] static DeviceRegistry& instance();

  // Appends a provider and answers its index (0 for the first).
  int32_t addProvider(DeviceProvider* provider);
  // The provider at an index, null when the index is not below the count.
  [[nodiscard]] DeviceProvider* getProvider(int32_t index) const {
    return static_cast<DeviceProvider*>(m_providers.at(index));
  }
  void addListener(DeviceListener* listener) { m_listeners.append(listener); }
  // Removes the first registration; false when there is none.
  bool removeListener(DeviceListener* listener) { return m_listeners.remove(listener); }

  // Ask the providers from the last registered to the first; the first that
  // answers true ends the walk. Providers notify the listeners themselves.
  bool mount(const String& url, const String& name, const String& type);
  bool unmount(const String& url);

  void deviceNotification(int providerIndex, int deviceIndex, Device* device) override;
  void providerNotification(int providerIndex, int deviceIndex) override;
  void deviceAdded(int providerIndex, int deviceIndex, Device* device) override;
  void deviceRemoved(int providerIndex, int deviceIndex, Device* device) override;
  void partitionAdded(int providerIndex, int deviceIndex, int partitionIndex,
                      dpio::Partition* partition) override;
  void partitionRemoved(int providerIndex, int deviceIndex, int partitionIndex,
                        dpio::Partition* partition) override;

 private:
  template <typename... Args>
  void notifyAll(void (DeviceListener::*operation)(Args...), Args... args);

  PointerVector m_providers;  // DeviceProvider*
  PointerVector m_listeners;  // DeviceListener*
};

// The one-time start of the platform layer: the first call fills the version
// information and answers false; later calls answer true. The flags are not
// used.
bool initPlatform(int flags);
// True: the engine is built for a mobile device.
[[nodiscard]] constexpr bool isMobilePlatform() { return true; }

}  // namespace dp
