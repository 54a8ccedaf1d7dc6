#!/usr/bin/env python3
"""MIDI files that another program wrote (Debian's python3-mido), made into
sounds by kro-render -c: a chord of four and more notes (the highest three
kept), tempo changes, running status, a percussion track and a note below
the chip's range. The sound is read back from its listing (kro-render -l)
and its pitch measured in the WAV that kro-render -a makes of it.

Usage: midi_import_test.py KRO_RENDER
Exit status 0 when every check holds, 1 when one fails, 77 when mido or
numpy is not installed (the test is skipped).
"""
import os
import subprocess
import sys
import tempfile
import wave

try:
    import mido
    import numpy
except ImportError as missing:
    print(f"skipped: {missing}")
    sys.exit(77)

TICKS = 480  # a quarter note


def run(args, cwd):
    result = subprocess.run(args, cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(args)}: status {result.returncode}: {result.stderr}")
    return result


def voices_of(listing):
    """The listing's voices: for each, its notes as (ticks, tone, attenuation)."""
    voices = {}
    current = None
    for line in listing.splitlines():
        words = line.split("//")[0].split()
        if not words or line.startswith("//"):
            continue
        if words[0] == "voice":
            current = voices.setdefault(int(words[1]), [])
        elif words[0].isdigit():
            current.append((int(words[0]), words[1], int(words[-1]) if words[1] not in ("white", "periodic") else int(words[3])))
    return voices


def strongest(samples, rate):
    spectrum = numpy.abs(numpy.fft.rfft(samples * numpy.hanning(len(samples))))
    return numpy.fft.rfftfreq(len(samples), 1 / rate)[int(numpy.argmax(spectrum[1:])) + 1]


def main():
    render = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        # Format 1: a tempo track (120 a minute, then 240 after two beats),
        # a track of chords and a percussion track.
        song = mido.MidiFile(type=1, ticks_per_beat=TICKS)
        tempo = mido.MidiTrack()
        tempo.append(mido.MetaMessage("set_tempo", tempo=500000, time=0))
        tempo.append(mido.MetaMessage("set_tempo", tempo=250000, time=2 * TICKS))
        song.tracks.append(tempo)
        chords = mido.MidiTrack()
        # C4 E4 G4 C5 together for a beat: four notes, the highest three kept.
        for key in (60, 64, 67, 72):
            chords.append(mido.Message("note_on", note=key, velocity=127, time=0))
        for i, key in enumerate((60, 64, 67, 72)):
            chords.append(mido.Message("note_off", note=key, velocity=0, time=TICKS if i == 0 else 0))
        # Five notes at once, then A1 (below the chip, moved to A2), then a
        # long A4 alone at the faster tempo, its pitch to be measured.
        for key in (55, 59, 62, 65, 69):
            chords.append(mido.Message("note_on", note=key, velocity=100, time=0))
        for i, key in enumerate((55, 59, 62, 65, 69)):
            chords.append(mido.Message("note_off", note=key, velocity=0, time=TICKS if i == 0 else 0))
        chords.append(mido.Message("note_on", note=33, velocity=64, time=0))
        chords.append(mido.Message("note_off", note=33, velocity=0, time=TICKS))
        chords.append(mido.Message("note_on", note=69, velocity=127, time=0))
        chords.append(mido.Message("note_off", note=69, velocity=0, time=8 * TICKS))
        song.tracks.append(chords)
        drums = mido.MidiTrack()
        for key in (38, 35, 38, 35):
            drums.append(mido.Message("note_on", channel=9, note=key, velocity=90, time=0))
            drums.append(mido.Message("note_off", channel=9, note=key, velocity=0, time=TICKS // 2))
        song.tracks.append(drums)
        path = os.path.join(work, "TUNE.mid")
        song.save(path)
        data = open(path, "rb").read()
        # mido writes running status: a note's status byte left out.
        track = data[data.index(b"MTrk", 30) + 8:]
        if track[0:4] != bytes([0x00, 0x90, 60, 127]) or track[4:7] != bytes([0x00, 64, 127]):
            raise AssertionError(f"mido's file has no running status where expected: {track[:8].hex()}")

        made = run([render, "-c", "TUNE.mid"], work)
        if made.stderr != "kro-render: TUNE.mid: 3 notes dropped and 0 cut short (more than three tones, or two drums, at once), 1 moved up by octaves into the chip's range\n":
            raise AssertionError(f"the import's count: {made.stderr!r}")
        os.rename(os.path.join(work, "TUNE"), os.path.join(work, "SOUND.1"))
        run([render, "-l", "SOUND.1"], work)
        voices = voices_of(open(os.path.join(work, "SOUND.1.txt")).read())
        # The first beat (30 ticks at 120 a minute): E4 G4 C5, the lowest of
        # four left out.
        first = sorted(voices[v][0][1] for v in (0, 1, 2))
        if first != ["C5", "E4", "G4"] or any(voices[v][0][0] != 30 for v in (0, 1, 2)):
            raise AssertionError(f"the first chord: {[voices[v][0] for v in (0, 1, 2)]}")
        # The second beat: the highest three of G3 B3 D4 F4 A4.
        second = sorted(voices[v][1][1] for v in (0, 1, 2))
        if second != ["A4", "D4", "F4"]:
            raise AssertionError(f"the second chord: {[voices[v][1] for v in (0, 1, 2)]}")
        # Then A1 moved to A2 for a beat at 240 a minute (15 ticks), and A4
        # for eight (120 ticks).
        melody = [note for note in voices[0][2:] if note[1] != "rest"]
        if melody[:2] != [(15, "A2", 7), (120, "A4", 0)]:
            raise AssertionError(f"the melody after the chords: {melody[:3]}")
        if [note[1] for note in voices[3]][:4] != ["white", "periodic", "white", "periodic"]:
            raise AssertionError(f"the drums: {voices[3]}")
        print("the chords, the moved note, the tempo change and the drums are as the rules say")

        # The long A4's pitch in the WAV: 111,860 / 254 Hz.
        run([render, "-a", "SOUND.1"], work)
        with wave.open(os.path.join(work, "SOUND.1.wav")) as wav:
            rate = wav.getframerate()
            samples = numpy.frombuffer(wav.readframes(wav.getnframes()), dtype="<i2").astype(float)
        start = int((30 + 30 + 15 + 20) / 60 * rate)
        pitch = strongest(samples[start:start + rate], rate)
        if abs(pitch - 111860 / 254) > 2:
            raise AssertionError(f"the long A4 sounds at {pitch:.1f} Hz, not {111860 / 254:.1f}")
        print(f"the long A4 sounds at {pitch:.1f} Hz ({111860 / 254:.1f} expected)")

        # A cut file and a foreign one: the first bad byte named, nothing written.
        open(os.path.join(work, "CUT.mid"), "wb").write(data[:60])
        open(os.path.join(work, "WAVE.mid"), "wb").write(open(os.path.join(work, "SOUND.1.wav"), "rb").read())
        result = subprocess.run([render, "-c", "CUT.mid", "WAVE.mid"], cwd=work, capture_output=True, text=True)
        if result.returncode != 1 or "kro-render: CUT.mid: byte 60: " not in result.stderr or \
                "kro-render: WAVE.mid: byte 0: not a MIDI file: no MThd" not in result.stderr:
            raise AssertionError(f"the errors: status {result.returncode}: {result.stderr!r}")
        if os.path.exists(os.path.join(work, "CUT")) or os.path.exists(os.path.join(work, "WAVE")):
            raise AssertionError("a sound was written for a bad file")
        print("a cut file and a foreign one name their first bad byte")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as failure:
        print(f"FAILED: {failure}")
        sys.exit(1)
