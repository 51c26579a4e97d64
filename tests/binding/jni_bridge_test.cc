/*
 * Checks what the log calls write to stderr when disabled, by priority and at excess length, and
 * that no JNI environment is given without a VM.
 */
#include "binding/jni_bridge.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

class LoggingTest : public ::testing::Test {
 protected:
  // WritesNothingWhileDisabled never sets the switch itself, so a test that turns it on must not
  // leave it on.
  void TearDown() override { setLoggingEnabled(false); }

  // A plain function pointer: the lambdas passed here cannot capture locals.
  static std::string logged(void (*write)()) {
    ::testing::internal::CaptureStderr();
    write();
    return ::testing::internal::GetCapturedStderr();
  }
};

TEST_F(LoggingTest, WritesNothingWhileDisabled) {
  EXPECT_EQ(logged([] { logMessage(kLogError, "Loading resource %s\n", "x"); }), "");
}

TEST_F(LoggingTest, WritesAtErrorOrInformationPriority) {
  setLoggingEnabled(true);
  EXPECT_EQ(logged([] { logMessage(kLogError, "error %d", 7); }), "E/Vandrel: error 7\n");
  EXPECT_EQ(logged([] { logMessage(kLogInfo, "info"); }), "I/Vandrel: info\n");
  EXPECT_EQ(logged([] { logMessage(0, "other"); }), "I/Vandrel: other\n");
}

TEST_F(LoggingTest, CutsLongLinesTo999Bytes) {
  setLoggingEnabled(true);
  std::string line = logged([] { logMessage(kLogInfo, "%s", std::string(5000, 'x').c_str()); });
  // The limit counts the message alone: 11 bytes of prefix, 999 of text and the newline make 1011.
  EXPECT_EQ(line, "I/Vandrel: " + std::string(999, 'x') + "\n");
}

TEST(JniBridgeTest, NoEnvironmentWithoutAVM) {
  EXPECT_EQ(currentEnv(), nullptr);
  JNIEnv* env = nullptr;
  EXPECT_NE(attachCurrentThread(&env), JNI_OK);
}

}  // namespace
}  // namespace tarn
