#!/usr/bin/env bash
# Starts PipeWire with its PulseAudio service and a null sink, on a private runtime folder and
# session bus, so the sound benchmarks can run on Debian 12's desktop default too. Sourced by
# scripts/bench after scripts/test-env.sh; replaces the PulseAudio server that started.

lumiwand_bench_start_pipewire() {
  local sink=${LUMIWAND_TEST_SINK:-lumiwand_test}
  [ -n "${PULSE_RUNTIME_PATH:-}" ] && pulseaudio --kill >/dev/null 2>&1 || true
  export XDG_RUNTIME_DIR=$LUMIWAND_ENV_DIR/pipewire-runtime
  export PIPEWIRE_RUNTIME_DIR=$XDG_RUNTIME_DIR
  unset PULSE_RUNTIME_PATH PULSE_SERVER
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  eval "$(dbus-launch --sh-syntax)"
  LUMIWAND_ENV_PIDS+=("$DBUS_SESSION_BUS_PID")
  local part
  for part in pipewire wireplumber pipewire-pulse; do
    "$part" >"$LUMIWAND_ENV_DIR/$part.log" 2>&1 &
    LUMIWAND_ENV_PIDS+=($!)
    sleep 0.5
  done
  local i
  for i in $(seq 1 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl load-module module-null-sink sink_name="$sink" rate=48000 channels=2 >/dev/null || return 1
  pactl set-default-sink "$sink" || return 1
  parec -d "$sink.monitor" --latency-msec=10 >/dev/null 2>&1 &
  LUMIWAND_ENV_PIDS+=($!)
  pactl info | grep -q "^Server Name: PulseAudio (on PipeWire"
}
