/*
 * Fans device events out to listeners and offers storage URLs to the providers. Mount and unmount
 * requests walk the providers backwards and stop at the first that accepts, whereas a notification
 * goes forwards through the listeners and has no early end. Both lists hold bare pointers, so a
 * registered object must outlive its use here. The platform start at the end shares no state with
 * the registry.
 */
#include "platform/device_registry.h"

#include "platform/version_info.h"

namespace dp {

DeviceRegistry& DeviceRegistry::instance() {
  static DeviceRegistry registry;
  return registry;
}

int32_t DeviceRegistry::addProvider(DeviceProvider* provider) {
  // The count before the append is the new provider's index: with two registered, the third gets
  // 2.
  int32_t index = m_providers.count();
  m_providers.append(provider);
  return index;
}

bool DeviceRegistry::mount(const String& url, const String& name, const String& type) {
  for (int32_t i = m_providers.count() - 1; i >= 0; --i) {
    if (getProvider(i)->mount(url, name, type)) return true;
  }
  return false;
}

bool DeviceRegistry::unmount(const String& url) {
  for (int32_t i = m_providers.count() - 1; i >= 0; --i) {
    if (getProvider(i)->unmount(url)) return true;
  }
  return false;
}

// Args is deduced from the operation and from the arguments, so both must agree exactly on types;
// a bare nullptr for the device would not compile.
template <typename... Args>
void DeviceRegistry::notifyAll(void (DeviceListener::*operation)(Args...), Args... args) {
  for (int32_t i = 0; i < m_listeners.count(); ++i) {
    (static_cast<DeviceListener*>(m_listeners.at(i))->*operation)(args...);
  }
}

void DeviceRegistry::deviceNotification(int providerIndex, int deviceIndex, Device* device) {
  notifyAll(&DeviceListener::deviceNotification, providerIndex, deviceIndex, device);
}

void DeviceRegistry::providerNotification(int providerIndex, int deviceIndex) {
  notifyAll(&DeviceListener::providerNotification, providerIndex, deviceIndex);
}

void DeviceRegistry::deviceAdded(int providerIndex, int deviceIndex, Device* device) {
  notifyAll(&DeviceListener::deviceAdded, providerIndex, deviceIndex, device);
}

void DeviceRegistry::deviceRemoved(int providerIndex, int deviceIndex, Device* device) {
  notifyAll(&DeviceListener::deviceRemoved, providerIndex, deviceIndex, device);
}

void DeviceRegistry::partitionAdded(int providerIndex, int deviceIndex, int partitionIndex,
                                    dpio::Partition* partition) {
  notifyAll(&DeviceListener::partitionAdded, providerIndex, deviceIndex, partitionIndex, partition);
}

void DeviceRegistry::partitionRemoved(int providerIndex, int deviceIndex, int partitionIndex,
                                      dpio::Partition* partition) {
  notifyAll(&DeviceListener::partitionRemoved, providerIndex, deviceIndex, partitionIndex,
            partition);
}

bool initPlatform(int /*flags*/) {
  bool first = false;
  // The initializer runs once, and concurrent callers wait for it. Only the call that runs it sets
  // its own first, so that call answers false and a second one true.
  static const bool s_started = [&] {
    initVersionInfo();
    first = true;
    return true;
  }();
  static_cast<void>(s_started);
  return !first;
}

}  // namespace dp
