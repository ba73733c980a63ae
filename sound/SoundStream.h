#pragma once

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/volume.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "sound/SoundFile.h"

namespace lumiwand::sound {

// One name's sound on a playback stream of its own with a long buffer, so humming wakes this
// process and the sound server a few times a second instead of every few milliseconds. The
// hum always plays this way; every other sound too where the server's sample cache fails us
// (StreamDelivery.h).
//
// Where the server cannot mix a new playback into the block it is playing (PipeWire), a sound
// may be kept primed: its next stream is opened corked and filled ahead, so a play only uncorks
// it and the first samples go out with the server's next period instead of after the stream's
// set-up. Once it has played, or been stopped, the next one is primed; the first play of a
// name opens its stream then, as every play does where nothing is primed.
//
// The controller keeps the hum going by replaying it whenever it is not playing. To make that
// seamless, a sound counts as ended once no more than its last kJoinLead is left to hear, and a
// replay from then on is queued right behind it on the same stream; the sound still plays in
// full, and a replay while more is left restarts it. stop cuts it at once.
//
// Every call is made with the sound server's main loop locked, but surelyPlayingAt, which the
// controller's 10 ms look reaches without the lock.
class SoundStream {
 public:
  using Clock = std::chrono::steady_clock;

  SoundStream() = default;
  ~SoundStream() { close(); }
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;

  // The context that plays it, or none while the server is away.
  void attach(pa_context* context);
  void detach();
  // Until the sound is there, a play waits for it.
  void setSound(std::shared_ptr<const Sound> sound);
  void dropSound();

  void play();
  void stop();
  // The exact answer, from the server's interpolated position. A yes also vouches for the
  // stretch ahead in which it is certain to stay yes, for surelyPlayingAt.
  bool isPlaying();
  // True only inside the stretch the last exact yes vouched for, until a stop; false means
  // "ask isPlaying". Safe from any thread without the lock.
  bool surelyPlayingAt(Clock::time_point now) const;
  // The loudness it plays at, from now on and for streams it opens later.
  void setVolume(pa_volume_t volume);
  // Whether the server rewinds its sink to mix a new sound in at once (PulseAudio does, PipeWire
  // does not): then the streams it opens from now on keep a longer buffer.
  void setServerRewinds(bool rewinds);
  // Keep the next play's stream open and corked ahead of the play (see above), or not.
  void setPrimed(bool primed);

 private:
  void open(bool corked);
  void close();
  // Opens the corked stream of the next play when one is wanted and none is open.
  void prime();
  void fill(std::size_t writable);
  void updatePosition();
  // Bytes of the stream heard so far, as the server's timing tells it; 0 before it knows.
  std::uint64_t heardBytes() const;
  std::uint64_t joinLeadBytes() const;

  static void onWritable(pa_stream* stream, std::size_t bytes, void* self);
  static void onState(pa_stream* stream, void* self);
  static void onUnderflow(pa_stream* stream, void* self);

  pa_context* context_ = nullptr;
  pa_volume_t volume_ = PA_VOLUME_NORM;
  std::shared_ptr<const Sound> sound_;
  pa_stream* stream_ = nullptr;
  bool wanted_ = false;  // played before its sound or its server was there
  bool serverRewinds_ = false;
  bool primeAhead_ = false;
  // Played at least once: only then is its next play primed. Primed streams cost the server
  // memory (measured: the whole bank primed, about 40 MB more on PipeWire 0.3.65), and most names
  // of a bank may never be played in a session.
  bool played_ = false;
  bool corked_ = false;  // stream_ is the primed one, not yet played
  // Copies queued since the stream opened, back to back, and how much of them is written.
  std::uint64_t copies_ = 0;
  std::uint64_t written_ = 0;
  // Until when (steady clock, in its ticks) the sound certainly still counts as playing; 0: no
  // promise. Cleared by every stop; a copy joining only moves the true end later.
  std::atomic<Clock::rep> sureUntil_{0};
};

}  // namespace lumiwand::sound
