// Writes the example deathmatch demo DUEL1.dem: five minutes of a four-player game on one server,
// one block per second of game time. Every weapon kind shows up (gibs, lightning discharges and
// telefrags included), several kinds of suicide (a reverse telefrag among them), same-second
// multi-kills and long streaks. The game is scripted and the rest is drawn from a fixed-seed
// generator, so the file comes out the same byte for byte on every run.
//
// Usage: make_example_demo OUTPUT.dem

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "examples/demo_bytes.h"

namespace {

using namespace demobytes;

constexpr int kGameSeconds = 300;

// The players, by their scoreboard index; the recording client watches player 0.
constexpr std::string_view kPlayers[] = {"Ranger", "Vex", "Reaper3Bot", "Quadzilla"};
constexpr int kPlayerCount = 4;

// How often each player wins a fight, out of 11.
constexpr int kSkill[kPlayerCount] = {3, 2, 2, 4};

// A fixed-seed linear congruential generator, so the game is the same on every run.
class Dice {
 public:
  // A number in 0..n-1.
  int Roll(int n) {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ >> 16) % static_cast<uint32_t>(n));
  }

 private:
  uint32_t state_ = 20240601u;
};

// One death as it happened.
struct Death {
  int victim = 0;
  int killer = -1;  // -1 when nobody else was involved
  std::vector<std::string> pieces;
};

// The deaths of the game, by the second of game time they happen in.
using Game = std::map<int, std::vector<Death>>;

void Kill(Game& game, int second, int killer, KillWording how, int victim) {
  game[second].push_back({victim, killer, KillPieces(kPlayers[victim], how, kPlayers[killer])});
}

void Suicide(Game& game, int second, int victim, std::string_view phrase) {
  game[second].push_back({victim, -1, SuicidePieces(kPlayers[victim], phrase)});
}

// The scripted moments that every example game must have.
void ScriptHighlights(Game& game) {
  Kill(game, 12, 0, kAxe, 1);
  Kill(game, 19, 2, kShotgun, 0);
  Kill(game, 27, 1, kDoubleBarrel, 2);
  Suicide(game, 33, 2, " tries to put the pin back in");
  Kill(game, 42, 3, kRocket, 0);  // a triple kill, the last one gibbed
  Kill(game, 42, 3, kRocket, 1);
  Kill(game, 42, 3, kRocketGib, 2);
  Kill(game, 61, 0, kTelefrag, 1);
  Kill(game, 75, 1, kPerforator, 3);
  Kill(game, 88, 1, kGrenade, 0);  // a double kill with grenades
  Kill(game, 88, 1, kGrenadeGib, 2);
  Suicide(game, 97, 3, " becomes bored with life");
  Kill(game, 104, 2, kNailgun, 1);
  game[120].push_back({2, -1, ReverseTelefragPieces(kPlayers[2])});
  Kill(game, 133, 0, kDischarge, 3);
  Suicide(game, 133, 0, " discharges into the water.");
  Kill(game, 150, 3, kLightning, 0);  // four in one second
  Kill(game, 150, 3, kLightning, 1);
  Kill(game, 150, 3, kLightning, 2);
  Kill(game, 150, 3, kDischarge, 1);
  Suicide(game, 171, 1, " sleeps with the fishes");
  Kill(game, 200, 3, kTelefrag, 0);
  Suicide(game, 222, 0, " fell to his death");
  Kill(game, 240, 2, kGrenadeGib, 3);
  Suicide(game, 255, 1, " burst into flames");
  Kill(game, 268, 0, kRocket, 3);  // a double kill across two rocket kinds
  Kill(game, 268, 0, kRocketGib, 2);
  Suicide(game, 289, 3, " visits the Volcano God");
}

// The everyday fights between the highlights: about one death every four seconds.
void PlayOut(Game& game, Dice& dice) {
  static constexpr KillWording kCommon[] = {kRocket, kRocket,    kRocket,    kRocketGib,
                                            kGrenade, kGrenadeGib, kNailgun, kPerforator,
                                            kShotgun, kDoubleBarrel, kLightning, kLightning};
  for (int second = 5; second < kGameSeconds; ++second) {
    if (game.count(second) != 0 || dice.Roll(4) != 0) continue;
    int roll = dice.Roll(11);
    int killer = 0;
    while (roll >= kSkill[killer]) roll -= kSkill[killer++];
    const int victim = (killer + 1 + dice.Roll(kPlayerCount - 1)) % kPlayerCount;
    Kill(game, second, killer, kCommon[dice.Roll(12)], victim);
  }
}

// The connection: server greeting, music, camera, the players' names, colours and frags.
Bytes Greeting() {
  Bytes messages = ServerInfo(15, kPlayerCount, 1, "The Abandoned Base",
                              {"maps/dm3.bsp", "progs/player.mdl", "progs/eyes.mdl",
                               "progs/h_player.mdl", "progs/rocket.mdl", "progs/grenade.mdl",
                               "progs/missile.mdl", "progs/spike.mdl", "progs/bolt.mdl"},
                              {"weapons/r_exp3.wav", "weapons/rocket1i.wav", "weapons/grenade.wav",
                               "weapons/lhit.wav", "player/gib.wav", "player/tornoff2.wav",
                               "player/teledth1.wav", "misc/r_tele1.wav"});
  messages += CdTrack(2, 2) + SetView(1) + Signon(1) + StuffText("reconnect\n") + Signon(2);
  for (int player = 0; player < kPlayerCount; ++player) {
    const auto index = static_cast<uint8_t>(player);
    messages += UpdateName(index, kPlayers[player]) +
                UpdateColors(index, static_cast<uint8_t>(player * 0x11 + 0x40)) +
                UpdateFrags(index, 0);
  }
  messages += Signon(3) + Time(0.0f);
  for (std::string_view player : kPlayers) {
    messages += Print(std::string(player) + " entered the game\n");
  }
  return messages;
}

Bytes WriteGame(const Game& game) {
  Bytes demo(kHeaderLine);
  demo += Block(Greeting());
  int frags[kPlayerCount] = {};
  int health = 100;
  for (int second = 1; second <= kGameSeconds; ++second) {
    // Game time runs a little ahead of the whole second, as a server's frames do.
    Bytes messages = Time(static_cast<float>(second) + 0.125f * static_cast<float>(second % 8));
    const auto deaths = game.find(second);
    if (deaths != game.end()) {
      for (const Death& death : deaths->second) {
        messages += Prints(death.pieces);
        int& score = frags[death.killer >= 0 ? death.killer : death.victim];
        score += death.killer >= 0 ? 1 : -1;
        const auto index = static_cast<uint8_t>(death.killer >= 0 ? death.killer : death.victim);
        messages += UpdateFrags(index, static_cast<int16_t>(score));
        if (death.victim == 0) health = 100;
      }
    }
    if (second % 5 == 0) {
      health = health > 30 ? health - 17 : 100;
      messages += UpdateStats(0, health);
    }
    if (second % 10 == 0) messages += NoOp();
    const ViewAngles view{static_cast<float>(second % 16) - 8.0f,
                          static_cast<float>((second * 23) % 360), 0.0f};
    demo += Block(messages, view);
  }
  return demo;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_example_demo OUTPUT.dem\n", stderr);
    return 2;
  }
  Game game;
  ScriptHighlights(game);
  Dice dice;
  PlayOut(game, dice);
  const Bytes demo = WriteGame(game);

  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(demo.data(), 1, demo.size(), file) == demo.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
