#include "messages/json_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "messages/decode_testing.h"
#include "messages/message_description.h"
#include "tests/demo_writer.h"

namespace demotools {
namespace {

using Json = nlohmann::json;

// The fields every object of a kind has (those that depend on a mask or a type byte left out).
const std::map<std::string, std::vector<std::string>>& FieldsOfKinds() {
  static const std::map<std::string, std::vector<std::string>> fields = {
      {"NoOperation", {}},
      {"Disconnect", {}},
      {"UpdateStats", {"stat", "value"}},
      {"Version", {"version"}},
      {"SetView", {"entity"}},
      {"PlaySound", {"mask", "entity", "channel", "sound", "position"}},
      {"Time", {"time"}},
      {"Message", {"text", "text_raw"}},
      {"StuffText", {"text", "text_raw"}},
      {"SetAngle", {"angles"}},
      {"ServerInfo",
       {"version", "max_clients", "game_type", "title", "title_raw", "models", "sounds"}},
      {"LightStyle", {"index", "style", "style_raw"}},
      {"UpdateName", {"slot", "name", "name_raw"}},
      {"UpdateFrags", {"slot", "frags"}},
      {"ClientData", {"mask", "item", "hlth", "ammo", "shell", "nail", "rckt", "cell", "weap"}},
      {"StopSound", {"sound"}},
      {"UpdateColors", {"slot", "colors"}},
      {"Particle", {"position", "direction", "color", "count"}},
      {"Damage", {"save", "take", "position"}},
      {"SpawnStatic", {"model", "frame", "colormap", "skin", "origin", "angles"}},
      {"SpawnDynamic", {"entity", "model", "frame", "colormap", "skin", "origin", "angles"}},
      {"TempEntity", {"type"}},
      {"Pause", {"paused"}},
      {"Signon", {"stage"}},
      {"CenterPrint", {"text", "text_raw"}},
      {"KilledMonster", {}},
      {"FoundSecret", {}},
      {"SpawnStaticSound", {"position", "sound", "volume", "attenuation"}},
      {"Intermission", {}},
      {"Finale", {"text", "text_raw"}},
      {"CDTrack", {"from", "to"}},
      {"SellScreen", {}},
      {"CutScene", {"text", "text_raw"}},
      {"SkyBox", {"text", "text_raw"}},
      {"BonusFlash", {}},
      {"Fog", {"density", "red", "green", "blue", "time"}},
      {"SpawnBaseline2",
       {"bits", "entity", "model", "frame", "colormap", "skin", "origin", "angles"}},
      {"SpawnStatic2", {"bits", "model", "frame", "colormap", "skin", "origin", "angles"}},
      {"SpawnStaticSound2", {"position", "sound", "volume", "attenuation"}},
      {"UpdateEntity", {"mask", "entity", "new"}},
  };
  return fields;
}

// The kind a sample is of: the longest kind name its name starts with.
std::string KindOfSample(const std::string& sampleName) {
  std::string kind;
  for (const auto& [name, fields] : FieldsOfKinds()) {
    if (sampleName.starts_with(name) && name.size() > kind.size()) kind = name;
  }
  return kind;
}

// Every sample of the decoder's tables, as a JSON line: one line that parses, of the sample's
// kind and id byte, in block 0, with the kind's fields, and every byte of the message consumed.
TEST(JsonLinesTest, EverySampleIsOneObjectWithItsKindAndFields) {
  for (const auto* samples : {&FixedMessageSamples(), &FlagMessageSamples()}) {
    for (const MessageSample& sample : *samples) {
      SCOPED_TRACE(sample.name);
      const DecodeRun run = DecodeJson(sample.wire, AllSwitches(true), sample.format);
      EXPECT_EQ(run.consumed, static_cast<int64_t>(sample.wire.size()));
      ASSERT_FALSE(run.dump.empty());
      ASSERT_EQ(run.dump.back(), '\n');
      ASSERT_EQ(run.dump.find('\n'), run.dump.size() - 1) << run.dump;
      const Json j = Json::parse(run.dump);
      EXPECT_EQ(j.at("block"), 0);
      EXPECT_EQ(j.at("kind"), KindOfSample(sample.name)) << run.dump;
      EXPECT_EQ(j.at("id"), static_cast<uint8_t>(sample.wire[0]));
      for (const std::string& field : FieldsOfKinds().at(KindOfSample(sample.name))) {
        EXPECT_TRUE(j.contains(field)) << field << " in " << run.dump;
      }
      // With its switch off, nothing.
      DumpSwitches off = AllSwitches(true);
      off[static_cast<size_t>(SwitchOf(static_cast<uint8_t>(sample.wire[0]), sample.format))] =
          false;
      EXPECT_EQ(DecodeJson(sample.wire, off, sample.format).dump, "");
    }
  }
}

// Whole lines: the field names and order, integers as integers, reals as the full double read
// (the text dump rounds them), the fields that a mask or type brings only when it does.
TEST(JsonLinesTest, LinesOfSamples) {
  struct Case {
    std::string wire;
    WireFormat format;
    std::string line;
  };
  const WireFormat fitz = WireFormat::Of(666, 0);
  const Case cases[] = {
      {Bytes({7, 0x00, 0x00, 0x80, 0x3C}), {},
       R"({"block":0,"kind":"Time","id":7,"time":0.015625})"},
      {Bytes({3, 200, 0x00, 0xCA, 0x9A, 0x3B}), {},
       R"({"block":0,"kind":"UpdateStats","id":3,"stat":200,"value":1000000000})"},
      {Bytes({14, 2, 0xFF, 0xFF}), {},
       R"({"block":0,"kind":"UpdateFrags","id":14,"slot":2,"frags":-1})"},
      {Bytes({10, 1, 255, 3}), {},
       R"({"block":0,"kind":"SetAngle","id":10,"angles":[1.40625,358.59375,4.21875]})"},
      {Bytes({11, 0xE7, 0x03, 0, 0, 0x82, 0, 0, 0, 8, 1}) + Text("dm") + Text("maps/a.bsp") +
           Text("*1") + Text("") + Text("x.wav") + Text(""),
       {},
       R"({"block":0,"kind":"ServerInfo","id":11,"version":999,"flags":130,"max_clients":8,)"
       R"("game_type":1,"title":"dm","title_raw":"dm","models":[{"name":"maps/a.bsp",)"
       R"("name_raw":"maps/a.bsp"},{"name":"*1","name_raw":"*1"}],"sounds":[{"name":"x.wav",)"
       R"("name_raw":"x.wav"}]})"},
      {Bytes({11, 15, 0, 0, 0, 1, 0}) + Text("") + Text("") + Text(""), {},
       R"({"block":0,"kind":"ServerInfo","id":11,"version":15,"max_clients":1,"game_type":0,)"
       R"("title":"","title_raw":"","models":[],"sounds":[]})"},
      // PlaySound: volume and attenuation only under their mask bits.
      {Bytes({6, 0x01, 255, 0x23, 0x01, 7, 0x40, 0, 0xF8, 0xFF, 0x04, 0}), {},
       R"({"block":0,"kind":"PlaySound","id":6,"mask":1,"volume":1.0,"entity":36,"channel":3,)"
       R"("sound":7,"position":[8.0,-1.0,0.5]})"},
      // ClientData: the fields of the mask, named as the layout's labels, in wire order.
      {Bytes({15, 0x05, 0x10, 3, 9, 1, 2, 3, 4, 0xE8, 0x03, 5, 6, 7, 8, 9, 10, 11}), {},
       R"({"block":0,"kind":"ClientData","id":15,"mask":4101,"ofsz":3,"ang0":9,)"
       R"("item":67305985,"wfrm":232,"hlth":1283,"ammo":6,"shell":7,"nail":8,"rckt":9,)"
       R"("cell":10,"weap":11})"},
      // UpdateEntity: a long entity, the FitzQuake extension byte, coordinates and angles as read.
      {Bytes({0x83, 0xC5, 0x01, 0x00, 0x01, 0x09, 0xFF, 0xFF, 0x40, 7}), fitz,
       R"({"block":0,"kind":"UpdateEntity","id":131,"mask":115971,"entity":256,"mdlndx":9,)"
       R"("org0":-0.125,"ang0":90.0,"alpha":7,"new":false})"},
      {Bytes({23, 12, 8, 0, 16, 0, 24, 0, 5, 6}), {},
       R"({"block":0,"kind":"TempEntity","id":23,"type":12,"position":[1.0,2.0,3.0],)"
       R"("color_start":5,"color_length":6})"},
      {Bytes({23, 14}), {}, R"({"block":0,"kind":"TempEntity","id":23,"type":14})"},
      {Bytes({43, 0x0C, 1, 2, 3, 4, 8, 0, 0, 16, 0, 0, 24, 0, 0, 9, 10}), fitz,
       R"({"block":0,"kind":"SpawnStatic2","id":43,"bits":12,"model":1,"frame":2,"colormap":3,)"
       R"("skin":4,"origin":[1.0,2.0,3.0],"angles":[0.0,0.0,0.0],"alpha":9,"scale":10})"},
      {Bytes({41, 0, 255, 0, 1, 0xF6, 0xFF}), fitz,
       R"({"block":0,"kind":"Fog","id":41,"density":0,"red":255,"green":0,"blue":1,"time":-0.1})"},
      {Bytes({0}), {}, R"({"block":0,"kind":"Invalid","id":0})"},
      {Bytes({41}), {}, R"({"block":0,"kind":"Invalid","id":41})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeJson(c.wire, AllSwitches(true), c.format).dump, c.line + "\n");
  }
}

// A name with bytes above 127 and control bytes: readable as the Quake character set maps it,
// raw with every byte as the character of its value, and both properly escaped.
TEST(JsonLinesTest, DemoTextsReadableAndRaw) {
  const std::string name = std::string("\xd2\x01\"\\\n\x7f\x12\xff") + "a";
  const DecodeRun run = DecodeJson(Bytes({13, 3}) + Text(name), AllSwitches(true));
  const Json j = Json::parse(run.dump);
  EXPECT_EQ(j.at("name"), "R_\"\\\n<0<a");
  const std::u32string raw = [&] {
    std::u32string chars;
    const std::string utf8 = j.at("name_raw");
    // Decodes the two forms that code points below 256 take in UTF-8.
    for (size_t i = 0; i < utf8.size(); ++i) {
      const auto b = static_cast<uint8_t>(utf8[i]);
      if (b < 0x80) {
        chars.push_back(b);
      } else {
        chars.push_back(static_cast<char32_t>(((b & 0x1F) << 6) |
                                              (static_cast<uint8_t>(utf8[++i]) & 0x3F)));
      }
    }
    return chars;
  }();
  std::string back;
  for (char32_t c : raw) {
    ASSERT_LT(c, 256u);
    back.push_back(static_cast<char>(c));
  }
  EXPECT_EQ(back, name);
  // Control bytes are escaped, so the line holds no byte below 32 but its end.
  for (size_t i = 0; i + 1 < run.dump.size(); ++i) {
    EXPECT_GE(static_cast<uint8_t>(run.dump[i]), 32) << i;
  }
}

// Infinities and NaN, which garbage can hold wherever a float is read, are null; the line parses.
TEST(JsonLinesTest, InfinityAndNanAreNull) {
  const WireFormat floats = WireFormat::Of(999, 0x14);
  struct Case {
    std::string wire;
    WireFormat format;
    std::string line;
  };
  const Case cases[] = {
      {Bytes({7, 0x00, 0x00, 0x80, 0x7F}), {}, R"({"block":0,"kind":"Time","id":7,"time":null})"},
      {Bytes({7, 0x00, 0x00, 0x80, 0xFF}), {}, R"({"block":0,"kind":"Time","id":7,"time":null})"},
      {Bytes({7, 0x01, 0x00, 0xC0, 0x7F}), {}, R"({"block":0,"kind":"Time","id":7,"time":null})"},
      {Bytes({10, 0, 0, 0xC0, 0x7F, 0, 0, 0x80, 0x7F, 0, 0, 0x80, 0x3F}), floats,
       R"({"block":0,"kind":"SetAngle","id":10,"angles":[null,null,1.0]})"},
      {Bytes({0x82, 5, 0, 0, 0x80, 0xFF}), floats,
       R"({"block":0,"kind":"UpdateEntity","id":130,"mask":2,"entity":5,"org0":null,)"
       R"("new":false})"},
  };
  for (const Case& c : cases) {
    const DecodeRun run = DecodeJson(c.wire, AllSwitches(true), c.format);
    EXPECT_EQ(run.dump, c.line + "\n");
    EXPECT_TRUE(Json::accept(run.dump));
  }
}

// The lists of a ServerInfo have no length limit: an object of several MiB is written in pieces,
// and is still one line holding every entry.
TEST(JsonLinesTest, ServerInfoListsOfAnyLength) {
  std::string wire = Bytes({11, 15, 0, 0, 0, 16, 1}) + Text("dm2");
  constexpr int kModels = 60000;
  for (int i = 0; i < kModels; ++i) wire += Text("progs/model" + std::to_string(i) + ".mdl");
  wire += Text("") + Text("s.wav") + Text("");
  const DecodeRun run = DecodeJson(wire, AllSwitches(true));
  EXPECT_EQ(run.consumed, static_cast<int64_t>(wire.size()));
  ASSERT_GT(run.dump.size(), 3u << 20);
  EXPECT_EQ(run.dump.find('\n'), run.dump.size() - 1);
  const Json j = Json::parse(run.dump);
  ASSERT_EQ(j.at("models").size(), static_cast<size_t>(kModels));
  EXPECT_EQ(j.at("models")[kModels - 1].at("name"), "progs/model59999.mdl");
  EXPECT_EQ(j.at("sounds"), Json::parse(R"([{"name":"s.wav","name_raw":"s.wav"}])"));
}

// A demo cut inside a ServerInfo whose line outgrew the writer's room (8 KiB) but not the
// longest line held whole leaves no piece of that line, after the lines before it: the dump
// still ends with a whole line, as it does for every other message cut short.
TEST(JsonLinesTest, AServerInfoCutShortLeavesNoUnfinishedLine) {
  std::string wire = Bytes({11, 15, 0, 0, 0, 16, 1}) + Text("dm2");
  for (int i = 0; i < 600; ++i) {
    wire += Text("progs/a_model_of_the_level_" + std::to_string(i) + ".mdl");
  }
  const std::string before = Bytes({7, 0, 0, 128, 63});  // a Time of 1 s, dumped whole
  for (const size_t cut : {size_t{40}, wire.size() / 2, wire.size() - 1}) {
    SCOPED_TRACE(cut);
    const DecodeRun run = DecodeJson(before + wire.substr(0, cut), AllSwitches(true), {}, false);
    EXPECT_TRUE(run.cutShort);
    EXPECT_EQ(run.dump, "{\"block\":0,\"kind\":\"Time\",\"id\":7,\"time\":1.0}\n");
  }
  // Whole, the line is written, as one line that parses.
  wire += Text("") + Text("");  // the ends of both lists
  const DecodeRun whole = DecodeJson(wire, AllSwitches(true));
  ASSERT_GT(whole.dump.size(), 8192u * 3);
  EXPECT_EQ(whole.dump.find('\n'), whole.dump.size() - 1);
  EXPECT_EQ(Json::parse(whole.dump).at("models").size(), 600u);
}

TEST(JsonLinesTest, FieldKeysComeFromTheLayoutLabels) {
  std::vector<std::string> entity;
  for (const LayoutField& field : kEntityFields) entity.emplace_back(JsonFieldKey(field));
  EXPECT_EQ(entity, (std::vector<std::string>{"mdlndx", "fram", "cmap", "skin", "efx", "org0",
                                              "ang0", "org1", "ang1", "org2", "ang2", "alpha",
                                              "scale", "fram2", "mdlndx2", "lerp"}));
  EXPECT_EQ(JsonFieldKey(kClientDataFields[0]), "ofsz");
  EXPECT_EQ(JsonFieldKey(kClientDataFields[kClientDataFieldCount - 1]), "walpha");
}

// The fast text of reals of 1/32 steps is the text of std::to_chars for every such value below
// 2^15 in magnitude, and gives way for every other value.
TEST(JsonLinesTest, ThirtySecondsAreWrittenAsToCharsWritesThem) {
  char fast[64];
  char plain[64];
  auto same = [&](double value) {
    char* end = PutJsonThirtySeconds(fast, value);
    if (end == nullptr) return false;
    return std::string_view(fast, static_cast<size_t>(end - fast)) ==
           std::string_view(plain, static_cast<size_t>(PutJsonReal(plain, value) - plain));
  };
  for (int32_t steps = -(1 << 20) + 1; steps < (1 << 20); ++steps) {
    if (!same(steps / 32.0)) FAIL() << steps << "/32";
  }
  for (double other : {-0.0, 32768.0, -32768.0, 1e300, 0.1, 1.0 / 64, 5.000001,
                       std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(PutJsonThirtySeconds(fast, other), nullptr) << other;
  }
}

// Likewise the text of 2^-13 steps: every such value of a short angle, every such step below
// 2^20 steps and a sample of the rest below 2^10; above, the shortest text may be shorter than
// the exact decimal, and the fast text gives way.
TEST(JsonLinesTest, EighthThousandthsAreWrittenAsToCharsWritesThem) {
  char fast[64];
  char plain[64];
  auto check = [&](double value) {
    char* end = PutJsonEighthThousandths(fast, value);
    ASSERT_NE(end, nullptr) << value;
    ASSERT_EQ(std::string_view(fast, static_cast<size_t>(end - fast)),
              std::string_view(plain, static_cast<size_t>(PutJsonReal(plain, value) - plain)));
  };
  for (int32_t raw = -32768; raw < 32768; ++raw) check(raw * 360.0 / 65536.0);
  for (int32_t steps = -(1 << 20); steps < (1 << 20); ++steps) check(steps / 8192.0);
  std::mt19937 random(13);
  for (int i = 0; i < 1000000; ++i) {
    check((static_cast<int32_t>(random() % (1u << 24)) - (1 << 23) + 1) / 8192.0);
  }
  for (double other : {-0.0, 1024.0, 18243.9586181640625, 1.0 / 16384, 0.1,
                       std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(PutJsonEighthThousandths(fast, other), nullptr) << other;
  }
}

// Strings are escaped as nlohmann-json escapes them, for every byte of UTF-8 text.
TEST(JsonLinesTest, StringsAreEscapedAsNlohmannJsonDoes) {
  std::string text;
  for (int c = 1; c < 0x80; ++c) text += static_cast<char>(c);
  text += "\xc2\xbb\xe2\x82\xac";
  char out[2048];
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string piece = text.substr(i, text[i] & 0x80 ? std::string::npos : 1);
    EXPECT_EQ(std::string_view(out, static_cast<size_t>(PutJsonString(out, piece) - out)),
              Json(piece).dump());
    if (text[i] & 0x80) break;
  }
}

// Every described kind, written by the test demo writer from its description in every format,
// reads back with the values written: each field under its key, a text readable and raw.
TEST(JsonLinesTest, DescribedKindsReadBackTheValuesWritten) {
  const WireFormat formats[] = {WireFormat{}, WireFormat::Of(666, 0), WireFormat::Of(999, 0x82),
                                WireFormat::Of(999, 0x08 | 0x04), WireFormat::Of(999, 0x10)};
  for (const WireFormat& format : formats) {
    for (const KindDescription& kind : kKindDescriptions) {
      if (!IsKindOf(static_cast<uint8_t>(kind.kind), format.fitzQuake)) continue;
      SCOPED_TRACE(testing::Message() << JsonKindName(kind.kind) << " in " << format.version);
      // Distinct values that every encoding holds exactly: 3, 4, 5, ..., angles in eighths of a
      // turn below a half (a short angle is signed).
      std::vector<double> values;
      Json expected = {{"block", 0}, {"kind", JsonKindName(kind.kind)},
                       {"id", static_cast<int>(kind.kind)}};
      for (size_t i = 0; i < kind.fieldCount; ++i) {
        const FieldDescription& field = kind.fields[i];
        if (field.wire == Wire::Text) {
          expected[std::string(field.key)] = "te\"xt";
          expected[std::string(field.key) + "_raw"] = "te\"xt";
          continue;
        }
        Json triple = Json::array();
        for (size_t n = 0; n < field.count; ++n) {
          const double raw = field.wire == Wire::Angle
                                 ? 45.0 * static_cast<double>((values.size() + 3) % 4)
                                 : static_cast<double>(values.size() + 3);
          const double value = field.divisor != 0 ? raw / field.divisor : raw;
          values.push_back(value);
          triple.push_back(value);
        }
        if (field.count == 3) {
          expected[std::string(field.key)] = triple;
        } else if (IsReal(field)) {
          expected[std::string(field.key)] = values.back();
        } else {
          expected[std::string(field.key)] = static_cast<int>(values.back());
        }
      }
      const std::string wire = demobytes::DescribedMessage(format, kind.kind, values, "te\"xt");
      const DecodeRun run = DecodeJson(wire, AllSwitches(true), format);
      EXPECT_EQ(run.consumed, static_cast<int64_t>(wire.size()));
      ASSERT_TRUE(Json::accept(run.dump)) << run.dump;
      EXPECT_EQ(Json::parse(run.dump), expected);
    }
  }
}

}  // namespace
}  // namespace demotools
