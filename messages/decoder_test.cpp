#include "messages/decoder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "messages/decode_testing.h"
#include "messages/switch_names.h"
#include "tests/demo_writer.h"

namespace demotools {
namespace {

using namespace std::string_literals;

std::vector<MessageSample> InvalidIdSamples() {
  std::vector<MessageSample> samples;
  auto add = [&samples](int id, const WireFormat& format, const std::string& protocol) {
    samples.push_back({"Invalid" + std::to_string(id) + "In" + protocol, Bytes({id}),
                       "!! - Invalid Demo Command = " + std::to_string(id) + "\r\n", format});
  };
  // The FitzQuake kinds are unknown to protocol 15, also in a level of another version.
  for (int id : {0, 21, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 100, 127}) {
    add(id, WireFormat{}, "15");
    add(id, WireFormat::Of(3504, 0), "3504");
  }
  for (int id : {0, 21, 35, 36, 38, 39, 45, 127}) {
    add(id, WireFormat::Of(666, 0), "666");
    add(id, WireFormat::Of(999, 0x9E), "999");
  }
  return samples;
}

std::vector<MessageSample> AllSamples() {
  std::vector<MessageSample> all = FixedMessageSamples();
  const std::vector<MessageSample>& flag = FlagMessageSamples();
  all.insert(all.end(), flag.begin(), flag.end());
  std::vector<MessageSample> invalid = InvalidIdSamples();
  all.insert(all.end(), invalid.begin(), invalid.end());
  return all;
}

// Each sample alone and followed by enough bytes for the block loop to measure or dump it where
// it lies in the chunk: the fast path gives the same text and length as the plain reader.
TEST(DecoderTest, EachMessageIsDumpedByItsOwnSwitchAloneAndReadTheSameWithout) {
  for (const MessageSample& sample : AllSamples()) {
    for (Placing placing : {Placing::Alone, Placing::Padded}) {
      SCOPED_TRACE(sample.name + (placing == Placing::Alone ? " alone" : " padded"));
      int own = SwitchOf(static_cast<uint8_t>(sample.wire[0]), sample.format);
      DumpSwitches onlyOwn = AllSwitches(false);
      onlyOwn[own] = true;
      DumpSwitches allButOwn = AllSwitches(true);
      allButOwn[own] = false;

      DecodeRun on = DecodeBlock(sample.wire, onlyOwn, placing, sample.format);
      EXPECT_EQ(on.dump, sample.dump);
      EXPECT_EQ(on.consumed, static_cast<int64_t>(sample.wire.size()));
      DecodeRun off = DecodeBlock(sample.wire, allButOwn, placing, sample.format);
      EXPECT_EQ(off.dump, "");
      EXPECT_EQ(off.consumed, on.consumed);
      DecodeRun all = DecodeBlock(sample.wire, AllSwitches(true), placing, sample.format);
      EXPECT_EQ(all.dump, sample.dump);
    }
  }
}

// The usage text's names are those of the dump lines: each kind's line opens with its id, " - "
// and the name of its switch; the switches that enable nothing have no name.
TEST(DecoderTest, EverySwitchNameIsTheNameItsLinesShow) {
  std::vector<bool> seen(kSwitchCount, false);
  for (const MessageSample& sample : AllSamples()) {
    SCOPED_TRACE(sample.name);
    const auto id = static_cast<uint8_t>(sample.wire[0]);
    const int number = SwitchOf(id, sample.format);
    if (number == kInvalidIdSwitch || number == kUpdateEntitySwitch) continue;
    const std::string opening = (id < 10 ? "0" : "") + std::to_string(id) + " - ";
    EXPECT_EQ(sample.dump.substr(0, opening.size() + SwitchName(number).size()),
              opening + std::string(SwitchName(number)));
    seen[static_cast<size_t>(number)] = true;
  }
  for (int number = 1; number < kSwitchCount; ++number) {
    SCOPED_TRACE(number);
    const bool special = number == kUpdateEntitySwitch || number == kBlockHeaderSwitch;
    EXPECT_EQ(!SwitchName(number).empty(), seen[static_cast<size_t>(number)] || special);
  }
  EXPECT_EQ(SwitchName(-1), "");
  EXPECT_EQ(SwitchName(kSwitchCount), "");
}

TEST(DecoderTest, SwitchesOfNoKindEnableNothing) {
  DumpSwitches idle = AllSwitches(false);
  for (int number : {21, 38, 39}) idle[static_cast<size_t>(number)] = true;
  for (int number = 45; number < kSwitchCount; ++number) idle[static_cast<size_t>(number)] = true;
  for (const MessageSample& sample : AllSamples()) {
    SCOPED_TRACE(sample.name);
    EXPECT_EQ(Decode(sample.wire, idle, nullptr, true, sample.format).dump, "");
  }
}

TEST(DecoderTest, InvalidIdReadsNothingSoTheNextByteIsTheNextId) {
  DecodeRun run = Decode(Bytes({0, 1, 21, 128, 9}), AllSwitches(true), nullptr, false);
  EXPECT_EQ(run.dump,
            "!! - Invalid Demo Command = 0\r\n01 - No Operation\r\n"
            "!! - Invalid Demo Command = 21\r\n128 - UpdateEntity: mask:0 ent:9\r\n");
  EXPECT_EQ(run.messages, 4);
}

// Each ServerInfo sets the layouts of the messages after it: the same bytes of a ClientData and an
// UpdateEntity read in 15, then 666, then 999 with long coordinates, then 15 again.
TEST(DecoderTest, ServerInfoSetsTheFormatOfTheMessagesThatFollow) {
  auto info = [](std::string versionAndFlags) {
    return "\x0B"s + versionAndFlags + "\x01\x00"s + Text("t") + Text("") + Text("");
  };
  // Mask 0x8000 and, in FitzQuake, the byte of bits 16..23 holding 0x01: the weapon model's
  // high byte 9.
  const std::string clientData = Bytes({15, 0, 0x80, 1, 0, 0, 0, 9, 0, 1, 2, 3, 4, 5, 6});
  const std::string clientDataFitz = Bytes({15, 0, 0x80, 1, 1, 0, 0, 0, 9, 0, 1, 2, 3, 4, 5, 6, 9});
  // Origin x: 8 as a short, 0x00100080 / 16 as a long.
  const std::string entityShort = Bytes({0x82, 3, 0x40, 0x00});
  const std::string entityLong = Bytes({0x82, 3, 0x80, 0x00, 0x10, 0x00});
  const std::string wire = clientData + entityShort + info(Bytes({0x9A, 0x02, 0, 0})) +
                           clientDataFitz + entityShort +
                           info(Bytes({0xE7, 0x03, 0, 0, 0x80, 0, 0, 0})) + clientDataFitz +
                           entityLong + info(Bytes({15, 0, 0, 0})) + clientData + entityShort;
  DumpSwitches switches = AllSwitches(false);
  switches[15] = true;
  switches[kUpdateEntitySwitch] = true;
  const std::string quake =
      "15 - ClientData:item:1 hlth:9 ammo:1 shell:2 nail:3 rckt:4 cell:5 weap:6 \r\n"
      "130 - UpdateEntity: mask:2 ent:3 org0:8\r\n";
  const std::string fitz =
      "15 - ClientData:item:1 hlth:9 ammo:1 shell:2 nail:3 rckt:4 cell:5 weap:6 wmdl2:9 \r\n";
  for (bool oneBlock : {false, true}) {
    SCOPED_TRACE(oneBlock ? "block loop" : "plain");
    DecodeRun run = oneBlock ? DecodeBlock(wire, switches, Placing::Padded)
                             : Decode(wire, switches, nullptr, false);
    EXPECT_EQ(run.dump, quake + fitz + "130 - UpdateEntity: mask:2 ent:3 org0:8\r\n" + fitz +
                            "130 - UpdateEntity: mask:2 ent:3 org0:65544\r\n" + quake);
    EXPECT_EQ(run.consumed, static_cast<int64_t>(wire.size()));
  }
}

// Records the hooks' values and how much dump text had reached the sink at each call.
class RecordingListener final : public MessageListener {
 public:
  RecordingListener(TextOutput& output, StringSink& sink) : output_(output), sink_(sink) {}
  void OnTime(double time) override {
    times.push_back(time);
    dumpedBefore.push_back(Dumped());
  }
  void OnPrint(std::string_view text) override {
    prints.emplace_back(text);
    dumpedBefore.push_back(Dumped());
  }
  void OnServerInfo(int32_t version, uint8_t maxClients, uint8_t gameType, std::string_view title,
                    std::string_view mapFile) override {
    scoreboard.push_back("info " + std::to_string(version) + " " + std::to_string(maxClients) +
                         " " + std::to_string(gameType) + " " + std::string(title) + " " +
                         std::string(mapFile));
  }
  void OnServerListEntry(ServerList list, std::string_view name) override {
    scoreboard.push_back((list == ServerList::Models ? "model " : "sound ") + std::string(name));
  }
  void OnPlaySound(uint32_t entity, uint32_t channel, uint32_t sound,
                   const Triple& position) override {
    scoreboard.push_back("play " + std::to_string(entity) + " " + std::to_string(channel) + " " +
                         std::to_string(sound) + Place(position));
  }
  void OnBaseline(uint32_t entity, int32_t model, uint8_t skin, const Triple& origin) override {
    scoreboard.push_back("baseline " + std::to_string(entity) + " " + std::to_string(model) + " " +
                         std::to_string(skin) + Place(origin));
  }
  void OnSetView(uint32_t entity) override {
    scoreboard.push_back("view " + std::to_string(entity));
  }
  bool HearsItems() const override { return true; }
  bool HearsFollowedPlayer() const override { return clientData; }
  void OnClientData(const ClientStatus& s) override {
    scoreboard.push_back("status items " + std::to_string(s.items) + " health " +
                         std::to_string(s.health) + " armor " + std::to_string(s.armor) +
                         " weapon " + std::to_string(s.weapon) + " ammo " +
                         std::to_string(s.ammo[0]) + " " + std::to_string(s.ammo[1]) + " " +
                         std::to_string(s.ammo[2]) + " " + std::to_string(s.ammo[3]));
  }
  void OnDamage(uint8_t armor, uint8_t blood) override {
    scoreboard.push_back("damage " + std::to_string(armor) + " " + std::to_string(blood));
  }
  void OnMatchEnd(MessageKind kind) override {
    scoreboard.push_back("end " + std::to_string(static_cast<int>(kind)));
  }
  void OnUpdateName(uint8_t slot, std::string_view name) override {
    scoreboard.push_back("name " + std::to_string(slot) + " " + std::string(name));
  }
  void OnUpdateFrags(uint8_t slot, int16_t frags) override {
    scoreboard.push_back("frags " + std::to_string(slot) + " " + std::to_string(frags));
  }
  void OnUpdateColors(uint8_t slot, uint8_t colors) override {
    scoreboard.push_back("colors " + std::to_string(slot) + " " + std::to_string(colors));
  }
  bool clientData = true;  // HearsFollowedPlayer
  std::vector<double> times;
  std::vector<std::string> prints;
  std::vector<size_t> dumpedBefore;
  std::vector<std::string> scoreboard;

 private:
  static std::string Place(const Triple& t) {
    std::ostringstream out;
    out << " at " << t.x << "," << t.y << "," << t.z;
    return out.str();
  }
  size_t Dumped() {
    output_.Flush();
    return sink_.bytes.size();
  }
  TextOutput& output_;
  StringSink& sink_;
};

struct ListenerRun {
  std::string dump;
  std::vector<double> times;
  std::vector<std::string> prints;
  std::vector<size_t> dumpedBefore;
  std::vector<std::string> scoreboard;
};

ListenerRun RunWithListener(std::string_view wire, const DumpSwitches& switches) {
  MemorySource source(wire);
  DemoReader reader(source, static_cast<int64_t>(wire.size()), "sample");
  reader.LoadNextChunk();
  StringSink sink;
  TextOutput output(sink, "dump");
  RecordingListener listener(output, sink);
  MessageDecoder decoder(reader, output, switches, &listener);
  while (reader.totalConsumed() < static_cast<int64_t>(wire.size())) {
    decoder.DispatchMessage(reader.ReadChar());
  }
  output.Flush();
  return {sink.bytes, listener.times, listener.prints, listener.dumpedBefore, listener.scoreboard};
}

// Time 12 s, then prints and the texts that are not prints.
const std::string kHookedWire = Bytes({7, 0x00, 0x00, 0x40, 0x41}) + Bytes({8}) + Text("hi\n") +
                                Bytes({9}) + Text("stuff") + Bytes({26}) + Text("center") +
                                Bytes({31}) + Text("finale") + Bytes({8}) + Text("");

TEST(DecoderTest, HooksHearEveryTimeAndPrintWithEverySwitchOff) {
  ListenerRun run = RunWithListener(kHookedWire, AllSwitches(false));
  EXPECT_EQ(run.dump, "");
  EXPECT_EQ(run.times, std::vector<double>({12.0}));
  EXPECT_EQ(run.prints, std::vector<std::string>({"hi\n", ""}));
}

TEST(DecoderTest, HooksAreCalledBeforeTheDumpLineOfTheirMessage) {
  ListenerRun run = RunWithListener(kHookedWire, AllSwitches(true));
  const std::string timeLine = "07 - Time: 12.00000\r\n";
  const std::string printLine = "08 - Message: \"hi\n\"\r\n";
  ASSERT_EQ(run.dumpedBefore.size(), 3u);
  EXPECT_EQ(run.dumpedBefore[0], 0u);
  EXPECT_EQ(run.dumpedBefore[1], timeLine.size());
  EXPECT_EQ(run.dump.substr(0, timeLine.size() + printLine.size()), timeLine + printLine);
  EXPECT_EQ(run.dumpedBefore[2], run.dump.size() - std::string("08 - Message: \"\"\r\n").size());
  EXPECT_EQ(run.prints, std::vector<std::string>({"hi\n", ""}));
}

TEST(DecoderTest, HooksHearEveryLevelAndTheScoreboardWhateverTheSwitches) {
  // ServerInfo of version 15 (title "The Pit", models "maps/dm9.bsp" and "progs/p.mdl", no
  // sounds), an empty model list, then a name, frags -2 and colours 0x4d for slot 3, an
  // Intermission and a Finale.
  const std::string wire = Bytes({11, 15, 0, 0, 0, 8, 1}) + Text("The Pit") +
                           Text("maps/dm9.bsp") + Text("progs/p.mdl") + Text("") + Text("") +
                           Bytes({11, 0x0a, 0x0d, 0, 0, 1, 0}) + Text("") + Text("") + Text("") +
                           Bytes({13, 3}) + Text("Bob") + Bytes({14, 3, 0xfe, 0xff}) +
                           Bytes({17, 3, 0x4d}) + Bytes({30, 31}) + Text("The End") +
                           // 999: the flags come between the version and the title.
                           Bytes({11, 0xE7, 0x03, 0, 0, 0x82, 0, 0, 0, 8, 1}) + Text("Pit") +
                           Text("maps/x.bsp") + Text("") + Text("");
  const std::vector<std::string> heard = {
      "info 15 8 1 The Pit maps/dm9.bsp", "model maps/dm9.bsp", "model progs/p.mdl",
      "info 3338 1 0  ", "name 3 Bob", "frags 3 -2", "colors 3 77", "end 30", "end 31",
      "info 999 8 1 Pit maps/x.bsp", "model maps/x.bsp"};
  for (bool on : {false, true}) {
    ListenerRun run = RunWithListener(wire, AllSwitches(on));
    EXPECT_EQ(run.scoreboard, heard);
  }
}

TEST(DecoderTest, HooksHearTheListsTheSoundsAndTheBaselinesWhateverTheSwitches) {
  // Protocol 15: two sounds; a PlaySound on entity 36, channel 3, of sound 2 at (8, -16, 0.5);
  // a SpawnBaseline of entity 300 (model 5, frame 1, colormap 0, skin 2) at (16, 0, -8).
  const std::string wire15 = Bytes({11, 15, 0, 0, 0, 4, 1}) + Text("T") + Text("maps/a.bsp") +
                             Text("") + Text("items/armor1.wav") + Text("weapons/pkup.wav") +
                             Text("") + Bytes({6, 0, 0x23, 0x01, 2, 0x40, 0x00, 0x80, 0xFF, 0x04,
                                               0x00}) +
                             Bytes({22, 0x2C, 0x01, 5, 1, 0, 2, 0x80, 0, 0, 0, 0, 0, 0xC0, 0xFF,
                                    0});
  const std::vector<std::string> heard15 = {
      "info 15 4 1 T maps/a.bsp", "model maps/a.bsp", "sound items/armor1.wav",
      "sound weapons/pkup.wav", "play 36 3 2 at 8,-16,0.5", "baseline 300 5 2 at 16,0,-8"};
  // 666: a PlaySound with a long entity (4660, channel 9) and a long sound number (300); a wide
  // SpawnBaseline2 of entity 5 (model 256, skin 4) at (1, 2, 0); an empty model list.
  const std::string wire666 =
      Bytes({11, 0x9A, 0x02, 0, 0, 2, 1}) + Text("F") + Text("") + Text("") +
      Bytes({6, 0x18, 0x34, 0x12, 9, 0x2C, 0x01, 8, 0, 16, 0, 24, 0}) +
      Bytes({42, 5, 0, 0x03, 0x00, 0x01, 0xFF, 0xFF, 3, 4, 8, 0, 0, 16, 0, 0, 0, 0, 0});
  const std::vector<std::string> heard666 = {"info 666 2 1 F ", "play 4660 9 300 at 1,2,3",
                                             "baseline 5 256 4 at 1,2,0"};
  for (bool on : {false, true}) {
    EXPECT_EQ(RunWithListener(wire15, AllSwitches(on)).scoreboard, heard15);
    EXPECT_EQ(RunWithListener(wire666, AllSwitches(on)).scoreboard, heard666);
  }
}

// Protocol 15: SetView 3; ClientData with the armour (mask 0x2000): items 0x2001, armour 150,
// health 87, ammo 20, shells 20, nails 30, rockets 4, cells 5, weapon 1; Damage 3 and 7.
std::string FollowedPlayerWire() {
  return Bytes({5, 3, 0}) +
         demobytes::ClientData(WireFormat{}, 0x2000, {0x2001, 150, 87, 20, 20, 30, 4, 5, 1}) +
         Bytes({19, 3, 7, 0, 0, 0, 0, 0, 0});
}
const char kFollowedPlayerStatus[] = "status items 8193 health 87 armor 150 weapon 1 ammo 20 30 4 5";

TEST(DecoderTest, HooksHearTheViewTheFollowedPlayersStatusAndItsDamage) {
  const std::string wire15 = FollowedPlayerWire();
  const std::vector<std::string> heard15 = {"view 3", kFollowedPlayerStatus, "damage 3 7"};
  // 666: the high bytes of the armour (0x020000) and of the shells (0x080000) add 256 times
  // their value.
  const WireFormat fitz = WireFormat::Of(kProtocolFitzQuake, 0);
  const std::string wire666 =
      Bytes({11, 0x9A, 0x02, 0, 0, 2, 1}) + Text("F") + Text("") + Text("") +
      demobytes::ClientData(fitz, 0x2000 | 0x020000 | 0x080000,
                            {1, 44, 100, 0, 2, 0, 0, 0, 64, 1, 3});
  const std::vector<std::string> heard666 = {
      "info 666 2 1 F ", "status items 1 health 100 armor 300 weapon 64 ammo 770 0 0 0"};
  for (bool on : {false, true}) {
    EXPECT_EQ(RunWithListener(wire15, AllSwitches(on)).scoreboard, heard15);
    EXPECT_EQ(RunWithListener(wire666, AllSwitches(on)).scoreboard, heard666);
  }
}

// The view, the followed player's status and its damage are heard only by a listener that hears
// the followed player; for any other the block loop passes them over unread unless the dump shows
// them, and the decoder does not call their hooks even where it reads them (a dump line, or every
// message read one by one). The sounds are heard all the same.
TEST(DecoderTest, TheFollowedPlayersKindsAreHeardOnlyByAListenerThatHearsThem) {
  const std::string sound = Bytes({6, 0, 0x23, 0x01, 2, 0x40, 0x00, 0x80, 0xFF, 0x04, 0x00});
  const std::string wire = FollowedPlayerWire() + sound;
  const std::string status = kFollowedPlayerStatus;
  const std::string played = "play 36 3 2 at 8,-16,0.5";
  DumpSwitches followedLines = AllSwitches(false);
  followedLines[5] = followedLines[15] = followedLines[19] = true;
  const struct {
    bool hearsFollowed;
    bool dumpLines;
    std::vector<std::string> heard;
  } cases[] = {
      {true, false, {"view 3", status, "damage 3 7", played}},
      {true, true, {"view 3", status, "damage 3 7", played}},
      {false, false, {played}},
      {false, true, {played}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "hears " << c.hearsFollowed << " dump " << c.dumpLines);
    const DumpSwitches& switches = c.dumpLines ? followedLines : AllSwitches(false);
    StringSink unused;
    TextOutput unusedOutput(unused, "unused");
    RecordingListener inBlock(unusedOutput, unused);
    inBlock.clientData = c.hearsFollowed;
    const DecodeRun run = DecodeBlock(wire, switches, Placing::Padded, WireFormat{}, &inBlock);
    EXPECT_EQ(inBlock.scoreboard, c.heard);
    EXPECT_EQ(run.consumed, static_cast<int64_t>(wire.size()));
    EXPECT_EQ(run.dump.find("05 - SetView: 3") != std::string::npos, c.dumpLines);
    EXPECT_EQ(run.dump.find("19 - Damage: save:3 take:7") != std::string::npos, c.dumpLines);
    RecordingListener oneByOne(unusedOutput, unused);
    oneByOne.clientData = c.hearsFollowed;
    EXPECT_EQ(Decode(wire, switches, &oneByOne, false).consumed,
              static_cast<int64_t>(wire.size()));
    EXPECT_EQ(oneByOne.scoreboard, c.heard);
  }
}

}  // namespace
}  // namespace demotools
