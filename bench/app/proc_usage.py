"""Where CPU time and wake-ups go: per-thread figures of a process from /proc, the sound
server of this test environment, and the buffer attributes the server reports for its
playback streams."""

import os
import re
import subprocess

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
NANOSECONDS = 1e9
# The processes that make up a PulseAudio or PipeWire sound server.
SERVER_NAMES = ("pulseaudio", "pipewire", "pipewire-pulse", "wireplumber")
PACTL_DEADLINE = 10


def _read(path):
    try:
        with open(path) as source:
            return source.read()
    except OSError:
        return None


def _cpu_seconds(pid, tid, stat_fields):
    """A thread's CPU time: from schedstat, in nanoseconds, where the kernel keeps it; utime +
    stime in clock ticks (10 ms) otherwise, too coarse to tell a 0.1 % share over 20 s apart
    from none."""
    schedstat = _read("/proc/%d/task/%s/schedstat" % (pid, tid))
    if schedstat:
        return int(schedstat.split()[0]) / NANOSECONDS
    return (int(stat_fields[11]) + int(stat_fields[12])) / CLOCK_TICKS


def thread_usage(pid):
    """{tid: (name, cpu seconds, wake-ups, preemptions)} of every thread of a live process: a
    wake-up is a voluntary context switch (the thread slept and was woken), a preemption an
    involuntary one (the scheduler gave its core to another thread), which says more about the
    machine's load than about the thread."""
    threads = {}
    try:
        tids = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return threads
    for tid in tids:
        stat = _read("/proc/%d/task/%s/stat" % (pid, tid))
        status = _read("/proc/%d/task/%s/status" % (pid, tid))
        if stat is None or status is None:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat.rsplit(")", 1)[1].split()
        cpu = _cpu_seconds(pid, tid, fields)
        wakes = int(re.search(r"^voluntary_ctxt_switches:\s+(\d+)$", status, re.M).group(1))
        preempted = int(re.search(r"^nonvoluntary_ctxt_switches:\s+(\d+)$", status,
                                  re.M).group(1))
        threads[int(tid)] = (name, cpu, wakes, preempted)
    return threads


def process_usage(pids):
    """{pid: {tid: ...}} for several processes at once."""
    return {pid: thread_usage(pid) for pid in pids}


def usage_between(before, after, seconds):
    """Per thread name (summed over threads and processes of that name): share of one core
    in per cent, wake-ups and preemptions per second, over `seconds`."""
    per_name = {}
    for pid, threads in after.items():
        for tid, (name, cpu, wakes, preempted) in threads.items():
            _, cpu0, wakes0, preempted0 = before.get(pid, {}).get(tid, (name, 0.0, 0, 0))
            share, woken, lost = per_name.get(name, (0.0, 0.0, 0.0))
            per_name[name] = (share + 100.0 * (cpu - cpu0) / seconds,
                              woken + (wakes - wakes0) / seconds,
                              lost + (preempted - preempted0) / seconds)
    return {name: {"cpu_percent": round(share, 3), "wakeups_per_s": round(woken, 1),
                   "preemptions_per_s": round(lost, 1)}
            for name, (share, woken, lost) in sorted(per_name.items())}


def total_cpu_percent(per_name):
    return sum(entry["cpu_percent"] for entry in per_name.values())


def server_pids():
    """The sound server processes that serve this environment: those whose XDG_RUNTIME_DIR is
    ours (several engineers' servers may run on one machine)."""
    ours = os.environ.get("XDG_RUNTIME_DIR", "").encode()
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        comm = (_read("/proc/%s/comm" % entry) or "").strip()
        if comm not in SERVER_NAMES:
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as env:
                variables = env.read().split(b"\0")
        except OSError:
            continue
        if b"XDG_RUNTIME_DIR=" + ours in variables:
            pids.append(int(entry))
    return sorted(pids)


def server_name():
    try:
        info = subprocess.run(["pactl", "info"], capture_output=True, text=True,
                              timeout=PACTL_DEADLINE).stdout
    except (OSError, subprocess.TimeoutExpired):
        return "unknown"
    match = re.search(r"^Server Name: (.*)$", info, re.M)
    return match.group(1) if match else "unknown"


def playback_streams():
    """The server's own view of each playback stream: client, buffer and sink latency."""
    try:
        text = subprocess.run(["pactl", "list", "sink-inputs"], capture_output=True, text=True,
                              timeout=PACTL_DEADLINE).stdout
    except (OSError, subprocess.TimeoutExpired):
        return []
    streams = []
    for block in text.split("Sink Input #")[1:]:
        def field(pattern):
            match = re.search(pattern, block, re.M)
            return match.group(1).strip() if match else ""
        streams.append({
            "application": field(r'application\.name = "(.*)"'),
            "media": field(r'media\.name = "(.*)"'),
            "sample_spec": field(r"^\s*Sample Spec[a-z]+: (.*)$"),
            "buffer_latency_us": field(r"^\s*Buffer Latency: (\d+) usec"),
            "sink_latency_us": field(r"^\s*Sink Latency: (\d+) usec"),
            "corked": field(r"^\s*Corked: (\w+)"),
        })
    return streams
