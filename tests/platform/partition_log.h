#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/device_registry.h"
#include "platform/partition.h"
#include "recording_stream_client.h"

namespace platform_test {

// Partition notifications as text: "added 001" (provider, device and
// partition index), followed by a blank and the root URL when a partition
// is given. Listens to the registry given to it for its whole life.
class PartitionLog final : public dp::DeviceListener {
 public:
  explicit PartitionLog(dp::DeviceRegistry* registry = nullptr) : m_registry(registry) {
    if (m_registry != nullptr) m_registry->addListener(this);
  }
  ~PartitionLog() override {
    if (m_registry != nullptr) m_registry->removeListener(this);
  }
  PartitionLog(const PartitionLog&) = delete;
  PartitionLog& operator=(const PartitionLog&) = delete;

  void partitionAdded(int provider, int device, int index, dpio::Partition* partition) override {
    log.push_back(describe("added", provider, device, index, partition));
    if (onAdded) onAdded();
  }
  void partitionRemoved(int provider, int device, int index, dpio::Partition* partition) override {
    log.push_back(describe("removed", provider, device, index, partition));
  }

  std::vector<std::string> log;
  // Runs after each partitionAdded has been logged.
  std::function<void()> onAdded;

 private:
  static std::string describe(const char* what, int provider, int device, int index,
                              dpio::Partition* partition) {
    std::string text = std::string(what) + " " + std::to_string(provider) +
                       std::to_string(device) + std::to_string(index);
    if (partition != nullptr) text += " " + dptest::bytesOf(partition->getRootURL());
    return text;
  }

  dp::DeviceRegistry* m_registry;
};

}  // namespace platform_test
