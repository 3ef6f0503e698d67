# Sourced by the project's commands: sets up a Wine session for one run.
#   wine_session_start PREFIX [PREFIX64]
#                               display (Xvfb when there is none), the 32-bit
#                               prefix and, when given, the 64-bit one, each
#                               with a wineserver kept alive for the run
#   wine_session_stop           ends what wine_session_start began
# Only the wineservers of these prefixes and the Xvfb started here are stopped.

_vantle_wine_run=$(dirname "${BASH_SOURCE[0]}")/wine-run

# Starts the wineserver of one prefix, making the prefix when needed.
_vantle_prefix_start() {
  local prefix=$1 arch=$2 option=
  if [[ $arch == win64 ]]; then option=--win64; fi
  [[ -f $prefix/.vantle-ready ]] || echo "creating the Wine prefix $prefix"
  mkdir -p "$prefix"
  # A server that is already running for the prefix serves this run too.
  WINEARCH=$arch WINEPREFIX=$prefix wineserver -p || true
  # The first program of a session starts the prefix's services, which would
  # keep its output pipes open; start them here, on nothing. It also turns
  # off Wine's crash dialog, which would keep a crashed program waiting for
  # a click instead of ending it.
  "$_vantle_wine_run" $option "$prefix" reg.exe add 'HKCU\Software\Wine\WineDbg' \
    /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1 || true
}

wine_session_start() {
  export WINEARCH=win32 WINEPREFIX=$1 WINEDEBUG=-all
  _vantle_session_prefixes=("$1")
  _vantle_xvfb_pid=
  if [[ -z ${DISPLAY:-} ]]; then
    local display_file
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" \
      >/dev/null 2>&1 &
    _vantle_xvfb_pid=$!
    local tries=0
    while [[ ! -s $display_file && $tries -lt 100 ]]; do
      sleep 0.1; tries=$((tries + 1))
    done
    [[ -s $display_file ]] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(head -n1 "$display_file")"
    rm -f "$display_file"
  fi
  _vantle_prefix_start "$1" win32
  if [[ -n ${2:-} ]]; then
    _vantle_session_prefixes+=("$2")
    _vantle_prefix_start "$2" win64
  fi
}

wine_session_stop() {
  local prefix
  for prefix in "${_vantle_session_prefixes[@]}"; do
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  done
  if [[ -n ${_vantle_xvfb_pid:-} ]]; then
    kill "$_vantle_xvfb_pid" 2>/dev/null || true
    wait "$_vantle_xvfb_pid" 2>/dev/null || true
  fi
}
