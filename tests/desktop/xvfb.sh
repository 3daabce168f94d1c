# SPDX-License-Identifier: MIT
# Sourced by the desktop scripts: start_xvfb SCREEN FOLDER starts a virtual
# X server of our own, sets $xpid and exports DISPLAY.
#
# The number is drawn at random, high, and tried again when it is taken:
# a server of another mount namespace (a test run inside a chroot) holds
# its abstract socket without a lock file here, so Xvfb takes the number,
# fails to listen there ("server already running") and clients reach the
# other server. Xvfb's -displayfd always picks the lowest free number, the
# one such servers hold too.
start_xvfb() {
  xpid=""
  for try in 1 2 3 4 5 6 7 8; do
    n=$(( $(od -An -N2 -tu2 /dev/urandom) % 20000 + 2000 ))
    rm -f "$2/xvfb.ready"
    # The number comes back on fd 3 once the server accepts connections.
    Xvfb ":$n" -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$2/xvfb.ready" >"$2/xvfb.log" 2>&1 &
    xpid=$!
    for i in $(seq 200); do
      kill -0 $xpid 2>/dev/null || break
      [ -s "$2/xvfb.ready" ] && break
      sleep 0.05
    done
    if [ -s "$2/xvfb.ready" ] && kill -0 $xpid 2>/dev/null && ! grep -q 'already running' "$2/xvfb.log"; then
      export DISPLAY=":$n"
      return 0
    fi
    kill $xpid 2>/dev/null
    wait $xpid 2>/dev/null
    xpid=""
  done
  echo "no virtual X server could start"
  return 1
}
