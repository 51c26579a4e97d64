#include "binding/document_host.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace tarn {
namespace {

// Answers from a script of answers and counts how often it was asked.
class ScriptedCancel final : public SearchCancelCallback {
 public:
  explicit ScriptedCancel(std::vector<bool> answers) : m_answers(std::move(answers)) {}
  bool canContinue() override { return m_answers.at(m_asked++); }
  [[nodiscard]] size_t asked() const { return m_asked; }

 private:
  std::vector<bool> m_answers;
  size_t m_asked = 0;
};

TEST(DocumentHostTest, SearchChecksAskTheCancelCallbackAtEveryPoll) {
  DocumentHost host(dp::String("data:text/plain,x"), nullptr);
  // No search running: every kind goes on.
  for (int kind : {0, 1, 2, 3, 4, 9}) EXPECT_TRUE(host.canContinueProcessing(kind)) << kind;

  ScriptedCancel cancel({true, true, false});
  host.setSearchCancel(&cancel);
  EXPECT_TRUE(host.canContinueProcessing(1));
  EXPECT_TRUE(host.canContinueProcessing(2));
  EXPECT_FALSE(host.canContinueProcessing(1));
  EXPECT_EQ(cancel.asked(), 3u);
  // Other kinds never ask it.
  for (int kind : {0, 3, 4, 9}) EXPECT_TRUE(host.canContinueProcessing(kind)) << kind;
  EXPECT_EQ(cancel.asked(), 3u);

  host.setSearchCancel(nullptr);
  EXPECT_TRUE(host.canContinueProcessing(1));
  EXPECT_EQ(cancel.asked(), 3u);
}

}  // namespace
}  // namespace tarn
