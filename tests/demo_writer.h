// Whole demos for the end-to-end tests: a game script of printed lines at given game times turned
// into blocks, each block opening with a Time message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "examples/demo_bytes.h"
#include "messages/message_description.h"
#include "messages/message_kind.h"
#include "messages/message_parts.h"
#include "messages/wire_format.h"
#include "messages/wire_layout.h"

namespace demobytes {

// One printed line of a game script: the game time it is printed at and its print pieces.
struct ScriptEvent {
  float time = 0;
  std::vector<std::string> pieces;
};

// The header line, then one block per run of events that share a time (a Time message and the
// events' prints), then a closing block holding the Time message of endTime.
Bytes GameScriptDemo(const std::vector<ScriptEvent>& events, float endTime);

// The blocks of GameScriptDemo, without the header line.
std::vector<Bytes> GameScriptBlocks(const std::vector<ScriptEvent>& events, float endTime);

// One level of a recording: the server's greeting and a game script whose times are the level's
// own, starting again near 0.
struct LevelScript {
  std::string title;
  std::string mapFile;  // the first model name, such as "maps/dm4.bsp"
  std::vector<ScriptEvent> events;
  float endTime = 0;
};

// The header line, then for every level a block with its ServerInfo (protocol 15, 8 clients,
// deathmatch; the map file and a player model, one sound) and a Signon, followed by the blocks
// of its game script.
Bytes LevelsDemo(const std::vector<LevelScript>& levels);

// The header line, then one block for each entry, holding that entry's message bytes.
Bytes DemoOfBlocks(const std::vector<Bytes>& blockMessages);

// A coordinate and an angle in the encodings of `format`: the nearest value the encoding holds
// (an angle in degrees, taken modulo a turn where the encoding wraps).
void AppendCoord(Bytes& out, const demotools::WireFormat& format, double value);
void AppendAngle(Bytes& out, const demotools::WireFormat& format, double value);

// UpdateEntity in `format`, from the layout the decoder reads: `mask` with its more-bits and
// FitzQuake extension bits set as the mask's upper bytes need (protocol 15 drops bits 16..31),
// the entity number (a short under bit 0x4000), then one value for every field the mask brings,
// in wire order. Missing values are 0; coordinates and angles are encoded as AppendCoord and
// AppendAngle do.
Bytes UpdateEntity(const demotools::WireFormat& format, uint32_t mask, int32_t entity,
                   const std::vector<double>& values);

// Appends the framing of a mask-driven kind after its id as the decoder reads it: `mask` made
// sendable (AnnouncedMask), the mask bits that follow the id, the mask bytes that extend them and
// the entity number, when the kind has one; returns the mask sent.
uint32_t AppendFraming(Bytes& out, const demotools::MaskFraming& framing,
                       const demotools::WireFormat& format, uint32_t mask, int32_t entity);

// ClientData in `format`, likewise: the mask short, the FitzQuake extension bytes its upper bits
// need, then one value for every field present (those of its bits and those always there: items,
// health and the six ammunition and weapon bytes), in wire order.
Bytes ClientData(const demotools::WireFormat& format, uint32_t mask,
                 const std::vector<int32_t>& values);

// A message of a kind described by its parts (messages/message_parts.h): the id, then every part
// its values call for, in wire order, as the decoder reads them (integers and scaled values as
// DescribedMessage writes them, coordinates and angles as AppendCoord and AppendAngle); a
// ServerInfo's lists of names after its head, each ended by an empty name.
Bytes PartsMessage(const demotools::WireFormat& format, const demotools::PlaySoundMessage& message);
Bytes PartsMessage(const demotools::WireFormat& format, const demotools::TempEntityMessage& message);
Bytes PartsMessage(const demotools::WireFormat& format, const demotools::PlacementMessage& message);
Bytes PartsMessage(const demotools::WireFormat& format, const demotools::ServerInfoHead& head,
                   const std::vector<std::string>& models, const std::vector<std::string>& sounds);

// One value of `field` in its encoding: scaled by its divisor when it has one and rounded to the
// nearest integer for an integer wire; nothing for a text.
void AppendValue(Bytes& out, const demotools::WireFormat& format,
                 const demotools::FieldDescription& field, double value);

// PlaySound in `format`: no volume or attenuation; the entity and channel packed in a short (in
// FitzQuake, past entity 8191 or sound 255, the long forms and their mask bits), the sound's
// index and the position.
Bytes PlaySound(const demotools::WireFormat& format, int32_t entity, int32_t channel, int32_t sound,
                double x, double y, double z);

// The baseline of an entity in `format` (the kind of id 22): the entity, its model index, frame
// 0, colormap 0, its skin, then its origin with angles 0.
Bytes SpawnBaseline(const demotools::WireFormat& format, int32_t entity, int32_t model,
                    int32_t skin, double x, double y, double z);

// A message of a kind described in messages/message_description.h, from its description: the id,
// then one value for every value of its fields in wire order (three for a triple), a scaled value
// given as the value read (a volume of 0.5 is the byte 127.5 rounded), coordinates and angles as
// AppendCoord and AppendAngle encode them, and `text` for its text field. Missing values are 0.
Bytes DescribedMessage(const demotools::WireFormat& format, demotools::MessageKind kind,
                       const std::vector<double>& values, std::string_view text = {});

// ServerInfo of `version`, with the flags long of 999, a title, and one model (the map file).
Bytes LevelInfo(int32_t version, int32_t flags, std::string_view title, std::string_view mapFile);

// Creates or replaces the file with exactly these bytes; false when that fails.
bool WriteDemoFile(const std::string& path, std::string_view bytes);

}  // namespace demobytes
