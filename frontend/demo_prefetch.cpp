#include "frontend/demo_prefetch.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "frontend/console.h"
#include "messages/lane_prewalk.h"
#include "support/coding.h"

namespace demotools {

namespace {

// Larger block sizes end the chain: no demo's block is that long.
constexpr int64_t kLongestFollowedBlock = int64_t{1} << 30;
// Blocks of a window that are walked (CountWholeBlocks counts up to 65535).
constexpr size_t kMostBlocksOfWindow = 65535;

// The file offset of the header after the block whose header is at `at`, its size `blockSize`;
// -2 when that is not a block's size.
int64_t NextBlockAfter(int64_t at, int32_t blockSize) {
  if (blockSize <= 0 || blockSize > kLongestFollowedBlock) return -2;
  return at + 16 + blockSize;
}

PrefetchSettings DefaultSettings() {
  PrefetchSettings settings;
  const unsigned processors = std::thread::hardware_concurrency();
  settings.walkers = static_cast<int>(std::clamp(processors > 2 ? processors - 2 : 0u, 0u, 8u));
  if (const char* walkers = std::getenv("MORVANE_WALKERS"); walkers != nullptr && *walkers) {
    settings.walkers = std::clamp(std::atoi(walkers), 0, 16);
  }
  // Windows of 256 KiB: 512 KiB windows made the scans 1.23 times as fast while one ring served
  // every thread, but nothing once each thread read into windows of its own (bench/run.sh -s 256
  // -r 7 -c, load 6 on 15 processors: morvane 1.05 on OBITS, 0.99 on P15, 0.96 on P666, 1.01 on
  // P999; msgdump P666 1.00), for a third more memory.
  settings.windowBytes = 8 * kChunkSize;
  settings.windows = 2 * settings.walkers + 4;
  settings.minimumDemoSize = 8 << 20;
  return settings;
}

}  // namespace

PrefetchSettings& DemoPrefetchSettings() {
  static PrefetchSettings settings = DefaultSettings();
  return settings;
}

DemoPrefetch::DemoPrefetch(ByteSource& source, int64_t fileSize, const PrefetchSettings& settings)
    : source_(source),
      fileSize_(fileSize),
      windowBytes_(std::max<int64_t>(settings.windowBytes / kChunkSize, 1) * kChunkSize),
      threadCount_(std::max(settings.walkers, 1)),
      windowsOfThread_(std::max((settings.windows + threadCount_ - 1) / threadCount_, 2)),
      windows_(static_cast<size_t>(threadCount_ * windowsOfThread_)) {
  for (Window& window : windows_) {
    window.bytes.reset(new uint8_t[static_cast<size_t>(windowBytes_)]);
  }
  uint8_t probe = 0;
  readsAtOnce_ = source_.ReadAt(&probe, 0, 0) != ByteSource::kCannotReadAt;
  readEnd_ = (fileSize_ + windowBytes_ - 1) / windowBytes_;
  // The stop signals go to the scan's thread, which polls for them, not to these.
  sigset_t blocked;
  sigset_t before;
  sigemptyset(&blocked);
  for (int signal : kStopSignals) sigaddset(&blocked, signal);
  sigaddset(&blocked, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &blocked, &before);
  try {
    for (int i = 0; i < threadCount_; ++i) {
      threads_.emplace_back([this, i] { Work(i); });
    }
  } catch (...) {
    // A thread the system would not start: those started stop, and the caller reads plainly.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    Stop();
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void DemoPrefetch::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  followed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

DemoPrefetch::~DemoPrefetch() { Stop(); }

bool DemoPrefetch::ReadWindow(Window& window, Chunk& failure, std::exception_ptr& thrown) {
  const int64_t size = std::min(windowBytes_, fileSize_ - window.offset);
  window.size = 0;
  while (window.size < size) {
    const int64_t request = std::min(kChunkSize, size - window.size);
    uint8_t* const into = window.bytes.get() + window.size;
    int64_t got = 0;
    try {
      got = readsAtOnce_ ? source_.ReadAt(into, request, window.offset + window.size)
                         : source_.Read(into, request);
    } catch (...) {
      thrown = std::current_exception();
      return false;
    }
    if (got < 0) {
      failure.error = errno != 0 ? errno : EIO;
      return false;
    }
    if (got != request) {
      failure.error = kShortRead;
      return false;
    }
    window.size += got;
  }
  return true;
}

uint8_t DemoPrefetch::ByteAt(const Window& window, int64_t at) const {
  if (at >= window.offset) return window.bytes[static_cast<size_t>(at - window.offset)];
  return tail_[16 - (tailEnd_ - at)];
}

void DemoPrefetch::FollowBlocks(Window& window) {
  const int64_t end = window.offset + window.size;
  if (nextBlock_ == -1) {
    const auto* lineEnd = static_cast<const uint8_t*>(
        std::memchr(window.bytes.get(), kHeaderLineEnd, static_cast<size_t>(window.size)));
    if (lineEnd != nullptr) nextBlock_ = window.offset + (lineEnd - window.bytes.get()) + 1;
  }
  int64_t at = nextBlock_;
  // A header whose size began in the window before.
  if (at >= 0 && at < window.offset && at + 4 <= end) {
    uint8_t sizeBytes[4];
    for (int i = 0; i < 4; ++i) sizeBytes[i] = ByteAt(window, at + i);
    at = NextBlockAfter(at, DecodeSigned32(sizeBytes));
  }
  window.firstBlock = at;
  const uint8_t* const bytes = window.bytes.get() - window.offset;  // by file offset
  while (at >= 0 && at + 4 <= end) at = NextBlockAfter(at, DecodeSigned32(bytes + at));
  nextBlock_ = at;
  // The window's last bytes, for a block header that begins in it and ends in the next one.
  uint8_t tail[16];
  for (int64_t i = end - 16; i < end; ++i) tail[16 - (end - i)] = ByteAt(window, i);
  std::memcpy(tail_, tail, sizeof tail);
  tailEnd_ = end;
}

void DemoPrefetch::ListBlocks(Window& window) {
  window.blocks.clear();
  const int64_t end = window.offset + window.size;
  const uint8_t* const bytes = window.bytes.get() - window.offset;  // by file offset
  for (int64_t at = window.firstBlock; at >= 0 && at + 4 <= end;) {
    const int32_t blockSize = DecodeSigned32(bytes + at);
    const int64_t next = NextBlockAfter(at, blockSize);
    if (next < 0) break;
    if (next <= end && window.blocks.size() < kMostBlocksOfWindow) {
      BlockPrefix& block = window.blocks.emplace_back();
      block.messages = static_cast<uint32_t>(at + 16 - window.offset);
      block.blockSize = blockSize;
    }
    at = next;
  }
}

void DemoPrefetch::WalkWindow(Window& window, const SkipTables* tables, uint32_t generation) {
  const uint8_t* const base = window.bytes.get();
  const uint8_t* const end = base + window.size;
  window.tables = generation;
  window.events.clear();
  window.texts.clear();
  if (tables != nullptr) {
    MeasureBlockPrefixesInLanes(*tables, base, end, window.blocks.data(), window.blocks.size(),
                                window.events, window.texts);
  } else {
    for (BlockPrefix& block : window.blocks) {
      block.consumed = 0;
      block.events = 0;
    }
  }
  CountWholeBlocks(window.blocks.data(), window.blocks.size());
}

DemoPrefetch::Window* DemoPrefetch::FreeWindowOf(int thread) {
  Window* const own = windows_.data() + static_cast<ptrdiff_t>(thread) * windowsOfThread_;
  for (Window* window = own; window != own + windowsOfThread_; ++window) {
    if (window->state == State::kFree) return window;
  }
  return nullptr;
}

DemoPrefetch::Window* DemoPrefetch::WindowOf(int64_t sequence) {
  for (Window& window : windows_) {
    if (window.sequence == sequence && window.state != State::kFree) return &window;
  }
  return nullptr;
}

void DemoPrefetch::Work(int thread) {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    // A window to walk again, with tables taken since.
    Window* again = nullptr;
    for (Window& slot : windows_) {
      if (slot.state == State::kFollowed && (again == nullptr || slot.sequence < again->sequence)) {
        again = &slot;
      }
    }
    if (again != nullptr) {
      again->state = State::kWalking;
      WalkLocked(*again, lock, false);
      continue;
    }
    // Else read the next window into one of this thread's own, once one is free, then follow
    // the chain of blocks through it and walk it on this thread, while its bytes are in this
    // processor's cache (following the chain on another thread took a third of the threads'
    // time).
    Window* const own = nextRead_ < readEnd_ && (readsAtOnce_ || !reading_)
                            ? FreeWindowOf(thread)
                            : nullptr;
    if (own == nullptr) {
      work_.wait(lock);
      continue;
    }
    const int64_t sequence = nextRead_++;
    Window& window = *own;
    window.state = State::kReading;
    window.sequence = sequence;
    window.offset = sequence * windowBytes_;
    reading_ = true;
    lock.unlock();
    Chunk failure;
    std::exception_ptr thrown;
    const bool whole = ReadWindow(window, failure, thrown);
    lock.lock();
    reading_ = false;
    window.state = State::kRead;
    if (!whole) {
      // The windows end here, or with this one when it holds bytes: the earliest failure counts.
      const int64_t end = window.size > 0 ? sequence + 1 : sequence;
      if (end < readEnd_) {
        readEnd_ = end;
        failure_ = failure;
        thrown_ = thrown;
      }
      walked_.notify_all();
      followed_.notify_all();
    }
    work_.notify_all();  // the next read may start
    // The chain reaches this window once the windows before it are followed.
    followed_.wait(lock, [&] { return stop_ || sequence >= readEnd_ || nextFollowed_ == sequence; });
    if (stop_ || sequence >= readEnd_) continue;
    window.state = State::kFollowing;
    lock.unlock();
    FollowBlocks(window);
    lock.lock();
    ++nextFollowed_;
    followed_.notify_all();
    window.state = State::kWalking;
    WalkLocked(window, lock, true);
  }
}

void DemoPrefetch::WalkLocked(Window& window, std::unique_lock<std::mutex>& lock, bool list) {
  const std::shared_ptr<const SkipTables> tables = tables_;
  const uint32_t generation = generation_;
  lock.unlock();
  if (list) ListBlocks(window);
  WalkWindow(window, tables.get(), generation);
  lock.lock();
  // Tables taken meanwhile have the window walked again.
  if (generation == generation_) {
    window.state = State::kWalked;
    walked_.notify_all();
  } else {
    window.state = State::kFollowed;
  }
}

ChunkFeed::Chunk DemoPrefetch::NextChunk() {
  std::unique_lock lock(mutex_);
  if (current_ >= 0) {
    currentWindow_->state = State::kFree;
    work_.notify_all();  // the thread whose window it is may read again
  }
  const int64_t sequence = ++current_;
  Window* window = nullptr;
  walked_.wait(lock, [&] {
    if (sequence >= readEnd_) return true;
    window = WindowOf(sequence);
    return window != nullptr && window->state == State::kWalked;
  });
  if (sequence >= readEnd_) {
    current_ = -1;  // nothing held
    if (thrown_) std::rethrow_exception(thrown_);
    Chunk failure = failure_;
    if (failure.error == 0) failure.error = kShortRead;
    return failure;
  }
  window->state = State::kTaken;
  currentWindow_ = window;
  lock.unlock();
  // What watches the read position sees the bytes the scan is done with.
  if (readsAtOnce_) source_.ReadAtUpTo(window->offset);
  return Chunk{window->bytes.get(), window->size, 0};
}

uint32_t DemoPrefetch::TakeTables(const SkipTables& tables) {
  std::lock_guard lock(mutex_);
  if (tables_ && *tables_ == tables) return generation_;
  tables_ = std::make_shared<const SkipTables>(tables);
  ++generation_;
  for (Window& window : windows_) {
    if (window.state == State::kWalked) window.state = State::kFollowed;
  }
  work_.notify_all();
  return generation_;
}

MeasuredChunk DemoPrefetch::Measured(uint32_t tables) {
  if (current_ < 0) return {};
  const Window& window = *currentWindow_;
  if (window.tables != tables) return {nullptr, 0, nullptr, nullptr, window.offset};
  return {window.blocks.data(), window.blocks.size(), window.events.data(), window.texts.data(),
          window.offset};
}

}  // namespace demotools
