#include "messages/json_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "support/quake_chars.h"

namespace demotools {
namespace {

// A list's object is handed to the output in pieces once it holds this many bytes.
constexpr size_t kLongLine = 1 << 20;

void AppendInteger(std::string& out, int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// The shortest text that reads back as the same double, with ".0" after a whole number so that it
// reads as a real, as nlohmann-json writes it; null for infinities and NaN, which JSON lacks.
void AppendReal(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
  if (std::find_if(digits, end, [](char c) { return c == '.' || c == 'e'; }) == end) out += ".0";
}

}  // namespace

std::string_view JsonKindName(MessageKind kind) {
  using enum MessageKind;
  switch (kind) {
    case NoOperation: return "NoOperation";
    case Disconnect: return "Disconnect";
    case UpdateStats: return "UpdateStats";
    case Version: return "Version";
    case SetView: return "SetView";
    case PlaySound: return "PlaySound";
    case Time: return "Time";
    case Message: return "Message";
    case StuffText: return "StuffText";
    case SetAngle: return "SetAngle";
    case ServerInfo: return "ServerInfo";
    case LightStyle: return "LightStyle";
    case UpdateName: return "UpdateName";
    case UpdateFrags: return "UpdateFrags";
    case ClientData: return "ClientData";
    case StopSound: return "StopSound";
    case UpdateColors: return "UpdateColors";
    case Particle: return "Particle";
    case Damage: return "Damage";
    case SpawnStatic: return "SpawnStatic";
    case SpawnDynamic: return "SpawnDynamic";
    case TempEntity: return "TempEntity";
    case Pause: return "Pause";
    case Signon: return "Signon";
    case CenterPrint: return "CenterPrint";
    case KilledMonster: return "KilledMonster";
    case FoundSecret: return "FoundSecret";
    case SpawnStaticSound: return "SpawnStaticSound";
    case Intermission: return "Intermission";
    case Finale: return "Finale";
    case CDTrack: return "CDTrack";
    case SellScreen: return "SellScreen";
    case CutScene: return "CutScene";
    case SkyBox: return "SkyBox";
    case BonusFlash: return "BonusFlash";
    case Fog: return "Fog";
    case SpawnBaseline2: return "SpawnBaseline2";
    case SpawnStatic2: return "SpawnStatic2";
    case SpawnStaticSound2: return "SpawnStaticSound2";
  }
  // Ids of 128 and up are all UpdateEntity, which has no MessageKind of its own.
  return "UpdateEntity";
}

std::string_view JsonFieldKey(const LayoutField& field) {
  std::string_view label(field.label, field.labelLength);
  while (!label.empty() && label.front() == ' ') label.remove_prefix(1);
  while (!label.empty() && label.back() == ':') label.remove_suffix(1);
  return label;
}

JsonLines::JsonLines(TextOutput& output) : output_(output) { line_.reserve(1024); }

void JsonLines::Block(int64_t number, const BlockHeader& header, bool dump) {
  block_ = number;
  if (!dump) return;
  line_ = "{\"block\":";
  AppendInteger(line_, block_);
  line_ += ",\"kind\":\"BlockHeader\"";
  Integer("size", header.blockSize);
  Reals("angles", Triple{header.viewAngles[0], header.viewAngles[1], header.viewAngles[2]});
  Finish();
}

JsonLines& JsonLines::Start(MessageKind kind, uint8_t id) {
  line_ = "{\"block\":";
  AppendInteger(line_, block_);
  line_ += ",\"kind\":\"";
  line_ += id >= kFirstUpdateEntityId ? std::string_view("UpdateEntity") : JsonKindName(kind);
  line_ += '"';
  return Integer("id", id);
}

void JsonLines::Invalid(uint8_t id) {
  line_ = "{\"block\":";
  AppendInteger(line_, block_);
  line_ += ",\"kind\":\"Invalid\"";
  Integer("id", id);
  Finish();
}

void JsonLines::Key(std::string_view key) {
  line_ += ",\"";
  line_ += key;  // our own names: nothing to escape
  line_ += "\":";
}

void JsonLines::String(std::string_view utf8) {
  // nlohmann-json escapes the quote, the backslash and every control character.
  line_ += nlohmann::json(utf8).dump();
}

JsonLines& JsonLines::Integer(std::string_view key, int64_t value) {
  Key(key);
  AppendInteger(line_, value);
  return *this;
}

JsonLines& JsonLines::Real(std::string_view key, double value) {
  Key(key);
  AppendReal(line_, value);
  return *this;
}

JsonLines& JsonLines::Reals(std::string_view key, const Triple& value) {
  Key(key);
  line_ += '[';
  AppendReal(line_, value.x);
  line_ += ',';
  AppendReal(line_, value.y);
  line_ += ',';
  AppendReal(line_, value.z);
  line_ += ']';
  return *this;
}

JsonLines& JsonLines::Flag(std::string_view key, bool value) {
  Key(key);
  line_ += value ? "true" : "false";
  return *this;
}

JsonLines& JsonLines::Text(std::string_view key, std::string_view text) {
  Key(key);
  String(ReadableQuakeText(text));  // ASCII and line feeds: its own UTF-8
  line_ += ",\"";
  line_ += key;
  line_ += "_raw\":";
  String(RawQuakeText(text));
  return *this;
}

JsonLines& JsonLines::OpenList(std::string_view key) {
  Key(key);
  line_ += '[';
  firstEntry_ = true;
  return *this;
}

void JsonLines::Entry(std::string_view text) {
  line_ += firstEntry_ ? "{\"name\":" : ",{\"name\":";
  firstEntry_ = false;
  String(ReadableQuakeText(text));
  line_ += ",\"name_raw\":";
  String(RawQuakeText(text));
  line_ += '}';
  if (line_.size() >= kLongLine) {
    output_.Write(line_);
    line_.clear();
  }
}

JsonLines& JsonLines::CloseList() {
  line_ += ']';
  return *this;
}

void JsonLines::Finish() {
  line_ += "}\n";
  output_.Write(line_);
  line_.clear();
}

}  // namespace demotools
