#pragma once
// The two process-wide mutexes of the audio layer.
//
// The global audio mutex serialises the mixer step, the device callback's
// reads of the output rings, the renderer's ring reset and state changes,
// the locked decoder operations, every writer of the master bus outside the
// mixer (the render core's PCM path) and every change of the render core's
// renderer holder. The voice mutex guards the voices between the mixer step
// and the decoder-message handler.
//
// Lock order: global audio mutex, then voice mutex, then a voice's queue
// mutex; the bus-list mutex is taken under the global audio mutex or alone.
// Never let the last reference to a renderer go while holding the global
// audio mutex: its destructor stops the device, which waits for a device
// callback that may be waiting for that mutex.

#include <mutex>

namespace zun {

std::mutex& GetGlobalAudioMutex();
std::mutex& GetVoiceMutex();

} // namespace zun
