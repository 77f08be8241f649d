// The lengths by which the block loop passes over a PlaySound and a TempEntity, against the bytes
// the reader takes for the same message, for every mask and type byte in each wire format.
#include "messages/skip_lengths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/decode_testing.h"

namespace demotools {
namespace {

struct NamedFormat {
  const char* name;
  WireFormat format;
};

const std::vector<NamedFormat>& Formats() {
  static const std::vector<NamedFormat> formats = {
      {"15", WireFormat{}},
      {"666", WireFormat::Of(kProtocolFitzQuake, 0)},
      {"999", WireFormat::Of(kProtocolRmq, 0)},
      {"999 float coords and angles",
       WireFormat::Of(kProtocolRmq, kFlagFloatCoord | kFlagFloatAngle)},
      {"999 long coords, short angles", WireFormat::Of(kProtocolRmq, kFlagInt32Coord | kFlagShortAngle)},
      {"999 24-bit coords", WireFormat::Of(kProtocolRmq, kFlag24BitCoord)},
  };
  return formats;
}

// The bytes the reader takes for the message of id `id` whose next byte is `second`, followed by
// more bytes than any such message has.
int64_t ReaderLength(uint8_t id, unsigned second, const WireFormat& format) {
  std::string wire = Bytes({id, static_cast<int>(second)});
  wire.append(48, '\x11');
  return Decode(wire, AllSwitches(false), nullptr, true, format).consumed;
}

TEST(SkipLengthsTest, PlaySoundLengthIsWhatTheReaderTakesForEveryMask) {
  for (const NamedFormat& f : Formats()) {
    SCOPED_TRACE(f.name);
    const auto lengths = message_lengths::MakeSoundLengths(f.format);
    for (unsigned mask = 0; mask < 256; ++mask) {
      SCOPED_TRACE(mask);
      EXPECT_EQ(lengths[mask], ReaderLength(6, mask, f.format));
    }
  }
}

TEST(SkipLengthsTest, TempEntityLengthIsWhatTheReaderTakesForEveryEffect) {
  for (const NamedFormat& f : Formats()) {
    SCOPED_TRACE(f.name);
    const auto lengths = message_lengths::MakeTempEntityLengths(f.format);
    for (unsigned type = 0; type < 256; ++type) {
      SCOPED_TRACE(type);
      if (temp_entity::ShapeOf(static_cast<int32_t>(type)) == temp_entity::Shape::None) {
        EXPECT_EQ(lengths[type], 0) << "a type that names no effect is read, never passed over";
      } else {
        EXPECT_EQ(lengths[type], ReaderLength(23, type, f.format));
      }
    }
  }
}

// A few lengths counted by hand, so that a fault shared by the reader and the table shows too.
TEST(SkipLengthsTest, LengthsCountedByHand) {
  struct Case {
    const char* name;
    bool sound;  // else a TempEntity
    unsigned second;
    WireFormat format;
    unsigned length;
  };
  const WireFormat quake{};
  const WireFormat fitz = WireFormat::Of(kProtocolFitzQuake, 0);
  const WireFormat wide = WireFormat::Of(kProtocolRmq, kFlagFloatCoord);
  const std::vector<Case> cases = {
      {"sound bare: mask, packed entity, number, 3 coords", true, 0x00, quake, 1 + 1 + 2 + 1 + 6},
      {"sound with volume and attenuation", true, 0x03, quake, 13},
      {"sound's FitzQuake bits outside FitzQuake", true, 0x18, quake, 11},
      {"sound with a long entity and number", true, 0x18, fitz, 1 + 1 + 3 + 2 + 6},
      {"sound with float coords", true, 0x00, wide, 1 + 1 + 2 + 1 + 12},
      {"point effect", false, 3, quake, 1 + 1 + 6},
      {"palette explosion", false, 12, quake, 1 + 1 + 6 + 2},
      {"beam", false, 5, quake, 1 + 1 + 2 + 12},
      {"beam with float coords", false, 13, wide, 1 + 1 + 2 + 24},
      {"no effect", false, 14, quake, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lengths = c.sound ? message_lengths::MakeSoundLengths(c.format)
                                 : message_lengths::MakeTempEntityLengths(c.format);
    EXPECT_EQ(lengths[c.second], c.length);
  }
}

}  // namespace
}  // namespace demotools
