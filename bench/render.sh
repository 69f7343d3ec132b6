#!/usr/bin/env bash
# vorlane-rip's renders beside the fluidsynth command's, same SoundFont, same
# ripped songs, in the same run:
#  1. one healthy song: length and RMS level of both renders (sox), and the
#     wall time of each;
#  2. a folder of 20 ordinary songs: vorlane-rip --render --jobs 2 against
#     `fluidsynth -F` rendering them one after another.
# The two commands run in turn, A B A B ..., after one round that is not
# counted, so that a machine whose load drifts slows both alike; the figures
# are the medians of the wall and CPU times and of the ratios of each pair.
# On a machine shared with other sessions two jobs get one session's share of
# the cores, and the CPU ratio tells more than the wall one.
#
#   bash bench/render.sh [MIDI_FOLDER] [RUNS]   (after: cmake --preset bench && cmake --build --preset bench)
#
# MIDI_FOLDER defaults to the shared MIDI folder beside the repository; RUNS
# (default 5) is how many pairs are timed. Needs the fluidsynth command and
# sox (scripts/setup.sh installs both).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
folder=$(readlink -f "${1:-$root/../shared/midi}")
runs=${2:-5}
program=$root/build/bench/src/cli/vorlane-rip
soundfont=/usr/share/sounds/sf2/default-GM.sf2
healthy=tonejs__joplin_TheEntertainer.mid
# Ten ordinary songs of the shared folder, from 14 s to 5 min; each taken twice.
songs=(music21__k525short.mid midicvt__stomtors.mid midicvt__stomtors-m2m.mid music21__test03.mid
  tonejs__debussy_menuet.mid tonejs__joplin_TheEntertainer.mid magenta__example_complex.mid
  tonejs__beat.mid jazzsoft__test-karaoke-kar.mid music21__test18.mid)

source "$root/bench/common.sh"
need_built "$program"
need_tools fluidsynth sox soxi python3
[ -e "$soundfont" ] || { echo "render.sh: no SoundFont at $soundfont" >&2; exit 1; }
for song in "${songs[@]}"; do
  [ -f "$folder/$song" ] || { echo "render.sh: $folder has no $song" >&2; exit 1; }
done

bench_start
mkdir "$work/songs" "$work/ripped"
for round in 1 2; do
  for song in "${songs[@]}"; do
    cp "$folder/$song" "$work/songs/${round}_$song"
  done
done
# The reference renders the very bytes that vorlane-rip renders: its ripped copies.
"$program" --quiet --output-dir "$work/ripped" "$work"/songs/*.mid
cp "$folder/$healthy" "$work/healthy.mid"
"$program" --quiet "$work/healthy.mid"

# Times A and B in turn, each after PREPARE, one uncounted round first (page
# cache, SoundFont); prints the medians of their wall and CPU times and of the
# ratios A/B of each pair's wall and CPU times.
paired() { # NAME_A COMMAND_A NAME_B COMMAND_B PREPARE
  python3 - "$runs" "$@" <<'PY'
import resource, statistics, subprocess, sys, time
runs = int(sys.argv[1])
names, commands, prepare = sys.argv[2:6:2], sys.argv[3:6:2], sys.argv[6]

def timed(command):
    subprocess.run(["bash", "-c", prepare], check=True)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(["bash", "-c", command], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu

rounds = [[timed(c) for c in commands] for _ in range(runs + 1)][1:]
for i, name in enumerate(names):
    walls = [r[i][0] for r in rounds]
    cpus = [r[i][1] for r in rounds]
    print("%-34s wall %7.2f s (min %.2f, max %.2f)   CPU %7.2f s" % (
        name, statistics.median(walls), min(walls), max(walls), statistics.median(cpus)))
print("ratio of the wall times, median of %d pairs: %.2f (of the CPU times: %.2f)" % (
    runs, statistics.median(r[0][0] / r[1][0] for r in rounds),
    statistics.median(r[0][1] / r[1][1] for r in rounds)))
PY
}

echo "== One healthy song: $healthy, ripped"
rm -rf "$work/one" && mkdir "$work/one"
"$program" --quiet --render --output-dir "$work/one" "$work/healthy.mid"
fluidsynth -ni -q -F "$work/reference.wav" -r 44100 "$soundfont" "$work/healthy_01.mid" >/dev/null
for f in "$work/one/healthy_01.wav" "$work/reference.wav"; do
  printf '%-12s length %10.3f s   RMS %6s dB\n' "$([ "$f" = "$work/reference.wav" ] && echo fluidsynth || echo vorlane-rip)" \
    "$(soxi -D "$f")" "$(sox "$f" -n stats 2>&1 | awk '/^RMS lev dB/ { print $4 }')"
done
cmp -s "$work/one/healthy_01.wav" "$work/reference.wav" && echo "The two renders are identical, byte for byte."
# Each run of vorlane-rip needs a folder without its results: it never replaces them.
paired "vorlane-rip --render" "$program --quiet --render --output-dir $work/one $work/healthy.mid" \
  "fluidsynth -F" "fluidsynth -ni -q -F $work/reference.wav -r 44100 $soundfont $work/healthy_01.mid" \
  "rm -rf $work/one && mkdir $work/one"

echo
echo "== 20 songs: vorlane-rip --render --jobs 2 against fluidsynth -F one after another (goal: ratio 0.45 at most)"
paired "vorlane-rip --render --jobs 2" "$program --quiet --render --jobs 2 --output-dir $work/out $work/songs/*.mid" \
  "fluidsynth -F, one after another" \
  "for f in $work/ripped/*.mid; do fluidsynth -ni -q -F $work/reference.wav -r 44100 $soundfont \"\$f\"; done" \
  "rm -rf $work/out && mkdir $work/out"
