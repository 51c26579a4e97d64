/*
 * Builds the storage devices on demand and publishes their providers through DeviceRegistry. A
 * provider creates its device on the first request for index 0, the environment one also on the
 * first mount or unmount, and the folders are looked up at that moment and then kept. Mounting and
 * unmounting change the partition list before they notify the registry, so listeners find it
 * already up to date.
 */
#include "platform/primary_devices.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/device_registry.h"
#include "platform/file_operations.h"
#include "platform/lifetime_observer.h"
#include "platform/partition.h"
#include "platform/version_info.h"

namespace dp {
namespace {

ExternalStorageQuery g_externalStorageQuery = nullptr;

// A path from the environment, "~/" standing for the fixed home "/sdcard/".
std::string environmentPath(const char* variable, const char* fallback) {
  // A variable that is set but empty yields an empty path; the fallback serves only an unset one.
  const char* value = std::getenv(variable);
  std::string path = value != nullptr ? value : fallback;
  // "~/Books" becomes "/sdcard/Books"; a lone "~" stays as it is.
  if (path.compare(0, 2, "~/") == 0) path = "/sdcard/" + path.substr(2);
  return path;
}

// Null text matches nothing, not even another null. Lengths are compared first, which keeps memcmp
// within both texts.
bool sameText(const String& a, const String& b) {
  size_t aLength = 0, bLength = 0;
  const char* aText = a.data(&aLength);
  const char* bText = b.data(&bLength);
  return aText != nullptr && bText != nullptr && aLength == bLength &&
         std::memcmp(aText, bText, aLength) == 0;
}

}  // namespace

PrimaryDevice::PrimaryDevice(DeviceProvider* provider, const char* rootPath,
                             const char* documentFolderPath)
    : m_provider(provider) {
  m_partitions.emplace_back(dpio::createFilePartition(this, 0, String(""), String("Fixed"),
                                                      dpio::fileUrlForPath(rootPath),
                                                      dpio::fileUrlForPath(documentFolderPath)));
}

// The partitions go after the observer has heard of the device's end.
PrimaryDevice::~PrimaryDevice() { getLifetimeObserver()->objectDestroyed(this); }

dpio::Partition* PrimaryDevice::getPartition(int32_t index) { return partitionAt(index); }

EnvironmentDevice::EnvironmentDevice(DeviceProvider* provider)
    : PrimaryDevice(provider, environmentPath("KELVANE_AQ_ROOT_FOLDER", "/").c_str(),
                    environmentPath("KELVANE_AQ_DOC_FOLDER", "/sdcard/Ardenquill").c_str()) {}

bool EnvironmentDevice::mount(const String& url, const String& name, const String& type) {
  if (!dpio::isFileUrl(url)) return false;
  if (partitionCount() > 0 && sameText(url, partitionAt(0)->getRootURL())) return true;
  // Taken before the partition is added, so the index it is given equals its position in the
  // vector.
  int32_t index = partitionCount();
  size_t length = 0;
  const char* text = url.data(&length);
  std::string documentFolder(text, length);
  documentFolder += "/Ardenquill";
  m_partitions.emplace_back(dpio::createFilePartition(
      this, index, name, type, url, String::fromBytes(documentFolder.data(), documentFolder.size())));
  DeviceRegistry::instance().partitionAdded(m_provider->getIndex(), getIndex(), index,
                                            partitionAt(index));
  return true;
}

bool EnvironmentDevice::unmount(const String& url) {
  // Starting at 1 keeps partition 0 out of reach, even when its own URL is given.
  for (int32_t i = 1; i < partitionCount(); ++i) {
    if (!sameText(url, partitionAt(i)->getRootURL())) continue;
    // Listeners hear of the removal while the partition still exists; it
    // goes when this scope ends.
    std::unique_ptr<dpio::FilePartition> removed = std::move(m_partitions[static_cast<size_t>(i)]);
    m_partitions.erase(m_partitions.begin() + i);
    // Stored indexes must follow positions: with partitions 0, 1 and 2, removing 1 moves the old 2
    // into slot 1 and renumbers it to 1. The registry is still told the index the removed
    // partition had.
    for (int32_t later = i; later < partitionCount(); ++later) partitionAt(later)->setIndex(later);
    DeviceRegistry::instance().partitionRemoved(m_provider->getIndex(), getIndex(), i,
                                                removed.get());
    return true;
  }
  return false;
}

Device* MobileDeviceProvider::getDevice(int32_t index) {
  if (index != 0) return nullptr;
  if (!m_device) {
    // The query runs once, when the device is created, so a query set later does not affect an
    // existing device. The local string keeps the text alive while the constructor reads it.
    String folder = g_externalStorageQuery != nullptr ? g_externalStorageQuery() : String("");
    m_device = std::make_unique<MobileDevice>(this, folder.isNull() ? "" : folder.data());
  }
  return m_device.get();
}

EnvironmentDevice* EnvironmentDeviceProvider::device() {
  if (!m_device) m_device = std::make_unique<EnvironmentDevice>(this);
  return m_device.get();
}

Device* EnvironmentDeviceProvider::getDevice(int32_t index) {
  return index == 0 ? device() : nullptr;
}

bool EnvironmentDeviceProvider::mount(const String& url, const String& name, const String& type) {
  return device()->mount(url, name, type);
}

bool EnvironmentDeviceProvider::unmount(const String& url) { return device()->unmount(url); }

void setExternalStorageQuery(ExternalStorageQuery query) { g_externalStorageQuery = query; }

int32_t registerMobileDeviceProvider() {
  static MobileDeviceProvider provider;
  // The static initialiser runs on the first call only, so repeated calls return the same index
  // without registering again.
  static const int32_t index = DeviceRegistry::instance().addProvider(&provider);
  return index;
}

int32_t registerEnvironmentDeviceProvider() {
  static EnvironmentDeviceProvider provider;
  static const int32_t index = [] {
    // Inside the initialiser, so it runs once and before the registry learns of the provider.
    initVersionInfo();
    return DeviceRegistry::instance().addProvider(&provider);
  }();
  return index;
}

}  // namespace dp
