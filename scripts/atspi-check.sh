#!/usr/bin/env bash
# Reads Kestrel's rows over AT-SPI from outside, as a screen reader would (scripts/atspi-check.py),
# on the demo databases (a copy of its own in build/atspi-demo, with a role, a right through
# PUBLIC and a grant option added for JOHN), in a private D-Bus session on a virtual X server.
# Prints every row with what a screen reader says on its boxes, toggles a box and moves the
# focus, and fails when what it reads is not what the rows show. Needs at-spi2-core and
# python3-pyatspi (scripts/install-deps.sh installs them) and a built program (scripts/build.sh).
#
#   atspi-check.sh [kestrel options]     e.g. --language en
#
# Not part of the suite: the accessibility bus starts on demand and its timing varies, so it runs
# by hand (a few seconds).
set -euo pipefail
cd "$(dirname "$0")/.."
demo=$(scripts/make-demo.sh build build/atspi-demo | tail -n 1)
if [ ! -f "$demo/atspi-extra.done" ]; then
  FIREBIRD_LOCK=$demo/lock isql-fb -q -user SYSDBA "$demo/shop.fdb" <<'SQL'
create role CLERK;
commit;
grant select on SUPPLIER to CLERK;
grant CLERK to JOHN;
grant select on STOCK_MOVE to PUBLIC;
grant insert on CUSTOMER to JOHN with grant option;
grant update (ORDERED) on ORDERS to JOHN;
commit;
SQL
  touch "$demo/atspi-extra.done"
fi
export XDG_CONFIG_HOME=$demo/config FIREBIRD_LOCK=$demo/lock
unset FIREBIRD
exec xvfb-run -a dbus-run-session -- bash -c '
  set -u
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
  "$0/bin/kestrel" "${@}" >/dev/null 2>&1 &
  kestrel=$!
  sleep 3
  # The rows of JOHN.
  window=$(xdotool search --onlyvisible --name "^Kestrel\$" | head -n 1)
  xdotool windowfocus "$window"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + 100)) $((Y + 32)) click 1 # the user list
  sleep 0.5
  xdotool key ctrl+a; xdotool type JOHN; xdotool key Return
  sleep 1
  /usr/bin/python3 scripts/atspi-check.py
  status=$?
  kill "$kestrel"
  wait "$kestrel" 2>/dev/null
  exit $status' "$demo" "$@"
