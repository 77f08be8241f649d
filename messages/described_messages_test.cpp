/*
 * Checks the decoder against hand-written wire bytes and the exact dump text they must give. A
 * table of samples holds the bytes, the expected line and the format in force beforehand; the
 * first test runs each through Decode and compares both the text and the number of bytes consumed.
 * Further tests cover texts above the length limit and lists without one. The last runs the same
 * samples again in the UTF-8 view, deriving the expected text from the table, so a sample added
 * there is checked in both views.
 */
#include <gtest/gtest.h>

#include "messages/decode_testing.h"

namespace demotools {

namespace {
// Protocol 666 without flags, for the samples whose message must be decoded in the FitzQuake
// format.
const WireFormat kFitz = WireFormat::Of(666, 0);
}  // namespace

// Stands outside the anonymous namespaces and so has external linkage, which lets other files use
// the samples. The table is built on the first call, and later calls return the same one.
const std::vector<MessageSample>& FixedMessageSamples() {
  // Each entry is a name, the wire bytes from the id on, the dump line and, where it matters, the
  // format before the message. Numbers are little-endian: 00 CA 9A 3B is 0x3B9ACA00, or
  // 1000000000. A byte angle counts 256ths of a circle, so 64 gives 90.000, while a short angle
  // counts 65536ths, so 0x4000 gives 90.000 too. The time 0.015625 lies halfway between two texts
  // of five decimals and is rounded up to 0.01563.
  static const std::vector<MessageSample> samples = {
      {"NoOperation", Bytes({1}), "01 - No Operation\r\n"},
      {"Disconnect", Bytes({2}), "02 - Disconnect\r\n"},
      {"UpdateStats", Bytes({3, 7, 0xFF, 0xFF, 0xFF, 0xFF}), "03 - Update Stats: 7 -1\r\n"},
      {"UpdateStatsHighIndex", Bytes({3, 200, 0x00, 0xCA, 0x9A, 0x3B}),
       "03 - Update Stats: 200 1000000000\r\n"},
      {"Version", Bytes({4, 15, 0, 0, 0}), "04 - Version: 15\r\n"},
      {"SetView", Bytes({5, 0xFE, 0xFF}), "05 - SetView: -2\r\n"},
      {"TimeWhole", Bytes({7, 0x00, 0x00, 0x40, 0x41}), "07 - Time: 12.00000\r\n"},
      {"TimeFraction", Bytes({7, 0x00, 0x00, 0x80, 0x3C}), "07 - Time: 0.01563\r\n"},
      {"Message", Bytes({8}) + Text("hello\n"), "08 - Message: \"hello\n\"\r\n"},
      {"MessageEmpty", Bytes({8}) + Text(""), "08 - Message: \"\"\r\n"},
      {"MessageHighBytes", Bytes({8}) + Text("\x80\xff\x01"), "08 - Message: \"\x80\xff\x01\"\r\n"},
      {"StuffText", Bytes({9}) + Text("bf\n"), "09 - StuffText: \"bf\n\"\r\n"},
      {"SetAngle", Bytes({10, 0, 64, 128}), "10 - SetAngle: 0.000,90.000,180.000\r\n"},
      {"SetAngleSteps", Bytes({10, 1, 255, 3}), "10 - SetAngle: 1.406,358.594,4.219\r\n"},
      {"ServerInfo",
       Bytes({11, 15, 0, 0, 0, 8, 1}) + Text("e1m1") + Text("a") + Text("") + Text("b") + Text(""),
       "11 - ServerInfo: Ver:15 MaxCl:8 multi:1 map:\"e1m1\"\r\n    > a \r\n    > b \r\n"},
      {"ServerInfoFirstListEmpty",
       Bytes({11, 0xFF, 0xFF, 0xFF, 0xFF, 255, 0}) + Text("") + Text("") + Text("x.wav") +
           Text("y.wav") + Text(""),
       "11 - ServerInfo: Ver:-1 MaxCl:255 multi:0 map:\"\"\r\n    > \r\n    > x.wav y.wav \r\n"},
      {"LightStyle", Bytes({12, 0}) + Text("m"), "12 - LightStyle: 0= \"m\"\r\n"},
      {"UpdateName", Bytes({13, 3}) + Text("Ranger"), "13 - UpdateName: 3= \"Ranger\"\r\n"},
      {"UpdateFrags", Bytes({14, 2, 0xFF, 0xFF}), "14 - UpdateFrags: 2=-1\r\n"},
      {"StopSound", Bytes({16, 0x00, 0x80}), "16 - StopSound: -32768\r\n"},
      {"UpdateColors", Bytes({17, 1, 200}), "17 - UpdateColors: 1=200\r\n"},
      {"Pause", Bytes({24, 1}), "24 - Pause: 1\r\n"},
      {"Signon", Bytes({25, 255}), "25 - Signon: 255\r\n"},
      {"CenterPrint", Bytes({26}) + Text("Hi"), "26 - CenterPrint: \"Hi\"\r\n"},
      {"KilledMonster", Bytes({27}), "27 - KilledMonster\r\n"},
      {"FoundSecret", Bytes({28}), "28 - FoundSecret\r\n"},
      {"Intermission", Bytes({30}), "30 - Intermission\r\n"},
      {"Finale", Bytes({31}) + Text("The End\n"), "31 - Finale: \"The End\n\"\r\n"},
      {"CDTrack", Bytes({32, 2, 3}), "32 - CDTrack: from:2 to:3\r\n"},
      {"SellScreen", Bytes({33}), "33 - SellScreen\r\n"},
      {"CutScene", Bytes({34}) + Text("The cut\n"), "34 - CutScene: \"The cut\n\"\r\n"},
      {"CutSceneInFitzQuake", Bytes({34}) + Text(""), "34 - CutScene: \"\"\r\n", kFitz},
      // 999 and its flags (signed), 666 without them; the lists are read as before.
      {"ServerInfoRmqFlags",
       Bytes({11, 0xE7, 0x03, 0, 0, 0x82, 0, 0, 0, 8, 1}) + Text("lqdm2") + Text("m") + Text("") +
           Text(""),
       "11 - ServerInfo: Ver:999 Flags:130 MaxCl:8 multi:1 map:\"lqdm2\"\r\n"
       "    > m \r\n    > \r\n"},
      {"ServerInfoRmqNegativeFlags",
       Bytes({11, 0xE7, 0x03, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 0}) + Text("") + Text("") + Text(""),
       "11 - ServerInfo: Ver:999 Flags:-1 MaxCl:4 multi:0 map:\"\"\r\n    > \r\n    > \r\n"},
      {"ServerInfoFitzQuake",
       Bytes({11, 0x9A, 0x02, 0, 0, 2, 0}) + Text("x") + Text("") + Text(""),
       "11 - ServerInfo: Ver:666 MaxCl:2 multi:0 map:\"x\"\r\n    > \r\n    > \r\n"},
      // After a 999 ServerInfo, a level of another version has no flags.
      {"ServerInfoQuakeAfterRmq",
       Bytes({11, 15, 0, 0, 0, 2, 0}) + Text("x") + Text("") + Text(""),
       "11 - ServerInfo: Ver:15 MaxCl:2 multi:0 map:\"x\"\r\n    > \r\n    > \r\n",
       WireFormat::Of(999, 0x82)},
      {"SkyBox", Bytes({37}) + Text("sky4"), "37 - SkyBox: \"sky4\"\r\n", kFitz},
      {"BonusFlash", Bytes({40}), "40 - BonusFlash\r\n", kFitz},
      {"Fog", Bytes({41, 128, 10, 20, 30, 0xFA, 0x00}),
       "41 - Fog: dens:128 rgb:10,20,30 time:2.500\r\n", kFitz},
      {"FogNegativeTime", Bytes({41, 0, 255, 0, 1, 0xF6, 0xFF}),
       "41 - Fog: dens:0 rgb:255,0,1 time:-0.100\r\n", WireFormat::Of(999, 0x82)},
      // Angles in the encodings of 999's flags: short (signed), float (it wins over short).
      {"SetAngleShort", Bytes({10, 0x00, 0x40, 0x00, 0xC0, 0xFF, 0xFF}),
       "10 - SetAngle: 90.000,-90.000,-0.005\r\n", WireFormat::Of(999, 0x02)},
      {"SetAngleFloat",
       Bytes({10, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x10, 0xC0, 0x00, 0x00, 0x00, 0x00}),
       "10 - SetAngle: 1.500,-2.250,0.000\r\n", WireFormat::Of(999, 0x06)},
      // 666 and flags without an angle bit keep the byte angles.
      {"SetAngleFitzQuake", Bytes({10, 0, 64, 255}), "10 - SetAngle: 0.000,90.000,358.594\r\n",
       WireFormat::Of(999, 0x99)},
  };
  return samples;
}

namespace {

TEST(FixedMessagesTest, EachSampleDumpsItsLineAndConsumesExactlyItsBytes) {
  for (const MessageSample& sample : FixedMessageSamples()) {
    SCOPED_TRACE(sample.name);
    // The sample's format is passed in because some kinds depend on it: ids 37, 40 and 41 exist
    // only in FitzQuake, and the size of an angle follows the flags.
    DecodeRun run = Decode(sample.wire, AllSwitches(true), nullptr, true, sample.format);
    EXPECT_EQ(run.dump, sample.dump);
    // A reader that takes too few or too many bytes can still print the right line, but the next
    // message would then start at the wrong byte.
    EXPECT_EQ(run.consumed, static_cast<int64_t>(sample.wire.size()));
  }
}

TEST(FixedMessagesTest, LongTextsAreCutAt255ButConsumedInFull) {
  std::string longText(300, 'x');
  DecodeRun run = Decode(Bytes({8}) + Text(longText), AllSwitches(true));
  EXPECT_EQ(run.dump, "08 - Message: \"" + std::string(255, 'x') + "\"\r\n");
  // The id, 300 characters and the closing zero make 302 bytes. The 45 characters that are cut
  // must still be read, or they would be taken for message ids.
  EXPECT_EQ(run.consumed, 302);
}

TEST(FixedMessagesTest, ServerInfoListsHaveNoLengthLimit) {
  std::string wire = Bytes({11, 15, 0, 0, 0, 16, 1}) + Text("dm2");
  std::string models;
  // 2000 names of at least 16 characters, each with a blank, come to over 34000 characters. That
  // is far beyond the 1024 bytes of a DumpLine, so the list can't be built as one such line.
  for (int i = 0; i < 2000; ++i) {
    std::string name = "progs/model" + std::to_string(i) + ".mdl";
    wire += Text(name);
    models += name + " ";
  }
  // The first empty text ends the models. The second is the sound list, which is empty and still
  // gets its own line.
  wire += Text("") + Text("");
  DecodeRun run = Decode(wire, AllSwitches(true));
  EXPECT_EQ(run.dump, "11 - ServerInfo: Ver:15 MaxCl:16 multi:1 map:\"dm2\"\r\n    > " + models +
                          "\r\n    > \r\n");
  EXPECT_EQ(run.consumed, static_cast<int64_t>(wire.size()));
}

// In the UTF-8 view every kind's line ends in LF, and every text from the demo, wherever it sits
// in a line, is shown as readable characters; the fixed text around it is unchanged.
TEST(FixedMessagesTest, Utf8ViewShowsDemoTextsReadableWithLfLineEnds) {
  struct Case {
    std::string wire;
    std::string dump;
  };
  // Together the cases put a demo text after a label, between quotes, after an index, in a title
  // and in a list. In the name, 0xD2 less 128 is 0x52, an "R". The static sound has no text from
  // the demo but a line end in the middle of its dump, which must become LF as well; its coords
  // count eighths, so 8 gives 1.000.
  const Case cases[] = {
      {Bytes({8}) + Text("\x80\xff\x01\x12 \xc1\n"), "08 - Message: \".<_0 A\n\"\n"},
      {Bytes({9}) + Text("\x0d\x8a"), "09 - StuffText: \">_\"\n"},
      {Bytes({13, 3}) + Text("\xd2\xe1\xee\xe7\xe5\xf2"), "13 - UpdateName: 3= \"Ranger\"\n"},
      {Bytes({12, 0}) + Text("\x9d\x9e\x9f"), "12 - LightStyle: 0= \"<=>\"\n"},
      {Bytes({11, 15, 0, 0, 0, 8, 1}) + Text("\x90" "e1\x91") + Text("\xe1") + Text("") +
           Text("b") + Text(""),
       "11 - ServerInfo: Ver:15 MaxCl:8 multi:1 map:\"[e1]\"\n    > a \n    > b \n"},
      {Bytes({29, 8, 0, 16, 0, 24, 0, 7, 255, 64}),
       "29 - SpawnStaticSound: \n1.000,2.000,3.000 num:7 vol:1.000 attn:1.000\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.wire, AllSwitches(true), nullptr, true, {}, TextView::kUtf8).dump, c.dump);
  }
  // Every sample gives its code page 437 line with LF for CR LF, its one non-ASCII text mapped.
  for (const auto* samples : {&FixedMessageSamples(), &FlagMessageSamples()}) {
    for (const MessageSample& sample : *samples) {
      std::string lf;
      for (size_t i = 0; i < sample.dump.size(); ++i) {
        // Drops only the CR of a pair; the LF is added on the next turn. At the last character the
        // comparison sees a shorter piece, which can't match. A CR that stands alone within a demo
        // text is kept and mapped like the other bytes.
        if (sample.dump.compare(i, 2, "\r\n") == 0) continue;
        // Mapping the whole line, fixed text included, works because the fixed text is ASCII that
        // the mapping leaves as it is.
        lf += ReadableQuakeChar(static_cast<uint8_t>(sample.dump[i]));
      }
      EXPECT_EQ(Decode(sample.wire, AllSwitches(true), nullptr, true, sample.format, TextView::kUtf8).dump, lf)
          << sample.name;
    }
  }
}

}  // namespace
}  // namespace demotools
