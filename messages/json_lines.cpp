#include "messages/json_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "support/numbers.h"
#include "support/quake_chars.h"
#include "support/reference_mode.h"

namespace demotools {
namespace {

// The escape of every byte below 0x20 that nlohmann-json writes in short form; 0 for \u00xx.
constexpr char ShortEscape(uint8_t c) {
  switch (c) {
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    default: return 0;
  }
}

// One byte of a JSON string's UTF-8, escaped where it must be.
char* PutStringByte(char* out, uint8_t c) {
  if (c >= 0x20 && c != '"' && c != '\\') {
    *out++ = static_cast<char>(c);
    return out;
  }
  *out++ = '\\';
  if (c == '"' || c == '\\') {
    *out++ = static_cast<char>(c);
  } else if (const char letter = ShortEscape(c)) {
    *out++ = letter;
  } else {
    static constexpr char kHex[] = "0123456789abcdef";
    std::memcpy(out, "u00", 3);
    out[3] = kHex[c >> 4];
    out[4] = kHex[c & 15];
    out += 5;
  }
  return out;
}

// A demo text in its readable form (ReadableQuakeText), as a JSON string.
char* PutReadableString(char* out, std::string_view text) {
  *out++ = '"';
  for (char c : text) out = PutStringByte(out, static_cast<uint8_t>(ReadableQuakeChar(static_cast<uint8_t>(c))));
  *out++ = '"';
  return out;
}

// A demo text in its lossless form (RawQuakeText: byte b as U+00bb), as a JSON string.
char* PutRawString(char* out, std::string_view text) {
  *out++ = '"';
  for (char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      out = PutStringByte(out, b);
    } else {
      *out++ = static_cast<char>(0xC0 | (b >> 6));
      *out++ = static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  *out++ = '"';
  return out;
}

char* PutInteger64(char* out, int64_t value) {
  // Most values are small counts and bytes.
  if (value >= 0 && value < 100000) return number_text::PutBelow100000(out, static_cast<uint32_t>(value));
  return std::to_chars(out, out + 24, value).ptr;
}

// The longest number a field writes: a real of to_chars with ".0", or null.
constexpr size_t kLongestNumber = 32;

}  // namespace

char* PutJsonReal(char* out, double value) {
  if (!std::isfinite(value)) {
    std::memcpy(out, "null", 4);
    return out + 4;
  }
  char* const start = out;
  out = std::to_chars(out, out + kLongestNumber, value).ptr;
  if (std::find_if(start, out, [](char c) { return c == '.' || c == 'e'; }) == out) {
    std::memcpy(out, ".0", 2);
    out += 2;
  }
  return out;
}

char* PutJsonThirtySeconds(char* out, double value) {
  const double steps = value * 32;  // exact: a power of two
  if (!(std::fabs(steps) < 1048576.0)) return nullptr;
  const auto whole = static_cast<int32_t>(steps);
  if (whole != steps || (whole == 0 && std::signbit(value))) return nullptr;  // -0.0: "-0.0"
  const uint32_t magnitude = static_cast<uint32_t>(whole < 0 ? -whole : whole);
  *out = '-';
  out += whole < 0 ? 1 : 0;
  out = number_text::PutBelow100000(out, magnitude >> 5);
  // The text of each fraction, padded to eight bytes so that it is copied as one word.
  struct Fraction {
    char text[9];
    uint8_t length;
  };
  static constexpr Fraction kFractions[32] = {
      {".0      ", 2}, {".03125  ", 6}, {".0625   ", 5}, {".09375  ", 6}, {".125    ", 4},
      {".15625  ", 6}, {".1875   ", 5}, {".21875  ", 6}, {".25     ", 3}, {".28125  ", 6},
      {".3125   ", 5}, {".34375  ", 6}, {".375    ", 4}, {".40625  ", 6}, {".4375   ", 5},
      {".46875  ", 6}, {".5      ", 2}, {".53125  ", 6}, {".5625   ", 5}, {".59375  ", 6},
      {".625    ", 4}, {".65625  ", 6}, {".6875   ", 5}, {".71875  ", 6}, {".75     ", 3},
      {".78125  ", 6}, {".8125   ", 5}, {".84375  ", 6}, {".875    ", 4}, {".90625  ", 6},
      {".9375   ", 5}, {".96875  ", 6},
  };
  const Fraction& fraction = kFractions[magnitude & 31];
  std::memcpy(out, fraction.text, 8);
  return out + fraction.length;
}

char* PutJsonEighthThousandths(char* out, double value) {
  constexpr int kBits = 13;
  const double steps = value * (1 << kBits);  // exact: a power of two
  // Below 2^10 the spacing of doubles is finer than the thirteenth decimal, so that no shorter
  // text reads back as the same value; above, the shortest text may cut the exact decimal.
  if (!(std::fabs(steps) < double(1 << 23))) return nullptr;
  const auto whole = static_cast<int32_t>(steps);
  if (whole != steps || (whole == 0 && std::signbit(value))) return nullptr;
  const uint32_t magnitude = static_cast<uint32_t>(whole < 0 ? -whole : whole);
  *out = '-';
  out += whole < 0 ? 1 : 0;
  out = number_text::PutBelow100000(out, magnitude >> kBits);
  *out++ = '.';
  // fraction / 2^13 = fraction x 5^13 / 10^13: thirteen decimals, of which the trailing zeros go.
  uint64_t decimals = uint64_t{magnitude & ((1u << kBits) - 1)} * 1220703125u;
  if (decimals == 0) {
    *out++ = '0';
    return out;
  }
  int digits = kBits;
  while (decimals % 10 == 0) {
    decimals /= 10;
    --digits;
  }
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + decimals % 10);
    decimals /= 10;
  }
  return out + digits;
}

char* PutJsonString(char* out, std::string_view utf8) {
  *out++ = '"';
  for (char c : utf8) out = PutStringByte(out, static_cast<uint8_t>(c));
  *out++ = '"';
  return out;
}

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

// True when every label is a name and a colon, after at most one blank.
template <size_t N>
constexpr bool LabelsAreKeys(const LayoutField (&fields)[N]) {
  for (const LayoutField& f : fields) {
    const size_t blank = f.label[0] == ' ' ? 1 : 0;
    if (f.labelLength < blank + 2 || f.label[f.labelLength - 1] != ':' || f.label[blank] == ' ') {
      return false;
    }
  }
  return true;
}
static_assert(LabelsAreKeys(kEntityFields) && LabelsAreKeys(kClientDataFields));

std::string_view JsonFieldKey(const LayoutField& field) {
  // No loop: the key is looked up for every field of every UpdateEntity and ClientData line
  // (trimming the label in a loop took 5 % of msgdump --json qs999_lqdm2.dem all).
  const size_t blank = field.label[0] == ' ' ? 1 : 0;
  return std::string_view(field.label + blank, field.labelLength - blank - 1);
}

JsonLines::JsonLines(TextOutput& output)
    : output_(output), fastReals_(!ReferenceMode()) {}

void JsonLines::Begin() {
  p_ = output_.Room(kRoom);
  if (p_ == nullptr) {
    output_.Flush();
    p_ = output_.Room(kRoom);
  }
  start_ = p_;
  end_ = p_ + kRoom;
}

void JsonLines::Spill() {
  held_.append(start_, p_);
  if (held_.size() > kLongestHeldLine) {
    output_.Write(held_);
    held_.clear();
  }
  Begin();
}

void JsonLines::Block(int64_t number, const BlockHeader& header, bool dump) {
  block_ = number;
  if (!dump) return;
  BeginLine();
  Put("{\"block\":");
  p_ = PutInteger64(p_, block_);
  Put(",\"kind\":\"BlockHeader\"");
  Integer("size", header.blockSize);
  Reals("angles", Triple{header.viewAngles[0], header.viewAngles[1], header.viewAngles[2]});
  Finish();
}

JsonLines& JsonLines::Start(MessageKind kind, uint8_t id) {
  BeginLine();
  Put("{\"block\":");
  p_ = PutInteger64(p_, block_);
  Put(",\"kind\":\"");
  Put(id >= kFirstUpdateEntityId ? std::string_view("UpdateEntity") : JsonKindName(kind));
  *p_++ = '"';
  return Integer("id", id);
}

void JsonLines::Invalid(uint8_t id) {
  BeginLine();
  Put("{\"block\":");
  p_ = PutInteger64(p_, block_);
  Put(",\"kind\":\"Invalid\"");
  Integer("id", id);
  Finish();
}

void JsonLines::Key(std::string_view key) {
  Need(key.size() + 4 + kLongestNumber);
  Put(",\"");
  Put(key);  // our own names: nothing to escape
  Put("\":");
}

JsonLines& JsonLines::Integer(std::string_view key, int64_t value) {
  Key(key);
  p_ = PutInteger64(p_, value);
  return *this;
}

JsonLines& JsonLines::Real(std::string_view key, double value) {
  Key(key);
  p_ = fastReals_ ? PutFastJsonReal(p_, value) : PutJsonReal(p_, value);
  return *this;
}

JsonLines& JsonLines::Reals(std::string_view key, const Triple& value) {
  Key(key);
  Need(3 * kLongestNumber + 4);
  *p_++ = '[';
  for (const double v : {value.x, value.y, value.z}) {
    p_ = fastReals_ ? PutFastJsonReal(p_, v) : PutJsonReal(p_, v);
    *p_++ = ',';
  }
  p_[-1] = ']';
  return *this;
}

JsonLines& JsonLines::Flag(std::string_view key, bool value) {
  Key(key);
  if (value) {
    Put("true");
  } else {
    Put("false");
  }
  return *this;
}

JsonLines& JsonLines::Text(std::string_view key, std::string_view text) {
  Need(2 * (key.size() + 12 + 2 + 6 * text.size()));
  Key(key);
  p_ = PutReadableString(p_, text);  // ASCII and line feeds: its own UTF-8
  Put(",\"");
  Put(key);
  Put("_raw\":");
  p_ = PutRawString(p_, text);
  return *this;
}

JsonLines& JsonLines::OpenList(std::string_view key) {
  Key(key);
  *p_++ = '[';
  firstEntry_ = true;
  return *this;
}

void JsonLines::Entry(std::string_view text) {
  Need(32 + 2 * (2 + 6 * text.size()));
  if (!firstEntry_) *p_++ = ',';
  Put("{\"name\":");
  firstEntry_ = false;
  p_ = PutReadableString(p_, text);
  Put(",\"name_raw\":");
  p_ = PutRawString(p_, text);
  *p_++ = '}';
}

JsonLines& JsonLines::CloseList() {
  Need(1);
  *p_++ = ']';
  return *this;
}

void JsonLines::Finish() {
  Need(2);
  Put("}\n");
  if (!held_.empty()) [[unlikely]] {
    FinishHeldLine();
    return;
  }
  output_.Commit(p_);
}

[[gnu::noinline]] void JsonLines::FinishHeldLine() {
  held_.append(start_, p_);
  output_.Write(held_);
  held_.clear();
}

}  // namespace demotools
