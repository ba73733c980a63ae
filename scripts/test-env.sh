#!/usr/bin/env bash
# Starts the real parts the tests run against, exports how to reach them, and stops them on
# exit. Sourced by scripts/test; source it in a shell to run single tests by hand.

LUMIWAND_TEST_SINK=${LUMIWAND_TEST_SINK:-lumiwand_test}
LUMIWAND_ENV_DIR=$(mktemp -d /tmp/lumiwand-test-env.XXXXXX)
LUMIWAND_ENV_PIDS=()

lumiwand_env_stop() {
  local pid
  for pid in "${LUMIWAND_ENV_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "${PULSE_RUNTIME_PATH:-}" ] && pulseaudio --kill >/dev/null 2>&1 || true
  rm -rf "$LUMIWAND_ENV_DIR"
}

# A real X display.
lumiwand_env_start_display() {
  local display=:$((90 + RANDOM % 400))
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$LUMIWAND_ENV_DIR/xvfb.log" 2>&1 &
  LUMIWAND_ENV_PIDS+=($!)
  local i
  for i in $(seq 1 50); do
    xdpyinfo -display "$display" >/dev/null 2>&1 && break
    sleep 0.1
  done
  export DISPLAY=$display
}

# A real sound server with a null sink whose monitor the tests record. Started without DISPLAY
# so it never autolaunches a session bus of its own that nothing would stop.
lumiwand_env_start_sound() {
  export XDG_RUNTIME_DIR=$LUMIWAND_ENV_DIR/runtime
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  export PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse
  env -u DISPLAY pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit -n \
    --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=$LUMIWAND_TEST_SINK rate=48000 channels=2" \
    --log-target=file:"$LUMIWAND_ENV_DIR/pulse.log" >/dev/null 2>&1 || true
  local i
  for i in $(seq 1 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl set-default-sink "$LUMIWAND_TEST_SINK" >/dev/null 2>&1 || true
  # Without a reader the null sink's clock runs erratically.
  parec -d "$LUMIWAND_TEST_SINK.monitor" --latency-msec=10 >/dev/null 2>&1 &
  LUMIWAND_ENV_PIDS+=($!)
  export LUMIWAND_TEST_SINK
}

lumiwand_env_start() {
  lumiwand_env_start_display
  lumiwand_env_start_sound
  export QT_QPA_PLATFORM=xcb
}
