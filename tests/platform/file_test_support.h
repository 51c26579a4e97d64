#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../test_io.h"
#include "platform/partition.h"
#include "platform/stream.h"
#include "recording_stream_client.h"

namespace platform_test {

// A fresh temporary folder, removed with everything in it at the end, and a
// file partition whose root is that folder.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pdevices-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
    m_partition = dpio::createFilePartition(nullptr, 0, dp::String(""), dp::String("Fixed"),
                                            dp::String(url("").c_str()),
                                            dp::String(url("").c_str()));
  }
  void TearDown() override {
    delete m_partition;
    std::string command = "rm -rf '" + m_folder + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }

  // The path and URL of a name inside the folder ("" for the folder).
  std::string path(const std::string& name) const {
    return name.empty() ? m_folder : m_folder + "/" + name;
  }
  std::string url(const std::string& name) const { return "file://" + path(name); }

  void writeText(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string readText(const std::string& name) const { return testio::readFile(path(name)); }
  bool exists(const std::string& name) const {
    struct stat status;
    return stat(path(name).c_str(), &status) == 0;
  }

  std::string m_folder;
  dpio::FilePartition* m_partition = nullptr;
};

}  // namespace platform_test
