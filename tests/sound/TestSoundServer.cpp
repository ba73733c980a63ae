/*
 * Starts and stops a PulseAudio daemon for the tests by running its command-line tools. Whether
 * the server is up is judged by polling it with pactl, not by the exit code of the command that
 * started or stopped it. Starting goes in a fixed order: daemon, wait for an answer, default sink,
 * then a background reader of the sink's monitor.
 */
#include "tests/sound/TestSoundServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace lumiwand::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto kServerDeadline = 10s;
constexpr auto kPoll = 50ms;

// Runs a command with the test's environment less DISPLAY (so the server never starts a
// session bus of its own); waits at most kServerDeadline unless `detached`. The exit code, or
// -1 if it could not run or did not end in time.
int run(std::vector<std::string> args, bool detached = false) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    // These pointers refer to the environment's own strings, which must not change before the
    // spawn.
    if (!std::string_view(*e).starts_with("DISPLAY=")) envp.push_back(*e);
  }
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A session of its own keeps the child clear of signals sent to the test's terminal or process
  // group.
  if (detached) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return -1;
  // For a detached command 0 means only that it was spawned; its exit code is never seen.
  if (detached) return 0;
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + kServerDeadline;
  // With WNOHANG waitpid returns 0 while the child runs, so status is set only once the loop ends.
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      // Reaps the killed child so that no zombie is left.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(kPoll);
  }
  // A command ended by a signal has no exit code and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool serverAnswers() { return run({"pactl", "info"}) == 0; }

bool waitForServer(bool answering) {
  const auto end = std::chrono::steady_clock::now() + kServerDeadline;
  while (serverAnswers() != answering) {
    // Checked only between calls, and one pactl call may itself take up to kServerDeadline, so the
    // whole wait can last about twice that.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

}  // namespace

bool stopTestSoundServer() {
  // The result is ignored: with no server running the command may fail, yet the state wanted is
  // already reached.
  run({"pulseaudio", "--kill"});
  return waitForServer(false);
}

bool startTestSoundServer(const std::string& sink) {
  // A server that already answers is kept as it is; neither its sinks nor its default are looked
  // at.
  if (serverAnswers()) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr) return false;
  // The log goes beside the runtime directory, not in it: /tmp/x/run gives /tmp/x/pulse.log.
  const std::filesystem::path log = std::filesystem::path(runtime).parent_path() / "pulse.log";
  // -n skips the default startup script, so the server has just the modules loaded here, and the
  // idle time of -1 keeps it up between clients.
  run({"pulseaudio", "--daemonize=yes", "--exit-idle-time=-1", "--disallow-exit", "-n",
       "--load=module-native-protocol-unix",
       "--load=module-null-sink sink_name=" + sink + " rate=48000 channels=2",
       "--log-target=file:" + log.string()});
  if (!waitForServer(true)) return false;
  // Needs a server that answers, hence the wait above.
  run({"pactl", "set-default-sink", sink});
  // Without a reader the null sink's clock runs erratically; it ends with the server.
  run({"parec", "-d", sink + ".monitor", "--latency-msec=10"}, true);
  return true;
}

}  // namespace lumiwand::testing
