// Test helpers of the message decoder: sample messages with their dump text, and runs of the
// decoder over bytes held in memory.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "demo/reader.h"
#include "messages/block_loop.h"
#include "messages/decoder.h"
#include "messages/json_lines.h"
#include "support/files.h"
#include "support/run_end.h"

namespace demotools {

// One message on the wire (id byte first) and the dump text it gives with its switch on, read in
// the format of a level (protocol 15 unless given).
struct MessageSample {
  std::string name;
  std::string wire;
  std::string dump;
  WireFormat format = {};
};

// The samples of the fixed-layout kinds (described_messages_test.cpp).
const std::vector<MessageSample>& FixedMessageSamples();
// The samples of the mask- and type-driven kinds (flag_messages_test.cpp).
const std::vector<MessageSample>& FlagMessageSamples();

// Raw bytes given as numbers 0..255.
inline std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes.push_back(static_cast<char>(v));
  return bytes;
}

// A zero-terminated text.
inline std::string Text(std::string_view text) {
  std::string bytes(text);
  bytes.push_back('\0');
  return bytes;
}

inline DumpSwitches AllSwitches(bool on) {
  DumpSwitches switches;
  switches.fill(on);
  return switches;
}

// The switch that governs the message whose id byte is `id` in `format`.
inline int SwitchOf(uint8_t id, const WireFormat& format = {}) {
  if (id >= 128) return kUpdateEntitySwitch;
  if (id == 34) return kCutSceneSwitch;
  if (format.fitzQuake && (id == 37 || (id >= 40 && id <= 44))) return id;
  if (id == 0 || id == 21 || id > 33) return kInvalidIdSwitch;
  return id;
}

// What a run of the decoder left behind.
struct DecodeRun {
  std::string dump;
  int64_t consumed = 0;  // bytes the reader handed out, id bytes included
  int messages = 0;
  bool cutShort = false;  // a message ran past the bytes (what was dumped before it is kept)
};

// Dispatches messages from `wire` until its bytes are used up, or only the first when `oneOnly`;
// the messages are read in `format` and the dump is written in `view`.
inline DecodeRun Decode(std::string_view wire, const DumpSwitches& switches,
                        MessageListener* listener = nullptr, bool oneOnly = true,
                        const WireFormat& format = {}, TextView view = TextView::kCodePage437) {
  MemorySource source(wire);
  DemoReader reader(source, static_cast<int64_t>(wire.size()), "sample");
  reader.LoadNextChunk();
  StringSink sink;
  TextOutput output(sink, "dump", view);
  MessageDecoder decoder(reader, output, switches, listener);
  decoder.SetFormat(format);
  DecodeRun run;
  do {
    decoder.DispatchMessage(reader.ReadChar());
    ++run.messages;
  } while (!oneOnly && reader.blockConsumed() < static_cast<int64_t>(wire.size()));
  output.Flush();
  run.dump = sink.bytes;
  run.consumed = reader.blockConsumed();
  return run;
}

// Dispatches the one message of `wire`, or with `oneOnly` false every message until its bytes are
// used up or one runs past them (`cutShort`, the dump flushed as a demo that ends early leaves
// it), read in `format`, with the dump written as JSON lines (block 0: no block was announced).
inline DecodeRun DecodeJson(std::string_view wire, const DumpSwitches& switches,
                            const WireFormat& format = {}, bool oneOnly = true) {
  MemorySource source(wire);
  DemoReader reader(source, static_cast<int64_t>(wire.size()), "sample");
  reader.LoadNextChunk();
  StringSink sink;
  TextOutput output(sink, "dump");
  JsonLines json(output);
  MessageDecoder decoder(reader, output, switches, nullptr, &json);
  decoder.SetFormat(format);
  DecodeRun run;
  try {
    do {
      decoder.DispatchMessage(reader.ReadChar());
      ++run.messages;
    } while (!oneOnly && reader.blockConsumed() < static_cast<int64_t>(wire.size()));
  } catch (const RuntimeError&) {
    if (oneOnly) throw;
    run.cutShort = true;
  }
  output.Flush();
  run.dump = sink.bytes;
  run.consumed = reader.blockConsumed();
  return run;
}

// How a sample is put before the decoder's block loop: alone, so that every field is read through
// the reader, or followed by enough bytes that the loop measures or dumps it where it lies.
enum class Placing { Alone, Padded };

// Decodes `wire` as the messages of one block (its size that of `wire`) through the block loop,
// in `format`, for `listener` when there is one.
inline DecodeRun DecodeBlock(std::string_view wire, const DumpSwitches& switches, Placing placing,
                             const WireFormat& format = {}, MessageListener* listener = nullptr) {
  std::string block(16, '\0');
  const auto size = static_cast<uint32_t>(wire.size());
  for (int i = 0; i < 4; ++i) block[static_cast<size_t>(i)] = static_cast<char>(size >> (8 * i));
  block.append(wire);
  // Zero bytes: the next block's size is 0, so nothing of it is taken ahead.
  if (placing == Placing::Padded) block.append(64, '\0');
  MemorySource source(block);
  DemoReader reader(source, static_cast<int64_t>(block.size()), "sample");
  reader.LoadNextChunk();
  StringSink sink;
  TextOutput output(sink, "dump");
  MessageDecoder decoder(reader, output, switches, listener);
  decoder.SetFormat(format);
  BlockLoop loop(decoder);
  const BlockHeader header = reader.ReadBlockHeader();
  loop.DecodeBlockMessages(header.blockSize, [] {});
  output.Flush();
  DecodeRun run;
  run.dump = sink.bytes;
  run.consumed = reader.blockConsumed();
  return run;
}

}  // namespace demotools
