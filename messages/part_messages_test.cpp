/*
 * Checks the part-described kinds from values to bytes to lines. A table of cases pairs a message
 * built by the test writer with hand-written bytes, a dump line and a JSON line; a single loop
 * then compares the writer's bytes and decodes them three ways: to text, to JSON and with no line.
 * The writer and the decoder both follow the same VisitParts functions, so a part out of place
 * there would still survive a round trip; the literals are what catch it. The wire format is
 * handed to both sides, and must be the same for both.
 */
#include <gtest/gtest.h>

#include <string>

#include "messages/decode_testing.h"
#include "messages/message_parts.h"
#include "tests/demo_writer.h"

namespace demotools {
namespace {

using namespace std::string_literals;
using demobytes::PartsMessage;

// Each kind described by its parts, from its values: the test writer's bytes, and the dump line
// and the JSON line the decoder reads from them, all pinned down by hand.
TEST(PartMessagesTest, ValuesWrittenReadBackAsTheirLines) {
  // Coords here are shorts in eighths and angles single bytes in 256ths of a turn: 128 becomes
  // 1024, bytes 00 04, and 90 degrees becomes 0x40.
  const WireFormat quake;
  // Coords and angles have the same sizes as in `quake`, but PlaySound's 0x08 and 0x10 bits now
  // count: entity 9000 is a short of its own, 28 23, with the channel in a byte after it.
  const WireFormat fitz = WireFormat::Of(666, 0);
  // With these flags a coord takes four bytes in sixteenths: 1 is written as 10 00 00 00, and -0.5
  // as -8, F8 FF FF FF.
  const WireFormat longCoords = WireFormat::Of(999, 0x80);
  struct Case {
    std::string name;
    // The format in force before the message. The ServerInfo cases start from `quake`, and their
    // head switches the format by its version as it is read.
    WireFormat format;
    // Starts with the kind's id byte, then the parts.
    std::string wire;  // from the writer
    // The literals need the `s` suffix: they hold zero bytes, at which a plain C string would end.
    // Where a hex escape meets a letter such as the d of "dm", the literal is split, or the letter
    // would be taken as a further hex digit.
    std::string expectedWire;
    // The complete output, line ends and trailing blanks included: TempEntity 14 ends in a blank
    // because the type's own closing text is one. PlaySound's mask is missing here, as its style
    // is JsonOnly.
    std::string dump;
    // Begins with the kind's quoted value and runs to the closing brace.
    std::string json;  // without the leading "block", "kind" and "id"
  };
  // Values are chosen to be exact on the wire, so they read back unchanged. In the first case
  // volume 1.0 is 255, attenuation 0.5 is 32 (0x20), and entity 36 with channel 3 packs to 36 * 8
  // + 3 = 291, bytes 23 01. Entity 8191 with channel 7 fills the packed short, FF FF, which shows
  // that it is read as unsigned. Fields left out of an initializer keep their defaults.
  const Case cases[] = {
      {"PlaySoundVolumeAttenuation", quake,
       PartsMessage(quake, PlaySoundMessage{.mask = 3, .volume = 1.0, .attenuation = 0.5,
                                            .entity = 36, .channel = 3, .sound = 7,
                                            .position = {8, -1, 0.5}}),
       "\x06\x03\xFF\x20\x23\x01\x07\x40\x00\xF8\xFF\x04\x00"s,
       "06 - PlaySound: vol:1.000 atten:0.500 ent:36 chan:3 num:7 coord:8.000,-1.000,0.500\r\n",
       R"("PlaySound","id":6,"mask":3,"volume":1.0,"attenuation":0.5,"entity":36,"channel":3,)"
       R"("sound":7,"position":[8.0,-1.0,0.5]})"},
      // FitzQuake's long entity (a short and a channel byte) and long sound.
      {"PlaySoundLongForms", fitz,
       PartsMessage(fitz, PlaySoundMessage{.mask = 0x18, .entity = 9000, .channel = 2,
                                           .sound = 300, .position = {1, 2, 3}}),
       "\x06\x18\x28\x23\x02\x2C\x01\x08\x00\x10\x00\x18\x00"s,
       "06 - PlaySound: ent:9000 chan:2 num:300 coord:1.000,2.000,3.000\r\n",
       R"("PlaySound","id":6,"mask":24,"entity":9000,"channel":2,"sound":300,)"
       R"("position":[1.0,2.0,3.0]})"},
      // The same bits bring nothing in protocol 15: entity and channel packed, a sound byte.
      {"PlaySoundLongBitsIdleInQuake", quake,
       PartsMessage(quake, PlaySoundMessage{.mask = 0x18, .entity = 8191, .channel = 7,
                                            .sound = 1}),
       "\x06\x18\xFF\xFF\x01\x00\x00\x00\x00\x00\x00"s,
       "06 - PlaySound: ent:8191 chan:7 num:1 coord:0.000,0.000,0.000\r\n",
       R"("PlaySound","id":6,"mask":24,"entity":8191,"channel":7,"sound":1,)"
       R"("position":[0.0,0.0,0.0]})"},
      {"TempEntityBeamLongCoords", longCoords,
       PartsMessage(longCoords, TempEntityMessage{.type = 5, .entity = -1, .start = {1, 2, 3},
                                                  .end = {-0.5, 0, 4}}),
       "\x17\x05\xFF\xFF\x10\0\0\0\x20\0\0\0\x30\0\0\0\xF8\xFF\xFF\xFF\0\0\0\0\x40\0\0\0"s,
       "23 - TempEntity: type:5 ent:-1 1.000,2.000,3.000 -0.500,0.000,4.000 \r\n",
       R"("TempEntity","id":23,"type":5,"entity":-1,"start":[1.0,2.0,3.0],)"
       R"("end":[-0.5,0.0,4.0]})"},
      {"TempEntityPaletteExplosion", quake,
       PartsMessage(quake, TempEntityMessage{.type = 12, .position = {1, 2, 3}, .colorStart = 5,
                                             .colorLength = 255}),
       "\x17\x0C\x08\x00\x10\x00\x18\x00\x05\xFF"s,
       "23 - TempEntity: type:12 1.000,2.000,3.000 cstart:5 clen:255\r\n",
       R"("TempEntity","id":23,"type":12,"position":[1.0,2.0,3.0],"color_start":5,)"
       R"("color_length":255})"},
      {"TempEntityOfNoFields", quake, PartsMessage(quake, TempEntityMessage{.type = 14}),
       "\x17\x0E"s, "23 - TempEntity: type:14 \r\n", R"("TempEntity","id":23,"type":14})"},
      // Coord-angle pairs on the wire; origin and angles in exponent notation in the line.
      {"SpawnStatic", quake,
       PartsMessage(quake, PlacementMessage{.kind = MessageKind::SpawnStatic, .model = 1,
                                            .frame = 2, .colormap = 3, .skin = 4,
                                            .origin = {128, -64, 0}, .angles = {90, 0, 180}}),
       "\x14\x01\x02\x03\x04\x00\x04\x40\x00\xFE\x00\x00\x00\x80"s,
       "20 - SpawnStatic: mdlndx:1 frame:2 cmap:3 skin:4  1.2800000000E+02,-6.4000000000E+01, "
       "0.0000000000E+00  9.0000000000E+01, 0.0000000000E+00, 1.8000000000E+02\r\n",
       R"("SpawnStatic","id":20,"model":1,"frame":2,"colormap":3,"skin":4,)"
       R"("origin":[128.0,-64.0,0.0],"angles":[90.0,0.0,180.0]})"},
      {"SpawnDynamic", fitz,
       PartsMessage(fitz, PlacementMessage{.kind = MessageKind::SpawnDynamic, .entity = 300,
                                           .model = 5, .skin = 1, .origin = {1, 2, 3}}),
       "\x16\x2C\x01\x05\x00\x00\x01\x08\x00\x00\x10\x00\x00\x18\x00\x00"s,
       "22 - SpawnDynamic: ent:300 mdlndx:5 frame:0 cmap:0 skin:1 1.000,2.000,3.000 "
       "0.000,0.000,0.000\r\n",
       R"("SpawnDynamic","id":22,"entity":300,"model":5,"frame":0,"colormap":0,"skin":1,)"
       R"("origin":[1.0,2.0,3.0],"angles":[0.0,0.0,0.0]})"},
      // The entity before the bits on the wire, after them in the lines; a long model and frame.
      {"SpawnBaseline2", fitz,
       PartsMessage(fitz, PlacementMessage{.kind = MessageKind::SpawnBaseline2, .entity = 7,
                                           .bits = 0x07, .model = 300, .frame = 258,
                                           .colormap = 1, .skin = 2, .origin = {1, 2, 3},
                                           .angles = {90, 0, 0}, .alpha = 128}),
       "\x2A\x07\x00\x07\x2C\x01\x02\x01\x01\x02\x08\x00\x40\x10\x00\x00\x18\x00\x00\x80"s,
       "42 - SpawnBaseline2: bits:7 ent:7 mdlndx:300 frame:258 cmap:1 skin:2 1.000,2.000,3.000 "
       "90.000,0.000,0.000 alpha:128\r\n",
       R"("SpawnBaseline2","id":42,"bits":7,"entity":7,"model":300,"frame":258,"colormap":1,)"
       R"("skin":2,"origin":[1.0,2.0,3.0],"angles":[90.0,0.0,0.0],"alpha":128})"},
      {"SpawnStatic2", fitz,
       PartsMessage(fitz, PlacementMessage{.kind = MessageKind::SpawnStatic2, .bits = 0x08,
                                           .model = 1, .frame = 2, .colormap = 3, .skin = 4,
                                           .origin = {1, 2, 3}, .scale = 10}),
       "\x2B\x08\x01\x02\x03\x04\x08\x00\x00\x10\x00\x00\x18\x00\x00\x0A"s,
       "43 - SpawnStatic2: bits:8 mdlndx:1 frame:2 cmap:3 skin:4  1.0000000000E+00, "
       "2.0000000000E+00, 3.0000000000E+00  0.0000000000E+00, 0.0000000000E+00, "
       "0.0000000000E+00 scale:10\r\n",
       R"("SpawnStatic2","id":43,"bits":8,"model":1,"frame":2,"colormap":3,"skin":4,)"
       R"("origin":[1.0,2.0,3.0],"angles":[0.0,0.0,0.0],"scale":10})"},
      // The flags long of 999; each list on a line of its own in the dump.
      {"ServerInfoOfRmq", quake,
       PartsMessage(quake,
                    ServerInfoHead{.version = 999, .flags = 0x82, .maxClients = 8, .gameType = 1,
                                   .title = "dm"},
                    {"maps/a.bsp", "*1"}, {"x.wav"}),
       "\x0B\xE7\x03\0\0\x82\0\0\0\x08\x01" "dm\0maps/a.bsp\0*1\0\0x.wav\0\0"s,
       "11 - ServerInfo: Ver:999 Flags:130 MaxCl:8 multi:1 map:\"dm\"\r\n"
       "    > maps/a.bsp *1 \r\n    > x.wav \r\n",
       R"("ServerInfo","id":11,"version":999,"flags":130,"max_clients":8,"game_type":1,)"
       R"("title":"dm","title_raw":"dm","models":[{"name":"maps/a.bsp","name_raw":"maps/a.bsp"},)"
       R"({"name":"*1","name_raw":"*1"}],"sounds":[{"name":"x.wav","name_raw":"x.wav"}]})"},
      // No flags long outside 999, whatever the values hold.
      {"ServerInfoOfFitzQuake", quake,
       PartsMessage(quake, ServerInfoHead{.version = 666, .flags = 0x82, .maxClients = 4}, {},
                    {}),
       "\x0B\x9A\x02\0\0\x04\x00\0\0\0"s,
       "11 - ServerInfo: Ver:666 MaxCl:4 multi:0 map:\"\"\r\n    > \r\n    > \r\n",
       R"("ServerInfo","id":11,"version":666,"max_clients":4,"game_type":0,"title":"",)"
       R"("title_raw":"","models":[],"sounds":[]})"},
  };
  // The checks are EXPECTs, so one mismatch doesn't hide the later checks or cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared before decoding: if this fails, the decodes below run on bytes other than those
    // pinned, and their failures may only follow from it.
    EXPECT_EQ(c.wire, c.expectedWire);
    const DecodeRun text = Decode(c.wire, AllSwitches(true), nullptr, true, c.format);
    EXPECT_EQ(text.dump, c.dump);
    // A right line isn't enough: a decoder that stopped short or read on would put the next
    // message out of step. The cast matches the signed type of `consumed`.
    EXPECT_EQ(text.consumed, static_cast<int64_t>(c.wire.size()));
    // Needs a decode of its own, since DecodeParts shows a message either as text or as JSON in
    // one run, not both.
    const DecodeRun json = DecodeJson(c.wire, AllSwitches(true), c.format);
    // An exact string comparison, so the order of the keys and the form of the numbers (8.0, not
    // 8) count too. The JSON line ends in a bare newline, the dump line in \r\n.
    EXPECT_EQ(json.dump, R"({"block":0,"kind":)" + c.json + "\n");
    // Without a line, the same bytes are read.
    EXPECT_EQ(Decode(c.wire, AllSwitches(false), nullptr, true, c.format).consumed,
              static_cast<int64_t>(c.wire.size()));
  }
}

}  // namespace
}  // namespace demotools
