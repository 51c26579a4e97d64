#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

// The code of the "quorrin_runtime" error `body` raises; -1 when it raises
// none.
inline int32_t raisedCode(const std::function<void()>& body) {
  try {
    body();
  } catch (const ErrorRecord& error) {
    EXPECT_STREQ(error.category, kRuntimeDomain);
    return error.code;
  }
  return -1;
}

// The category of the error `body` raises; empty when it raises none.
inline std::string raisedCategory(const std::function<void()>& body) {
  try {
    body();
  } catch (const ErrorRecord& error) {
    return error.category;
  }
  return {};
}

// A python3 interpreter that imports `modules` (comma-separated): the one on
// the path, else the system's; empty when neither does (the oracle tests are
// then skipped).
inline std::string pythonWith(const std::string& modules) {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    std::string probe = std::string(python) + " -c 'import " + modules + "' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return python;
  }
  return {};
}

// A context with a heap mark open for the test's transient objects.
class RasterTest : public ::testing::Test {
 protected:
  AppContext context;
  TransientHeap& heap = context.transientHeap();
  TransientHeapMark mark{heap};
};

}  // namespace quorrin::imaging
