"""Turns the JSON files of one scripts/bench run into the results table (Markdown).

Each figure stands next to its peer, measured in the same run, and next to its goal. The goals
are reported, never asserted: a figure over its goal is news for the reader, not a failure.
"""

import argparse
import datetime
import json
import math
import os
import statistics

LATENCY_GOAL_MS = 10.0
LATENCY_GOAL_RATIO = 0.5
MOTION_P95_GOAL_MS = 114.0  # the figure before the sound path was re-chosen; no worse than it
CPU_GOAL_PERCENT = 1.0
ADDED_GOAL_RATIO = 0.7
PEAK_GOAL_MIB = 40.0
FIRST_SOUND_GOAL_MS = 250.0
TICK_GOAL_US = 50.0
VIEW_CPU_GOAL_PERCENT = 0.3
VIEW_PEAK_GOAL_MIB = 5.0
TICK_PERIOD_MS = 100
JOLT_RECALL_GOAL = 0.95
REST_GESTURES_GOAL = 0
REPLAY_LOAD_GOAL_S = 1.0
REPLAY_PEAK_GOAL_RATIO = 2.0  # what loading adds to the peak, against the file's size


def load(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return None
    with open(path) as source:
        return json.load(source)


def percentile(values, share):
    """Nearest rank: the smallest value with at least `share` of the values at or below it."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(share * len(ordered)) - 1)]


def met(ok):
    return "yes" if ok else "**no**"


def ms(value):
    return "%.1f ms" % value


def mib(kib):
    return "%.1f MiB" % (kib / 1024.0)


def latency_rows(latency, server=""):
    if latency is None:
        return [["play-to-sound latency" + server, "not measured", "", "", ""]]
    ours, qt = latency["ours"], latency["qsoundeffect"]
    if not ours or not qt:
        return [["play-to-sound latency" + server, "no play heard", "", "", ""]]
    ratio = statistics.median(ours) / statistics.median(qt)
    missed = latency["ours_missed"] + latency["qsoundeffect_missed"]
    note = "" if not missed else " (%d plays unheard)" % missed
    return [
        ["play-to-sound latency%s, median (%s, %d plays each%s)" % (server, latency["sound"],
                                                                   len(ours), note),
         ms(statistics.median(ours)), "QSoundEffect " + ms(statistics.median(qt)),
         "<= %.0f ms; <= %.1f x peer (%.2f)" % (LATENCY_GOAL_MS, LATENCY_GOAL_RATIO, ratio),
         met(statistics.median(ours) <= LATENCY_GOAL_MS and ratio <= LATENCY_GOAL_RATIO)],
        ["play-to-sound latency%s, max" % server, ms(max(ours)), "QSoundEffect " + ms(max(qt)), "", ""],
    ]


def app_rows(app):
    if app is None:
        return [["real app figures", "not measured", "", "", ""]]
    rows = []
    if "start_to_first_sound_ms" in app:
        starts = app["start_to_first_sound_ms"]
        rows.append(["start to first sound's onset, median (max) of %d starts (%s)"
                     % (len(starts), app.get("sound_server", "")),
                     "%s (%s)" % (ms(statistics.median(starts)), ms(max(starts))), "",
                     "<= %.0f ms (median)" % FIRST_SOUND_GOAL_MS,
                     met(statistics.median(starts) <= FIRST_SOUND_GOAL_MS)])
        rows += rest_rows(app)
    if "read_to_sound_ms" in app:
        read, before = app["read_to_sound_ms"], app["tick_before_to_sound_ms"]
        lost = app["overlapped"] + app["unheard"]
        note = "" if not lost else ", %d not counted" % lost
        rows.append(["motion-to-sound, jolt read by the tick -> onset, p50 / p95 (%d jolts%s)"
                     % (len(read), note),
                     "%s / %s" % (ms(percentile(read, 0.5)), ms(percentile(read, 0.95))), "",
                     "", ""])
        rows.append(["motion-to-sound, jolt just after the previous tick -> onset, p50 / p95",
                     "%s / %s" % (ms(percentile(before, 0.5)), ms(percentile(before, 0.95))), "",
                     "p95 <= %.0f ms (the %d ms tick + play latency)" % (MOTION_P95_GOAL_MS,
                                                                         TICK_PERIOD_MS),
                     met(percentile(before, 0.95) <= MOTION_P95_GOAL_MS)])
    return rows


def busiest(threads, count=3):
    """The threads that cost the most, as `name share% (wake-ups/s, preemptions/s)`."""
    ranked = sorted(threads.items(), key=lambda item: -item[1]["cpu_percent"])[:count]
    return ", ".join("%s %.2f %% (%.0f/s, preempted %.0f/s)" % (
        name, entry["cpu_percent"], entry["wakeups_per_s"], entry.get("preemptions_per_s", 0))
                     for name, entry in ranked)


def why_added_missed(app, ratio):
    """The measured reason when the hum costs more than the goal allows: which share is over."""
    if ratio <= ADDED_GOAL_RATIO or app["paplay_added_percent"] <= 0:
        return ""
    peer = app["paplay_added_percent"]
    own, server = app["app_cpu_percent"] / peer, app["app_server_percent"] / peer
    unmapped = app.get("app_unmapped_cpu_percent")
    return (": the app's own share alone is %.2f x the peer's whole, the server's for our hum "
            "%.2f x; the own share is the window's thread waking for the 10 ms keep-alive and "
            "the tick%s" % (own, server, "" if unmapped is None else
                            " (%.2f %% with nothing painted)" % unmapped))


def rest_windows(app):
    """How the rest figures were taken: rounds of windows in alternation, or one window."""
    rounds = app.get("rest_rounds", 1)
    if rounds == 1:
        return "%.0f s" % app["rest_seconds"]
    return "median of %d rounds of %.0f s windows in alternation (idle, app, paplay)" % (
        rounds, app["rest_seconds"])


def rest_rows(app):
    server = app.get("sound_server", "sound server")
    added, paplay_added = app["app_added_percent"], app["paplay_added_percent"]
    ratio = added / paplay_added if paplay_added > 0 else float("inf")
    return [
        ["humming at rest, %s: what the app adds (its CPU + %s above its idle "
         "%.2f %%), share of one core" % (rest_windows(app), server, app["server_idle_percent"]),
         "%.2f %% (app %.2f + server %.2f)" % (added, app["app_cpu_percent"],
                                               app["app_server_percent"]),
         "paplay looping the hum %.2f %% (paplay %.2f + server %.2f)" % (
             paplay_added, app["paplay_cpu_percent"], app["paplay_server_percent"]),
         "<= %.1f x peer (%.2f)" % (ADDED_GOAL_RATIO, ratio),
         met(ratio <= ADDED_GOAL_RATIO) + why_added_missed(app, ratio)],
        ["humming at rest: the app's own CPU (busiest threads, wake-ups and preemptions per "
         "second)",
         "%.2f %%: %s" % (app["app_cpu_percent"], busiest(app["app_threads"])), "",
         "<= %.0f %% of a core" % CPU_GOAL_PERCENT,
         met(app["app_cpu_percent"] <= CPU_GOAL_PERCENT)],
        ["humming at rest with the window unmapped, nothing painted: the app's own CPU",
         "not measured" if app.get("app_unmapped_cpu_percent") is None else "%.2f %%: %s" % (
             app["app_unmapped_cpu_percent"], busiest(app["app_unmapped_threads"])), "", "", ""],
        ["peak memory (VmHWM) humming at rest", mib(app["app_peak_kib"]),
         "paplay " + mib(app["paplay_peak_kib"]), "<= %.0f MiB" % PEAK_GOAL_MIB,
         met(app["app_peak_kib"] / 1024.0 <= PEAK_GOAL_MIB)],
    ]


def benchmark_entry(tick, name, aggregate="median"):
    for entry in (tick or {}).get("benchmarks", []):
        if entry.get("run_name") == name and entry.get("aggregate_name") == aggregate:
            return entry
    return None


def to_us(entry, key):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[entry["time_unit"]]
    return entry[key] * scale


def tick_rows(tick, callgrind):
    rows = []
    for name, label, goal in (
            ("BM_Getpos_FakeDesktop_Applesmc",
             "tick's cost: getpos on the fake desktop with the applesmc sysfs read", True),
            ("BM_SensorRead_Applesmc", "tick: the sensor read alone", False),
            ("BM_ComputeTick", "tick: computeTick alone", False)):
        entry = benchmark_entry(tick, name)
        if entry is None:
            rows.append([label, "not measured", "", "", ""])
            continue
        wall, cpu = to_us(entry, "real_time"), to_us(entry, "cpu_time")
        failed = entry.get("failed_reads", 0)
        note = "" if not failed else " (%d failed reads)" % failed
        rows.append(["%s, median" % label,
                     "%.3g us wall, %.3g us CPU%s" % (wall, cpu, note), "",
                     "<= %.0f us CPU" % TICK_GOAL_US if goal else "",
                     met(cpu <= TICK_GOAL_US) if goal else ""])
    if callgrind:
        rows.append(["tick's cost in instructions (callgrind, per tick, all threads)",
                     "getpos %.0f; computeTick %.0f" % (
                         callgrind["getpos_instructions_per_tick"],
                         callgrind["compute_instructions_per_tick"]), "", "", ""])
    return rows


def instruction_rows(counts):
    """The load-free side of two goals above: the window's thread's work before the start sound
    and per wake-up at rest, in instructions."""
    if counts is None:
        return [["real app in instructions (callgrind)", "not measured", "", "", ""]]
    return [
        ["start to the start sound's play call: the window's thread in instructions (callgrind)",
         "%.1f M" % (counts["start_to_play_instructions"] / 1e6), "", "", ""],
        ["humming at rest, window unmapped: the window's thread per keep-alive wake-up, in "
         "instructions (callgrind, %.0f s)" % counts["rest_seconds"],
         "%.0f, of which the keep-alive's call %.0f; the tick %.0f per tick" % (
             counts["per_wake_instructions"], counts["keep_alive_instructions_per_call"],
             counts["tick_instructions_per_call"]), "", "", ""],
    ]


def view_rows(view, instructions):
    """The live view against the same commit without it: what the view adds."""
    rows = []
    cases = (("no_motion", "no motion (no sensor)"),
             ("rest", "ticking on rest.motion with the hum"))
    for key, label in cases:
        case = (view or {}).get(key)
        name = "the window's live view, %s: added CPU (share of a core) / peak memory" % label
        if case is None:
            rows.append([name, "not measured", "", "", ""])
            continue
        cpu, peak = 100 * case["view_cpu_share"], case["view_peak_mib"]
        peer = case["baseline"]
        rows.append([name, "%+.2f %% / %+.1f MiB" % (cpu, peak),
                     "the window without the view: %.2f %% / %s" % (100 * peer["cpu_share"],
                                                                    mib(peer["peak_kib"])),
                     "<= %.1f %% and <= %.0f MiB" % (VIEW_CPU_GOAL_PERCENT, VIEW_PEAK_GOAL_MIB),
                     met(cpu <= VIEW_CPU_GOAL_PERCENT and peak <= VIEW_PEAK_GOAL_MIB)])
    if instructions is not None:
        rows.append(["the window's live view ticking at rest: added instructions per tick "
                     "(callgrind, all threads, less the hum's keep-alive)",
                     "%+.0f" % instructions["view_per_tick"],
                     "the window without the view: %.0f per tick" % (
                         instructions["baseline"]["per_tick"]), "", ""])
    return rows


def button_rows(button):
    """A press of the controller's power button to the power sound's play call."""
    if button is None:
        return [["controller's power button -> power sound's play call", "not measured", "", "",
                 ""]]
    upper, spread = button["upper_ms"], button["spread_ms"]
    return [["controller's power button -> power sound's play call, p50 / p95 of %d presses "
             "(umockdev DualSense; the press's hand-over known within %.0f ms)"
             % (button["presses"], 1000 * button["node_opened_s"]),
             "at most %.0f ms / %.0f ms (from umockdev-run's start); spread from press to press "
             "%.0f ms / %.0f ms" % (upper["p50"], upper["p95"], spread["p50"], spread["p95"]),
             "", "p95 < 100 ms", "met" if upper["p95"] < 100 else "not shown"]]


def jolt_recall_rows(app, simulated):
    """Jolts between two ticks that a strike or hit answers: the farthest frame since the
    previous reading (this build) beside the state at the tick's instant (the peer)."""
    rows = []
    if app is None or not all(part in app for part in ("farthest", "instant", "rest")):
        rows.append(["jolt recall on the real program (umockdev controller)", "not measured", "",
                     "", ""])
    else:
        ours, peer, rest = app["farthest"], app["instant"], app["rest"]
        share = ours["heard"] / app["jolts"]
        rows.append(["jolt recall, real program on a umockdev DualSense: %d jolts of %.0f ms in a "
                     "%.0f Hz stream, as umockdev played it (%.0f Hz, jolts of %.0f ms)"
                     % (app["jolts"], app["jolt_ms"], app["frame_hz"], ours["played_hz"],
                        ours["played_jolt_ms"]),
                     "%.0f %% (%d)" % (100 * share, ours["heard"]),
                     "the tick's instant %.0f %% (%d; played at %.0f Hz)" % (
                         100 * peer["heard"] / app["jolts"], peer["heard"], peer["played_hz"]),
                     ">= %.0f %%" % (100 * JOLT_RECALL_GOAL), met(share >= JOLT_RECALL_GOAL)])
        rows.append(["gesture sounds at rest, real program on the umockdev DualSense (%.0f s of "
                     "stream, %.0f s played, %d ticks)" % (rest["written_seconds"],
                                                           rest["wall_seconds"], rest["ticks"]),
                     "%d" % rest["gestures"], "", "%d" % REST_GESTURES_GOAL,
                     met(rest["gestures"] <= REST_GESTURES_GOAL)])
    if simulated is None:
        rows.append(["jolt recall on a generated stream", "not measured", "", "", ""])
    else:
        share = simulated["farthest_answered"] / simulated["jolts"]
        rows.append(["jolt recall, generated %.0f Hz stream through the reading's choice and the "
                     "tick (%d jolts of %.0f ms, seed %d)" % (
                         simulated["frame_hz"], simulated["jolts"], simulated["jolt_ms"],
                         simulated["seed"]),
                     "%.0f %%" % (100 * share),
                     "the tick's instant %.0f %%" % (
                         100 * simulated["instant_answered"] / simulated["jolts"]),
                     ">= %.0f %%" % (100 * JOLT_RECALL_GOAL), met(share >= JOLT_RECALL_GOAL)])
        rows.append(["gesture sounds at rest, generated stream (%.0f s)"
                     % simulated["rest_seconds"], "%d" % simulated["farthest_rest_gestures"],
                     "the tick's instant %d" % simulated["instant_rest_gestures"],
                     "%d" % REST_GESTURES_GOAL,
                     met(simulated["farthest_rest_gestures"] <= REST_GESTURES_GOAL)])
    return rows


def replay_rows(replay):
    """A recording at the size limit: how long it takes to load, what it adds to the peak."""
    label = ("a recording at the replay size limit: load (launch to first tick, less the rest "
             "recording's) / peak memory above the resting app")
    if replay is None:
        return [[label, "not measured", "", "", ""]]
    file_bytes = replay["file_bytes"]
    added_bytes = replay["added_peak_kib"] * 1024.0
    ratio = added_bytes / file_bytes
    return [["%s, median of %d rounds (%.0f MiB, %d readings of `0 0 0`)" % (
                 label, len(replay["rounds"]), file_bytes / 1048576.0, replay["readings"]),
             "%.2f s / +%.1f MiB (%.2f x the file)" % (replay["load_s"],
                                                       added_bytes / 1048576.0, ratio),
             "the resting app: " + mib(replay["rest_peak_kib"]),
             "< %.0f s and < %.0f x the file" % (REPLAY_LOAD_GOAL_S, REPLAY_PEAK_GOAL_RATIO),
             met(replay["load_s"] < REPLAY_LOAD_GOAL_S and ratio < REPLAY_PEAK_GOAL_RATIO)]]


def table(rows):
    header = ["figure", "measured", "peer, same run", "goal", "met"]
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("folder", help="where the run's JSON files are")
    parser.add_argument("--out", required=True, help="the Markdown file to write")
    args = parser.parse_args()
    rows = latency_rows(load(args.folder, "latency.json"))
    rows += app_rows(load(args.folder, "app.json"))
    rows += instruction_rows(load(args.folder, "app-callgrind.json"))
    pipewire_latency = load(args.folder, "latency-pipewire.json")
    pipewire_app = load(args.folder, "app-pipewire.json")
    rows += latency_rows(pipewire_latency, " on PipeWire")
    if pipewire_app is not None:
        rows += app_rows(pipewire_app)
    rows += view_rows(load(args.folder, "view.json"), load(args.folder, "view-instructions.json"))
    rows += replay_rows(load(args.folder, "replay-load.json"))
    rows += tick_rows(load(args.folder, "tick.json"), load(args.folder, "callgrind.json"))
    rows += jolt_recall_rows(load(args.folder, "jolt-recall.json"),
                             load(args.folder, "jolt-recall-generated.json"))
    rows += button_rows(load(args.folder, "button-delay.json"))
    load_average = ", ".join("%.2f" % v for v in os.getloadavg())
    text = "%s\n\nMeasured %s on %d CPUs (load average %s).\n" % (
        table(rows), datetime.datetime.now().strftime("%Y-%m-%d %H:%M"), os.cpu_count(),
        load_average)
    with open(args.out, "w") as out:
        out.write(text)
    print(text)


if __name__ == "__main__":
    main()
