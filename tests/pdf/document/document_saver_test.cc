#include "pdf/document/document_saver.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "../../test_io.h"
#include "document_test_support.h"
#include "pdf/store/store.h"
#include "platform/device.h"
#include "platform/device_registry.h"
#include "platform/partition.h"

namespace empdf::testing {
namespace {

// A device with one file partition rooted at a folder of the test's own.
class FolderDevice final : public dp::Device, public dp::DeviceProvider {
 public:
  explicit FolderDevice(const std::string& rootUrl)
      : m_partition(dpio::createFilePartition(this, 0, dp::String("test"), dp::String("Fixed"),
                                              dp::String(rootUrl.c_str()), dp::String(rootUrl.c_str()))) {}
  dp::String getIdentifier() override { return dp::String("pdf-save-test"); }
  int32_t getIndex() override { return 0; }
  dp::Device* getDevice(int32_t index) override { return index == 0 ? this : nullptr; }
  bool mount(const dp::String&, const dp::String&, const dp::String&) override { return false; }
  bool unmount(const dp::String&) override { return false; }
  dp::DeviceProvider* getProvider() override { return this; }
  dpio::Partition* getPartition(int32_t index) override { return index == 0 ? m_partition.get() : nullptr; }

 private:
  std::unique_ptr<dpio::FilePartition> m_partition;
};

// The folder of the registered partition, made once per process.
const std::string& partitionFolder() {
  static const std::string folder = [] {
    std::string path = testio::scratchPath("pdf_save");
    mkdir(path.c_str(), 0755);
    static FolderDevice device("file://" + path);
    dp::DeviceRegistry::instance().addProvider(&device);
    return path;
  }();
  return folder;
}

std::string urlOf(const std::string& name) { return "file://" + partitionFolder() + "/" + name; }
std::string pathOf(const std::string& name) { return partitionFolder() + "/" + name; }

// Runs `save` in a child process that file permissions bind (one that runs
// as root loses the capabilities that pass them by), and answers what it
// wrote to its pipe.
template <typename Save>
std::string inBoundChild(Save save) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2] = {};
    syscall(SYS_capget, &header, caps);
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
      caps[cap / 32].effective &= ~(1u << (cap % 32));
      caps[cap / 32].permitted &= ~(1u << (cap % 32));
    }
    const std::string answer = syscall(SYS_capset, &header, caps) == 0 ? save() : "capabilities kept";
    (void)!write(pipeEnds[1], answer.data(), answer.size());
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string answer;
  char buffer[256];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  close(pipeEnds[0]);
  waitpid(child, nullptr, 0);
  return answer;
}

bool qpdfChecks(const std::string& path) {
  return testio::runCommand("qpdf --check '" + path + "' >/dev/null 2>&1").status == 0;
}

class DocumentSaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes = simpleFile(2, "", "/Info 3 0 R", {{3, "<< /Title (Before) >>"}});
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    source = name + "-source.pdf";
    testio::writeFile(pathOf(source), bytes);
    // The document's URL names the file in the partition.
    auto client = std::make_unique<RecordingClient>(bytes);
    auto* pdf = new PDFDocument(client.get(), quorrin::defaultAppContext());
    document.reset(pdf);
    this->client = std::move(client);
    document->setURL(dp::String(urlOf(source).c_str()));
  }
  PDFDocument* pdf() const { return static_cast<PDFDocument*>(document.get()); }
  void retitle(const std::string& title) {
    quorrin::pdf::store::Dictionary info = pdf()->store()->trailer().getDictionary("Info");
    info.setString("Title", title.data(), title.size());
  }
  // Updates the document in a child process, killed after `delayUs`
  // microseconds unless negative; the time the child lived.
  double updateInChild(int64_t delayUs) {
    const double start = seconds();
    const pid_t child = fork();
    if (child == 0) {
      document->updateDocument();
      _exit(0);
    }
    if (delayUs >= 0) {
      usleep(static_cast<useconds_t>(delayUs));
      kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return seconds() - start;
  }
  static double seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }
  // The files that saves left beside the source.
  std::string leftBeside() const {
    return testio::commandOutput("ls '" + partitionFolder() + "' | grep '^" + source + ".save-'");
  }
  uintptr_t save(const std::string& url) { return document->saveDocument(dp::String(url.c_str())); }

  std::string bytes;
  std::string source;
  std::unique_ptr<RecordingClient> client;
  DocumentPtr document;
};

TEST_F(DocumentSaverTest, UnchangedDocumentSavesAByteIdenticalCopyOnce) {
  EXPECT_EQ(save(urlOf("copy.pdf")), 1u);
  EXPECT_EQ(testio::readFile(pathOf("copy.pdf")), bytes);
  EXPECT_EQ(save(urlOf("copy.pdf")), 0u);  // never overwrites
  EXPECT_EQ(save(urlOf(source)), 0u);
  EXPECT_EQ(testio::readFile(pathOf(source)), bytes);
}

TEST_F(DocumentSaverTest, ChangesAreAppendedToTheCopyOnly) {
  retitle("After");
  ASSERT_EQ(save(urlOf("changed.pdf")), 1u);
  const std::string saved = testio::readFile(pathOf("changed.pdf"));
  EXPECT_EQ(saved.substr(0, bytes.size()), bytes);
  EXPECT_GT(saved.size(), bytes.size());
  EXPECT_TRUE(qpdfChecks(pathOf("changed.pdf")));
  EXPECT_NE(testio::commandOutput("pdfinfo '" + pathOf("changed.pdf") + "'").find("Title:           After"),
            std::string::npos);
  EXPECT_EQ(testio::readFile(pathOf(source)), bytes);
}

TEST_F(DocumentSaverTest, RefusedTargetsLeaveNoFileBehind) {
  retitle("After");
  const std::string refused[] = {
      urlOf("missing-folder/copy.pdf"),  // the folder does not exist
      urlOf("../escaped.pdf"),           // leaves the partition
      "file:///tmp/outside-any-partition.pdf",
      "http://example.com/copy.pdf",
      "",
  };
  for (const std::string& url : refused) {
    SCOPED_TRACE(url);
    EXPECT_EQ(save(url), 0u);
  }
  EXPECT_NE(access((partitionFolder() + "/../escaped.pdf").c_str(), F_OK), 0);
  EXPECT_NE(access("/tmp/outside-any-partition.pdf", F_OK), 0);
  EXPECT_EQ(testio::readFile(pathOf(source)), bytes);
  // No temporary file stays in the folder.
  EXPECT_EQ(testio::commandOutput("ls '" + partitionFolder() + "' | grep -c save-"), "");
}

TEST_F(DocumentSaverTest, UpdateAppendsToTheDocumentsOwnFile) {
  document->updateDocument();  // nothing changed: nothing written
  EXPECT_EQ(testio::readFile(pathOf(source)), bytes);
  retitle("Updated");
  document->updateDocument();
  const std::string updated = testio::readFile(pathOf(source));
  EXPECT_EQ(updated.substr(0, bytes.size()), bytes);
  EXPECT_TRUE(qpdfChecks(pathOf(source)));
  EXPECT_NE(testio::commandOutput("pdfinfo '" + pathOf(source) + "'").find("Title:           Updated"),
            std::string::npos);
  EXPECT_TRUE(client->errors.empty());
}

// An update killed at any moment leaves the file as it was or with the
// whole update, never a part of it; the next update removes what the
// killed ones left beside the file.
TEST_F(DocumentSaverTest, AKilledUpdateLeavesTheOldFileOrTheWholeUpdate) {
  retitle(std::string(size_t{24} << 20, 'x'));
  const std::string path = pathOf(source);
  const double whole = updateInChild(-1);
  const std::string updated = testio::readFile(path);
  ASSERT_GT(updated.size(), bytes.size());
  EXPECT_TRUE(qpdfChecks(path));
  int old = 0;
  int complete = 0;
  constexpr int kKills = 24;
  for (int i = 0; i < kKills; ++i) {
    SCOPED_TRACE(i);
    testio::writeFile(path, bytes);
    // Kills spread over the time an update takes.
    updateInChild(static_cast<int64_t>(whole * 1e6 * i / kKills));
    const std::string after = testio::readFile(path);
    EXPECT_TRUE(after == bytes || after == updated) << after.size() << " bytes";
    (after == bytes ? old : complete) += 1;
  }
  std::printf("%d kills left the old file, %d the whole update; an update takes %.3f s\n", old, complete, whole);
  EXPECT_GT(old, 0);
  testio::writeFile(path, bytes);
  EXPECT_TRUE(document->updateDocument());
  EXPECT_EQ(testio::readFile(path), updated);
  EXPECT_EQ(leftBeside(), "");
}

// A write that fails (here: past the largest file the process may write,
// as a full disk would) leaves the file as it was and names its cause; the
// changes stay for the next update.
TEST_F(DocumentSaverTest, AFailedUpdateLeavesTheFileAndNamesTheCause) {
  retitle(std::string(size_t{1} << 20, 'x'));
  const std::string path = pathOf(source);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit unlimited = limit;
  limit.rlim_cur = bytes.size() + 4096;
  const sighandler_t handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const bool updated = document->updateDocument();
  setrlimit(RLIMIT_FSIZE, &unlimited);
  signal(SIGXFSZ, handler);
  EXPECT_FALSE(updated);
  EXPECT_EQ(testio::readFile(path), bytes);
  EXPECT_NE(textOf(document->saveFailure()).find("File too large"), std::string::npos)
      << textOf(document->saveFailure());
  EXPECT_EQ(leftBeside(), "");
  EXPECT_TRUE(document->updateDocument());
  EXPECT_TRUE(qpdfChecks(path));
}

// On a read-only file or in a read-only folder an update and a save fail,
// name the system's cause, and leave the file as it was and nothing beside
// it; the changes stay for a save where writing is allowed.
TEST_F(DocumentSaverTest, ReadOnlyFilesAndFoldersRefuseWithTheSystemsCause) {
  retitle("After");
  const std::string folder = partitionFolder() + "/read-only";
  mkdir(folder.c_str(), 0755);
  const struct {
    const char* what;
    std::string readOnly;  // made read-only for the save
    mode_t mode;
    bool update;  // else a copy is saved into the folder
  } cases[] = {
      {"update of a read-only file", pathOf(source), 0444, true},
      {"update in a read-only folder", partitionFolder(), 0555, true},
      {"copy into a read-only folder", folder, 0555, false},
  };
  const std::string cause = "Permission denied";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    struct stat before {};
    stat(c.readOnly.c_str(), &before);
    chmod(c.readOnly.c_str(), c.mode);
    const std::string answer = inBoundChild([&] {
      const bool done = c.update ? document->updateDocument() : save(urlOf("read-only/copy.pdf")) != 0;
      return (done ? "done: " : "failed: ") + textOf(document->saveFailure());
    });
    chmod(c.readOnly.c_str(), before.st_mode & 07777);
    EXPECT_EQ(answer.substr(0, 8), "failed: ") << answer;
    EXPECT_EQ(answer.substr(answer.size() - std::min(answer.size(), cause.size())), cause) << answer;
    EXPECT_EQ(testio::readFile(pathOf(source)), bytes);
    EXPECT_EQ(testio::commandOutput("ls '" + folder + "'"), "");
    EXPECT_EQ(leftBeside(), "");
  }
  EXPECT_TRUE(document->updateDocument());
  EXPECT_TRUE(qpdfChecks(pathOf(source)));
}

}  // namespace
}  // namespace empdf::testing
