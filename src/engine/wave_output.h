// The wave output ring: blocks go to the audio device through three
// buffers filled in turn, so the device plays one while the worker reads
// and decodes the next. It serves one caller at a time: the conversion's
// monitor (QSound) while nothing plays, the playback (QPSound) otherwise.
// Before a block goes out the precision setting is applied, so the user
// hears the bits the coder keeps (monitor) or the Q slider asks for
// (playback).
//
// The device belongs to the one who opened it. A playback takes it over
// from the monitor; otherwise each side writes to and closes only its own
// opening, so a monitor that ends never silences a playback that has just
// started.
//
// SoundsInBuffer counts buffers with the device; the device's done notices
// reach WaveOutDone on the UI thread, which counts them back. A worker that
// wants a free buffer waits for that count to fall, asleep until a notice,
// an opening or closing of the device, or a raised stop flag wakes it.
#pragma once

#include <cstdint>

#include "sound/errors.h"
#include "sound/sound_info.h"

namespace vz {

enum class WaveOutUser { kMonitor, kPlayback };

// Monitor: plays the block in `in`'s buffer as the conversion's output `out`
// will hold it (its channels, rate and 8 or 16 bits), with the bits its
// coder drops (out.Coder.loss) dropped. Silent while a file plays. Waits
// for a free buffer, except when the program quits (gQuit): a block that
// finds no free buffer then is dropped.
OSErr QSound(const SoundInfo& in, const SoundInfo& out);

// Playback: plays the block in `s`'s buffer, dropping the bits the Q slider
// (cpref.kuvprec) leaves out, read for every block. Like the monitor, drops
// a block that finds no free buffer once gCancel (Stop) is set.
OSErr QPSound(const SoundInfo& s);

// Stops and closes the device and frees the ring, if `who` opened it; the
// other side's device is left alone. The monitor's buffers are played out
// first, unless a playback takes the device over meanwhile or the program
// quits (gQuit); a playback's are cut off at once.
void DeQSound(WaveOutUser who);

// The program's end: stops and closes whatever is open, at once.
void CloseWaveOut();

// Waits until every buffer written has been played, or until gCancel or
// gQuit is set: a file that ends by itself is heard to its end.
void DrainWaveOut();

// A done notice of the device opening `generation`: lowers SoundsInBuffer,
// never below 0. Notices of a device already closed are ignored. Called on
// the thread that hosts the window's messages.
void WaveOutDone(std::uint32_t generation);

// Applies the volume slider's word (left and right halves) to the open
// device; does nothing when none is open.
void SetWaveOutVolume(std::uint32_t volume);
bool WaveOutIsOpen();

}  // namespace vz
