#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>

#include "platform/Application.h"

namespace lumiwand::qt {

// Runs a ControllerPreparer on a thread of its own, so that reading a big recording chosen in
// the window never stops the window's thread (its ticks, the hum's keep-alive, painting), and
// hands the prepared factory back on the window's thread, which must be the one that makes
// this object and calls prepare.
//
// A newer request replaces an older one: the older one is asked to stop, and whatever it
// still answers is dropped, never handed back. Each request reads on a thread of its own, so
// one stuck in a slow file system holds up no later one. When this object goes, nothing is
// handed back any more, and a read still running is not waited for.
class BackgroundPreparer {
 public:
  using Prepared = std::function<void(ControllerFactory factory)>;

  explicit BackgroundPreparer(ControllerPreparer preparer);
  ~BackgroundPreparer();
  BackgroundPreparer(const BackgroundPreparer&) = delete;
  BackgroundPreparer& operator=(const BackgroundPreparer&) = delete;

  // Prepares for options on a thread; `prepared` is called later on the window's thread,
  // unless a newer request came first. When no thread can be started it prepares on the spot
  // and `prepared` is called before this returns.
  void prepare(const LaunchOptions& options, Prepared prepared);
  // Forgets the request in progress: its factory is never handed back.
  void drop();
  // True from a request until its factory is handed back or dropped.
  bool busy() const { return static_cast<bool>(prepared_); }

 private:
  // Shared with the threads: while `receiver` is set, a thread may post to it.
  struct Mailbox;

  void deliver(std::uint64_t request, ControllerFactory factory);

  ControllerPreparer preparer_;
  std::unique_ptr<QObject> receiver_;
  std::shared_ptr<Mailbox> mailbox_;
  std::uint64_t latest_ = 0;
  std::stop_source stopLatest_;
  Prepared prepared_;
};

}  // namespace lumiwand::qt
