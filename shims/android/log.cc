/*
 * Prints log messages to standard error; priorities outside the letter table, such as -1 or 9,
 * show '?', and null strings print empty.
 */
#include <android/log.h>

#include <cstdio>

namespace {

char priorityLetter(int prio) {
  static constexpr char kLetters[] = "??VDIWEFS";
  return prio >= 0 && prio < static_cast<int>(sizeof kLetters - 1) ? kLetters[prio] : '?';
}

}  // namespace

int __android_log_write(int prio, const char* tag, const char* text) {
  return std::fprintf(stderr, "%c/%s: %s\n", priorityLetter(prio), tag ? tag : "",
                      text ? text : "");
}
