#pragma once

// Stand-in for the platform log on hosts that lack it.

#ifdef __cplusplus
extern "C" {
#endif

enum android_LogPriority {
  ANDROID_LOG_UNKNOWN = 0,
  ANDROID_LOG_DEFAULT,
  ANDROID_LOG_VERBOSE,
  ANDROID_LOG_DEBUG,
  ANDROID_LOG_INFO,
  ANDROID_LOG_WARN,
  ANDROID_LOG_ERROR,
  ANDROID_LOG_FATAL,
  ANDROID_LOG_SILENT,
};

// Writes "<priority letter>/<tag>: <text>" as one line to standard error.
// Answers the number of bytes written, or a negative value.
int __android_log_write(int prio, const char* tag, const char* text);

#ifdef __cplusplus
}
#endif
