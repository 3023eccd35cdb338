// The settings and run flags that the window writes and the workers poll
// between blocks and files. Each is a single word read and written whole:
// relaxed atomics, no lock. Nothing here is saved between runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace vz {

struct RGBColor {
  std::int16_t red = 0, green = 0, blue = 0;
};

struct Rect {
  std::int16_t top = 0, left = 0, bottom = 0, right = 0;
};

// The preferences record. Only BestSpeed, RealTime and kuvprec carry
// behaviour; the other fields are part of the record and unused.
struct myPrefs {
  int pWndXtra = 0;
  std::atomic<int> BestSpeed{0};  // effort: set by the S slider, read per block
  int ShowBar = 0;
  int ShowSize = 0;
  int ShowTime = 0;
  std::atomic<int> RealTime{0};  // fastest effort: set by the S slider, read per block
  int RemoveInSuffix = 0;
  int AppendOutSuffix = 0;
  int AskFirstFile = 0;
  int AskEachFile = 0;
  int DeleteInFile = 0;
  int OutputWaveFormat = 0;
  int MonitorOn = 0;
  int EqualizerOpen = 0;
  int EqualizerOn = 0;
  int CapScroll = 0;
  int EquLabels = 0;
  int BandAmps = 0;
  int s2 = 0;
  int s3 = 0;
  std::atomic<std::int16_t> kuvprec{0};  // output precision 2..16, set by the Q slider
  std::int16_t kuvfreq = 0;
  std::int16_t kuvchan = 0;
  std::int16_t aifprec = 0;
  std::int16_t aiffreq = 0;
  std::int16_t aifchan = 0;
  std::int32_t pcodec = 0;
  RGBColor kuvbbck, kuvFore, kuvBack, kuvTitle, kuvInfo, kuvTime, equFore, equBack;
  Rect pWndRect, eWndRect, dWndRect;
};

inline myPrefs cpref;  // the current preferences
inline myPrefs dpref;  // a second record; nothing reads or writes it

inline std::atomic<int> gOpenPlay{1};
inline std::atomic<int> gPlay{0};
inline std::atomic<int> gLoop{0};
inline std::atomic<int> gQueue{1};
inline std::atomic<int> goprompt{1};
inline std::atomic<int> gVerify{1};
inline std::atomic<int> gDebug{1};
inline std::atomic<int> gCancel{0};
inline std::atomic<int> gCancelComp{0};
inline std::atomic<int> gQuit{0};
inline std::atomic<int> gRButDown{0};
inline std::atomic<std::int16_t> TotalNumOfFiles{0};
inline std::atomic<std::int16_t> SoundsInBuffer{0};
inline std::atomic<int> gPlayingNow{0};
// Where each file starts playing, in seconds: `kuv play --start`; the
// window always plays from the beginning.
inline std::atomic<double> gPlayFromSeconds{0};
inline std::atomic<int> gConvertingNow{0};

// A flag as the side that polls it reads it.
inline bool IsSet(const std::atomic<int>& flag) {
  return flag.load(std::memory_order_relaxed) != 0;
}

// A worker that cannot go on until the device hands a buffer back sleeps
// in WaitForFlags with no timeout, so whatever ends its wait must wake it:
// the stop flags (gCancel, gCancelComp, gQuit) are raised only through
// RaiseFlag, and every other change a wait looks at is followed by
// WakeFlagWaiters.

// Sets `flag` and wakes every waiting thread. Takes the waiters' lock only
// for an instant, never waiting on them, so the UI thread may call it.
void RaiseFlag(std::atomic<int>& flag);

// Wakes every waiting thread after a change it may be waiting for (a
// buffer handed back, a device opened or closed), made before the call.
void WakeFlagWaiters();

// Sleeps until `done` holds. `done` runs under the waiters' lock, so a
// change made before RaiseFlag or WakeFlagWaiters is never missed between
// its look and the sleep; it only reads atomics, never locks or waits.
void WaitForFlags(const std::function<bool()>& done);

}  // namespace vz
