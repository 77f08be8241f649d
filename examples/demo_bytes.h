// Builds the bytes of a recorded Quake network demo, for the example generator and the tests.
//
// Demo file, all numbers little-endian:
//   header line   any bytes up to and including the first byte 10; we write "-1\n"
//   blocks        one after another, with no gap and no end marker
//
// Block:
//   offset 0   int32   message bytes that follow the 16-byte block header
//   offset 4   float   view angle 1 (IEEE 754 single)
//   offset 8   float   view angle 2
//   offset 12  float   view angle 3
//   offset 16  the messages, each an id byte and its body
//
// Messages built here (id: body):
//   1  NoOp          none
//   3  UpdateStats   uint8 index, int32 value
//   5  SetView       int16 entity
//   7  Time          float seconds of game time
//   8  Print         text bytes, then a zero byte
//   9  StuffText     text bytes, then a zero byte
//  11  ServerInfo    int32 version, uint8 max clients, uint8 multi, map text,
//                    model texts ended by an empty text, sound texts ended by an empty text
//  13  UpdateName    uint8 player, name text
//  14  UpdateFrags   uint8 player, int16 frags
//  17  UpdateColors  uint8 player, uint8 colours
//  25  Signon        uint8 stage
//  32  CDTrack       uint8 from, uint8 to
//
// A game server prints an obituary in pieces, one print each: the victim's name, the phrase, the
// killer's name and the tail ("'s rocket\n", or just "\n").
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace demobytes {

// Raw demo bytes.
using Bytes = std::string;

// The header line that opens every demo we write.
inline constexpr std::string_view kHeaderLine = "-1\n";

// Appends one unsigned byte.
inline void AppendByte(Bytes& out, uint8_t value) { out.push_back(static_cast<char>(value)); }

// Appends a little-endian 16-bit integer.
inline void AppendShort(Bytes& out, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  AppendByte(out, static_cast<uint8_t>(bits & 0xFF));
  AppendByte(out, static_cast<uint8_t>(bits >> 8));
}

// Appends a little-endian 32-bit integer.
inline void AppendLong(Bytes& out, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) AppendByte(out, static_cast<uint8_t>(bits >> shift));
}

// Appends a little-endian IEEE 754 single.
inline void AppendFloat(Bytes& out, float value) {
  AppendLong(out, static_cast<int32_t>(std::bit_cast<uint32_t>(value)));
}

// Appends the text and its terminating zero byte.
inline void AppendText(Bytes& out, std::string_view text) {
  out.append(text);
  AppendByte(out, 0);
}

// A message without body: the id byte alone.
inline Bytes NoOp() { return Bytes(1, '\x01'); }

// UpdateStats: one of the player's status values.
inline Bytes UpdateStats(uint8_t index, int32_t value) {
  Bytes out(1, '\x03');
  AppendByte(out, index);
  AppendLong(out, value);
  return out;
}

// SetView: the entity the camera follows.
inline Bytes SetView(int16_t entity) {
  Bytes out(1, '\x05');
  AppendShort(out, entity);
  return out;
}

// Time: the game time in seconds.
inline Bytes Time(float seconds) {
  Bytes out(1, '\x07');
  AppendFloat(out, seconds);
  return out;
}

// Print: a piece of text for the console.
inline Bytes Print(std::string_view text) {
  Bytes out(1, '\x08');
  AppendText(out, text);
  return out;
}

// StuffText: a console command for the client.
inline Bytes StuffText(std::string_view text) {
  Bytes out(1, '\x09');
  AppendText(out, text);
  return out;
}

// ServerInfo: the greeting with the level's models and sounds.
inline Bytes ServerInfo(int32_t version, uint8_t maxClients, uint8_t multi, std::string_view map,
                        const std::vector<std::string_view>& models,
                        const std::vector<std::string_view>& sounds) {
  Bytes out(1, '\x0B');
  AppendLong(out, version);
  AppendByte(out, maxClients);
  AppendByte(out, multi);
  AppendText(out, map);
  for (std::string_view model : models) AppendText(out, model);
  AppendText(out, "");
  for (std::string_view sound : sounds) AppendText(out, sound);
  AppendText(out, "");
  return out;
}

// UpdateName: a player's name in the scoreboard.
inline Bytes UpdateName(uint8_t player, std::string_view name) {
  Bytes out(1, '\x0D');
  AppendByte(out, player);
  AppendText(out, name);
  return out;
}

// UpdateFrags: a player's frag count in the scoreboard.
inline Bytes UpdateFrags(uint8_t player, int16_t frags) {
  Bytes out(1, '\x0E');
  AppendByte(out, player);
  AppendShort(out, frags);
  return out;
}

// UpdateColors: a player's shirt and pants colours.
inline Bytes UpdateColors(uint8_t player, uint8_t colours) {
  Bytes out(1, '\x11');
  AppendByte(out, player);
  AppendByte(out, colours);
  return out;
}

// Signon: a stage of the connection.
inline Bytes Signon(uint8_t stage) {
  Bytes out(1, '\x19');
  AppendByte(out, stage);
  return out;
}

// CDTrack: the music track.
inline Bytes CdTrack(uint8_t from, uint8_t to) {
  Bytes out(1, '\x20');
  AppendByte(out, from);
  AppendByte(out, to);
  return out;
}

// One print message for each piece, in order.
inline Bytes Prints(const std::vector<std::string>& pieces) {
  Bytes out;
  for (const std::string& piece : pieces) out += Print(piece);
  return out;
}

// The three view angles of a block header.
struct ViewAngles {
  float pitch = 0;
  float yaw = 0;
  float roll = 0;
};

// A block holding the given messages.
inline Bytes Block(std::string_view messages, ViewAngles angles = {}) {
  Bytes out;
  AppendLong(out, static_cast<int32_t>(messages.size()));
  AppendFloat(out, angles.pitch);
  AppendFloat(out, angles.yaw);
  AppendFloat(out, angles.roll);
  out.append(messages);
  return out;
}

// How the server words a kill with one weapon: the phrase after the victim and the tail after
// the killer's name.
struct KillWording {
  std::string_view phrase;
  std::string_view tail;
};

inline constexpr KillWording kAxe{" was ax-murdered by ", "\n"};
inline constexpr KillWording kShotgun{" chewed on ", "'s boomstick\n"};
inline constexpr KillWording kDoubleBarrel{" ate 2 loads of ", "'s buckshot\n"};
inline constexpr KillWording kNailgun{" was nailed by ", "\n"};
inline constexpr KillWording kPerforator{" was punctured by ", "\n"};
inline constexpr KillWording kGrenade{" eats ", "'s pineapple\n"};
inline constexpr KillWording kGrenadeGib{" was gibbed by ", "'s grenade\n"};
inline constexpr KillWording kRocket{" rides ", "'s rocket\n"};
inline constexpr KillWording kRocketGib{" was gibbed by ", "'s rocket\n"};
inline constexpr KillWording kLightning{" accepts ", "'s shaft\n"};
inline constexpr KillWording kDischarge{" accepts ", "'s discharge\n"};
inline constexpr KillWording kTelefrag{" was telefragged by ", "\n"};

// The print pieces of a kill: victim, phrase, killer, tail.
inline std::vector<std::string> KillPieces(std::string_view victim, KillWording how,
                                           std::string_view killer) {
  return {std::string(victim), std::string(how.phrase), std::string(killer),
          std::string(how.tail)};
}

// The print pieces of a death without killer: the name, then the phrase with the newline
// (" fell to his death", " becomes bored with life", ...).
inline std::vector<std::string> SuicidePieces(std::string_view victim, std::string_view phrase) {
  return {std::string(victim), std::string(phrase) + "\n"};
}

// The print pieces of a telefrag that the pentagram turned back on the one who tried it.
inline std::vector<std::string> ReverseTelefragPieces(std::string_view victim) {
  return {"Satan's power deflects ", std::string(victim), "'s telefrag\n"};
}

}  // namespace demobytes
