#pragma once

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "sound/WarningQueue.h"

namespace lumiwand::sound {

// The connection to the desktop's sound server on libpulse's threaded main loop. It never starts
// a server of its own; it says once that the sound is off, lost or back; while the server is
// away it tries again every 2 s. What lives on the server (streams, uploads, playbacks) is the
// listener's, told when a connection is ready and when it is gone.
//
// lock and unlock guard the loop; every other call but isSilent is made with it locked, and so
// are the listener's calls.
class ServerConnection {
 public:
  class Listener {
   public:
    // Ready: the context is usable until onDisconnected.
    virtual void onConnected(pa_context* context) = 0;
    virtual void onServerInfo(const pa_server_info* server) = 0;
    // Gone: forget everything of the context, which ends right after.
    virtual void onDisconnected() = 0;
    // A playback (sink input) of the server changed.
    virtual void onPlaybackEvent(pa_subscription_event_type_t type, std::uint32_t index) = 0;

   protected:
    ~Listener() = default;
  };

  ServerConnection(Listener& listener, WarningQueue& warnings)
      : listener_(listener), warnings_(warnings) {}
  ~ServerConnection() { close(); }
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  // Starts the loop and the first connection; false (said in a warning) if the loop cannot run.
  bool start();
  // Waits a bounded time for the first connection's outcome; says so if there is no sound.
  void awaitFirstAnswer();
  bool running() const { return loop_ != nullptr; }
  void lock() { pa_threaded_mainloop_lock(loop_); }
  void unlock() { pa_threaded_mainloop_unlock(loop_); }
  bool ready() const { return ready_; }
  pa_context* context() const { return context_; }
  // !ready(), for answers without the lock: whether anything can be heard is asked on every
  // look of the controller's 10 ms hum timer.
  bool isSilent() const { return silent_.load(); }
  // No more reconnecting: the owner is going. Unlocked.
  void stopReconnecting() { closing_.store(true); }
  // Stops the loop and ends the connection. Unlocked.
  void close();

 private:
  void connect();
  void onContextState();
  void connectionEnded();
  void forgetServer();
  void settleFirstConnection();
  void reconnect();

  Listener& listener_;
  WarningQueue& warnings_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool connecting_ = false;  // inside pa_context_connect
  bool ready_ = false;
  std::atomic<bool> silent_{true};
  bool everReady_ = false;
  bool lost_ = false;
  bool reconnectDue_ = false;
  std::string lastError_;
  std::atomic<bool> closing_{false};

  // The first connection's outcome, awaited for a bounded time.
  std::mutex connectMutex_;
  std::condition_variable connectSettled_;
  bool connectDone_ = false;
};

}  // namespace lumiwand::sound
