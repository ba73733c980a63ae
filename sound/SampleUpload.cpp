/*
 * Carries one sound to the server over a libpulse upload stream. Starting creates and connects the
 * stream; its state callback does the rest, writing the samples once the stream is ready and
 * reporting when it terminates or fails. A non-null stream pointer marks an upload as running.
 */
#include "sound/SampleUpload.h"

#include <pulse/channelmap.h>
#include <pulse/error.h>
#include <pulse/sample.h>
#include <pulse/scache.h>

#include <cstdint>

namespace lumiwand::sound {

void SampleUpload::start(pa_context* context, const std::string& name,
                         std::shared_ptr<const Sound> sound, Done done) {
  // An upload still running is dropped first, and its callback is not called.
  cancel();
  sound_ = std::move(sound);
  done_ = std::move(done);
  const pa_sample_spec spec{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(sound_->rate),
                            static_cast<std::uint8_t>(sound_->channels)};
  pa_channel_map map;
  pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
  stream_ = pa_stream_new(context, name.c_str(), &spec, &map);
  if (stream_ == nullptr) {
    finish(false, pa_strerror(pa_context_errno(context)));
    return;
  }
  pa_stream_set_state_callback(stream_, &SampleUpload::onState, this);
  if (pa_stream_connect_upload(stream_, sound_->bytes()) != 0)
    finish(false, pa_strerror(pa_context_errno(context)));
}

void SampleUpload::cancel() {
  if (stream_ == nullptr) return;
  // Detached first, because disconnecting changes the stream's state and would otherwise report an
  // upload that was dropped.
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
  sound_.reset();
  done_ = nullptr;
}

void SampleUpload::finish(bool ok, const std::string& error) {
  // Moved out because cancel clears the member, and called last so that the callback finds this
  // object free for another upload.
  Done done = std::move(done_);
  cancel();
  if (done) done(ok, error);
}

void SampleUpload::onState(pa_stream* stream, void* self) {
  auto* upload = static_cast<SampleUpload*>(self);
  switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
      // The whole sound at once; the client library cuts it into blocks the server takes.
      if (pa_stream_write(stream, upload->sound_->samples.data(), upload->sound_->bytes(), nullptr,
                          0, PA_SEEK_RELATIVE) != 0 ||
          pa_stream_finish_upload(stream) != 0) {
        upload->finish(false, pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
      }
      break;
    // A finished upload ends in this state, so here it means success.
    case PA_STREAM_TERMINATED:
      upload->finish(true, "");
      break;
    case PA_STREAM_FAILED:
      upload->finish(false, pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
      break;
    default:
      break;
  }
}

}  // namespace lumiwand::sound
