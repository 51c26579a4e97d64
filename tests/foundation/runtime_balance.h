#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/runtime.h"

// A fixture whose tests must give back every byte they take from the runtime.
// Small blocks come from a static pool that leak checkers cannot see, so the
// runtime's byte counter is what catches a lost reference.
class RuntimeBalanceTest : public ::testing::Test {
 protected:
  void SetUp() override { m_bytesAtStart = uft::Runtime::instance()->bytesInUse(); }
  void TearDown() override {
    EXPECT_EQ(uft::Runtime::instance()->bytesInUse(), m_bytesAtStart) << "storage not given back";
  }

 private:
  int64_t m_bytesAtStart = 0;
};
