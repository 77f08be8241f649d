/*
 * Checks the demo writer from the bottom up, comparing bytes exactly. Single messages and blocks
 * are held against hand-written strings first, then the encoders whose output varies with the
 * protocol. The script and level builders come last; the level test builds its expectation from
 * the same encoders, so it relies on the earlier tests for their bytes.
 */
#include "tests/demo_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace demobytes {
namespace {

using namespace std::string_literals;

// Every end-to-end test stands on these bytes, so the writer's layout is pinned down here.
TEST(DemoWriterTest, MessagesHaveTheirWireLayout) {
  // The s suffix keeps embedded zeros, which a plain C string would end at. Literals are split
  // where a hex digit follows an escape: "\x01dm" would read the d as part of the number.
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

// The layout encoders announce the upper mask bytes they need and encode coordinates and angles
// in the level's format.
TEST(DemoWriterTest, LayoutEncodersFollowTheFormat) {
  using demotools::WireFormat;
  // Coordinates here are shorts in eighths, so 1.5 becomes 12 (0C 00), and 90 degrees is 64 of 256
  // steps (0x40).
  const WireFormat quake;
  // Mask bit 16 needs a third mask byte, announced by bit 15 (the 0x80 in the second); its value
  // 200 is written raw as C8, not scaled like an angle.
  const WireFormat fitz = WireFormat::Of(666, 0);
  // Coordinates count sixteenths in 32 bits: -1.5 is -24, or E8 FF FF FF. Mask bit 0x4000 widens
  // entity 300 to two bytes, 2C 01.
  const WireFormat rmq = WireFormat::Of(999, 0x82);   // long coords, short angles
  // The short rounds down and the byte adds 256ths: -0.5 is -1 plus 128/256.
  const WireFormat fine = WireFormat::Of(999, 0x08);  // short + byte coords, byte angles
  const struct {
    Bytes built;
    Bytes expected;
  } cases[] = {
      // Origin x 1.5, angle 1 90 degrees; bits 16..31 do not exist in protocol 15.
      {UpdateEntity(quake, 0x0102 | 0x10000, 5, {1.5, 90}), "\x83\x01\x05\x0C\x00\x40"s},
      {UpdateEntity(fitz, 0x0002 | 0x10000, 5, {1.5, 200}), "\x83\x80\x01\x05\x0C\x00\xC8"s},
      {UpdateEntity(fitz, 0x01000000, 0x1234, {}), "\x81\x80\x80\x01\x34"s},
      {UpdateEntity(rmq, 0x4102, 300, {-1.5, -90}),
       "\x83\x41\x2C\x01\xE8\xFF\xFF\xFF\x00\xC0"s},
      {UpdateEntity(fine, 0x0002, 1, {-0.5}), "\x82\x01\xFF\xFF\x80"s},
      // Items, health and the six bytes are always there; an extension byte in FitzQuake only.
      {ClientData(quake, 0x0001, {7, 1, 100, 1, 2, 3, 4, 5, 6}),
       "\x0F\x01\x00\x07\x01\0\0\0\x64\x00\x01\x02\x03\x04\x05\x06"s},
      {ClientData(fitz, 0x02000000, {1, 100, 1, 2, 3, 4, 5, 6, 9}),
       "\x0F\x00\x80\x80\x02\x01\0\0\0\x64\x00\x01\x02\x03\x04\x05\x06\x09"s},
      {LevelInfo(999, 0x82, "t", "m"), "\x0B\xE7\x03\0\0\x82\0\0\0\x08\x01t\0m\0\0\0"s},
      {LevelInfo(666, 0x82, "", ""), "\x0B\x9A\x02\0\0\x08\x01\0\0\0\0"s},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);
}

TEST(DemoWriterTest, GameScriptSplitsObituariesAndStampsBlocksWithTime) {
  const Bytes demo = GameScriptDemo({{10.0f, KillPieces("A", kNailgun, "B")},
                                     {10.0f, ReverseTelefragPieces("C")},
                                     {11.5f, SuicidePieces("D", " died")}},
                                    12.0f);
  // Both events at 10.0 share one block and a single Time message.
  const Bytes block1 = "\x07\x00\x00\x20\x41"s "\x08" "A\0"s "\x08 was nailed by \0"s
                       "\x08" "B\0"s "\x08\n\0"s "\x08Satan's power deflects \0"s
                       "\x08" "C\0"s "\x08's telefrag\n\0"s;
  const Bytes block2 = "\x07\x00\x00\x38\x41"s "\x08" "D\0"s "\x08 died\n\0"s;
  const Bytes block3 = "\x07\x00\x00\x40\x41"s;
  const Bytes noAngles(12, '\0');
  // Sizes count message bytes only, without the angles: block1 is 73, or 0x49.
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
  // The end time closes each level with a block of its own, even one without prints.
  EXPECT_EQ(demo, DemoOfBlocks({greeting("One", "maps/one.bsp"), Time(2.0f) + Print("hi\n"),
                                Time(3.0f), greeting("Two", "maps/two.bsp"), Time(1.0f)}));
}

}  // namespace
}  // namespace demobytes
