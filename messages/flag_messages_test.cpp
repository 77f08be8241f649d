#include <gtest/gtest.h>

#include "messages/decode_testing.h"

namespace demotools {

const std::vector<MessageSample>& FlagMessageSamples() {
  static const std::vector<MessageSample> samples = {
      // Coords below are eighths: 0x40 0x00 is 8, 0x80 0xFF is -16, 0x04 0x00 is 0.5.
      {"PlaySoundBare", Bytes({6, 0, 0x23, 0x01, 7, 0x40, 0x00, 0x80, 0xFF, 0x04, 0x00}),
       "06 - PlaySound: ent:36 chan:3 num:7 coord:8.000,-16.000,0.500\r\n"},
      {"PlaySoundVolumeAndAttenuation", Bytes({6, 0x03, 255, 64, 0x23, 0x01, 7, 0, 0, 0, 0, 0, 0}),
       "06 - PlaySound: vol:1.000 atten:1.000 ent:36 chan:3 num:7 coord:0.000,0.000,0.000\r\n"},
      {"PlaySoundVolumeOnlyTopEntity", Bytes({6, 0x01, 0, 0xFF, 0xFF, 255, 0, 0, 0, 0, 0, 0}),
       "06 - PlaySound: vol:0.000 ent:8191 chan:7 num:255 coord:0.000,0.000,0.000\r\n"},
      {"PlaySoundAttenuationOnlyIdleBits", Bytes({6, 0xFE, 32, 0x08, 0x00, 1, 0, 0, 0, 0, 0, 0}),
       "06 - PlaySound: atten:0.500 ent:1 chan:0 num:1 coord:0.000,0.000,0.000\r\n"},
      {"ClientDataFixedFieldsOnly", Bytes({15, 0, 0, 100, 0, 25, 30, 0, 5, 0, 1}),
       "15 - ClientData:hlth:100 ammo:25 shell:30 nail:0 rckt:5 cell:0 weap:1 \r\n"},
      {"ClientDataAngleThenVelocity", Bytes({15, 0x24, 0, 10, 200, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6}),
       "15 - ClientData:ang0:10 vel0:200 hlth:-1 ammo:1 shell:2 nail:3 rckt:4 cell:5 weap:6 \r\n"},
      // Every bit set: 0x0100, 0x0400, 0x0800 and 0x8000 bring nothing.
      {"ClientDataEveryField",
       Bytes({15, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 0xFE, 0xFF, 0xFF, 0xFF, 9, 10, 11, 12, 0,
              13, 14, 15, 16, 17, 18}),
       "15 - ClientData:ofsz:1 ofsa:2 ang0:3 vel0:4 ang1:5 vel1:6 ang2:7 vel2:8 item:-2 wfrm:9 "
       "armr:10 wmdl:11 hlth:12 ammo:13 shell:14 nail:15 rckt:16 cell:17 weap:18 \r\n"},
      {"Particle", Bytes({18, 8, 0, 16, 0, 24, 0, 1, 0, 255, 73, 20}),
       "18 - Particle: 1.000,2.000,3.000 0.063,0.000,15.938  color:73 ct:20\r\n"},
      {"Damage", Bytes({19, 5, 10, 0xF8, 0xFF, 0, 0, 1, 0}),
       "19 - Damage: save:5 take:10 -1.000,0.000,0.125\r\n"},
      // Pairs of coord and angle: x 128 / 90 deg, y -64 / 0 deg, z 0 / 180 deg.
      {"SpawnStatic", Bytes({20, 1, 2, 3, 4, 0x00, 0x04, 64, 0x00, 0xFE, 0, 0, 0, 128}),
       "20 - SpawnStatic: mdlndx:1 frame:2 cmap:3 skin:4  1.2800000000E+02,-6.4000000000E+01, "
       "0.0000000000E+00  9.0000000000E+01, 0.0000000000E+00, 1.8000000000E+02\r\n"},
      {"SpawnDynamic",
       Bytes({22, 0xFF, 0xFF, 1, 2, 3, 4, 0x00, 0x04, 64, 0x00, 0xFE, 0, 4, 0, 128}),
       "22 - SpawnDynamic: ent:-1 mdlndx:1 frame:2 cmap:3 skin:4 128.000,-64.000,0.500 "
       "90.000,0.000,180.000\r\n"},
      {"TempEntityPoint", Bytes({23, 3, 8, 0, 16, 0, 24, 0}),
       "23 - TempEntity: type:3 1.000,2.000,3.000\r\n"},
      {"TempEntityBeam",
       Bytes({23, 5, 16, 0, 8, 0, 16, 0, 24, 0, 0xF8, 0xFF, 0xF0, 0xFF, 0xE8, 0xFF}),
       "23 - TempEntity: type:5 ent:16 1.000,2.000,3.000 -1.000,-2.000,-3.000 \r\n"},
      {"TempEntityNoFields", Bytes({23, 12}), "23 - TempEntity: type:12 \r\n"},
      {"TempEntityHighType", Bytes({23, 255}), "23 - TempEntity: type:255 \r\n"},
      {"SpawnStaticSound", Bytes({29, 8, 0, 16, 0, 24, 0, 7, 255, 64}),
       "29 - SpawnStaticSound: \r\n1.000,2.000,3.000 num:7 vol:1.000 attn:1.000\r\n"},
      {"UpdateEntityBare", Bytes({128, 5}), "128 - UpdateEntity: mask:0 ent:5\r\n"},
      {"UpdateEntitySecondMaskByte", Bytes({0x81, 0x04, 5, 9}),
       "129 - UpdateEntity: mask:1025 ent:5 mdlndx:9\r\n"},
      {"UpdateEntityLongEntityNew", Bytes({0xA1, 0x40, 0x34, 0x12}),
       "161 - UpdateEntity: mask:16417 ent:4660 new\r\n"},
      {"UpdateEntityNegativeLongEntity", Bytes({0x81, 0x40, 0xFF, 0xFF}),
       "129 - UpdateEntity: mask:16385 ent:-1\r\n"},
      {"UpdateEntityOriginWithoutSecondByte", Bytes({0x82, 5, 0x40, 0}),
       "130 - UpdateEntity: mask:2 ent:5 org0:8\r\n"},
      // Every field with a byte entity; 0x8000 brings nothing. 100.5 dumps as 101, -0.25 as -0.
      {"UpdateEntityEveryField",
       Bytes({0xFF, 0xBF, 7, 1, 2, 3, 4, 5, 0x24, 0x03, 64, 0xFE, 0xFF, 1, 0, 0, 255}),
       "255 - UpdateEntity: mask:49023 ent:7 mdlndx:1 fram:2 cmap:3 skin:4 efx:5 org0:101 "
       "ang0:90 org1:-0 ang1:1 org2:0 ang2:359 new\r\n"},
  };
  return samples;
}

namespace {

TEST(FlagMessagesTest, EachSampleDumpsItsLineAndConsumesExactlyItsBytes) {
  for (const MessageSample& sample : FlagMessageSamples()) {
    SCOPED_TRACE(sample.name);
    DecodeRun run = Decode(sample.wire, AllSwitches(true));
    EXPECT_EQ(run.dump, sample.dump);
    EXPECT_EQ(run.consumed, static_cast<int64_t>(sample.wire.size()));
  }
}

TEST(FlagMessagesTest, TempEntityTypeDecidesTheFieldsRead) {
  // Each message is followed by 14 bytes of padding, so that no type reads past the data.
  for (int type = 0; type < 256; ++type) {
    SCOPED_TRACE(type);
    bool point = type <= 4 || type == 7 || type == 8 || type == 10 || type == 11;
    bool beam = type == 5 || type == 6 || type == 9;
    int64_t expected = 2 + (point ? 6 : 0) + (beam ? 14 : 0);
    std::string wire = Bytes({23, type}) + std::string(14, '\0');
    EXPECT_EQ(Decode(wire, AllSwitches(false)).consumed, expected);
  }
}

TEST(FlagMessagesTest, UpdateEntityReadsOnlyTheFieldsOfItsMask) {
  // One bit at a time: every field bit adds its field's size; 0x0001 adds the mask byte itself.
  struct Bit {
    uint32_t bit;
    int64_t size;
  };
  const Bit bits[] = {{0x0002, 2}, {0x0004, 2}, {0x0008, 2}, {0x0010, 1}, {0x0020, 0},
                      {0x0040, 1}, {0x0100, 1}, {0x0200, 1}, {0x0400, 1}, {0x0800, 1},
                      {0x1000, 1}, {0x2000, 1}, {0x4000, 1}, {0x8000, 0}};
  for (const Bit& b : bits) {
    SCOPED_TRACE(b.bit);
    uint32_t mask = b.bit | (b.bit > 0xFF ? 0x01u : 0u);
    std::string wire = Bytes({static_cast<int>(0x80 | (mask & 0x7F))});
    if (mask & 0x01) wire += Bytes({static_cast<int>(mask >> 8)});
    int64_t expected = static_cast<int64_t>(wire.size()) + 1 + b.size;  // entity byte + field
    wire += std::string(8, '\0');
    EXPECT_EQ(Decode(wire, AllSwitches(false)).consumed, expected);
  }
}

}  // namespace
}  // namespace demotools
