// Which messages of one wire format may be passed over unread, and how long each of those is:
// the tables of the block loop (messages/block_loop.h), a value that the walk of blocks ahead on
// other threads (messages/block_prewalk.h) takes a copy of.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "messages/message_kind.h"
#include "messages/skip_lengths.h"
#include "messages/wire_layout.h"

namespace demotools {

struct SkipTables {
  // The length of the message at `p`, id byte included, when it may be passed over unread, else
  // 0; at least message_lengths::kLongestSkippedMessage bytes from `p` on are loaded.
  int64_t SkippableLength(const uint8_t* p) const;

  // Byte for byte the same tables.
  bool operator==(const SkipTables& other) const {
    return std::memcmp(this, &other, sizeof *this) == 0;
  }

  message_lengths::LengthTables lengths = message_lengths::kQuakeLengths;
  // By id, what a message passed over brings without its second mask byte: the length of a
  // message of fixed length without a dump line or a listener call, 1 for an id that names no
  // kind when those have no dump line, for an UpdateEntity without a dump line the id and
  // lengths.entityLow; 0 for every other. (SetAngle alone, which the table takes, made 8 % of
  // qs999_lqdm2's messages go through the dispatch.)
  std::array<uint8_t, 256> skipBase{};
  // By id, 0xff for an UpdateEntity passed over whose id announces the second mask byte, else 0:
  // which bits of lengths.entityHigh count.
  std::array<uint8_t, 256> skipMore{};
  // By the byte after the id, the length of a PlaySound (its mask byte) and of a TempEntity (its
  // type byte) passed over, id byte included; all 0 where the kind has a dump line or a listener
  // that hears it, and 0 for a type that names no effect; from the parts of
  // messages/message_parts.h (message_lengths::MakeSoundLengths, MakeTempEntityLengths).
  std::array<uint8_t, 256> soundLength{};
  std::array<uint8_t, 256> tempEntityLength{};
  // ClientData has neither a dump line nor a listener that hears it.
  bool skipClientData = false;
  // Time has no dump line but a listener: the walk ahead may note its values.
  bool timeOnlyHeard = false;
  // Message (a print) has no dump line: it is taken where it lies, and handed to the listener
  // when `printHeard`.
  bool printUndumped = false;
  bool printHeard = false;
  // Some kind may be passed over.
  bool skipsAny = false;
  uint8_t padding[3] = {};  // set, so that operator== compares every byte
};
static_assert(sizeof(SkipTables) == sizeof(message_lengths::LengthTables) + 4 * 256 + 8);

inline int64_t SkipTables::SkippableLength(const uint8_t* p) const {
  constexpr uint32_t kExtendMark = message_lengths::kExtendMark;
  const uint8_t id = p[0];
  // One sum for every kind, without a branch on the kind: the bytes the id brings, and for an
  // UpdateEntity whose id announces the second mask byte, the bytes that byte brings. Its table
  // entry carries kExtendMark when FitzQuake's byte of bits 16..23 follows: a test of a value at
  // hand that protocol 15 always passes (a test of the format here, or a branch-free sum of the
  // extension's table, cost protocol 15 some 5 % on bench/run.sh).
  uint32_t length = skipBase[id] + (lengths.entityHigh[p[1]] & skipMore[id]);
  if (length & kExtendMark) {
    length += uint32_t{lengths.entityExtend[p[2]]} - kExtendMark;
  }
  if (length != 0) return length;
  // A sound or an effect without a dump line or a listener that hears it, passed over by its
  // mask or type byte: morvane on OBITS 1.11 times as fast, msgdump on P15 and P999 within the
  // noise (0.95 and 1.00; 4 % and 3 % fewer instructions on dm_lqdm2_bots and qs999_lqdm2)
  // (bench/run.sh -s 256 -r 3 -c, against the tree without them).
  if (id == static_cast<uint8_t>(MessageKind::PlaySound)) return soundLength[p[1]];
  if (id == static_cast<uint8_t>(MessageKind::TempEntity)) return tempEntityLength[p[1]];
  if (id == static_cast<uint8_t>(MessageKind::ClientData) && skipClientData) {
    const uint32_t high = lengths.clientHigh[p[2]];
    int64_t client = 3 + lengths.clientFixed + lengths.clientLow[p[1]] + high;
    if (high & kExtendMark) {  // FitzQuake's byte of bits 16..23
      client += int64_t{lengths.clientExtend[p[3]]} - int64_t{kExtendMark};
      if (p[3] & (kClientDataExtend2 >> 16)) client += lengths.clientExtend2[p[4]];
    }
    return client;
  }
  return 0;
}

}  // namespace demotools
