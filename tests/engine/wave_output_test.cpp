// The wave output ring: three buffers in flight, the precision mask, 8-bit
// samples made unsigned, device notices counted back, and the hand-over
// between monitor and playback.
#include "engine/wave_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/run_flags.h"
#include "support/engine_fixture.h"
#include "support/sleeping_threads.h"

namespace vz {
namespace {

using test::Bytes;

// A stream holding one block of the given samples in the internal form.
SoundInfo Block(int channels, int bits, const Bytes& samples, double rate = 8000) {
  SoundInfo s;
  s.sd.numChannels = static_cast<std::int16_t>(channels);
  s.sd.sampleSize = static_cast<std::int16_t>(bits);
  s.FramesPerSecond = rate;
  s.BytesPerFrame = static_cast<std::int16_t>(channels * (bits <= 8 ? 1 : 2));
  s.FramesInBuffer = static_cast<std::int32_t>(samples.size() / s.BytesPerFrame);
  s.BufferSize = static_cast<std::int32_t>(samples.size());
  s.Buffer.reset(new std::uint8_t[samples.size()]);
  std::copy(samples.begin(), samples.end(), s.Buffer.get());
  return s;
}

class WaveOutputTest : public test::EngineTest {};

TEST_F(WaveOutputTest, PlaybackKeepsTheBitsTheQSettingAsksForReadEveryBlock) {
  const Bytes samples = {0x34, 0x12, 0xFF, 0xFF, 0x01, 0x80, 0x0F, 0x00};  // 16-bit LE
  // 96000 Hz does not fit the 16-bit integer part of the rate field.
  const SoundInfo s = Block(2, 16, samples, 96000);
  struct Case {
    std::int16_t prec;
    Bytes heard;
  };
  const Case cases[] = {
      {16, samples},
      {12, {0x30, 0x12, 0xF0, 0xFF, 0x00, 0x80, 0x00, 0x00}},
      {2, {0x00, 0x00, 0x00, 0xC0, 0x00, 0x80, 0x00, 0x00}},
  };
  gPlayingNow = 1;
  for (const Case& c : cases) {
    cpref.kuvprec = c.prec;
    ASSERT_EQ(QPSound(s), kNoErr);
    device->Release(1);
    window->DeliverNotices();
  }
  DeQSound(WaveOutUser::kPlayback);
  const auto writes = device->Writes();
  ASSERT_EQ(writes.size(), std::size(cases));
  for (std::size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i], cases[i].heard) << "Q " << cases[i].prec;
  }
  const auto openings = device->Openings();
  ASSERT_EQ(openings.size(), 1u);
  EXPECT_EQ(openings[0].format.channels, 2);
  EXPECT_EQ(openings[0].format.framesPerSecond, 96000);
  EXPECT_EQ(openings[0].format.bitsPerSample, 16);
}

TEST_F(WaveOutputTest, EightBitSamplesGoOutUnsignedAndQBelowEightMasksThem) {
  const Bytes samples = {0x00, 0x7F, 0x80, 0xFF, 0x13};  // signed
  const SoundInfo s = Block(1, 8, samples);
  gPlayingNow = 1;
  for (std::int16_t prec : {16, 8, 4}) {
    cpref.kuvprec = prec;
    ASSERT_EQ(QPSound(s), kNoErr);
    device->Release(1);
    window->DeliverNotices();
  }
  DeQSound(WaveOutUser::kPlayback);
  const auto writes = device->Writes();
  ASSERT_EQ(writes.size(), 3u);
  const Bytes unsignedSamples = {0x80, 0xFF, 0x00, 0x7F, 0x93};
  EXPECT_EQ(writes[0], unsignedSamples);
  EXPECT_EQ(writes[1], unsignedSamples);
  EXPECT_EQ(writes[2], (Bytes{0x80, 0xF0, 0x00, 0x70, 0x90}));
  EXPECT_EQ(device->Openings().at(0).format.bitsPerSample, 8);
}

TEST_F(WaveOutputTest, AFourthBlockWaitsUntilTheDeviceHandsABufferBack) {
  const SoundInfo s = Block(1, 16, Bytes(200, 1));
  gPlayingNow = 1;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(QPSound(s), kNoErr);
  EXPECT_EQ(SoundsInBuffer.load(), 3);
  auto fourth = std::async(std::launch::async, [&] { return QPSound(s); });
  // A notice still on its way to the window frees nothing.
  device->Release(1);
  EXPECT_EQ(SoundsInBuffer.load(), 3);
  EXPECT_EQ(device->Writes().size(), 3u);
  window->DeliverNotices();
  EXPECT_EQ(fourth.get(), kNoErr);
  EXPECT_EQ(device->Writes().size(), 4u);
  EXPECT_EQ(SoundsInBuffer.load(), 3);
  DeQSound(WaveOutUser::kPlayback);
  EXPECT_EQ(SoundsInBuffer.load(), 0);
  EXPECT_FALSE(device->IsOpen());
}

// Every wait for the device ends as soon as a flag that ends it is raised
// from another thread, though the device hands nothing back meanwhile: the
// waiter sleeps with no timeout, so only the raising can wake it.
TEST_F(WaveOutputTest, AWaitForTheDeviceEndsAsSoonAsAFlagThatEndsItIsRaised) {
  const SoundInfo s = Block(1, 16, Bytes(32, 7));
  enum class Waiter { kPlayback, kMonitor, kDrain, kMonitorEnd };
  const struct {
    const char* name;
    Waiter waiter;
    std::atomic<int>* flag;
  } cases[] = {
      {"a playback's block, Stop", Waiter::kPlayback, &gCancel},
      {"a playback's block, quit", Waiter::kPlayback, &gQuit},
      {"a monitor's block, quit", Waiter::kMonitor, &gQuit},
      {"a drain, Stop", Waiter::kDrain, &gCancel},
      {"a drain, quit", Waiter::kDrain, &gQuit},
      {"the monitor's end, quit", Waiter::kMonitorEnd, &gQuit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool monitor = c.waiter == Waiter::kMonitor || c.waiter == Waiter::kMonitorEnd;
    gPlayingNow = monitor ? 0 : 1;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(monitor ? QSound(s, s) : QPSound(s), kNoErr);
    const std::size_t written = device->Writes().size();
    auto waiting = std::async(std::launch::async, [&] {
      switch (c.waiter) {
        case Waiter::kPlayback:
          return QPSound(s);
        case Waiter::kMonitor:
          return QSound(s, s);
        case Waiter::kDrain:
          DrainWaveOut();
          return kNoErr;
        case Waiter::kMonitorEnd:
          DeQSound(WaveOutUser::kMonitor);
          return kNoErr;
      }
      return kNoErr;
    });
    EXPECT_TRUE(test::OtherThreadsSleep());
    RaiseFlag(*c.flag);
    const bool ended = waiting.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the raised flag did not wake the waiter";
    if (!ended) {
      device->Release(3);  // wakes it, so that the test can go on
      window->DeliverNotices();
    }
    EXPECT_EQ(waiting.get(), kNoErr);
    // Every buffer is still out: the block was dropped, none overwritten.
    EXPECT_EQ(device->Writes().size(), written);
    EXPECT_EQ(WaveOutIsOpen(), c.waiter != Waiter::kMonitorEnd);
    DeQSound(monitor ? WaveOutUser::kMonitor : WaveOutUser::kPlayback);  // no wait: still raised
    window->DeliverNotices();  // of the closed device: they free nothing
    *c.flag = 0;
  }
}

TEST_F(WaveOutputTest, NoticesOfAClosedDeviceDoNotLowerTheCountOfTheNextOne) {
  const SoundInfo s = Block(1, 16, Bytes(64, 1));
  gPlayingNow = 1;
  ASSERT_EQ(QPSound(s), kNoErr);
  ASSERT_EQ(QPSound(s), kNoErr);
  DeQSound(WaveOutUser::kPlayback);  // the reset hands both back; their notices are still posted
  ASSERT_EQ(QPSound(s), kNoErr);
  EXPECT_EQ(SoundsInBuffer.load(), 1);
  EXPECT_EQ(window->PendingNotices(), 2u);
  window->DeliverNotices();
  EXPECT_EQ(SoundsInBuffer.load(), 1);
  device->Release(1);
  window->DeliverNotices();
  EXPECT_EQ(SoundsInBuffer.load(), 0);
  // More notices than buffers never take the count below 0.
  const auto generation = device->Openings().back().generation;
  WaveOutDone(generation);
  EXPECT_EQ(SoundsInBuffer.load(), 0);
  DeQSound(WaveOutUser::kPlayback);
}

TEST_F(WaveOutputTest, MonitorPlaysAsTheOutputWillHoldItWithTheCodersBitsDropped) {
  const Bytes samples = {0xFF, 0x7F, 0x41, 0x00};
  const SoundInfo in = Block(1, 16, samples, 22050);
  SoundInfo out = in;
  out.Coder.loss = 6;
  ASSERT_EQ(QSound(in, out), kNoErr);
  EXPECT_EQ(device->Writes().at(0), (Bytes{0xC0, 0x7F, 0x40, 0x00}));
  // While a file plays the monitor is silent.
  gPlayingNow = 1;
  ASSERT_EQ(QSound(in, out), kNoErr);
  EXPECT_EQ(device->Writes().size(), 1u);
  gPlayingNow = 0;
  ASSERT_EQ(QSound(in, out), kNoErr);
  EXPECT_EQ(device->Writes().size(), 2u);
  device->Release(2);
  window->DeliverNotices();
  DeQSound(WaveOutUser::kMonitor);  // drains: nothing is out any more
  EXPECT_FALSE(device->IsOpen());
}

TEST_F(WaveOutputTest, APlaybackTakesTheDeviceOverAndOnlyItsOwnerClosesIt) {
  const SoundInfo mono = Block(1, 16, Bytes(32, 7));
  const SoundInfo stereo = Block(2, 16, Bytes(64, 9));
  ASSERT_EQ(QSound(mono, mono), kNoErr);
  gPlayingNow = 1;
  ASSERT_EQ(QPSound(stereo), kNoErr);  // the monitor's buffer is not heard
  ASSERT_EQ(device->Openings().size(), 2u);
  EXPECT_EQ(device->Resets(), 1);
  device->PlayInstantlyFromNow();
  window->DeliverNotices();
  DeQSound(WaveOutUser::kMonitor);  // the monitor's end: not its device any more
  EXPECT_TRUE(device->IsOpen());
  ASSERT_EQ(QPSound(stereo), kNoErr);
  EXPECT_EQ(device->PlayedTo(device->Openings()[1].generation),
            test::Cat({Bytes(64, 9), Bytes(64, 9)}));
  DeQSound(WaveOutUser::kPlayback);
  EXPECT_FALSE(device->IsOpen());
  EXPECT_EQ(device->Openings().size(), 2u);
}

// A monitor asleep waiting for one of its buffers drops its block when a
// playback takes the device over: the take-over alone wakes it, as the old
// device hands nothing back.
TEST_F(WaveOutputTest, AMonitorWaitingForABufferDropsItsBlockWhenAPlaybackTakesTheDevice) {
  const SoundInfo mono = Block(1, 16, Bytes(32, 7));
  const SoundInfo stereo = Block(2, 16, Bytes(64, 9));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(QSound(mono, mono), kNoErr);
  auto waiting = std::async(std::launch::async, [&] { return QSound(mono, mono); });
  ASSERT_TRUE(test::OtherThreadsSleep());
  gPlayingNow = 1;
  ASSERT_EQ(QPSound(stereo), kNoErr);
  const bool ended = waiting.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
  EXPECT_TRUE(ended) << "taking the device over did not wake the monitor";
  if (!ended) {
    RaiseFlag(gQuit);  // wakes it, so that the test can go on
    waiting.wait();
    gQuit = 0;
  }
  EXPECT_EQ(waiting.get(), kNoErr);
  // Only the playback's block went to the new device.
  ASSERT_EQ(device->Openings().size(), 2u);
  EXPECT_EQ(device->Writes().size(), 4u);
  DeQSound(WaveOutUser::kPlayback);
  EXPECT_FALSE(device->IsOpen());
}

TEST_F(WaveOutputTest, AQuittingMonitorDropsTheBlockRatherThanOverwriteAHeldBuffer) {
  const SoundInfo in = Block(1, 16, Bytes(32, 7));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(QSound(in, in), kNoErr);
  RaiseFlag(gQuit);
  ASSERT_EQ(QSound(in, in), kNoErr);  // returns at once
  EXPECT_EQ(device->Writes().size(), 3u);
  EXPECT_EQ(SoundsInBuffer.load(), 3);
  DeQSound(WaveOutUser::kMonitor);  // nor waits for the device
  EXPECT_FALSE(device->IsOpen());
}

TEST_F(WaveOutputTest, DeviceFailuresComeBackAsTheirCodes) {
  const SoundInfo s = Block(1, 16, Bytes(32, 7));
  gPlayingNow = 1;
  device->FailNextOpen(kSoundOutputBusy);
  EXPECT_EQ(QPSound(s), kSoundOutputBusy);
  EXPECT_STREQ(ErrorMessage(kSoundOutputBusy), "Sound output busy");
  EXPECT_FALSE(WaveOutIsOpen());
  device->FailNextOpen(kBadSystemParameter);
  EXPECT_EQ(QPSound(s), kBadSystemParameter);
  EXPECT_STREQ(ErrorMessage(kBadSystemParameter), "Bad System parameter");
  DeQSound(WaveOutUser::kPlayback);  // nothing open: only the count is cleared
  EXPECT_EQ(SoundsInBuffer.load(), 0);
}

TEST_F(WaveOutputTest, VolumeReachesOnlyAnOpenDevice) {
  SetWaveOutVolume(0x7F7F7F7F);
  EXPECT_EQ(device->Volume(), 0xFFFFFFFFu);
  gPlayingNow = 1;
  ASSERT_EQ(QPSound(Block(1, 16, Bytes(32, 7))), kNoErr);
  SetWaveOutVolume(0x7F7F7F7F);
  EXPECT_EQ(device->Volume(), 0x7F7F7F7Fu);
  DeQSound(WaveOutUser::kPlayback);
}

}  // namespace
}  // namespace vz
