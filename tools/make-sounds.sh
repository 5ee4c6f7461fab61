#!/usr/bin/env bash
# Remakes the game's sounds in assets/Audio from nothing but sox (Debian sox, installed by
# scripts/install-deps.sh):
#   click.wav    a short soft pluck for a press
#   match.wav    a two-note rising chime for a matched pair
#   unmatch.wav  a soft falling buzz for a missed pair, kept gentle because it comes often
#   levelup.wav  a rising arpeggio for a won level, about a second
#   music.ogg    a calm 24 s loop of pads and a sparse melody, quiet enough to sit under the effects
#
# Effects are 16-bit 44.1 kHz mono WAV, each with a few milliseconds of fade at both ends so
# that neither the start nor the stop clicks. The music is Vorbis; it loops without a seam
# because everything that rings past the loop's end (the last chord, the echo) is folded back
# onto its start, so the last sample leads into the first as smoothly as any other pair.
#
# The result is the same on every run: sox runs repeatable (fixed seed for the pluck's noise)
# and without dither.
#
# Usage: tools/make-sounds.sh [output folder]   (default: assets/Audio)
set -euo pipefail

repoRoot="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
outputDir="${1:-$repoRoot/assets/Audio}"

if ! sox -h 2>/dev/null | grep -qw vorbis; then
  echo "make-sounds: this sox cannot write Ogg Vorbis (Debian: libsox-fmt-all)" >&2
  exit 1
fi

workDir="$(mktemp -d)"
trap 'rm -rf "$workDir"' EXIT

rate=44100
# Intermediate files stay 32-bit float so that mixing dozens of quiet notes loses nothing.
floatFormat=(-r "$rate" -c 1 -b 32 -e floating-point)
effectFormat=(-r "$rate" -c 1 -b 16 -e signed-integer)

sx() { sox -R -D -V1 "$@"; }

# One partial of a note: a sine of $2 Hz, $3 s long, at linear volume $4, with an exponential
# decay over the whole length (a plain fade-in of 4 ms keeps the onset from clicking).
partial() {
  local out="$1" freq="$2" length="$3" volume="$4"
  sx -n "${floatFormat[@]}" "$out" synth "$length" sine "$freq" \
     fade t 0.004 fade l 0 "$length" "$length" vol "$volume"
}

# A bell-like note: fundamental, a soft octave and a faint twelfth, shorter up the series so
# the note dulls as it rings, as struck metal does.
bell() {
  local out="$1" freq="$2" length="$3"
  partial "$workDir/p1.wav" "$freq" "$length" 1.0
  partial "$workDir/p2.wav" "$(scaled "$freq" 2)" "$(scaled "$length" 0.6)" 0.30
  partial "$workDir/p3.wav" "$(scaled "$freq" 3)" "$(scaled "$length" 0.35)" 0.10
  sx -m -v 1 "$workDir/p1.wav" -v 1 "$workDir/p2.wav" -v 1 "$workDir/p3.wav" "$out"
}

# $1 times $2, for frequencies and lengths.
scaled() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a * b }'; }

# Equal-tempered frequency of a note name such as C4, F#3 or Bb5 (A4 = 440 Hz).
noteHz() {
  awk -v n="$1" 'BEGIN {
    semis["C"] = -9; semis["D"] = -7; semis["E"] = -5; semis["F"] = -4
    semis["G"] = -2; semis["A"] = 0; semis["B"] = 2
    s = semis[substr(n, 1, 1)]; rest = substr(n, 2)
    if (substr(rest, 1, 1) == "#") { s++; rest = substr(rest, 2) }
    else if (substr(rest, 1, 1) == "b") { s--; rest = substr(rest, 2) }
    s += (rest - 4) * 12
    printf "%.4f", 440 * 2 ^ (s / 12)
  }'
}

# Places $2 at $3 seconds into a longer piece, for mixing.
delayed() {
  local out="$1" in="$2" start="$3"
  sx "$in" "$out" pad "$start" 0
}

# Mixes the given float files at full volume each (sox would otherwise divide by their count).
mixAll() {
  local out="$1"; shift
  local args=() f
  for f in "$@"; do args+=(-v 1 "$f"); done
  if (( $# == 1 )); then sx "$1" "$out"; else sx -m "${args[@]}" "$out"; fi
}

# Final effect: strip any DC, fade both ends, bring the peak to $3 dBFS and write 16-bit.
finishEffect() {
  local in="$1" out="$2" peak="$3" length
  length="$(soxi -D "$in")"
  sx "$in" "${effectFormat[@]}" "$out" highpass 30 fade t 0.003 "$length" 0.02 gain -n "$peak"
}

makeClick() {
  # Mostly a dull pluck; a quiet sine under it gives the press a little body.
  sx -n "${floatFormat[@]}" "$workDir/click-pluck.wav" synth 0.09 pluck E5 0 0 20 30 60 \
     lowpass 2500 fade t 0.002 0.09 0.07
  partial "$workDir/click-body.wav" "$(noteHz E5)" 0.09 0.25
  mixAll "$workDir/click-raw.wav" "$workDir/click-pluck.wav" "$workDir/click-body.wav"
  finishEffect "$workDir/click-raw.wav" "$workDir/click.wav" -8
}

makeMatch() {
  # A5 then E6, a rising fifth: bright, resolved, and short enough to repeat every few moves.
  bell "$workDir/match-low.wav" "$(noteHz A5)" 0.45
  bell "$workDir/match-high-note.wav" "$(noteHz E6)" 0.60
  delayed "$workDir/match-high.wav" "$workDir/match-high-note.wav" 0.11
  mixAll "$workDir/match-raw.wav" "$workDir/match-low.wav" "$workDir/match-high.wav"
  finishEffect "$workDir/match-raw.wav" "$workDir/match.wav" -4
}

makeUnmatch() {
  # A falling minor third, buzzy from the sawtooth but low-passed hard and slightly detuned
  # against a sine so it hums rather than rasps.
  sx -n "${floatFormat[@]}" "$workDir/unmatch-saw.wav" synth 0.34 sawtooth 233.08/196.00 \
     lowpass 650 lowpass 900 vol 0.6
  sx -n "${floatFormat[@]}" "$workDir/unmatch-sine.wav" synth 0.34 sine 234.5/197.2
  mixAll "$workDir/unmatch-mix.wav" "$workDir/unmatch-saw.wav" "$workDir/unmatch-sine.wav"
  sx "$workDir/unmatch-mix.wav" "$workDir/unmatch-raw.wav" fade t 0.015 0.34 0.22
  finishEffect "$workDir/unmatch-raw.wav" "$workDir/unmatch.wav" -12
}

makeLevelUp() {
  # C6 E6 G6 and a ringing C7, 110 ms apart: the last note holds to just under a second.
  local notes=(C6 E6 G6 C7) lengths=(0.40 0.40 0.45 0.68) parts=() i
  for i in 0 1 2 3; do
    bell "$workDir/level-note.wav" "$(noteHz "${notes[$i]}")" "${lengths[$i]}"
    delayed "$workDir/level-$i.wav" "$workDir/level-note.wav" "$(scaled "$i" 0.11)"
    parts+=("$workDir/level-$i.wav")
  done
  mixAll "$workDir/levelup-raw.wav" "${parts[@]}"
  finishEffect "$workDir/levelup-raw.wav" "$workDir/levelup.wav" -3
}

# --- music --------------------------------------------------------------------------------

loopLength=24   # s: four chords of six seconds
chordLength=6
tailLength=5    # s rendered past the loop's end, then folded onto its start

# A soft pad voice at linear volume $4: sine with a quiet triangle an octave up, slow swell in
# and out. It lasts past its slot so that chords overlap instead of stopping dead.
padVoice() {
  local out="$1" freq="$2" start="$3" volume="$4" length=7.6
  sx -n "${floatFormat[@]}" "$workDir/pad-sine.wav" synth "$length" sine "$freq"
  sx -n "${floatFormat[@]}" "$workDir/pad-tri.wav" synth "$length" triangle "$(scaled "$freq" 2)" \
     lowpass 1200 vol 0.12
  sx -m -v 1 "$workDir/pad-sine.wav" -v 1 "$workDir/pad-tri.wav" "$workDir/pad-voice.wav" \
     fade h 1.6 "$length" 2.8 vol "$volume"
  delayed "$out" "$workDir/pad-voice.wav" "$start"
}

# A soft plucked melody note with a short bell shimmer.
melodyNote() {
  local out="$1" freq="$2" start="$3"
  sx -n "${floatFormat[@]}" "$workDir/mel-pluck.wav" synth 1.6 pluck "$freq" 0 0 60 25 80 \
     lowpass 2200 fade t 0.004 1.6 1.2 vol 0.5
  bell "$workDir/mel-bell.wav" "$freq" 1.4
  # Well above one pad voice: four of those sound at once, and the tune must carry over them.
  sx -m -v 1 "$workDir/mel-pluck.wav" -v 1 "$workDir/mel-bell.wav" "$workDir/mel-note.wav" vol 2.4
  delayed "$out" "$workDir/mel-note.wav" "$start"
}

makeMusic() {
  # Cmaj7, Am7, Fmaj7, G6: bass an octave under, three close voices above.
  local chords=(
    "C3 E4 G4 B4"
    "A2 C4 E4 G4"
    "F2 A3 C4 E4"
    "G2 B3 D4 E4"
  )
  # C major pentatonic, one note every 1.5 s with rests, drifting up and back down.
  local melody=(
    "0.75 E5" "2.25 G5" "3.75 A5"
    "6.75 C6" "8.25 A5" "9.75 G5"
    "12.75 A5" "14.25 C6" "15.75 D6"
    "18.75 E6" "20.25 D6" "21.75 G5"
  )
  local parts=() i note start volume n=0 event
  for i in 0 1 2 3; do
    start=$(( i * chordLength ))
    volume=0.5   # the bass: phone speakers barely carry it, so it gets little of the headroom
    for note in ${chords[$i]}; do
      padVoice "$workDir/music-pad-$n.wav" "$(noteHz "$note")" "$start" "$volume"
      parts+=("$workDir/music-pad-$n.wav"); n=$(( n + 1 )); volume=0.8
    done
  done
  for event in "${melody[@]}"; do
    read -r start note <<<"$event"
    melodyNote "$workDir/music-mel-$n.wav" "$(noteHz "$note")" "$start"
    parts+=("$workDir/music-mel-$n.wav"); n=$(( n + 1 ))
  done

  # Mix, add a gentle room, then render tailLength past the loop so nothing is cut short.
  local total=$(( loopLength + tailLength ))
  mixAll "$workDir/music-dry.wav" "${parts[@]}"
  sx "$workDir/music-dry.wav" "$workDir/music-long.wav" pad 0 "$tailLength" \
     reverb 40 50 70 100 20 highpass 25 trim 0 "$total"

  # Folding the part after the loop's end onto its start makes the loop exactly periodic.
  sx "$workDir/music-long.wav" "$workDir/music-body.wav" trim 0 "$loopLength"
  sx "$workDir/music-long.wav" "$workDir/music-tail.wav" trim "$loopLength"
  sx -m -v 1 "$workDir/music-body.wav" -v 1 "$workDir/music-tail.wav" "$workDir/music-loop.wav"

  # Quiet on purpose: its average level sits about 8 dB under the effects'. Vorbis quality 2
  # is plenty for soft pads.
  sx "$workDir/music-loop.wav" -r "$rate" -c 1 -C 2 "$workDir/music.ogg" gain -n -23
}

makeClick
makeMatch
makeUnmatch
makeLevelUp
makeMusic

# Each file replaces the old one whole, so an interrupted run leaves the previous set usable.
mkdir -p "$outputDir"
for name in click.wav match.wav unmatch.wav levelup.wav music.ogg; do
  cp "$workDir/$name" "$outputDir/.$name.tmp"
  mv -f "$outputDir/.$name.tmp" "$outputDir/$name"
done
echo "make-sounds: wrote click, match, unmatch, levelup and music to $outputDir"
