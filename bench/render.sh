#!/usr/bin/env bash
# vorlane-rip's renders beside the fluidsynth command's, same SoundFont, same
# ripped songs, in the same run:
#  1. one healthy song: length and RMS level of both renders (sox), and the
#     time of each;
#  2. a folder of 20 ordinary songs: vorlane-rip --render --jobs 2 against
#     `fluidsynth -F` rendering them one after another; the figure is the
#     ratio of their median wall times.
#
#   bash bench/render.sh [MIDI_FOLDER] [RUNS]   (after: cmake --preset bench && cmake --build --preset bench)
#
# MIDI_FOLDER defaults to the shared MIDI folder beside the repository; RUNS
# (default 5) is how often hyperfine times each command. Needs hyperfine,
# the fluidsynth command and sox (sudo apt-get install hyperfine fluidsynth sox).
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

[ -x "$program" ] || { echo "render.sh: $program is not built (cmake --preset bench && cmake --build --preset bench)" >&2; exit 1; }
for tool in hyperfine fluidsynth sox python3; do
  command -v "$tool" >/dev/null || { echo "render.sh: $tool is missing (sudo apt-get install $tool)" >&2; exit 1; }
done
[ -e "$soundfont" ] || { echo "render.sh: no SoundFont at $soundfont" >&2; exit 1; }
for song in "${songs[@]}"; do
  [ -f "$folder/$song" ] || { echo "render.sh: $folder has no $song" >&2; exit 1; }
done

work=$(mktemp -d -t vorlane-render-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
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

median() { # hyperfine's JSON -> the median wall time of command $2, in seconds
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' "$1" "$2"
}

echo "== One healthy song: $healthy, ripped"
# Each run of vorlane-rip needs a folder without its results: it never replaces them.
hyperfine --style basic --runs "$runs" --warmup 1 --export-json "$work/one.json" \
  --prepare "rm -rf $work/one && mkdir $work/one" \
  -n vorlane-rip "$program --quiet --render --output-dir $work/one $work/healthy.mid" \
  -n fluidsynth "fluidsynth -ni -q -F $work/reference.wav -r 44100 $soundfont $work/healthy_01.mid" >/dev/null
rm -rf "$work/one" && mkdir "$work/one"
"$program" --quiet --render --output-dir "$work/one" "$work/healthy.mid"
for f in "$work/one/healthy_01.wav" "$work/reference.wav"; do
  printf '%-12s length %10.3f s   RMS %6s dB\n' "$([ "$f" = "$work/reference.wav" ] && echo fluidsynth || echo vorlane-rip)" \
    "$(soxi -D "$f")" "$(sox "$f" -n stats 2>&1 | awk '/^RMS lev dB/ { print $4 }')"
done
cmp -s "$work/one/healthy_01.wav" "$work/reference.wav" && echo "The two renders are identical, byte for byte."
printf 'time: vorlane-rip %.3f s, fluidsynth %.3f s (medians of %s)\n' \
  "$(median "$work/one.json" 0)" "$(median "$work/one.json" 1)" "$runs"

echo
echo "== 20 songs: vorlane-rip --render --jobs 2 against fluidsynth -F one after another"
reference_loop="for f in $work/ripped/*.mid; do fluidsynth -ni -q -F $work/reference.wav -r 44100 $soundfont \"\$f\" >/dev/null; done"
hyperfine --style basic --runs "$runs" --warmup 1 --export-json "$work/folder.json" \
  --prepare "rm -rf $work/out && mkdir $work/out" \
  -n "vorlane-rip --jobs 2" "$program --quiet --render --jobs 2 --output-dir $work/out $work/songs/*.mid" \
  -n "fluidsynth -F, one after another" "bash -c '$reference_loop'"
ours=$(median "$work/folder.json" 0)
theirs=$(median "$work/folder.json" 1)
python3 -c 'import sys; a, b = map(float, sys.argv[1:]); print("median wall time: vorlane-rip %.2f s, fluidsynth %.2f s, ratio %.2f (goal: at most 0.6)" % (a, b, a / b))' "$ours" "$theirs"
