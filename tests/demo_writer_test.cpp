#include "tests/demo_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace demobytes {
namespace {

using namespace std::string_literals;

// Every end-to-end test stands on these bytes, so the writer's layout is pinned down here.
TEST(DemoWriterTest, MessagesHaveTheirWireLayout) {
  const struct {
    Bytes built;
    Bytes expected;
  } cases[] = {
      {NoOp(), "\x01"s},
      {UpdateStats(7, -1), "\x03\x07\xFF\xFF\xFF\xFF"s},
      {SetView(-2), "\x05\xFE\xFF"s},
      {Time(60.0f), "\x07\x00\x00\x70\x42"s},
      {Time(-3.1415927f), "\x07\xDB\x0F\x49\xC0"s},
      {Print("hi"), "\x08hi\x00"s},
      {StuffText(""), "\x09\x00"s},
      {ServerInfo(15, 4, 1, "dm", {"a"}, {"b", "c"}),
       "\x0B\x0F\0\0\0\x04\x01" "dm\0a\0\0b\0c\0\0"s},
      {UpdateName(2, "Bob"), "\x0D\x02" "Bob\0"s},
      {UpdateFrags(2, -1), "\x0E\x02\xFF\xFF"s},
      {UpdateColors(3, 0x4F), "\x11\x03\x4F"s},
      {Signon(3), "\x19\x03"s},
      {CdTrack(2, 5), "\x20\x02\x05"s},
      {Block("\x01", {0.0f, 90.0f, 22.5f}),
       "\x01\0\0\0" "\0\0\0\0" "\0\0\xB4\x42" "\0\0\xB4\x41" "\x01"s},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);
}

TEST(DemoWriterTest, GameScriptSplitsObituariesAndStampsBlocksWithTime) {
  const Bytes demo = GameScriptDemo({{10.0f, KillPieces("A", kNailgun, "B")},
                                     {10.0f, ReverseTelefragPieces("C")},
                                     {11.5f, SuicidePieces("D", " died")}},
                                    12.0f);
  const Bytes block1 = "\x07\x00\x00\x20\x41"s "\x08" "A\0"s "\x08 was nailed by \0"s
                       "\x08" "B\0"s "\x08\n\0"s "\x08Satan's power deflects \0"s
                       "\x08" "C\0"s "\x08's telefrag\n\0"s;
  const Bytes block2 = "\x07\x00\x00\x38\x41"s "\x08" "D\0"s "\x08 died\n\0"s;
  const Bytes block3 = "\x07\x00\x00\x40\x41"s;
  const Bytes noAngles(12, '\0');
  EXPECT_EQ(demo, "-1\n"s + "\x49\0\0\0"s + noAngles + block1 + "\x10\0\0\0"s + noAngles +
                      block2 + "\x05\0\0\0"s + noAngles + block3);
}

TEST(DemoWriterTest, EveryLevelOpensWithItsServerInfo) {
  const Bytes demo = LevelsDemo({{"One", "maps/one.bsp", {{2.0f, {"hi\n"}}}, 3.0f},
                                 {"Two", "maps/two.bsp", {}, 1.0f}});
  const auto greeting = [](std::string_view title, std::string_view map) {
    return ServerInfo(15, 8, 1, title, {map, "progs/player.mdl"}, {"weapons/r_exp3.wav"}) +
           Signon(1);
  };
  EXPECT_EQ(demo, DemoOfBlocks({greeting("One", "maps/one.bsp"), Time(2.0f) + Print("hi\n"),
                                Time(3.0f), greeting("Two", "maps/two.bsp"), Time(1.0f)}));
}

}  // namespace
}  // namespace demobytes
