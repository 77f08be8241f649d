// Writes the demos that the browser test opens as HTML pages, each showing one shape of game a
// page has to hold: one player alone, a crowd of 18, two levels, a demo cut inside a block,
// names that are HTML markup, and names of Quake glyph bytes above 127.
//
// Usage: make_html_demos DIRECTORY   (writes SOLO.dem, CROWD.dem, LEVELS.dem, CUT.dem,
//                                     HOSTILE.dem and GLYPHS.dem there)

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/demo_writer.h"

namespace {

using namespace demobytes;

// A game on one server: the greeting of its level with the players on the scoreboard, then one
// block per scripted line at its time.
struct Game {
  std::vector<std::string> players;
  std::vector<Bytes> blocks;

  // The level's greeting, and every player named on the scoreboard with zero frags.
  void StartLevel(const char* title, const char* mapFile, float time) {
    Bytes messages = Time(time) + ServerInfo(15, 16, 1, title, {mapFile, "progs/player.mdl"},
                                             {"weapons/r_exp3.wav"}) +
                     Signon(1);
    for (size_t i = 0; i < players.size() && i < 16; ++i) {
      messages += UpdateName(static_cast<uint8_t>(i), players[i]) +
                  UpdateFrags(static_cast<uint8_t>(i), 0) +
                  UpdateColors(static_cast<uint8_t>(i), static_cast<uint8_t>(i * 17));
    }
    blocks.push_back(messages);
  }
  void Kill(float time, size_t killer, KillWording how, size_t victim) {
    blocks.push_back(Time(time) + Prints(KillPieces(players[victim], how, players[killer])));
  }
  void Suicide(float time, size_t victim, const char* phrase) {
    blocks.push_back(Time(time) + Prints(SuicidePieces(players[victim], phrase)));
  }
  // The scoreboard's frags of the given players, in a block at `time`.
  void Frags(float time, const std::vector<std::pair<size_t, int16_t>>& frags) {
    Bytes messages = Time(time);
    for (const auto& [player, value] : frags) {
      messages += UpdateFrags(static_cast<uint8_t>(player), value);
    }
    blocks.push_back(messages);
  }
  Bytes Demo() const { return DemoOfBlocks(blocks); }
};

// One player who only ever kills himself, over two and a half minutes.
Bytes SoloDemo() {
  Game game{{"Lonely"}, {}};
  game.StartLevel("The Necropolis", "maps/e1m3.bsp", 0.5f);
  game.Suicide(12.5f, 0, " fell to his death");
  game.Suicide(70.5f, 0, " becomes bored with life");
  game.Suicide(71.5f, 0, " tries to put the pin back in");
  game.Frags(150.5f, {{0, -3}});
  return game.Demo();
}

// Eighteen players, more than the scoreboard's sixteen slots, over eight minutes: every player
// kills the next one around the circle, a few with weapons in a row and a few suicides.
Bytes CrowdDemo() {
  Game game;
  const char* const names[] = {"Ranger", "Vex", "Quadzilla", "Reaper3Bot", "Grunt", "Shambler",
                               "Ogre", "Fiend", "Vore", "Zombie", "Knight", "Enforcer",
                               "Scrag", "Spawn", "Rotfish", "Chthon", "Shub", "Dog"};
  for (const char* name : names) game.players.emplace_back(name);
  game.StartLevel("The Dismal Oubliette", "maps/dm6.bsp", 0.5f);
  const KillWording weapons[] = {kShotgun, kNailgun, kRocket, kLightning, kGrenade,
                                 kDoubleBarrel, kRocketGib, kPerforator, kAxe};
  const size_t count = game.players.size();
  float time = 3.5f;
  for (size_t round = 0; round < 6; ++round) {
    for (size_t killer = 0; killer < count; ++killer) {
      const size_t victim = (killer + 1 + round % 3) % count;
      game.Kill(time, killer, weapons[(killer + round) % 9], victim);
      time += 4.0f;
    }
    game.Suicide(time, round * 3 % count, " blew up");
    time += 1.0f;
  }
  game.Kill(time, 2, kTelefrag, 7);
  game.Frags(480.5f, {{0, 6}, {1, 6}, {2, 7}});
  return game.Demo();
}

// Two levels: a duel on the first map, then the server moves to the next map where the game clock
// starts again near 1 second.
Bytes LevelsDemo() {
  Game game{{"Alice", "Bob"}, {}};
  game.StartLevel("The Abandoned Base", "maps/dm3.bsp", 0.5f);
  game.Kill(20.5f, 0, kRocket, 1);
  game.Kill(45.5f, 1, kShotgun, 0);
  game.Kill(80.5f, 0, kLightning, 1);
  game.Kill(81.5f, 0, kRocketGib, 1);
  game.Suicide(100.5f, 1, " tried to leave");
  game.Frags(120.5f, {{0, 3}, {1, 0}});
  game.StartLevel("Introduction", "maps/start.bsp", 1.0f);
  game.Kill(5.5f, 1, kAxe, 0);
  game.Frags(11.5f, {{0, 3}, {1, 1}});
  return game.Demo();
}

// A short duel whose last block is cut off in the middle of its messages.
Bytes CutDemo() {
  Game game{{"Alice", "Bob"}, {}};
  game.StartLevel("Place of Two Deaths", "maps/dm1.bsp", 0.5f);
  game.Kill(10.5f, 0, kNailgun, 1);
  game.Kill(25.5f, 1, kRocket, 0);
  game.Kill(40.5f, 0, kNailgun, 1);
  game.Kill(55.5f, 0, kGrenade, 1);
  Bytes demo = game.Demo();
  return demo.substr(0, demo.size() - 9);
}

// Players whose names are markup that would run a script if a page put them in unescaped, and a
// map title that would close the page's title.
Bytes HostileDemo() {
  Game game{{"<script>alert(1)</script>", "\"><img src=x onerror=window.__pwned=1>",
             "'><svg onload=window.__pwned=2>", "&amp;&lt;"},
            {}};
  game.StartLevel("</title><script>window.__pwned=3</script>", "maps/<b>x</b>.bsp", 0.5f);
  game.Kill(10.5f, 0, kRocket, 1);
  game.Kill(20.5f, 1, kShotgun, 2);
  game.Kill(30.5f, 2, kLightning, 3);
  game.Kill(40.5f, 3, kAxe, 0);
  game.Suicide(50.5f, 1, " tries to put the pin back in");
  game.Frags(60.5f, {{0, 1}, {1, 0}, {2, 1}, {3, 1}});
  return game.Demo();
}

// Names in the Quake font's coloured glyphs (bytes above 127) and its special glyphs (below 32).
Bytes GlyphsDemo() {
  // "Red" in coloured letters; "[Vex]" in the font's brackets; a name of dots and a slider.
  Game game{{"\xD2\xE5\xE4", "\x10Vex\x11", "\x1D\x1E\x1F\x85\x8E", "Caf\xE9\x7F"}, {}};
  game.StartLevel("\xC4\xE5\xE1\xE4 End", "maps/e4m7.bsp", 0.5f);
  game.Kill(15.5f, 0, kRocket, 1);
  game.Kill(30.5f, 1, kNailgun, 2);
  game.Kill(45.5f, 2, kAxe, 3);
  game.Kill(60.5f, 3, kGrenadeGib, 0);
  game.Kill(75.5f, 0, kDischarge, 2);
  game.Frags(90.5f, {{0, 2}, {1, 1}, {2, 1}, {3, 1}});
  return game.Demo();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_html_demos DIRECTORY\n");
    return 2;
  }
  const std::string dir = argv[1];
  const struct {
    const char* name;
    Bytes bytes;
  } demos[] = {
      {"SOLO.dem", SoloDemo()},       {"CROWD.dem", CrowdDemo()}, {"LEVELS.dem", LevelsDemo()},
      {"CUT.dem", CutDemo()},         {"HOSTILE.dem", HostileDemo()},
      {"GLYPHS.dem", GlyphsDemo()},
  };
  for (const auto& demo : demos) {
    if (!WriteDemoFile(dir + "/" + demo.name, demo.bytes)) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), demo.name);
      return 1;
    }
  }
  return 0;
}
