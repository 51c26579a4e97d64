#pragma once

// The hyphen library (2.8.8) leaks some of its own allocations while loading
// a dictionary with repeated or malformed patterns (de has such patterns);
// nothing it offers frees them. Included once by each binary that loads
// dictionaries: the test, fuzz and benchmark programs.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libhyphen.so\n";
}
