/*
 * Acts as both the device and its provider, so code that goes from provider to device to partition
 * stays within one object and ends at the one folder. Only index 0 is answered in either lookup,
 * and mounting and unmounting are refused.
 */
#pragma once

// A device with one file partition rooted at a test folder, for tests of
// what documents may read from their partition.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/data_string.h"
#include "platform/device.h"
#include "platform/partition.h"

namespace testdevice {

class FolderDevice final : public dp::Device, public dp::DeviceProvider {
 public:
  // The factory receives this before m_partition is set; m_index is declared first, so it already
  // holds 0 by then.
  explicit FolderDevice(const std::string& rootUrl)
      : m_partition(dpio::createFilePartition(this, 0, dp::String("test"), dp::String("Fixed"),
                                              dp::String(rootUrl.c_str()), dp::String(rootUrl.c_str()))) {}
  dp::String getIdentifier() override { return dp::String("test"); }
  int32_t getIndex() override { return m_index; }
  dp::Device* getDevice(int32_t index) override { return index == 0 ? this : nullptr; }
  bool mount(const dp::String&, const dp::String&, const dp::String&) override { return false; }
  bool unmount(const dp::String&) override { return false; }
  dp::DeviceProvider* getProvider() override { return this; }
  dpio::Partition* getPartition(int32_t index) override { return index == 0 ? m_partition.get() : nullptr; }
  // Changes only what getIndex reports; getDevice still answers at 0.
  void setIndex(int32_t index) { m_index = index; }

 private:
  int32_t m_index = 0;
  std::unique_ptr<dpio::FilePartition> m_partition;
};

}  // namespace testdevice
