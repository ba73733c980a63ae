#include "sound/SoundStream.h"

#include <pulse/channelmap.h>
#include <pulse/sample.h>

#include <algorithm>
#include <chrono>

namespace lumiwand::sound {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// What the server keeps queued of a sound, and how much of it may run out before it is topped
// up (the time between two of our wake-ups), on a server that does not rewind (PipeWire): long
// enough that this process wakes only a few times a second, short enough not to hold back the
// sounds played beside it. The server asks its sink for target - 2 * top-up of latency
// (PulseAudio 16): at half the target that is nothing, and the sink, then at its 0.5 ms minimum,
// wakes the server thousands of times a second (measured: +5,400 wake-ups/s and 12 % of a core
// for 500/250 ms), so the top-up stays a quarter of the target.
constexpr milliseconds kBufferTarget{500};
constexpr milliseconds kTopUp{125};
// The same on a server that rewinds its sink to mix a new sound in at once (PulseAudio), where
// the device's longer period holds nothing back: half our wake-ups (16 to 8 a second), and the
// server's for the hum from 22 to 12 a second above its idle share (bench/README.md).
constexpr milliseconds kRewindingBufferTarget{1000};
constexpr milliseconds kRewindingTopUp{250};
// How early the hum counts as ended. The controller looks every 10 ms from the window's
// thread; this leaves room for that thread being held up by far more than one look.
constexpr milliseconds kJoinLead{200};
// How much sooner than the interpolated position says a yes stops being vouched for, so that
// a correction of the server's timing can never make a vouched yes a wrong one: the last few
// looks before the hum counts as ended ask the exact way.
constexpr milliseconds kSureMargin{30};
// What the server's mixers show for every stream of ours, whichever sound it carries.
constexpr const char* kStreamName = "hum";

pa_sample_spec specOf(const Sound& sound) {
  return pa_sample_spec{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(sound.rate),
                        static_cast<std::uint8_t>(sound.channels)};
}

std::uint64_t bytesFor(milliseconds span, const pa_sample_spec& spec) {
  return pa_usec_to_bytes(static_cast<pa_usec_t>(microseconds(span).count()), &spec);
}

}  // namespace

void SoundStream::attach(pa_context* context) {
  context_ = context;
  if (wanted_) {
    play();
  } else {
    prime();
  }
}

void SoundStream::detach() {
  wanted_ = false;
  close();
  context_ = nullptr;
}

void SoundStream::setSound(std::shared_ptr<const Sound> sound) {
  close();
  sound_ = std::move(sound);
  if (wanted_) {
    play();
  } else {
    prime();
  }
}

void SoundStream::dropSound() {
  wanted_ = false;
  close();
  sound_.reset();
}

void SoundStream::setServerRewinds(bool rewinds) { serverRewinds_ = rewinds; }

void SoundStream::setPrimed(bool primed) {
  primeAhead_ = primed;
  if (primed) {
    prime();
  } else if (corked_) {
    close();
  }
}

void SoundStream::play() {
  played_ = true;
  if (sound_ == nullptr || context_ == nullptr) {
    // Heard as soon as the sound and the server are both there.
    wanted_ = sound_ == nullptr;
    return;
  }
  wanted_ = false;
  if (corked_) {
    // Not ready yet: its bytes may not be with the server either, so a fresh stream is as soon.
    if (pa_stream_get_state(stream_) == PA_STREAM_READY) {
      corked_ = false;
      if (pa_operation* op = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(op);
      // The reading taken when it became ready is from before it started.
      updatePosition();
      return;
    }
    close();
  }
  if (stream_ != nullptr) {
    const std::uint64_t end = copies_ * sound_->bytes();
    const std::uint64_t heard = heardBytes();
    if (heard + joinLeadBytes() >= end && heard < end) {
      ++copies_;
      if (pa_stream_get_state(stream_) == PA_STREAM_READY) {
        fill(pa_stream_writable_size(stream_));
        updatePosition();
      }
      return;
    }
    // Still sounding: a replay restarts it. Long over: start afresh, so it plays from the top.
    close();
  }
  open(false);
}

void SoundStream::stop() {
  wanted_ = false;
  if (corked_) return;  // the next play's, not heard
  close();
  prime();
}

void SoundStream::close() {
  sureUntil_.store(0, std::memory_order_relaxed);
  corked_ = false;
  if (stream_ == nullptr) return;
  pa_stream_set_write_callback(stream_, nullptr, nullptr);
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
  pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
  copies_ = 0;
  written_ = 0;
}

bool SoundStream::isPlaying() {
  if (wanted_) return true;
  if (stream_ == nullptr || sound_ == nullptr || corked_) return false;
  const std::uint64_t ended = copies_ * sound_->bytes() - joinLeadBytes();
  const std::uint64_t heard = heardBytes();
  if (heard >= ended) return false;
  const pa_sample_spec spec = specOf(*sound_);
  const auto left = microseconds(pa_bytes_to_usec(ended - heard, &spec));
  if (left > kSureMargin) {
    const auto until = Clock::now() + (left - kSureMargin);
    sureUntil_.store(until.time_since_epoch().count(), std::memory_order_relaxed);
  }
  return true;
}

bool SoundStream::surelyPlayingAt(Clock::time_point now) const {
  return now.time_since_epoch().count() < sureUntil_.load(std::memory_order_relaxed);
}

void SoundStream::prime() {
  if (primeAhead_ && played_ && stream_ == nullptr && sound_ != nullptr && context_ != nullptr)
    open(true);
}

void SoundStream::open(bool corked) {
  const pa_sample_spec spec = specOf(*sound_);
  pa_channel_map map;
  pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
  stream_ = pa_stream_new(context_, kStreamName, &spec, &map);
  if (stream_ == nullptr) return;
  pa_stream_set_write_callback(stream_, &SoundStream::onWritable, this);
  pa_stream_set_state_callback(stream_, &SoundStream::onState, this);
  pa_stream_set_underflow_callback(stream_, &SoundStream::onUnderflow, this);
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = static_cast<std::uint32_t>(
      bytesFor(serverRewinds_ ? kRewindingBufferTarget : kBufferTarget, spec));
  attr.prebuf = 0;  // start with the first bytes; never stall waiting for a full buffer
  attr.minreq =
      static_cast<std::uint32_t>(bytesFor(serverRewinds_ ? kRewindingTopUp : kTopUp, spec));
  attr.fragsize = static_cast<std::uint32_t>(-1);
  // The position is interpolated on our clock from a reading taken when the stream starts and
  // whenever a copy joins; automatic readings would cost a round trip to the server several
  // times a second for a drift of a few parts per million.
  // Corked, the server asks for the buffer's worth at once, which is how the primed stream gets
  // its bytes before the play.
  const auto flags = static_cast<pa_stream_flags_t>(
      PA_STREAM_INTERPOLATE_TIMING | (corked ? PA_STREAM_START_CORKED : PA_STREAM_NOFLAGS));
  corked_ = corked;
  copies_ = 1;
  written_ = 0;
  pa_cvolume volume;
  pa_cvolume_set(&volume, sound_->channels, volume_);
  if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, &volume, nullptr) != 0) close();
}

void SoundStream::setVolume(pa_volume_t volume) {
  volume_ = volume;
  if (stream_ == nullptr || context_ == nullptr) return;
  if (pa_stream_get_state(stream_) != PA_STREAM_READY) return;
  pa_cvolume levels;
  pa_cvolume_set(&levels, sound_ ? sound_->channels : 2, volume_);
  if (pa_operation* op = pa_context_set_sink_input_volume(context_, pa_stream_get_index(stream_),
                                                          &levels, nullptr, nullptr)) {
    pa_operation_unref(op);
  }
}

void SoundStream::fill(std::size_t writable) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(sound_->samples.data());
  const std::uint64_t size = sound_->bytes();
  std::uint64_t wanted = std::min<std::uint64_t>(writable, copies_ * size - written_);
  while (wanted > 0) {
    const std::uint64_t offset = written_ % size;
    const std::uint64_t chunk = std::min(wanted, size - offset);
    if (pa_stream_write(stream_, data + offset, chunk, nullptr, 0, PA_SEEK_RELATIVE) != 0) return;
    written_ += chunk;
    wanted -= chunk;
  }
}

std::uint64_t SoundStream::heardBytes() const {
  pa_usec_t heard = 0;
  if (pa_stream_get_time(stream_, &heard) != 0) return 0;
  const pa_sample_spec spec = specOf(*sound_);
  return pa_usec_to_bytes(heard, &spec);
}

std::uint64_t SoundStream::joinLeadBytes() const {
  const pa_sample_spec spec = specOf(*sound_);
  const std::uint64_t half = sound_->bytes() / 2 / pa_frame_size(&spec) * pa_frame_size(&spec);
  return std::min(bytesFor(kJoinLead, spec), half);
}

void SoundStream::onWritable(pa_stream*, std::size_t bytes, void* self) {
  static_cast<SoundStream*>(self)->fill(bytes);
}

// Run dry with every copy written: nobody replayed it, so the stream has nothing left to do and
// would only keep the server mixing silence for it.
void SoundStream::onUnderflow(pa_stream*, void* self) {
  auto* played = static_cast<SoundStream*>(self);
  if (played->sound_ != nullptr && played->written_ > 0 &&
      played->written_ == played->copies_ * played->sound_->bytes())
    played->stop();
}

void SoundStream::updatePosition() {
  if (pa_operation* op = pa_stream_update_timing_info(stream_, nullptr, nullptr))
    pa_operation_unref(op);
}

void SoundStream::onState(pa_stream* stream, void* self) {
  const pa_stream_state_t state = pa_stream_get_state(stream);
  if (state == PA_STREAM_READY) static_cast<SoundStream*>(self)->updatePosition();
  // Not primed again here: a server that fails streams would fail the next one at once too. The
  // next play or stop primes it.
  if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
    static_cast<SoundStream*>(self)->close();
}

}  // namespace lumiwand::sound
