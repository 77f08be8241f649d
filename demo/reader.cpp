/*
 * Keeps a window of loaded bytes, from pos_ to end_, over one chunk at a time, and refills it from
 * the source into the reader's own buffer or, while feed_ is set, from the feed's memory. The
 * readers that find too few bytes in the window end up here to cross into the next chunk. File
 * offsets are derived from chunkStart_ and the window pointers, so these have to change together.
 */
#include "demo/reader.h"

#include <algorithm>
#include <cerrno>

#include "support/run_end.h"

namespace demotools {

DemoReader::DemoReader(ByteSource& source, int64_t fileSize, std::string location)
    : source_(source),
      fileSize_(fileSize),
      location_(std::move(location)),
      buffer_(new uint8_t[kChunkSize]),
      base_(buffer_.get()),
      pos_(buffer_.get()),
      end_(buffer_.get()) {}

void DemoReader::LoadNextChunk() { LoadChunk(true); }

void DemoReader::TakeChunksFrom(ChunkFeed* feed) { feed_ = feed; }

void DemoReader::StopFeed() {
  if (feed_ == nullptr) return;
  // Must come before the pointers are reset, since totalConsumed() is computed from them.
  chunkStart_ = totalConsumed();
  base_ = pos_ = end_ = buffer_.get();
  feed_ = nullptr;
}

int64_t DemoReader::LoadFedChunk(bool endIsError) {
  ++chunkCount_;
  // bytesRead() is the offset where the previous chunk ended, so fed chunks need no fixed size; it
  // has to be read while the old pointers still stand.
  chunkStart_ = bytesRead();
  base_ = pos_ = end_ = buffer_.get();
  if (chunkStart_ >= fileSize_) {
    if (endIsError) FailRead();
    return 0;
  }
  const ChunkFeed::Chunk chunk = feed_->NextChunk();
  if (chunk.error == ChunkFeed::kShortRead) FailRead();
  if (chunk.error != 0) FailRunBecause(kDiskReadError, "read " + location_, chunk.error);
  if (chunk.size <= 0) FailRead();
  base_ = pos_ = chunk.data;
  end_ = chunk.data + chunk.size;
  return chunk.size;
}

int64_t DemoReader::LoadChunk(bool endIsError) {
  if (feed_ != nullptr) return LoadFedChunk(endIsError);
  ++chunkCount_;
  chunkStart_ = (chunkCount_ - 1) * kChunkSize;
  const bool sizeKnown = fileSize_ >= 0;
  int64_t bytes = kChunkSize;
  // For a file of 70000 bytes the third chunk starts at 65536 and asks for 4464.
  if (sizeKnown && chunkCount_ * kChunkSize > fileSize_) bytes = fileSize_ - chunkStart_;
  // Until the chunk is loaded nothing of it has been handed out.
  pos_ = end_ = buffer_.get();
  if (bytes <= 0) {
    if (endIsError) FailRead();
    return 0;
  }
  const int64_t got = source_.Read(buffer_.get(), bytes);
  if (got < 0) FailRunBecause(kDiskReadError, "read " + location_, errno);
  if (!sizeKnown && got < bytes) fileSize_ = chunkStart_ + got;  // the end has come
  if (sizeKnown && got != bytes) FailRead();
  if (got == 0 && endIsError) FailRead();
  end_ = buffer_.get() + got;
  return got;
}

void DemoReader::ReadStraddling(uint8_t* out, int n) {
  int have = static_cast<int>(end_ - pos_);
  // The head is saved first because loading from the source overwrites the same buffer.
  std::memcpy(out, pos_, static_cast<size_t>(have));
  pos_ = end_;
  LoadNextChunk();
  int rest = n - have;
  if (end_ - pos_ < rest) FailRead();
  std::memcpy(out + have, pos_, static_cast<size_t>(rest));
  pos_ += rest;
}

BlockHeader DemoReader::ReadStraddlingBlockHeader() {
  BlockHeader header;
  header.blockSize = ReadLong();
  for (double& angle : header.viewAngles) angle = DecodeFloat(ReadWord());
  blockStart_ = totalConsumed();
  return header;
}

void DemoReader::ReadString(std::string& text) {
  text.clear();
  for (;;) {
    if (pos_ == end_) LoadNextChunk();
    const uint8_t* zero =
        static_cast<const uint8_t*>(std::memchr(pos_, 0, static_cast<size_t>(end_ - pos_)));
    const uint8_t* stop = zero ? zero : end_;
    // Once 255 characters are kept, room is 0 and nothing more is appended, but pos_ still moves
    // on to the zero byte.
    size_t room = kMaxTextLength - text.size();
    size_t take = std::min(room, static_cast<size_t>(stop - pos_));
    text.append(reinterpret_cast<const char*>(pos_), take);
    if (zero) {
      pos_ = zero + 1;
      return;
    }
    pos_ = end_;
  }
}

void DemoReader::FailRead() const { FailRun(kDiskReadError, "read " + location_); }

}  // namespace demotools
