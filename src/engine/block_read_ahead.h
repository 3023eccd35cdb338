// Reading a stream's blocks ahead on a thread of its own: while the caller
// writes one block, the next ones are read and decoded. The caller sees
// exactly the blocks, frame counts and read results that ReadBlock called
// in turn would give.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sound/errors.h"
#include "sound/failure_cause.h"
#include "sound/sound_info.h"

namespace vz {

class BlockReadAhead {
 public:
  // Takes over `in`, whose header has been read: nothing else touches it
  // until this is destroyed. `view` starts as a copy of it.
  BlockReadAhead(SoundInfo* in, SoundInfo* view);
  // Stops reading and waits for the reading thread.
  ~BlockReadAhead();
  BlockReadAhead(const BlockReadAhead&) = delete;
  BlockReadAhead& operator=(const BlockReadAhead&) = delete;

  // The next block, as ReadBlock would have left the stream: its samples in
  // view->Buffer (valid until the next call), its counts in the view's
  // frame fields. False once the stream's reading loop would have ended.
  bool Next(OSErr* err);

 private:
  // A block as read, and the stream's counts just after it.
  struct Block {
    std::shared_ptr<std::uint8_t[]> samples;
    OSErr err = kNoErr;
    FailureCauses causes;  // err's, said by the thread that reports it
    std::int32_t framesInBuffer = 0, framesPerBlock = 0, framesDone = 0, framesRemaining = 0;
    std::int32_t filePos = 0, damagedBlocks = 0, checkedBlocks = 0;
  };

  void Read();

  SoundInfo* in_;
  SoundInfo* view_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> ready_;                             // read, not yet taken
  std::vector<std::shared_ptr<std::uint8_t[]>> spare_;  // buffers free for reading into
  std::shared_ptr<std::uint8_t[]> lent_;                // the block the caller holds
  bool finished_ = false;  // the reading thread has read its last block
  bool stop_ = false;
  std::thread reader_;
};

}  // namespace vz
