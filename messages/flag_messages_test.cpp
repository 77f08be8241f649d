/*
 * Feeds hand-built message bytes to the decoder and checks what comes out: the dump line and, in
 * each test, how many bytes were consumed. FlagMessageSamples holds whole messages with their
 * expected lines, some under a format of their own, and the first test runs through them with
 * every switch on. The other tests sweep one thing at a time, be it a type byte, a mask bit or the
 * protocol flags. They work out the size from a rule written in the test and compare it with the
 * count consumed, so their field values are mere filler.
 */
#include <gtest/gtest.h>

#include "messages/decode_testing.h"

namespace demotools {

namespace {
// Protocol 666 with no flags, a format in which bit 0x8000 of a mask brings an extension byte. A
// sample that names no format keeps the one MessageSample starts out with, where that bit brings
// nothing.
const WireFormat kFitz = WireFormat::Of(666, 0);
}  // namespace

// Stands outside the unnamed namespaces around it, so that other source files can link to the same
// table.
const std::vector<MessageSample>& FlagMessageSamples() {
  // Built on the first call and kept until the program ends, so the reference handed out stays
  // valid. An entry gives a name, the wire bytes from the message id on, the expected line and,
  // where needed, a format. Words come low byte first: in PlaySoundBare 0x23 0x01 is 0x0123 = 291,
  // and 291 >> 3 is entity 36 while the low three bits are channel 3. In
  // UpdateEntitySecondMaskByte the id 0x81 leaves mask bit 0x0001, the next byte 0x04 adds 0x0400,
  // and the line shows 1025.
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
      // The items long is there whether bit 0x0200 is set or not.
      {"ClientDataItemsUnflagged", Bytes({15, 0, 0, 0x10, 0, 0, 0, 100, 0, 25, 30, 0, 5, 0, 1}),
       "15 - ClientData:item:16 hlth:100 ammo:25 shell:30 nail:0 rckt:5 cell:0 weap:1 \r\n"},
      {"ClientDataAngleThenVelocity",
       Bytes({15, 0x24, 0, 10, 200, 0, 0, 0, 0x80, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6}),
       "15 - ClientData:ang0:10 vel0:200 item:-2147483648 hlth:-1 ammo:1 shell:2 nail:3 rckt:4 "
       "cell:5 weap:6 \r\n"},
      // In protocol 15 bit 0x8000 brings nothing.
      {"ClientDataExtendBitIdleInQuake", Bytes({15, 0, 0x80, 1, 0, 0, 0, 9, 0, 1, 2, 3, 4, 5, 6}),
       "15 - ClientData:item:1 hlth:9 ammo:1 shell:2 nail:3 rckt:4 cell:5 weap:6 \r\n"},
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
      {"TempEntityColorMappedExplosion", Bytes({23, 12, 8, 0, 16, 0, 24, 0, 5, 255}),
       "23 - TempEntity: type:12 1.000,2.000,3.000 cstart:5 clen:255\r\n"},
      {"TempEntityBeamThirteen",
       Bytes({23, 13, 0xFF, 0xFF, 8, 0, 16, 0, 24, 0, 0, 0, 0, 0, 4, 0}),
       "23 - TempEntity: type:13 ent:-1 1.000,2.000,3.000 0.000,0.000,0.500 \r\n"},
      {"TempEntityNoFields", Bytes({23, 14}), "23 - TempEntity: type:14 \r\n"},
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
      // In protocol 15 bit 0x8000 brings nothing; in FitzQuake a byte of bits 16..23.
      {"UpdateEntityExtendBitIdleInQuake", Bytes({0x81, 0x80, 5}),
       "129 - UpdateEntity: mask:32769 ent:5\r\n"},
      {"UpdateEntityEmptyExtension", Bytes({0x81, 0x80, 0x00, 5}),
       "129 - UpdateEntity: mask:32769 ent:5\r\n", kFitz},
      // Alpha, scale, frame and model high bytes and lerp, in that order after the angles.
      {"UpdateEntityExtensionFields",
       Bytes({0x83, 0x82, 0x1F, 5, 0x08, 0x00, 3, 10, 20, 30, 40, 50}),
       "131 - UpdateEntity: mask:2064899 ent:5 org0:1 ang2:4 alpha:10 scale:20 fram2:30 "
       "mdlndx2:40 lerp:50\r\n", kFitz},
      {"UpdateEntityExtensionLerpOnly", Bytes({0x81, 0x80, 0x08, 0x34, 0x12}),
       "129 - UpdateEntity: mask:557057 ent:52 lerp:18\r\n", kFitz},
      // Bits 24..31 bring no field; the mask prints unsigned.
      {"UpdateEntitySecondExtension", Bytes({0x81, 0xC0, 0x80, 0xFF, 0xFF, 0x7F}),
       "129 - UpdateEntity: mask:4286627841 ent:32767\r\n", kFitz},
      {"UpdateEntityEveryFieldFitzQuake",
       Bytes({0xFF, 0xBF, 0x9F, 0x01, 7, 1, 2, 3, 4, 5, 0x24, 0x03, 64, 0xFE, 0xFF, 1, 0, 0, 255,
              6, 7, 8, 9, 10}),
       "255 - UpdateEntity: mask:27246463 ent:7 mdlndx:1 fram:2 cmap:3 skin:4 efx:5 org0:101 "
       "ang0:90 org1:-0 ang1:1 org2:0 ang2:359 alpha:6 scale:7 fram2:8 mdlndx2:9 lerp:10 new\r\n",
       kFitz},
      // 999 with long coords and short angles (flags 0x82): -1.5 rounds to -2.
      {"UpdateEntityLongCoordShortAngle", Bytes({0x92, 3, 0xE8, 0xFF, 0xFF, 0xFF, 0x00, 0x40}),
       "146 - UpdateEntity: mask:18 ent:3 org0:-2 ang1:90\r\n", WireFormat::Of(999, 0x82)},
      {"UpdateEntityFloatCoordFloatAngle",
       Bytes({0x83, 0x01, 3, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x34, 0x43}),
       "131 - UpdateEntity: mask:259 ent:3 org0:2 ang0:180\r\n", WireFormat::Of(999, 0x14)},
      {"UpdateEntityShortAndByteCoord",
       Bytes({0x8E, 9, 0x0A, 0x00, 128, 0xFF, 0xFF, 0, 0x00, 0x80, 255}),
       "142 - UpdateEntity: mask:14 ent:9 org0:11 org1:-1 org2:-32767\r\n",
       WireFormat::Of(999, 0x08)},
      {"ClientDataExtensions",
       Bytes({15, 0x00, 0x80, 0xFF, 0x03, 1, 0, 0, 0, 100, 0, 1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15,
              16, 17, 18, 19}),
       "15 - ClientData:item:1 hlth:100 ammo:1 shell:2 nail:3 rckt:4 cell:5 weap:6 wmdl2:11 "
       "armr2:12 ammo2:13 shell2:14 nail2:15 rckt2:16 cell2:17 wfrm2:18 walpha:19 \r\n", kFitz},
      // The byte of bits 24..31 comes only after a byte of 16..23 that asks for it.
      {"ClientDataFirstExtensionOnly",
       Bytes({15, 0x01, 0x80, 0x01, 7, 1, 0, 0, 0, 100, 0, 1, 2, 3, 4, 5, 6, 9}),
       "15 - ClientData:ofsz:7 item:1 hlth:100 ammo:1 shell:2 nail:3 rckt:4 cell:5 weap:6 "
       "wmdl2:9 \r\n", WireFormat::Of(999, 0x82)},
      {"PlaySoundLongEntityAndNumber",
       Bytes({6, 0x19, 128, 0x34, 0x12, 9, 0xFF, 0xFF, 8, 0, 16, 0, 24, 0}),
       "06 - PlaySound: vol:0.502 ent:4660 chan:9 num:65535 coord:1.000,2.000,3.000\r\n", kFitz},
      {"PlaySoundLongNumberOnly", Bytes({6, 0x10, 0x23, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0}),
       "06 - PlaySound: ent:36 chan:3 num:256 coord:0.000,0.000,0.000\r\n", kFitz},
      {"PlaySoundFloatCoords",
       Bytes({6, 0, 0x23, 0x01, 7, 0x00, 0x00, 0xC0, 0x3F, 0, 0, 0, 0, 0x00, 0x00, 0x10, 0xC0}),
       "06 - PlaySound: ent:36 chan:3 num:7 coord:1.500,0.000,-2.250\r\n",
       WireFormat::Of(999, 0x10)},
      {"DamageShortAndByteCoords",
       Bytes({19, 1, 2, 0x0A, 0x00, 51, 0xFF, 0xFF, 255, 0x00, 0x80, 0}),
       "19 - Damage: save:1 take:2 10.200,0.000,-32768.000\r\n", WireFormat::Of(999, 0x08)},
      {"ParticleLongCoords",
       Bytes({18, 16, 0, 0, 0, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0}),
       // Eleven significant digits at most, as every fixed format prints.
       "18 - Particle: 1.000,-0.500,134217727.940 0.000,0.000,0.000  color:0 ct:0\r\n",
       WireFormat::Of(999, 0x80)},
      {"TempEntityFloatCoords",
       Bytes({23, 3, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x10, 0xC0, 0, 0, 0, 0}),
       "23 - TempEntity: type:3 1.500,-2.250,0.000\r\n", WireFormat::Of(999, 0x90)},
      {"SpawnStaticFloats",
       Bytes({20, 1, 2, 3, 4, 0x00, 0x00, 0x00, 0x43, 0x00, 0x00, 0xB4, 0x42, 0x00, 0x00, 0x80,
              0xC2, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x34, 0x43}),
       "20 - SpawnStatic: mdlndx:1 frame:2 cmap:3 skin:4  1.2800000000E+02,-6.4000000000E+01, "
       "0.0000000000E+00  9.0000000000E+01, 0.0000000000E+00, 1.8000000000E+02\r\n",
       WireFormat::Of(999, 0x14)},
      {"SpawnDynamicShortAngles",
       Bytes({22, 2, 0, 1, 2, 3, 4, 0x00, 0x04, 0x00, 0x40, 0x00, 0xFE, 0x00, 0x00, 0, 0, 0x00,
              0x80}),
       "22 - SpawnDynamic: ent:2 mdlndx:1 frame:2 cmap:3 skin:4 128.000,-64.000,0.000 "
       "90.000,0.000,-180.000\r\n", WireFormat::Of(999, 0x02)},
      {"SpawnBaseline2Wide",
       Bytes({42, 5, 0, 0x0F, 0x00, 0x01, 0xFF, 0xFF, 3, 4, 0x00, 0x04, 64, 0x00, 0xFE, 0, 0, 0,
              128, 200, 16}),
       "42 - SpawnBaseline2: bits:15 ent:5 mdlndx:256 frame:-1 cmap:3 skin:4 "
       "128.000,-64.000,0.000 90.000,0.000,180.000 alpha:200 scale:16\r\n", kFitz},
      {"SpawnBaseline2Narrow", Bytes({42, 0xFF, 0xFF, 0, 1, 2, 3, 4, 8, 0, 0, 16, 0, 0, 0, 0, 0}),
       "42 - SpawnBaseline2: bits:0 ent:-1 mdlndx:1 frame:2 cmap:3 skin:4 1.000,2.000,0.000 "
       "0.000,0.000,0.000\r\n", kFitz},
      {"SpawnStatic2AlphaOnly",
       Bytes({43, 0x04, 1, 2, 3, 4, 0x00, 0x04, 64, 0x00, 0xFE, 0, 0, 0, 128, 7}),
       "43 - SpawnStatic2: bits:4 mdlndx:1 frame:2 cmap:3 skin:4  1.2800000000E+02,"
       "-6.4000000000E+01, 0.0000000000E+00  9.0000000000E+01, 0.0000000000E+00, "
       "1.8000000000E+02 alpha:7\r\n", kFitz},
      {"SpawnStatic2ScaleLongCoords",
       Bytes({43, 0x08, 1, 2, 3, 4, 16, 0, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF, 64, 0, 0, 0, 0, 0, 9}),
       "43 - SpawnStatic2: bits:8 mdlndx:1 frame:2 cmap:3 skin:4  1.0000000000E+00,"
       "-1.0000000000E+00, 0.0000000000E+00  0.0000000000E+00, 9.0000000000E+01, "
       "0.0000000000E+00 scale:9\r\n", WireFormat::Of(999, 0x80)},
      {"SpawnStaticSound2", Bytes({44, 8, 0, 16, 0, 24, 0, 0xFF, 0xFF, 255, 64}),
       "44 - SpawnStaticSound2: \r\n1.000,2.000,3.000 num:-1 vol:1.000 attn:1.000\r\n", kFitz},
  };
  return samples;
}

namespace {

TEST(FlagMessagesTest, EachSampleDumpsItsLineAndConsumesExactlyItsBytes) {
  for (const MessageSample& sample : FlagMessageSamples()) {
    // The samples share the two checks below, so a failure needs the name to tell which of them it
    // was. The checks are not fatal: the samples after a failing one still run.
    SCOPED_TRACE(sample.name);
    DecodeRun run = Decode(sample.wire, AllSwitches(true), nullptr, true, sample.format);
    EXPECT_EQ(run.dump, sample.dump);
    // There is no padding here, so the count must be the full length. In a block the next message
    // starts where this one stops; one byte too few or too many would have the next id read from
    // the wrong place, even with this line printed right.
    EXPECT_EQ(run.consumed, static_cast<int64_t>(sample.wire.size()));
  }
}

TEST(FlagMessagesTest, TempEntityTypeDecidesTheFieldsRead) {
  // Each message is followed by 14 bytes of padding, so that no type reads past the data.
  for (int type = 0; type < 256; ++type) {
    SCOPED_TRACE(type);
    // Types with one position: three coords of two bytes, 6 in all.
    bool point = type <= 4 || type == 7 || type == 8 || type == 10 || type == 11;
    // Types with an entity number and two positions: 2 + 6 x 2 = 14 bytes.
    bool beam = type == 5 || type == 6 || type == 9 || type == 13;
    // The 2 is the id and the type byte, and at most one of the other terms counts. Type 3 gives 2
    // + 6 = 8, type 13 gives 2 + 14 = 16, type 12 gives 2 + 8 = 10 (a position and two colour
    // bytes), and type 14, without fields, just 2.
    int64_t expected = 2 + (point ? 6 : 0) + (beam ? 14 : 0) + (type == 12 ? 8 : 0);
    // A beam uses up all fourteen bytes; the other types leave some over, which must not be
    // counted.
    std::string wire = Bytes({23, type}) + std::string(14, '\0');
    // Nothing is dumped with the switches off, yet the fields must still be passed over.
    EXPECT_EQ(Decode(wire, AllSwitches(false)).consumed, expected);
  }
}

// The sizes hold for the default format alone, with coords of two bytes and angles of one; a
// format with other widths would need its own table.
TEST(FlagMessagesTest, UpdateEntityReadsOnlyTheFieldsOfItsMask) {
  // One bit at a time: every field bit adds its field's size; 0x0001 adds the mask byte itself.
  struct Bit {
    // A bit of the 16-bit mask: the low byte's bits travel in the id, the high byte's in a second
    // mask byte.
    uint32_t bit;
    // What the bit adds to the mask bytes and a one-byte entity number; 0 where it brings no
    // field.
    int64_t size;
  };
  // 0x4000 counts 1 because it widens the entity number from a byte to a short. 0x0020 only marks
  // the entity as new, and 0x8000 is idle in this format. 0x0001 is added by the loop where
  // needed, and 0x0080 is absent because it is set in every UpdateEntity id.
  const Bit bits[] = {{0x0002, 2}, {0x0004, 2}, {0x0008, 2}, {0x0010, 1}, {0x0020, 0},
                      {0x0040, 1}, {0x0100, 1}, {0x0200, 1}, {0x0400, 1}, {0x0800, 1},
                      {0x1000, 1}, {0x2000, 1}, {0x4000, 1}, {0x8000, 0}};
  for (const Bit& b : bits) {
    SCOPED_TRACE(b.bit);
    // A bit above 0xFF lies in the second mask byte, which is read only when 0x0001 is set too.
    uint32_t mask = b.bit | (b.bit > 0xFF ? 0x01u : 0u);
    std::string wire = Bytes({static_cast<int>(0x80 | (mask & 0x7F))});
    if (mask & 0x01) wire += Bytes({static_cast<int>(mask >> 8)});
    // Worked out before the padding goes on, which would otherwise be counted. For 0x0002 the wire
    // is 0x82 alone and the sum 1 + 1 + 2 = 4; for 0x4000 it is 0x81 0x40 and 2 + 1 + 1 = 4.
    int64_t expected = static_cast<int64_t>(wire.size()) + 1 + b.size;  // entity byte + field
    // At most three of these bytes are needed, an entity byte and a coord. The rest let a field
    // read by mistake show up as too high a count.
    wire += std::string(8, '\0');
    EXPECT_EQ(Decode(wire, AllSwitches(false)).consumed, expected);
  }
}

// In FitzQuake, one extension bit at a time: bits 16..20 of UpdateEntity bring a byte each, 21, 22
// and 24..31 nothing, 23 the byte of bits 24..31; ClientData's 16..22 and 24, 25 a byte each, 23
// the byte of 24..31. Each message is read alone and through the block loop's fast path.
TEST(FlagMessagesTest, FitzQuakeExtensionBitsBringTheirBytes) {
  const WireFormat fitz = WireFormat::Of(666, 0);
  for (int bit = 16; bit < 32; ++bit) {
    SCOPED_TRACE(bit);
    // Bit 17 becomes 0x0002, in the first extension byte; bit 25 becomes 0x0200, in the second.
    const uint32_t extension = (1u << bit) >> 16;  // in the bytes of bits 16..31
    const int entityField = bit <= 20 ? 1 : 0;
    const int clientField = (bit <= 22 || bit == 24 || bit == 25) ? 1 : 0;
    const int second = bit >= 24 ? 1 : 0;  // the byte of bits 24..31, announced by bit 23
    // A bit of 24..31 leaves the first extension byte empty but for 0x80, which is bit 23 and
    // announces the second byte. For bit 25 low is 0x80 and high 0x02.
    const auto low = static_cast<int>(extension & 0xFF) | (second ? 0x80 : 0);
    const auto high = static_cast<int>(extension >> 8);
    // 0x81 asks for the second mask byte, and 0x80 in that one is bit 15, which asks for the
    // extension byte.
    std::string entity = Bytes({0x81, 0x80, low});
    if (second) entity += Bytes({high});
    entity += Bytes({5});  // the entity number
    entity += std::string(static_cast<size_t>(entityField), '\x07');
    // The mask short is 0x8000, low byte first: no optional field of the short itself, only the
    // extension.
    std::string client = Bytes({15, 0, 0x80, low});
    if (second) client += Bytes({high});
    // Twelve bytes are there under any mask: the items long, the health short and six single
    // bytes. For bit 24 the message is 5 + 12 + 1 = 18 bytes long.
    client += std::string(12 + static_cast<size_t>(clientField), '\x07');
    // Bit 23 brings a byte of its own though second is 0 for it, so the messages built above lack
    // that byte and are replaced here.
    if (bit == 23) {  // the byte of bits 24..31 is there, empty
      entity = Bytes({0x81, 0x80, 0x80, 0, 5});
      client = Bytes({15, 0, 0x80, 0x80, 0}) + std::string(12, '\x07');
    }
    for (const std::string& wire : {entity, client}) {
      // DecodeUpdateEntity takes its fast path only with the dump on and enough bytes ahead in the
      // chunk, so placing and switches are both varied. Every one of the eight runs for a bit must
      // consume the same length as the others of its message.
      for (Placing placing : {Placing::Alone, Placing::Padded}) {
        for (bool on : {false, true}) {
          EXPECT_EQ(DecodeBlock(wire, AllSwitches(on), placing, fitz).consumed,
                    static_cast<int64_t>(wire.size()));
        }
      }
    }
  }
}

// Every combination of the 999 flags: coordinates a float under 0x10, else a long under 0x80,
// else three bytes under 0x08, else a short; angles a float under 0x04, else a short under 0x02,
// else a byte. Damage carries three coordinates, SetAngle three angles.
TEST(FlagMessagesTest, RmqFlagsChooseTheWidths) {
  // Flags outside the five tested below must change no width, which is why all 256 values are run.
  for (int flags = 0; flags < 256; ++flags) {
    SCOPED_TRACE(flags);
    const WireFormat format = WireFormat::Of(999, flags);
    // The order of the tests is the precedence. Under 0x90 float and long are both four bytes
    // wide, so the count cannot tell them apart; the sample TempEntityFloatCoords does that by its
    // printed values.
    const int coord = (flags & 0x10) ? 4 : (flags & 0x80) ? 4 : (flags & 0x08) ? 3 : 2;
    // A float wins over a short: flags 0x06 give four bytes, not two.
    const int angle = (flags & 0x04) ? 4 : (flags & 0x02) ? 2 : 1;
    // The id, two single bytes and three coords: flags 0x82 give 3 + 3 x 4 = 15 bytes, and
    // SetAngle below 1 + 3 x 2 = 7.
    const std::string damage = Bytes({19, 1, 2}) + std::string(static_cast<size_t>(3 * coord), '\0');
    const std::string setAngle = Bytes({10}) + std::string(static_cast<size_t>(3 * angle), '\0');
    for (const std::string& wire : {damage, setAngle}) {
      // The sixteen zeros are added for the call alone and stay out of the expected size. They
      // leave room for a decoder that picks too wide a form, which then shows as a higher count.
      EXPECT_EQ(Decode(wire + std::string(16, '\0'), AllSwitches(false), nullptr, true, format)
                    .consumed,
                static_cast<int64_t>(wire.size()));
    }
  }
}

}  // namespace
}  // namespace demotools
