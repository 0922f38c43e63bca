#!/usr/bin/env bash
# Runs the benchmarks against a private Firebird server of their own and prints what each step
# took, then the ratios and the growth:
#   - bench_connect: Kestrel's windows on a database of 15,000 objects (made first, about 5 s);
#   - for each size (objects; default 1000 5000 15000 40000), on a database of that many
#     objects made for it: the user switch of Kestrel's own code and of the bare client by turns
#     (bench_kestrel --switch); then the bare floor, bench_floor; then the rest of Kestrel's,
#     bench_kestrel; one line per measurement "<objects> <name> <seconds>", collected in
#     build/bench/results.txt.
#
#   scripts/bench.sh               all sizes
#   scripts/bench.sh 1000 15000    the sizes given
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 5000 15000 40000)
for n in "${sizes[@]}"; do
  [[ $n =~ ^[0-9]+$ ]] || { echo "not a number of objects: $n" >&2; exit 2; }
done

server_dir=$(pwd)/build/bench/server
results=$(pwd)/build/bench/results.txt
mkdir -p "$(dirname "$results")"
stop_server() { scripts/firebird-test-server.sh stop "$server_dir"; }
trap stop_server EXIT
scripts/firebird-test-server.sh start "$server_dir"
# shellcheck disable=SC1091
source "$server_dir/env"
export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME=$(pwd)/build/test-config

ctest --test-dir build -L benchmark -V

floor=build/tests/bench/bench_floor
kestrel=build/tests/bench/bench_kestrel
: >"$results"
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

# Ratios at each size (numerator / denominator; pairs whose lines are missing are left out),
# then each measurement's growth from the smallest size to the largest. A measurement printed
# more than once (by runs made by hand into the same file) counts with the median of its lines.
awk '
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
    split("isql.grant_one/floor.grant_batch floor.grant_one/floor.grant_batch " \
          "isql.connect/floor.connect kestrel.connect/floor.connect " \
          "kestrel.grant_batch/floor.grant_batch isql.grant_one/kestrel.grant_batch " \
          "kestrel.switch.none/floor.switch.none kestrel.switch.held/floor.switch.held", pairs, " ")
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
    if (n < 2) exit
    small = order[1]; large = order[n]
    printf "\ngrowth from %d to %d objects (%.1fx the objects)\n", small, large, large / small
    for (i = 1; i <= m; i++) {
      a = small " " names[i]; b = large " " names[i]
      if ((a in t) && (b in t) && t[a] > 0)
        printf "  %-40s %7.2fx\n", names[i], t[b] / t[a]
    }
  }' "$results"
