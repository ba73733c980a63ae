"""Hostile files and process conditions around the real app.

Replay and record arguments that could hang the start (a FIFO, a pipe that never closes), grow
it without bound (/dev/zero, a huge file, an endless line) or destroy a recording (recording
onto the file being replayed) are refused with one line and exit code 2, and leave the files as
they were. A full disk leaves a recording of whole lines. A log reader that goes away and closed
standard descriptors do not stop the app; --help and --version need no display.
"""

import collections
import os
import re
import resource
import select
import signal
import stat
import subprocess
import unittest

import lumiwand_e2e as e2e

USAGE_EXIT_CODE = 2
# What a replay reads at most, and the longest line it takes.
MAX_REPLAY_BYTES = 32 * 1024 * 1024
MAX_LINE_BYTES = 4096
REPLAY_TEXT = "# a short swing\n0 0 0\n10 -20 30\n-5 5 0\n"
REFUSAL_DEADLINE = e2e.START_DEADLINE
# A recording is judged running once it holds this many readings.
RUNNING_READINGS = 5
# Readings that must follow an event (a closed log, a stopped recording) to show the app runs on.
MORE_READINGS = 10
READINGS_DEADLINE = e2e.START_DEADLINE + 10.0

# One page of tmpfs for the recording, and a reading whose line (15 bytes) does not divide it,
# so the disk fills in the middle of a line after 273 readings.
FULL_DISK_SIZE = 4096
LONG_READING = "-100 -100 -100"
LONG_LINE_BYTES = len(LONG_READING) + 1
FULL_DISK_DEADLINE = 180.0
# A file-size limit that, too, falls in the middle of a LONG_READING line.
FILE_SIZE_LIMIT = 1024
# How long the app must run on after its recording stopped.
RUNS_ON_SECONDS = 2.0


def read_text(path):
    with open(path, "rb") as source:
        return source.read().decode("utf-8", "replace")


def readings_in(path):
    try:
        return read_text(path).count("\n")
    except OSError:
        return 0


def run_to_end(command, env, cwd, stdin=subprocess.DEVNULL, deadline=REFUSAL_DEADLINE):
    """Runs the app until it ends by itself; a run still going at the deadline is a failure."""
    process = subprocess.Popen(command, env=env, cwd=cwd, stdin=stdin, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, start_new_session=True)
    try:
        out, err = process.communicate(timeout=deadline)
    except subprocess.TimeoutExpired:
        e2e.stop_process_group(process)
        out, err = process.communicate()
        raise AssertionError("still running after %.0f s: %s\nstderr: %s" % (
            deadline, command, err.decode("utf-8", "replace")[-2000:]))
    return process.returncode, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")


# As root a read-only file is still writable; without the power to override file permissions the
# app meets a read-only file the way any other user does.
WITHOUT_PERMISSION_OVERRIDE = (["setpriv", "--bounding-set", "-dac_override,-dac_read_search",
                                "--inh-caps=-all"] if os.geteuid() == 0 else [])


# -- The refusal table: each case prepares its files and says how they must look afterwards.

# The app's arguments, the line it must say, a check of the files, what runs in front of the app.
Refusal = collections.namedtuple("Refusal", "arguments message files_intact prefix", defaults=([],))

def fifo(session, name):
    path = session.path(name)
    os.mkfifo(path)
    return path


def is_fifo(path):
    return stat.S_ISFIFO(os.stat(path).st_mode)


def replay_fifo(session):
    path = fifo(session, "replay.fifo")
    return Refusal(["--replay", path], '--replay: not a regular file: "%s"' % path,
                   lambda: is_fifo(path))


def replay_pipe_that_never_closes(session):
    # Standard input is a pipe that the test holds open and never writes.
    return Refusal(["--replay", "/dev/stdin"], '--replay: not a regular file: "/dev/stdin"', lambda: True)


def replay_missing_with_a_name_that_is_no_text(session):
    # The byte 0xff is no UTF-8: the name reaches the file system as it is, and is shown escaped.
    path = os.fsdecode(os.fsencode(session.path("none")) + b"\xff.motion")
    shown = session.path("none") + "\\xff.motion"
    return Refusal(["--replay", path], '--replay: no such file: "%s"' % shown,
                   lambda: not os.path.exists(path))


def replay_endless_device(session):
    return Refusal(["--replay", "/dev/zero"], '--replay: not a regular file: "/dev/zero"', lambda: True)


def replay_over_the_size_cap(session):
    path = session.path("huge.motion")
    line = "0 0 0\n"
    with open(path, "w", encoding="ascii") as target:
        target.write(line * (MAX_REPLAY_BYTES // len(line) + 1))
    size = os.path.getsize(path)
    return Refusal(["--replay", path], "%s: larger than 32 MiB, the most a replay reads" % path,
                   lambda: os.path.getsize(path) == size)


def replay_line_over_the_cap(session):
    text = "1 2 3\n# " + "x" * MAX_LINE_BYTES + "\n4 5 6\n"
    path = session.write("long-line.motion", text)
    return Refusal(["--replay", path], "%s:2: line longer than 4096 bytes" % path,
                   lambda: read_text(path) == text)


def record_onto_the_replay(session):
    path = session.write("same.motion", REPLAY_TEXT)
    return Refusal(["--replay", path, "--record", path],
                   "cannot record motion to '%s': it is the file being replayed" % path,
                   lambda: read_text(path) == REPLAY_TEXT)


def record_onto_the_replay_through_a_link(session):
    path = session.write("linked.motion", REPLAY_TEXT)
    link = session.path("link-to-linked.motion")
    os.symlink(path, link)
    return Refusal(["--replay", path, "--record", link],
                   "cannot record motion to '%s': it is the file being replayed" % link,
                   lambda: read_text(path) == REPLAY_TEXT and os.path.islink(link))


def record_to_a_fifo(session):
    replay = session.write("for-fifo.motion", REPLAY_TEXT)
    path = fifo(session, "record.fifo")
    return Refusal(["--replay", replay, "--record", path],
                   "cannot record motion to '%s': not a regular file" % path, lambda: is_fifo(path))


def record_where_nothing_can_be_written(session):
    replay = session.write("for-missing.motion", REPLAY_TEXT)
    path = session.path("no-such-folder/take.motion")
    return Refusal(["--replay", replay, "--record", path],
                   "cannot record motion to '%s': No such file or directory" % path,
                   lambda: not os.path.exists(os.path.dirname(path)))


def record_to_a_read_only_file(session):
    replay = session.write("for-read-only.motion", REPLAY_TEXT)
    path = session.write("read-only.motion", REPLAY_TEXT)
    os.chmod(path, 0o444)
    return Refusal(["--replay", replay, "--record", path],
                   "cannot record motion to '%s': Permission denied" % path,
                   lambda: read_text(path) == REPLAY_TEXT, WITHOUT_PERMISSION_OVERRIDE)


def sounds_folder_with_no_sound(session):
    path = session.path("empty-pack")
    os.mkdir(path)
    return Refusal(["--sounds", path],
                   '--sounds: "%s" holds none of the 20 sounds (start0.wav or .ogg, idle0, ...)'
                   % path, lambda: os.listdir(path) == [])


def unknown_short_option(session):
    return Refusal(["-V"], "unknown option '-V'", lambda: True)


REFUSALS = [
    replay_fifo,
    replay_pipe_that_never_closes,
    replay_missing_with_a_name_that_is_no_text,
    replay_endless_device,
    replay_over_the_size_cap,
    replay_line_over_the_cap,
    record_onto_the_replay,
    record_onto_the_replay_through_a_link,
    record_to_a_fifo,
    record_where_nothing_can_be_written,
    record_to_a_read_only_file,
    sounds_folder_with_no_sound,
    unknown_short_option,
]


HELP_HINT = "Try 'lumiwand --help' for more information."


class HostileArgumentsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = e2e.Session("hostile-args", accessibility=False)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_refused_with_one_line_and_the_files_left_alone(self):
        for prepare in REFUSALS:
            with self.subTest(prepare.__name__):
                case = prepare(self.session)
                app = self.session.app(args=case.arguments, verbose=False, command_prefix=case.prefix)
                stdin = subprocess.PIPE if "/dev/stdin" in case.arguments else subprocess.DEVNULL
                code, _, err = run_to_end(app.command(), app.environment(), app.workdir, stdin)
                logged = [line for line in err.splitlines() if line.startswith(e2e.SYSTEM_LOG_PREFIX)]
                self.assertEqual(USAGE_EXIT_CODE, code, err)
                self.assertEqual([e2e.SYSTEM_LOG_PREFIX + case.message], logged, err)
                # As command-line tools do: the problem, then where help is, and nothing after.
                self.assertTrue(err.endswith(e2e.SYSTEM_LOG_PREFIX + case.message + "\n"
                                             + HELP_HINT + "\n"), err)
                self.assertTrue(case.files_intact(), "the files changed: %s" % case.arguments)


class FullDiskTest(unittest.TestCase):
    """A recording on a one-page tmpfs: the disk fills in the middle of a line."""

    def setUp(self):
        self.session = e2e.Session("full-disk", accessibility=False)
        self.addCleanup(self.session.close)
        self.disk = self.session.path("disk")
        os.mkdir(self.disk)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % FULL_DISK_SIZE, "tmpfs",
                                  self.disk], capture_output=True, text=True, timeout=e2e.EVENT_DEADLINE)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a small tmpfs here (needs root): " + mounted.stderr.strip())
        self.addCleanup(subprocess.run, ["umount", "-l", self.disk], timeout=e2e.EVENT_DEADLINE)

    def test_full_disk_keeps_whole_lines_and_the_app_runs_on(self):
        replay = self.session.write("long.motion", LONG_READING + "\n")
        record = os.path.join(self.disk, "take.motion")
        app = self.session.app(args=["--replay", replay, "--record", record]).start()
        self.addCleanup(app.stop)

        pattern = r"^lumiwand: stopped recording motion to '%s': No space left on device$" % record
        stopped = app.wait_for_line(pattern, FULL_DISK_DEADLINE)
        whole_lines = FULL_DISK_SIZE // LONG_LINE_BYTES
        self.assertEqual((LONG_READING + "\n") * whole_lines, read_text(record),
                         "the recording must end at its last whole line")

        ticks = e2e.wait_until(lambda: len(app.find_lines(r"^tick ", stopped.index)) >= MORE_READINGS,
                               READINGS_DEADLINE)
        self.assertTrue(ticks and app.running(), "the app stopped with the recording\n" + app.stderr_tail())
        self.assertEqual(1, len(app.find_lines(r"stopped recording motion")), app.stderr_tail())
        self.assertEqual(whole_lines, readings_in(record))


class ProcessConditionsTest(unittest.TestCase):
    def setUp(self):
        self.session = e2e.Session("process", accessibility=False)
        self.addCleanup(self.session.close)
        self.replay = self.session.write("swing.motion", REPLAY_TEXT)

    def wait_for_readings(self, record, count, why, process):
        if not e2e.wait_until(lambda: readings_in(record) >= count or process.poll() is not None,
                              READINGS_DEADLINE) or process.poll() is not None:
            self.fail("expected %d readings in the recording %s; saw %d, app %s" % (
                count, why, readings_in(record),
                "running" if process.poll() is None else "ended with %s" % process.returncode))

    def end_cleanly(self, process):
        process.send_signal(signal.SIGTERM)
        try:
            code = process.wait(timeout=e2e.STOP_DEADLINE)
        except subprocess.TimeoutExpired:
            e2e.stop_process_group(process)
            self.fail("SIGTERM did not end the app")
        self.assertEqual(0, code, "SIGTERM should end the app through its normal exit")

    def test_log_reader_that_goes_away(self):
        # As `lumiwand --verbose ... 2>&1 | head -1`: one line read, then the pipe has no reader.
        record = self.session.path("take.motion")
        app = self.session.app(args=["--replay", self.replay, "--record", record])
        process = subprocess.Popen(app.command(), env=app.environment(), cwd=app.workdir,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        self.addCleanup(e2e.stop_process_group, process)
        ready, _, _ = select.select([process.stdout], [], [], e2e.START_DEADLINE)
        self.assertTrue(ready, "the app wrote no line")
        process.stdout.readline()
        process.stdout.close()

        closed_at = readings_in(record)
        # Every tick writes an event line into the closed pipe.
        self.wait_for_readings(record, closed_at + MORE_READINGS, "after the log's reader went away",
                               process)
        self.end_cleanly(process)
        self.assertTrue(read_text(record).endswith("\n"))

    def test_file_size_limit_keeps_whole_lines_and_the_app_runs_on(self):
        # As `ulimit -f`: the limit falls inside a line, and the write past it must fail
        # instead of the signal ending the app.
        replay = self.session.write("long.motion", LONG_READING + "\n")
        record = self.session.path("limited.motion")
        app = self.session.app(args=["--replay", replay, "--record", record], verbose=False)

        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_SIZE_LIMIT, resource.RLIM_INFINITY))

        process = subprocess.Popen(app.command(), env=app.environment(), cwd=app.workdir,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, start_new_session=True,
                                   preexec_fn=limit_file_size)
        self.addCleanup(e2e.stop_process_group, process)
        whole_lines = FILE_SIZE_LIMIT // LONG_LINE_BYTES
        self.wait_for_readings(record, whole_lines, "up to the size limit", process)
        # The readings that come after the limit must find the app still running.
        self.assertIsNone(e2e.wait_until(process.poll, RUNS_ON_SECONDS),
                          "the app ended at the size limit")
        self.assertEqual((LONG_READING + "\n") * whole_lines, read_text(record),
                         "the recording must end at its last whole line")
        self.end_cleanly(process)
        err = process.stderr.read().decode("utf-8", "replace")
        process.stderr.close()
        stopped = re.findall(r"^lumiwand: stopped recording motion to '%s': File too large$"
                             % re.escape(record), err, re.MULTILINE)
        self.assertEqual(1, len(stopped), err[-4000:])

    def test_log_reader_that_stops_reading(self):
        # As `lumiwand --verbose 2>&1 | less` left unpaged, or Ctrl+S in a terminal: standard
        # error is a pipe that is full from the start and never read. The window's thread goes
        # on (the recording grows with its ticks) and SIGTERM still ends the app.
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, read_end)
        os.set_blocking(write_end, False)
        try:
            while True:
                os.write(write_end, b"x" * 4096)
        except BlockingIOError:
            pass
        # The app's writes must wait, as they do on a full pipe.
        os.set_blocking(write_end, True)
        record = self.session.path("unread.motion")
        app = self.session.app(args=["--replay", self.replay, "--record", record])
        process = subprocess.Popen(app.command(), env=app.environment(), cwd=app.workdir,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=write_end, start_new_session=True)
        os.close(write_end)
        self.addCleanup(e2e.stop_process_group, process)
        self.wait_for_readings(record, RUNNING_READINGS, "while nobody reads the log", process)
        self.end_cleanly(process)

    def test_closed_standard_descriptors(self):
        cases = [
            ("standard error closed", "2>&-"),
            ("all three closed", "<&- >&- 2>&-"),
        ]
        for name, redirections in cases:
            with self.subTest(name):
                record = self.session.path(name.replace(" ", "-") + ".motion")
                app = self.session.app(args=["--replay", self.replay, "--record", record])
                command = ["sh", "-c", 'exec "$0" "$@" ' + redirections] + app.command()
                process = subprocess.Popen(command, env=app.environment(), cwd=app.workdir,
                                           start_new_session=True)
                self.addCleanup(e2e.stop_process_group, process)
                self.wait_for_readings(record, RUNNING_READINGS, "with %s" % name, process)
                self.end_cleanly(process)


class NamesThatAreNoTextTest(unittest.TestCase):
    """File names are bytes: ones that are no UTF-8 are used byte for byte."""

    def setUp(self):
        self.session = e2e.Session("names", accessibility=False)
        self.addCleanup(self.session.close)

    def named(self, stem, stray, suffix=""):
        return os.fsdecode(os.fsencode(self.session.path(stem)) + stray + suffix.encode())

    def test_replay_record_and_sounds_keep_their_bytes(self):
        replay = self.named("bad", b"\xff", ".motion")
        with open(replay, "w", encoding="ascii") as target:
            target.write(REPLAY_TEXT)
        record = self.named("rec", b"\xff", ".motion")
        sounds = self.named("snd", b"\xfe")
        os.mkdir(sounds)
        # A folder with none of the bank's names is refused; one name is enough to start.
        open(os.path.join(os.fsencode(sounds), b"hit0.wav"), "wb").close()
        app = self.session.app(args=["--replay", replay, "--record", record, "--sounds", sounds])
        app.start()
        self.addCleanup(app.stop)
        if not e2e.wait_until(lambda: readings_in(record) >= RUNNING_READINGS or not app.running(),
                              READINGS_DEADLINE) or not app.running():
            self.fail("no recording under its own name; files: %r\n%s"
                      % (os.listdir(os.fsencode(self.session.workdir)), app.stderr_tail()))
        self.assertEqual([], [name for name in os.listdir(self.session.workdir) if "\ufffd" in name])
        # The log names the folder with the stray byte escaped.
        app.wait_for_line(r"^sounds \d+/\d+ %s$" % re.escape(self.session.path("snd") + "\\xfe"))


class WithoutADisplayTest(unittest.TestCase):
    def test_help_and_version_answer_without_a_display(self):
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        cases = [
            ("--version", r"^lumiwand \S+\n$"),
            ("--help", r"^Usage: %s \[options\]\n" % re.escape(e2e.BIN)),
        ]
        for option, expected in cases:
            with self.subTest(option):
                code, out, err = run_to_end([e2e.BIN, option], env, None)
                self.assertEqual(0, code, err)
                self.assertRegex(out, expected)
                self.assertEqual("", err)


if __name__ == "__main__":
    unittest.main()
