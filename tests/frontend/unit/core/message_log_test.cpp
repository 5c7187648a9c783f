#include "frontend/core/message_log.h"

#include <gtest/gtest.h>

#include <string>

namespace qf {
namespace {

TEST(MessageLog, KeepsLinesInOrderAndCutsLongOnes) {
  MessageLog log;
  log.AddMessage("first");
  log.AddMessage("");
  log.AddMessage(std::string(300, 'x'));
  ASSERT_EQ(log.Count(), 3u);
  EXPECT_EQ(log.Line(0), "first");
  EXPECT_EQ(log.Line(1), "");
  EXPECT_EQ(log.Line(2), std::string(255, 'x'));
  log.ClearMessages();
  EXPECT_EQ(log.Count(), 0u);
}

TEST(MessageLog, LongLinesAreNotCutInsideACharacter) {
  MessageLog log;
  log.AddMessage(std::string(254, 'x') + "\xE2\x82\xAC");  // a Euro sign would need 257 bytes
  log.AddMessage("caf\xE9");
  EXPECT_EQ(log.Line(0), std::string(254, 'x'));
  EXPECT_EQ(log.Line(1), "caf\xE9");
}

TEST(MessageLog, FullLogKeepsNewestLinesAndSaysHowManyWentMissing) {
  MessageLog log;
  for (int i = 1; i <= 300; ++i) log.AddMessage("line " + std::to_string(i));
  EXPECT_EQ(log.Count(), 300u);
  EXPECT_EQ(log.Line(299), "line 300");

  for (int i = 301; i <= 1000; ++i) log.AddMessage("line " + std::to_string(i));
  ASSERT_EQ(log.Count(), 300u);
  EXPECT_EQ(log.Omitted(), 701u);
  EXPECT_EQ(log.Line(0), "... 701 earlier lines were left out ...");
  EXPECT_EQ(log.Line(1), "line 702");
  EXPECT_EQ(log.Line(299), "line 1000");

  log.ClearMessages();
  log.AddMessage("fresh");
  EXPECT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.Line(0), "fresh");
}

}  // namespace
}  // namespace qf
