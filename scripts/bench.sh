#!/usr/bin/env bash
# Runs the benchmarks against a private Firebird server of their own and prints what each step
# took, then the ratios and the growth:
#   - bench_connect: Kestrel's windows on a database of 15,000 objects (made first, about 5 s);
#   - for each size (objects; default 1000 5000 15000 40000), on a database of that many
#     objects made for it: the user switch of Kestrel's own code and of the bare client by turns
#     (bench_kestrel --switch); then the bare floor, bench_floor; then the rest of Kestrel's,
#     bench_kestrel; one line per measurement "<objects> <name> <seconds>", collected in
#     build/bench/results.txt;
#   - the rights as SQL: `kestrel --extract` against isql-fb reading the same records, and
#     `kestrel --diff` of the extracted file against the same database, at 15,000
#     objects and 50,000 privilege records (bench_extract; its database made first, about 15 s;
#     not with --remote).
#
#   scripts/bench.sh               all sizes
#   scripts/bench.sh 1000 15000    the sizes given
#   scripts/bench.sh --remote [N]  the server far away (default 15000 objects): every client
#                                  reaches it through bench_relay, which delays each direction by
#                                  half of KESTREL_BENCH_ROUND_TRIP_MS (50 unless set) and counts
#                                  the round trips; one run of each measurement, the GRANTs of
#                                  isql-fb one by one on the first 200 tables only (compared per
#                                  statement), the trips each action made ("<name>.trips"),
#                                  collected in build/bench/results-remote.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

remote=
if [ "${1:-}" = --remote ]; then
  remote=1
  shift
fi
sizes=("$@")
if [ ${#sizes[@]} -eq 0 ]; then
  if [ -n "$remote" ]; then sizes=(15000); else sizes=(1000 5000 15000 40000); fi
fi
for n in "${sizes[@]}"; do
  [[ $n =~ ^[0-9]+$ ]] || { echo "not a number of objects: $n" >&2; exit 2; }
done

server_dir=$(pwd)/build/bench/server
results=$(pwd)/build/bench/results${remote:+-remote}.txt
mkdir -p "$(dirname "$results")"
stop_server() { scripts/firebird-test-server.sh stop "$server_dir"; }
trap stop_server EXIT
scripts/firebird-test-server.sh start "$server_dir"
# shellcheck disable=SC1091
source "$server_dir/env"
export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME=$(pwd)/build/test-config

if [ -z "$remote" ]; then
  ctest --test-dir build -L benchmark -V
fi

floor=build/tests/bench/bench_floor
kestrel=build/tests/bench/bench_kestrel
: >"$results"
if [ -n "$remote" ]; then
  server_host=$KESTREL_TEST_FB_HOST
  relay_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  trips=$(pwd)/build/bench/trips
  build/tests/bench/bench_relay "$relay_port" "${server_host##*/}" \
    "${KESTREL_BENCH_ROUND_TRIP_MS:-50}" "$trips" &
  relay_pid=$!
  trap 'kill $relay_pid 2>/dev/null || true; stop_server' EXIT
  for _ in $(seq 1 50); do [ -s "$trips" ] && break; sleep 0.1; done
  for n in "${sizes[@]}"; do
    KESTREL_TEST_FB_HOST=$server_host "$floor" make "$n"
    (
      export KESTREL_TEST_FB_HOST=127.0.0.1/$relay_port KESTREL_BENCH_TRIPS=$trips
      echo "# $n objects, round trip ${KESTREL_BENCH_ROUND_TRIP_MS:-50} ms" | tee -a "$results"
      "$kestrel" "$n" --switch --switches 3 2>/dev/null | tee -a "$results"
      "$floor" run "$n" --repeat 1 --grants 200 | tee -a "$results"
      "$kestrel" "$n" --repeat 1 2>/dev/null | tee -a "$results"
    )
    rm -f "$KESTREL_TEST_DATA/bench-$n.fdb"
  done
  pairs="kestrel.connect/isql.connect kestrel.connect/floor.connect \
isql.grant_one.each/kestrel.grant_batch.each kestrel.switch.none/floor.switch.none \
kestrel.switch.held/floor.switch.held"
else
  for n in "${sizes[@]}"; do
    "$floor" make "$n"
    # The user switch first, on the fresh database: Kestrel's and the bare client's by turns in
    # one process, so that both meet the server in the same state; three processes (the server
    # serves each attachment from a thread of its own, sometimes better placed than the other's),
    # the median of each measurement kept.
    for round in 1 2 3; do
      "$kestrel" "$n" --switch --switches 41 2>/dev/null | tee -a "$results"
    done
    "$floor" run "$n" | tee -a "$results"
    # Kestrel's own code on the same databases, its lines ("<objects> kestrel.<name> <seconds>")
    # beside the floor's.
    "$kestrel" "$n" | tee -a "$results"
    rm -f "$KESTREL_TEST_DATA/bench-$n.fdb"
  done
  build/tests/bench/bench_extract 15000 50000 | tee -a "$results"
  rm -f "$KESTREL_TEST_DATA"/bench-extract-*.fdb
  pairs="isql.grant_one/floor.grant_batch floor.grant_one/floor.grant_batch \
isql.connect/floor.connect kestrel.connect/floor.connect \
kestrel.grant_batch/floor.grant_batch isql.grant_one/kestrel.grant_batch \
kestrel.switch.none/floor.switch.none kestrel.switch.held/floor.switch.held \
extract.kestrel/extract.isql diff_file.kestrel/extract.kestrel diff_file.kestrel/extract.isql \
kestrel.object_grantees/floor.object_grantees \
kestrel.completion_read/floor.completion_read kestrel.first_keystroke/kestrel.keystroke_again"
fi

# Ratios at each size (numerator / denominator; pairs whose lines are missing are left out),
# then each measurement's growth from the smallest size to the largest. A measurement printed
# more than once (by runs made by hand into the same file) counts with the median of its lines.
awk -v pairlist="$pairs" '
  /^#/ || NF != 3 { next }
  {
    if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 + 0 }
    if (!($2 in named)) { named[$2] = 1; names[++m] = $2 }
    key = $1 " " $2
    v[key, ++c[key]] = $3 + 0
  }
  END {
    for (key in c) {
      k = c[key]
      for (i = 2; i <= k; i++)
        for (j = i; j > 1 && v[key, j - 1] > v[key, j]; j--) {
          x = v[key, j]; v[key, j] = v[key, j - 1]; v[key, j - 1] = x
        }
      t[key] = v[key, int((k + 1) / 2)]
    }
    split(pairlist, pairs, " ")
    for (i = 2; i <= n; i++)
      for (j = i; j > 1 && order[j - 1] > order[j]; j--) {
        x = order[j]; order[j] = order[j - 1]; order[j - 1] = x
      }
    print ""
    print "ratios"
    for (p = 1; p in pairs; p++) {
      split(pairs[p], q, "/")
      for (i = 1; i <= n; i++) {
        a = order[i] " " q[1]; b = order[i] " " q[2]
        if ((a in t) && (b in t) && t[b] > 0)
          printf "  %7d  %-40s %6.2f\n", order[i], pairs[p], t[a] / t[b]
      }
    }
    shown = 0
    for (i = 1; i <= m; i++) {
      if (names[i] !~ /\.trips$/) continue
      if (!shown++) { print ""; print "round trips" }
      for (j = 1; j <= n; j++) {
        a = order[j] " " names[i]
        if (a in t) printf "  %7d  %-40s %6d\n", order[j], names[i], t[a]
      }
    }
    if (n < 2) exit
    small = order[1]; large = order[n]
    printf "\ngrowth from %d to %d objects (%.1fx the objects)\n", small, large, large / small
    for (i = 1; i <= m; i++) {
      a = small " " names[i]; b = large " " names[i]
      if ((a in t) && (b in t) && t[a] > 0)
        printf "  %-40s %7.2fx\n", names[i], t[b] / t[a]
    }
  }' "$results"
