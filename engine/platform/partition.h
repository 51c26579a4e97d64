#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/data_string.h"
#include "platform/interface.h"

namespace dp {
class Device;
}

namespace dpio {

class OperationListener;
class Stream;
class StreamClient;

// One storage area of a device: a root folder named by a "file://" URL, with
// a document folder inside it. File operations report to an
// OperationListener (when one is given), finished always last; they never
// touch anything outside the partition's root.
class Partition : public dp::Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return dp::kInterfacePartition; }
  // "dpio::Partition" (exactly) answers the partition itself.
  [[nodiscard]] void* getOptionalInterface(const char* name) override;

  [[nodiscard]] virtual dp::Device* getDevice() = 0;
  // The position in the device's partition list.
  [[nodiscard]] virtual int32_t getIndex() = 0;
  // Copies of the stored strings; the null value when never set.
  [[nodiscard]] virtual dp::String getName() = 0;
  [[nodiscard]] virtual dp::String getType() = 0;
  [[nodiscard]] virtual dp::String getRootURL() = 0;
  [[nodiscard]] virtual dp::String getDocumentFolder() = 0;
  // The temporary folder's URL, or the null value.
  [[nodiscard]] virtual dp::String getTemporaryFolder() = 0;
  // A new stream of a file, or of a folder's listing ("application/x-folder");
  // null when it cannot be opened. The caller owns it.
  [[nodiscard]] virtual Stream* readFile(const dp::String& url, StreamClient* client,
                                         OperationListener* listener) = 0;
  // Creates a new empty file named by the base URL, "-" and a number when
  // needed, and the suffix; the listener reads its URL from the result of
  // finished through getOptionalInterface("URL").
  virtual void createUniqueFile(const dp::String& baseUrl, const dp::String& suffix,
                                OperationListener* listener) = 0;
  // Copies the source stream (taken over in every case) into the file.
  virtual void writeFile(const dp::String& url, Stream* source, OperationListener* listener) = 0;
  virtual void removeFile(const dp::String& url, OperationListener* listener) = 0;
};

// The file-system partition. Owned by its device, which renumbers it when
// partitions before it are removed.
class FilePartition final : public Partition {
 public:
  FilePartition(dp::Device* device, int32_t index, const dp::String& name, const dp::String& type,
                const dp::String& rootURL, const dp::String& documentFolder);
  // Tells the lifetime observer first.
  ~FilePartition() override;
  FilePartition(const FilePartition&) = delete;
  FilePartition& operator=(const FilePartition&) = delete;

  void setIndex(int32_t index) { m_index = index; }

  [[nodiscard]] dp::Device* getDevice() override { return m_device; }
  [[nodiscard]] int32_t getIndex() override { return m_index; }
  [[nodiscard]] dp::String getName() override { return m_name; }
  [[nodiscard]] dp::String getType() override { return m_type; }
  [[nodiscard]] dp::String getRootURL() override { return m_rootURL; }
  [[nodiscard]] dp::String getDocumentFolder() override { return m_documentFolder; }
  // Only partition 0 of device 0 of provider 0 has one.
  [[nodiscard]] dp::String getTemporaryFolder() override;
  [[nodiscard]] Stream* readFile(const dp::String& url, StreamClient* client,
                                 OperationListener* listener) override;
  void createUniqueFile(const dp::String& baseUrl, const dp::String& suffix,
                        OperationListener* listener) override;
  void writeFile(const dp::String& url, Stream* source, OperationListener* listener) override;
  void removeFile(const dp::String& url, OperationListener* listener) override;

 private:
  dp::Device* m_device;  // not owned
  int32_t m_index;
  dp::String m_name;
  dp::String m_type;
  dp::String m_rootURL;
  dp::String m_documentFolder;
};

// A new file partition, owned by the caller (a device).
[[nodiscard]] FilePartition* createFilePartition(dp::Device* device, int32_t index,
                                                 const dp::String& name, const dp::String& type,
                                                 const dp::String& rootURL,
                                                 const dp::String& documentFolder);

// True when the URL lies under the root URL: the root is a prefix that ends
// with "/" or is followed by "/" or the end of the URL (so file:///mnt/cardx
// is not under file:///mnt/card).
[[nodiscard]] bool isUrlUnderRoot(const char* url, size_t urlLength, const dp::String& root);

// The partition whose root holds the URL: the providers of the device
// registry from index 1 on first, provider 0 last; devices and partitions in
// index order. Null when none does.
[[nodiscard]] Partition* findPartitionForUrl(const dp::String& url);

}  // namespace dpio
