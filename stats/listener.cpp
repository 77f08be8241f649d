/*
 * Passes the decoder's messages on to the game state first and then to the item and recorder
 * trackers, either of which may be null. The state's clock runs across levels, while the trackers
 * are given levelTime_, the raw time within the current level. Sounds, status and damage stop at
 * the cutoff; views and baselines do not.
 */
#include "stats/listener.h"

#include "stats/classifier.h"
#include "stats/levels.h"
#include "stats/scoreboard.h"

namespace analyzer {

void AnalyzerListener::OnPrint(std::string_view text) {
  ClassifyTellingItems([&] { classifier_.OnPrint(text); });
}

// Walks the events appended since `last`, so the tail has to be taken before the classifier runs.
// One completed line or several may have been booked by then.
void AnalyzerListener::TellItemsAfter(const KillEvent* last) {
  if (state_.killLog.tail == last) return;
  for (const KillEvent* e = last->next; e != nullptr; e = e->next) {
    if (IsTeamKill(*e)) continue;  // the line names no victim
    // Killer 0 means that nobody else is credited, so only the victim is told.
    if (e->killer == 0) {
      items_->Death(state_.names[e->victim], levelTime_);
    } else {
      items_->Kill(state_.names[e->killer], state_.names[e->victim], levelTime_);
    }
  }
}

void AnalyzerListener::OnServerInfo(int32_t version, uint8_t maxClients, uint8_t gameType,
                                    std::string_view title, std::string_view mapFile) {
  BeginLevel(state_, version, maxClients, gameType, title, mapFile);
  if (items_ != nullptr) {
    // Needs the old level's final time, so levelTime_ is set to 0 only at the end of this method.
    items_->EndLevel(levelTime_);
    items_->BeginLevel(maxClients);
  }
  if (recorder_ != nullptr) recorder_->BeginLevel(maxClients);
  levelTime_ = 0;
}

void AnalyzerListener::OnServerListEntry(demotools::ServerList list, std::string_view name) {
  if (items_ == nullptr) return;
  // Any list other than Models is taken as sounds.
  if (list == demotools::ServerList::Models) {
    items_->AddModel(name);
  } else {
    items_->AddSound(name);
  }
}

void AnalyzerListener::OnPlaySound(uint32_t entity, uint32_t /*channel*/, uint32_t sound,
                                   const demotools::Triple& position) {
  if (items_ == nullptr || PastCutoff(state_)) return;
  // The level's own scoreboard: the game's client clears it at every ServerInfo.
  if (state_.levels.empty()) return;
  const Pickup* pickup =
      items_->Sound({static_cast<int32_t>(entity), static_cast<int32_t>(sound), position,
                     levelTime_},
                    state_.levels.back().scoreboard);
  // A null result means that the sound gave no pickup to record. Because of the return above, the
  // recorder hears of pickups only when there is an item tracker too.
  if (pickup != nullptr && recorder_ != nullptr) {
    recorder_->Pickup(static_cast<int32_t>(entity), pickup->item);
  }
}

void AnalyzerListener::OnSetView(uint32_t entity) {
  if (recorder_ == nullptr || state_.levels.empty()) return;
  recorder_->SetView(static_cast<int32_t>(entity), state_.levels.back().scoreboard);
}

void AnalyzerListener::OnClientData(const demotools::ClientStatus& status) {
  if (recorder_ != nullptr && !PastCutoff(state_)) recorder_->Status(status, levelTime_);
}

void AnalyzerListener::OnDamage(uint8_t armor, uint8_t blood) {
  if (recorder_ != nullptr && !PastCutoff(state_)) recorder_->Damage(armor, blood);
}

void AnalyzerListener::OnBaseline(uint32_t entity, int32_t model, uint8_t skin,
                                  const demotools::Triple& origin) {
  if (items_ != nullptr) items_->Baseline(static_cast<int32_t>(entity), model, skin, origin);
}

void AnalyzerListener::FinishItems() {
  // The tracker may get EndLevel more than once for a level: at the match end, and again here or
  // at the next ServerInfo.
  if (items_ != nullptr) items_->EndLevel(levelTime_);
}

void AnalyzerListener::OnMatchEnd(demotools::MessageKind kind) {
  // Any kind other than Finale counts as an intermission. EndMatch keeps the first ending of a
  // level.
  EndMatch(state_, kind == demotools::MessageKind::Finale ? MatchEnd::kFinale
                                                           : MatchEnd::kIntermission);
  // No powerup lasts past the match.
  if (items_ != nullptr) items_->EndLevel(levelTime_);
}

void AnalyzerListener::OnUpdateName(uint8_t slot, std::string_view name) {
  SetClientName(state_, slot, name);
  // The recorder gets names by slot as well; frags and colours go to the state alone.
  if (recorder_ != nullptr) recorder_->NameSlot(slot, name);
}

void AnalyzerListener::OnUpdateFrags(uint8_t slot, int16_t frags) {
  SetClientFrags(state_, slot, frags);
}

void AnalyzerListener::OnUpdateColors(uint8_t slot, uint8_t colors) {
  SetClientColors(state_, slot, colors);
}

}  // namespace analyzer
