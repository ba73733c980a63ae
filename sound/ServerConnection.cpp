/*
 * Keeps one libpulse context alive on a threaded main loop and replaces it whenever it ends. Each
 * attempt leads either to the ready state, where the listener gets the context, or to
 * connectionEnded, which drops the context and arms a timer for the next attempt. Both also settle
 * the first connection, which awaitFirstAnswer waits for from another thread. The connection state
 * is guarded by the loop's lock, the first outcome by a mutex of its own.
 */
#include "sound/ServerConnection.h"

#include <pulse/error.h>
#include <pulse/proplist.h>
#include <pulse/timeval.h>

#include <chrono>

#include "platform/OneLine.h"

namespace lumiwand::sound {
namespace {

// Connecting waits on the sound server; past this the player carries on silently and keeps
// trying in the background rather than freezing start-up.
constexpr auto kConnectDeadline = std::chrono::seconds(5);
// While the server is away, how often to try it again.
constexpr auto kReconnectInterval = std::chrono::seconds(2);
constexpr const char* kClientName = "Lumiwand";

}  // namespace

bool ServerConnection::start() {
  loop_ = pa_threaded_mainloop_new();
  if (loop_ == nullptr || pa_threaded_mainloop_start(loop_) != 0) {
    // A loop that could not run is freed and the pointer cleared, so running() is false and close
    // has nothing to stop.
    if (loop_ != nullptr) pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
    warnings_.warnNow("Sound is off: cannot start the sound server connection");
    return false;
  }
  // The loop's thread is already running, so the context may only be made under the lock.
  lock();
  connect();
  unlock();
  return true;
}

void ServerConnection::awaitFirstAnswer() {
  {
    std::unique_lock lock(connectMutex_);
    // The loop is not locked during this wait, since its thread needs the lock to deliver the
    // outcome. The predicate also covers an outcome that came before the wait began.
    connectSettled_.wait_for(lock, kConnectDeadline, [this] { return connectDone_; });
  }
  bool settled = false;
  {
    std::lock_guard lock(connectMutex_);
    settled = connectDone_;
  }
  lock();
  if (!ready_) {
    const std::string reason =
        settled ? lastError_
                : "no answer within " + std::to_string(kConnectDeadline.count()) + " s";
    warnings_.warnNow(oneLine("Sound is off: cannot open the sound device (" + reason + ")"));
    // Having said that the sound is off, a later connection has to say that it is back.
    lost_ = true;
  }
  unlock();
}

void ServerConnection::close() {
  stopReconnecting();
  if (loop_ == nullptr) return;
  // Once the loop's thread has stopped, no callback can run, so the context can be dropped without
  // the lock.
  pa_threaded_mainloop_stop(loop_);
  forgetServer();
  pa_threaded_mainloop_free(loop_);
  loop_ = nullptr;
}

void ServerConnection::connect() {
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, kClientName);
  context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), kClientName, props);
  pa_proplist_free(props);
  if (context_ == nullptr) {
    connectionEnded();
    return;
  }
  pa_context_set_state_callback(
      context_,
      [](pa_context*, void* self) { static_cast<ServerConnection*>(self)->onContextState(); },
      this);
  pa_context_set_subscribe_callback(
      context_,
      [](pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
        static_cast<ServerConnection*>(self)->listener_.onPlaybackEvent(type, index);
      },
      this);
  // Never start a server of our own: the desktop's is the one to use. Without one the call
  // fails at once, calling the state callback from inside; the connection is ended here, once
  // libpulse is done with the context, and once, with the server's own reason.
  connecting_ = true;
  const int refused = pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
  connecting_ = false;
  const pa_context_state_t state = pa_context_get_state(context_);
  if (refused != 0 || state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
    connectionEnded();
}

void ServerConnection::onContextState() {
  const pa_context_state_t state = pa_context_get_state(context_);
  if (state == PA_CONTEXT_READY) {
    ready_ = true;
    silent_.store(false);
    pa_operation* op =
        pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr);
    // This releases only our reference; the request itself goes on.
    if (op != nullptr) pa_operation_unref(op);
    listener_.onConnected(context_);
    if (pa_operation* info = pa_context_get_server_info(
            context_,
            [](pa_context*, const pa_server_info* server, void* self) {
              static_cast<ServerConnection*>(self)->listener_.onServerInfo(server);
            },
            this))
      pa_operation_unref(info);
    if (lost_) warnings_.queue("Sound server is back");
    lost_ = false;
    everReady_ = true;
  } else if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
    // During pa_context_connect the failure is left to connect, which still uses the context after
    // the call returns.
    if (!connecting_) connectionEnded();
    return;
  } else {
    return;
  }
  settleFirstConnection();
}

void ServerConnection::connectionEnded() {
  // The reason is copied first, as forgetServer drops the context it is read from.
  lastError_ = context_ != nullptr ? pa_strerror(pa_context_errno(context_)) : "out of memory";
  // Only the loss of a working connection is announced. If three attempts then fail before one
  // succeeds, the user still hears one "lost" and one "back".
  if (ready_) warnings_.queue("Sound server connection lost; sounds are silent until it is back");
  if (everReady_) lost_ = true;
  forgetServer();
  // One timer at most is pending, and none is armed once closing has begun.
  if (!reconnectDue_ && !closing_.load()) {
    reconnectDue_ = true;
    timeval due{};
    pa_gettimeofday(&due);
    pa_timeval_add(&due,
                   static_cast<pa_usec_t>(std::chrono::microseconds(kReconnectInterval).count()));
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    api->time_new(
        api, &due,
        [](pa_mainloop_api* a, pa_time_event* event, const timeval*, void* self) {
          // The event fires once and is freed here; a failed attempt arms a new one.
          a->time_free(event);
          static_cast<ServerConnection*>(self)->reconnect();
        },
        this);
  }
  settleFirstConnection();
}

void ServerConnection::forgetServer() {
  ready_ = false;
  silent_.store(true);
  // The listener lets go of its streams while the context still exists.
  listener_.onDisconnected();
  if (context_ == nullptr) return;
  // With the callbacks left in place, disconnecting would report a terminated context and enter
  // connectionEnded again.
  pa_context_set_state_callback(context_, nullptr, nullptr);
  pa_context_set_subscribe_callback(context_, nullptr, nullptr);
  pa_context_disconnect(context_);
  pa_context_unref(context_);
  context_ = nullptr;
}

void ServerConnection::settleFirstConnection() {
  std::lock_guard lock(connectMutex_);
  // Stays true from the first outcome on, so later reconnects change nothing for a waiter.
  connectDone_ = true;
  connectSettled_.notify_all();
}

void ServerConnection::reconnect() {
  // Cleared before connecting, so that an attempt failing at once can arm the next timer.
  reconnectDue_ = false;
  if (!closing_.load()) connect();
}

}  // namespace lumiwand::sound
