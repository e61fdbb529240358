# An X session for the GUI stages: a private Xvfb on a display number of
# its own, with an access cookie, and palvoran running on it.  Sourced, not
# run; the caller sets a trap that calls session_end on every exit path.

SESSION_DIR=""
XVFB_PID=""
WM_PID=""
APP_PID=""
WATCHDOG_PID=""
PY=/usr/bin/python3   # Debian's, which has python3-xlib; not a user's own
export PYTHONDONTWRITEBYTECODE=1   # no byte code left in the work tree

session_begin() {
  SESSION_DIR="$(mktemp -d "${TMPDIR:-/tmp}/palvoran-x.XXXXXX")"
  mkdir -m 700 "$SESSION_DIR/runtime"
  export XDG_RUNTIME_DIR="$SESSION_DIR/runtime"
}

# session_watchdog SECONDS: the whole stage is ended (and so cleaned up by
# its trap) if it runs longer than this.
session_watchdog() {
  local limit="$1" stage=$$
  (
    trap 'kill "$nap" 2>/dev/null; exit 0' TERM
    sleep "$limit" &
    nap=$!
    wait "$nap"
    echo "time limit of $limit s reached" >&2
    kill -TERM "$stage"
  ) &
  WATCHDOG_PID=$!
}

session_start_x() {
  local cookie
  cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
  # The server takes every cookie in its file whatever display it names;
  # the number is known only once Xvfb has picked a free one.
  : >"$SESSION_DIR/server.auth"
  xauth -q -f "$SESSION_DIR/server.auth" add :0 . "$cookie"
  Xvfb -displayfd 3 -auth "$SESSION_DIR/server.auth" -nolisten tcp -noreset \
       -screen 0 1280x1024x24 3>"$SESSION_DIR/display" >"$SESSION_DIR/xvfb.log" 2>&1 &
  XVFB_PID=$!
  local i
  for i in $(seq 100); do
    [ -s "$SESSION_DIR/display" ] && break
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then
      cat "$SESSION_DIR/xvfb.log" >&2
      echo "Xvfb did not start" >&2
      return 1
    fi
    sleep 0.1
  done
  if [ ! -s "$SESSION_DIR/display" ]; then
    echo "Xvfb gave no display number within 10 s" >&2
    return 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$SESSION_DIR/display")"
  export XAUTHORITY="$SESSION_DIR/client.auth"
  : >"$XAUTHORITY"
  xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
  echo "Xvfb on display $DISPLAY (pid $XVFB_PID)"
}

# session_start_wm: openbox on the session's display, with the system's
# settings (none of a user's own) less the animation of minimising, so that
# a window is where it belongs as soon as it is shown again.  Returns once
# the window manager has announced itself.
session_start_wm() {
  mkdir -p "$SESSION_DIR/config/openbox" "$SESSION_DIR/cache"
  sed 's|<animateIconify>yes</animateIconify>|<animateIconify>no</animateIconify>|' \
    /etc/xdg/openbox/rc.xml >"$SESSION_DIR/config/openbox/rc.xml"
  XDG_CONFIG_HOME="$SESSION_DIR/config" XDG_CACHE_HOME="$SESSION_DIR/cache" \
    openbox --sm-disable --config-file "$SESSION_DIR/config/openbox/rc.xml" \
    >"$SESSION_DIR/wm.log" 2>&1 &
  WM_PID=$!
  if ! PYTHONPATH="$(dirname "${BASH_SOURCE[0]}")" "$PY" -c \
       'import xdrive; print("window manager:", xdrive.Screen().wait_wm(10))'; then
    cat "$SESSION_DIR/wm.log" >&2
    return 1
  fi
}

# session_start_app BINARY: the program on the session's display.
session_start_app() {
  # The test runner asks Qt for its offscreen platform; here the windows
  # must be real X windows.
  QT_QPA_PLATFORM=xcb "$1" >"$SESSION_DIR/app.log" 2>&1 &
  APP_PID=$!
  echo "palvoran started (pid $APP_PID)"
}

# session_wait_app SECONDS: waits for the program to end and sets
# APP_STATUS to its exit status; fails if it still runs after SECONDS.
APP_STATUS=""
session_wait_app() {
  local limit="$1" i
  for ((i = 0; i < limit * 10; i++)); do
    session_running "$APP_PID" || break
    sleep 0.1
  done
  if session_running "$APP_PID"; then
    echo "palvoran still runs $limit s later" >&2
    return 1
  fi
  APP_STATUS=0
  wait "$APP_PID" || APP_STATUS=$?
  APP_PID=""
}

session_show_app_log() {
  if [ -n "$SESSION_DIR" ] && [ -s "$SESSION_DIR/app.log" ]; then
    echo "--- palvoran's output:" >&2
    tail -n 50 "$SESSION_DIR/app.log" >&2
  fi
}

# True while the process runs (an ended child stays a zombie until reaped).
session_running() {
  local state
  state="$(awk '/^State:/ {print $2}' "/proc/$1/status" 2>/dev/null || true)"
  [ -n "$state" ] && [ "$state" != Z ]
}

session_end() {
  local pid i
  for pid in "$APP_PID" "$WM_PID" "$XVFB_PID" "$WATCHDOG_PID"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null || true
  done
  for pid in "$APP_PID" "$WM_PID" "$XVFB_PID" "$WATCHDOG_PID"; do
    [ -n "$pid" ] || continue
    # A process that ignores the request is not left behind.
    for ((i = 0; i < 20; i++)); do
      session_running "$pid" || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  APP_PID=""
  WM_PID=""
  XVFB_PID=""
  WATCHDOG_PID=""
  if [ -n "$SESSION_DIR" ]; then
    rm -rf "$SESSION_DIR"
  fi
  SESSION_DIR=""
}
