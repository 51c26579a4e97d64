/*
 * Checks the named version entries, the operating system and locale texts built for them, and the
 * replaceable lifetime observer. Entries and observer are global and outlast a single test, so a
 * test that installs its own observer has to put the built-in one back. The text builders are
 * called directly with fixed strings, which keeps their cutting rules apart from the machine the
 * tests run on. The last test needs a process of its own, because it checks the order in which
 * statics are destroyed at exit.
 */
#include "platform/version_info.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/lifetime_observer.h"
#include "platform/version_info_internal.h"
#include "recording_stream_client.h"
#include "scoped_environment.h"

namespace dp {
namespace {

using dptest::bytesOf;

TEST(VersionInfoTest, SetAndGet) {
  EXPECT_TRUE(getVersionInfo(String("never.set")).isNull());
  EXPECT_TRUE(getVersionInfo(String()).isNull());
  setVersionInfo(String("product"), String("Reader"));
  setVersionInfo(String("clientVersion"), String("1.2"));
  EXPECT_EQ(bytesOf(getVersionInfo(String("product"))), "Reader");
  EXPECT_EQ(bytesOf(getVersionInfo(String("clientVersion"))), "1.2");
  setVersionInfo(String("product"), String("Other"));
  EXPECT_EQ(bytesOf(getVersionInfo(String("product"))), "Other");
  // Setting a null value removes the entry.
  setVersionInfo(String("product"), String());
  EXPECT_TRUE(getVersionInfo(String("product")).isNull());
  // A null name is ignored, and must not end up as an entry under the empty name either.
  setVersionInfo(String(), String("ignored"));
  EXPECT_TRUE(getVersionInfo(String("")).isNull());
}

TEST(VersionInfoTest, ClientOSText) {
  struct Case {
    const char* release;
    const char* machine;
    const char* want;
  };
  const Case kCases[] = {
      {"2.6.35.7-xyz", "armv7l", "Linux 2.6.35 armv7l"},
      {"3.4.67", "armv7l", "Linux 3.4.67"},
      {"6.1.0-18-amd64-long-tail", "x86_64", "Linux 6.1.0-18-amd64"},  // 14 characters kept
      {"10.20.30.40", "x86_64_machine_name", "Linux 10.20.30 x86_6"},  // machine cut at 20
      {"", "x86_64", "Linux "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.release);
    EXPECT_EQ(version_detail::clientOSText(c.release, c.machine), c.want);
  }
}

TEST(VersionInfoTest, ClientLocaleText) {
  EXPECT_EQ(version_detail::clientLocaleText("C"), "C");
  EXPECT_EQ(version_detail::clientLocaleText("fr_FR.UTF-8"), "fr_FR");
  // The cut is at the first dot, so the part after "@" goes with the encoding.
  EXPECT_EQ(version_detail::clientLocaleText("en_US.UTF-8@euro.x"), "en_US");
  // The length limit holds for the part before the dot: of 70 letters 63 are kept.
  EXPECT_EQ(version_detail::clientLocaleText(std::string(70, 'a').append(".x").c_str()),
            std::string(63, 'a'));
}

TEST(VersionInfoTest, InitFillsPlatformEntries) {
  platform_test::ScopedEnvironment environment;
  // LANG must be set before initVersionInfo, which reads the locale.
  environment.set("LANG", "de_DE.ISO-8859-1");
  initVersionInfo();
  initVersionInfo();  // a second run changes nothing
  EXPECT_EQ(bytesOf(getVersionInfo(String("clientLocale"))), "de_DE");
  // Only the first six characters are compared, since the rest depends on the running system.
  EXPECT_EQ(bytesOf(getVersionInfo(String("clientOS"))).compare(0, 6, "Linux "), 0);
}

TEST(LifetimeObserverTest, BuiltInUntilOneIsInstalled) {
  // Records what reaches it. The two notices share one list, the first storing its object and the
  // second a null, so both their order and their kind can be read back. The query answers 7 to
  // differ from the built-in observer's 1.
  class Counting final : public LifetimeObserver {
   public:
    void objectDestroyed(Interface* object) override { last = object; }
    void reservedNotice(Interface* object) override { notices.push_back(object); }
    void secondReservedNotice(Interface*) override { notices.push_back(nullptr); }
    int reservedQuery(Interface*) override { return 7; }
    Interface* last = nullptr;
    std::vector<Interface*> notices;
  } counting;
  // Kept for the end of the test, where installing null must bring back this same object.
  LifetimeObserver* builtIn = getLifetimeObserver();
  ASSERT_NE(builtIn, nullptr);
  builtIn->objectDestroyed(nullptr);  // does nothing
  builtIn->reservedNotice(nullptr);
  builtIn->secondReservedNotice(nullptr);
  EXPECT_EQ(builtIn->reservedQuery(nullptr), 1);

  dptest::RecordingClient object;
  setLifetimeObserver(&counting);
  EXPECT_EQ(getLifetimeObserver(), &counting);
  getLifetimeObserver()->objectDestroyed(&object);
  EXPECT_EQ(counting.last, &object);
  // The reserved operations reach an application's observer as sent.
  getLifetimeObserver()->reservedNotice(&object);
  getLifetimeObserver()->secondReservedNotice(&object);
  EXPECT_EQ(getLifetimeObserver()->reservedQuery(&object), 7);
  EXPECT_EQ(counting.notices, (std::vector<Interface*>{&object, nullptr}));
  // The counting observer is a local variable, so it has to be uninstalled before the test
  // returns.
  setLifetimeObserver(nullptr);
  EXPECT_EQ(getLifetimeObserver(), builtIn);
}

// An object that reports its end to the observer from a static destructor,
// made before anything asked for the observer: at exit it is destroyed after
// whatever was made later, the built-in observer included.
class ReportsAtExit final : public Interface {
 public:
  [[nodiscard]] int interfaceId() const override { return kInterfaceRoot; }
  ~ReportsAtExit() override { getLifetimeObserver()->objectDestroyed(this); }
};

TEST(LifetimeObserverDeathTest, BuiltInOutlivesStatics) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no statics made yet
  // The reporting object is constructed first and the observer asked for after it. Statics are
  // destroyed in reverse order, so the destructor's call would meet a destroyed observer if that
  // were an ordinary static. std::exit is needed because it runs static destructors; a crash in
  // one of them would change the exit status from 0.
  EXPECT_EXIT(
      {
        static ReportsAtExit early;
        static_cast<void>(getLifetimeObserver());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace dp
