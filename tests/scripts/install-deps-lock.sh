#!/bin/bash
# scripts/install-deps.sh while another install holds the package lock, as an
# automatic update does: it says that it waits, waits until the lock is free,
# and then installs.
#
# The lock is held as apt holds it, with fcntl on /var/lib/dpkg/lock-frontend.
# A dpkg-query in front of the real one shows the script every package as
# installed but cmake, so it goes on to apt; cmake is installed, and apt
# leaves it as it is: the machine's packages do not change.
set -u
install_deps=$1
if [ "$(id -u)" -ne 0 ] || [ ! -e /var/lib/dpkg/lock-frontend ] || [ ! -x /usr/bin/python3 ]; then
  echo "SKIP: needs root on a Debian system with python3"
  exit 77
fi
if ! /usr/bin/dpkg-query -W -f='${Status}' cmake 2>/dev/null | grep -q 'install ok installed'; then
  echo "SKIP: cmake is not installed, so apt would install it"
  exit 77
fi
work=$(mktemp -d)
holder=
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT

mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'QUERY'
#!/bin/sh
for package; do :; done
if [ "$package" = cmake ]; then printf 'install ok not-installed'; else printf 'install ok installed'; fi
QUERY
chmod +x "$work/bin/dpkg-query"

hold_seconds=8
mkfifo "$work/held"
/usr/bin/python3 -c '
import fcntl, sys, time
lock = open("/var/lib/dpkg/lock-frontend", "a")
fcntl.lockf(lock, fcntl.LOCK_EX)
with open(sys.argv[1], "w") as held:
    held.write("held\n")
time.sleep(float(sys.argv[2]))
' "$work/held" "$hold_seconds" &
holder=$!
# Another install may hold the lock already; ours then waits for it first.
read -r _ <"$work/held"
held_at=$SECONDS

PATH="$work/bin:$PATH" bash "$install_deps" >"$work/log" 2>&1
rc=$?
took=$((SECONDS - held_at))
wait "$holder"
held_by=$holder
holder=

fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; fi; }
check "exit code 0 (got $rc)" '[ $rc -eq 0 ]'
check "it said that it waits, and for whom" \
  'grep -q "^install-deps: waiting for the package lock, held by python3 (pid $held_by)" "$work/log"'
check "it said when the lock was free" 'grep -q "^install-deps: the package lock is free after" "$work/log"'
check "it waited until the lock was free ($took s)" '[ $took -ge $((hold_seconds - 1)) ]'
check "it went on to install cmake" 'grep -q "^install-deps: installing cmake$" "$work/log"'
echo "--- install-deps said ($took s):"
cat "$work/log"
exit $fail
