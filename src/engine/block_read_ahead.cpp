// The reading thread hands blocks over a short queue. Each side sleeps only
// when the queue is empty (the caller) or full (the reader), and is woken
// once half of it is ready again, so a block rarely costs a wake-up.
#include "engine/block_read_ahead.h"

#include <algorithm>
#include <cstring>

#include "sound/dispatch.h"

namespace vz {
namespace {

constexpr std::size_t kBlocksAhead = 8;

}  // namespace

BlockReadAhead::BlockReadAhead(SoundInfo* in, SoundInfo* view) : in_(in), view_(view) {
  *view_ = *in_;
  const auto bytes = static_cast<std::size_t>(in_->BufferSize);
  for (std::size_t i = 0; i < kBlocksAhead; ++i) {
    spare_.emplace_back(new std::uint8_t[bytes]);
  }
  reader_ = std::thread(&BlockReadAhead::Read, this);
}

BlockReadAhead::~BlockReadAhead() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  reader_.join();
}

void BlockReadAhead::Read() {
  // The loop of a serial reader: read while frames remain, stop after an
  // error.
  for (;;) {
    std::shared_ptr<std::uint8_t[]> into;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || !spare_.empty(); });
      if (stop_ || in_->FramesRemaining == 0) break;
      into = std::move(spare_.back());
      spare_.pop_back();
    }
    Block block;
    block.err = ReadBlock(in_);
    if (block.err) block.causes = NotedFailureCauses();
    // The stream keeps its own buffer: a reader may rely on what it left
    // there, as it does when blocks are read in turn.
    const auto bytes = static_cast<std::size_t>(std::max(in_->FramesInBuffer, 0)) *
                       static_cast<std::size_t>(in_->BytesPerFrame);
    std::memcpy(into.get(), in_->Buffer.get(), bytes);
    block.samples = std::move(into);
    block.framesInBuffer = in_->FramesInBuffer;
    block.framesPerBlock = in_->FramesPerBlock;
    block.framesDone = in_->FramesDone;
    block.framesRemaining = in_->FramesRemaining;
    block.filePos = in_->FilePos;
    block.damagedBlocks = in_->DamagedBlocks;
    block.checkedBlocks = in_->CheckedBlocks;
    const bool last = block.err != kNoErr;
    bool wake;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ready_.push_back(std::move(block));
      wake = ready_.size() == kBlocksAhead / 2;
    }
    if (wake) changed_.notify_all();
    if (last) break;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
}

bool BlockReadAhead::Next(OSErr* err) {
  Block block;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (lent_) {
      spare_.push_back(std::move(lent_));
      if (spare_.size() == kBlocksAhead / 2) changed_.notify_all();
    }
    changed_.wait(lock, [&] { return !ready_.empty() || finished_; });
    if (ready_.empty()) return false;
    block = std::move(ready_.front());
    ready_.pop_front();
    lent_ = block.samples;
  }
  view_->Buffer = block.samples;
  view_->FramesInBuffer = block.framesInBuffer;
  view_->FramesPerBlock = block.framesPerBlock;
  view_->FramesDone = block.framesDone;
  view_->FramesRemaining = block.framesRemaining;
  view_->FilePos = block.filePos;
  view_->DamagedBlocks = block.damagedBlocks;
  view_->CheckedBlocks = block.checkedBlocks;
  if (block.err) AdoptFailureCauses(block.causes);
  *err = block.err;
  return true;
}

}  // namespace vz
