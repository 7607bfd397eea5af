#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Restoration-quality benchmark: how well tamrel-cli repairs known damage on real recordings.

Fetches clean recordings anyone can get (Ogg music from Debian packages, a piano piece rendered
with fluidsynth, synthetic speech with digital silence), cuts excerpts, adds known synthetic
damage, runs tamrel-cli with each setting named on the command line and prints one table.
Downloads and excerpts live in the cache, never in the repository. See README.md.
"""

import argparse
import concurrent.futures
import hashlib
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import wave

import numpy as np

REPO = pathlib.Path(__file__).resolve().parents[2]


# --- Clean recordings -------------------------------------------------------------------------

class Excerpt:
    def __init__(self, name, kind, rate, fetch, start):
        self.name = name      # short name in the table
        self.kind = kind      # what the material is
        self.rate = rate      # Hz of the excerpt; sources are resampled to it
        self.fetch = fetch    # function(cache) -> path of a file sox can read
        self.start = start    # seconds into the source


def debian_file(package, member):
    """A file of a Debian package, fetched with apt-get download and unpacked into the cache."""
    def fetch(cache):
        unpacked = cache / "debs" / package
        path = unpacked / member.lstrip("/")
        if not path.exists():
            debs = cache / "debs"
            debs.mkdir(parents=True, exist_ok=True)
            if not list(debs.glob(package + "_*.deb")):
                run(["apt-get", "download", package], cwd=debs)
            deb = sorted(debs.glob(package + "_*.deb"))[-1]
            run(["dpkg-deb", "-x", str(deb), str(unpacked)])
        return path
    return fetch


# Bach, Prelude in C major (BWV 846), bars 1-19: each bar is one broken chord of five notes.
PRELUDE_BARS = [
    (60, 64, 67, 72, 76), (60, 62, 69, 74, 77), (59, 62, 67, 74, 77), (60, 64, 67, 72, 76),
    (60, 64, 69, 76, 81), (60, 62, 66, 69, 74), (59, 62, 67, 74, 79), (59, 60, 64, 67, 72),
    (57, 60, 64, 67, 72), (50, 57, 62, 66, 72), (55, 59, 62, 67, 71), (55, 58, 64, 67, 73),
    (53, 57, 62, 69, 74), (53, 56, 62, 65, 71), (52, 55, 60, 67, 72), (52, 53, 57, 60, 65),
    (50, 53, 57, 60, 65), (43, 50, 55, 59, 65), (48, 52, 55, 60, 64),
]


def prelude_midi():
    """A type-0 MIDI file of the prelude on a grand piano, every note held to the half bar."""
    ticks = 120  # per sixteenth note
    events = []  # (tick, bytes)
    for bar, notes in enumerate(PRELUDE_BARS):
        for half in range(2):
            at = (bar * 2 + half) * 8 * ticks
            order = [0, 1, 2, 3, 4, 2, 3, 4]
            for step, index in enumerate(order):
                velocity = 70 + (12 if step == 0 else 0) - 4 * (step % 3)
                events.append((at + step * ticks, bytes([0x90, notes[index], velocity])))
            for note in set(notes):
                events.append((at + 8 * ticks - 1, bytes([0x80, note, 0])))
    events.sort(key=lambda e: (e[0], e[1][0] == 0x90))

    def vlq(value):
        out = [value & 0x7F]
        value >>= 7
        while value:
            out.append(0x80 | (value & 0x7F))
            value >>= 7
        return bytes(reversed(out))

    track = vlq(0) + b"\xff\x51\x03" + (857143).to_bytes(3, "big")  # 70 quarters a minute
    track += vlq(0) + b"\xc0\x00"
    last = 0
    for tick, data in events:
        track += vlq(tick - last) + data
        last = tick
    track += vlq(0) + b"\xff\x2f\x00"
    return (b"MThd" + struct.pack(">IHHH", 6, 0, 1, ticks * 4) +
            b"MTrk" + struct.pack(">I", len(track)) + track)


def piano(cache):
    path = cache / "prelude.wav"
    if not path.exists():
        midi = cache / "prelude.mid"
        midi.write_bytes(prelude_midi())
        run(["fluidsynth", "-ni", "-q", "-g", "0.9", "-r", "44100", "-F", str(path),
             "/usr/share/sounds/sf2/FluidR3_GM.sf2", str(midi)])
    return path


SENTENCES = [
    "The quick brown fox jumps over the lazy dog.",
    "Please call Stella and ask her to bring these things with her from the store.",
    "Six spoons of fresh snow peas, five thick slabs of blue cheese.",
    "We also need a small plastic snake and a big toy frog for the kids.",
    "She can scoop these things into three red bags.",
    "A stitch in time saves nine, but only if the needle is sharp.",
]


def speech(cache):
    """Sentences of synthetic speech, each followed by a second of digital silence."""
    path = cache / "speech.wav"
    if not path.exists():
        parts = []
        for i, sentence in enumerate(SENTENCES):
            spoken = cache / f"sentence{i}.wav"
            run(["espeak-ng", "-v", "en-us" if i % 2 else "en", "-s", "150", "-w", str(spoken),
                 sentence])
            parts += [str(spoken), str(cache / "silence.wav")]
        # No dither, which would fill the silence with noise of one step.
        run(["sox", "-D", "-n", "-r", "22050", "-c", "1", "-b", "16", str(cache / "silence.wav"),
             "trim", "0", "1.0"])
        run(["sox", "-D", *parts, str(path)])
    return path


WESNOTH = "/usr/share/games/wesnoth/1.16/data/core/music/"
SINGULARITY = "/usr/share/games/singularity/music/"
EXCERPTS = [
    Excerpt("orchestral", "orchestra (Wesnoth, The Dangerous Symphony)", 44100,
            debian_file("wesnoth-1.16-music", WESNOTH + "the_dangerous_symphony.ogg"), 60),
    Excerpt("folk", "acoustic folk (Wesnoth, Traveling Minstrels)", 44100,
            debian_file("wesnoth-1.16-music", WESNOTH + "traveling_minstrels.ogg"), 30),
    Excerpt("electronic", "dense electronic (Endgame: Singularity, Aberrations)", 44100,
            debian_file("singularity-music", SINGULARITY + "Aberrations.ogg"), 90),
    Excerpt("piano", "solo piano (Bach BWV 846, fluidsynth)", 44100, piano, 0),
    Excerpt("speech", "synthetic speech with digital silence (espeak-ng)", 44100, speech, 0),
    Excerpt("ambient", "ambient at 48 kHz (Endgame: Singularity, Nebula)", 48000,
            debian_file("singularity-music", SINGULARITY + "Nebula.ogg"), 40),
    Excerpt("choral", "choir at 96 kHz (Wesnoth, Nunc Dimittis)", 96000,
            debian_file("wesnoth-1.16-music", WESNOTH + "nunc_dimittis.ogg"), 20),
]


def run(command, **kwargs):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)
    if result.returncode != 0:
        sys.exit(f"quality_bench: {' '.join(command)} failed:\n{result.stderr.decode()}")
    return result


def clean_excerpt(excerpt, cache, seconds):
    """The excerpt as 16-bit stereo frames (int16 array of shape (frames, 2))."""
    path = cache / "excerpts" / f"{excerpt.name}-{excerpt.rate}-{excerpt.start}-{seconds}.wav"
    if not path.exists():
        path.parent.mkdir(parents=True, exist_ok=True)
        source = excerpt.fetch(cache)
        # No dither: digital silence must stay exactly zero.
        run(["sox", "-D", str(source), "-r", str(excerpt.rate), "-c", "2", "-b", "16",
             str(path), "trim", str(excerpt.start), str(seconds)])
    return read_wav(path)[0]


def read_wav(path):
    with wave.open(str(path), "rb") as w:
        frames = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
        return frames.reshape(-1, w.getnchannels()), w.getframerate()


def write_wav(path, frames, rate):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(frames.astype("<i2").tobytes())


# --- Damage ------------------------------------------------------------------------------------

# name: [(kind, events a second in each channel, shortest, longest, lowest and highest peak)]
CONDITIONS = {
    "clicks": [("click", 2.0, 1, 10, 2000, 16000)],
    "crackle": [("crackle", 20.0, 1, 3, 150, 1200)],
    "thumps": [("thump", 0.5, 50, 300, 2000, 10000)],
    "mixed": [("click", 1.0, 1, 10, 2000, 16000), ("crackle", 10.0, 1, 3, 150, 1200),
              ("thump", 0.25, 50, 300, 2000, 10000)],
}
GUARD = 64  # frames kept free between two impulses, so each stays a damage of its own


def impulse_shape(kind, length, rng):
    """Unit-peak samples of one impulse."""
    t = np.arange(length)
    if kind == "thump":
        # A sharp onset followed by a slow swing that dies away: a needle's jolt.
        return np.exp(-3.0 * t / length) * np.cos(np.pi * 1.5 * t / length)
    envelope = np.sin(np.pi * (t + 1) / (length + 1))
    if rng.random() < 0.5:
        envelope *= np.where(t % 2 == 0, 1.0, -0.6)  # a spike that rings
    return envelope / np.max(np.abs(envelope))


def damage(clean, rate, condition, seed):
    """The damaged frames and the impulses: a list of (channel, first frame, length, kind)."""
    rng = np.random.default_rng(seed)
    frames = len(clean)
    damaged = clean.astype(np.int64)
    impulses = []
    for channel in range(2):
        taken = np.zeros(frames, dtype=bool)
        for kind, per_second, shortest, longest, low, high in CONDITIONS[condition]:
            count = int(round(per_second * frames / rate))
            for _ in range(count):
                length = int(rng.integers(shortest, longest + 1))
                first = int(rng.integers(GUARD, frames - longest - GUARD))
                if taken[first - GUARD:first + length + GUARD].any():
                    continue
                taken[first:first + length] = True
                peak = rng.uniform(low, high) * rng.choice([-1.0, 1.0])
                shape = np.round(peak * impulse_shape(kind, length, rng)).astype(np.int64)
                damaged[first:first + length, channel] += shape
                impulses.append((channel, first, length, kind))
    return np.clip(damaged, -32768, 32767).astype(np.int16), impulses



# --- Running the tool and measuring ------------------------------------------------------------

def preset_args(tools, rate, setting):
    result = run([str(tools / "tamrel-preset-args"), str(rate), setting])
    return result.stdout.decode().split("\n")[:-1]


def read_labels(path, rate, frames):
    """Repaired spans as (channel, first frame, last frame), frames from 0."""
    spans = []
    for line in pathlib.Path(path).read_text().splitlines():
        start, end, label = line.split("\t")
        channel = 0 if label.endswith("left") else 1
        first = int(round(float(start) * rate))
        last = min(frames - 1, int(round(float(end) * rate)) - 1)
        spans.append((channel, first, last))
    return spans


def snr(clean, other):
    noise = np.sum((other.astype(np.float64) - clean) ** 2)
    signal = np.sum(clean.astype(np.float64) ** 2)
    return 10 * np.log10(signal / max(noise, 1e-9))


def measure(cli, tools, excerpt, clean, condition, setting, workdir):
    rate = excerpt.rate
    seed = int(hashlib.sha256(f"{excerpt.name}/{condition}".encode()).hexdigest()[:8], 16)
    damaged, impulses = damage(clean, rate, condition, seed)
    run_name = hashlib.sha256(f"{excerpt.name}/{condition}/{setting}".encode()).hexdigest()[:16]
    source = workdir / f"{run_name}-in.wav"
    target = workdir / f"{run_name}-out.wav"
    labels = target.with_suffix(".txt")
    write_wav(source, damaged, rate)
    command = [str(cli), "-q", "-y", "--labels", str(labels),
               *preset_args(tools, rate, setting), str(source), str(target)]
    began = time.perf_counter()
    run(command)
    elapsed = time.perf_counter() - began
    repaired, _ = read_wav(target)
    spans = read_labels(labels, rate, len(clean))
    for path in (source, target, labels):
        path.unlink()

    damaged_mask = np.zeros(clean.shape, dtype=bool)
    for channel, first, length, _ in impulses:
        damaged_mask[first:first + length, channel] = True
    repaired_mask = np.zeros(clean.shape, dtype=bool)
    for channel, first, last in spans:
        repaired_mask[first:last + 1, channel] = True

    detected = removed = 0
    for channel, first, length, _ in impulses:
        stretch = slice(first, first + length)
        if repaired_mask[stretch, channel].any():
            detected += 1
        before = np.sum((damaged[stretch, channel].astype(np.float64) - clean[stretch, channel]) ** 2)
        after = np.sum((repaired[stretch, channel].astype(np.float64) - clean[stretch, channel]) ** 2)
        if after <= 0.1 * before:  # at least 10 dB of the impulse gone
            removed += 1
    false_repairs = sum(1 for channel, first, last in spans
                        if not damaged_mask[first:last + 1, channel].any())
    untouched = ~damaged_mask
    return {
        "gain": snr(clean, repaired) - snr(clean, damaged),
        "impulses": len(impulses),
        "detected": detected,
        "removed": removed,
        "untouched": int(untouched.sum()),
        "changed": int((repaired[untouched] != clean[untouched]).sum()),
        "false": false_repairs,
        "minutes": len(clean) / rate / 60,
        "seconds": len(clean) / rate,
        "elapsed": elapsed,
    }


def label_of(setting):
    return setting if setting != "defaults" else "defaults (300,50,80 / 60,20,65)"


def print_table(settings, results, excerpts):
    conditions = list(CONDITIONS)
    header = (["settings"] + [f"{c} dB" for c in conditions] +
              ["detected", "removed", "untouched changed", "false repairs/min", "made worse",
               "speed"])
    rows = []
    for setting in settings:
        cells = [label_of(setting)]
        mine = [r for (s, _, _), r in results.items() if s == setting]
        for condition in conditions:
            gains = [r["gain"] for (s, _, c), r in results.items() if s == setting and c == condition]
            cells.append(f"{np.mean(gains):+.2f}")
        impulses = sum(r["impulses"] for r in mine)
        cells.append(f"{100 * sum(r['detected'] for r in mine) / impulses:.1f} %")
        cells.append(f"{100 * sum(r['removed'] for r in mine) / impulses:.1f} %")
        cells.append(f"{100 * sum(r['changed'] for r in mine) / sum(r['untouched'] for r in mine):.3f} %")
        cells.append(f"{sum(r['false'] for r in mine) / sum(r['minutes'] for r in mine):.1f}")
        cells.append(f"{sum(1 for r in mine if r['gain'] < 0)} of {len(mine)}")
        cells.append(f"{sum(r['seconds'] for r in mine) / sum(r['elapsed'] for r in mine):.0f}x")
        rows.append(cells)
    print_markdown(header, rows)


def print_detail(settings, results, excerpts):
    header = ["settings", "excerpt"] + [f"{c} dB" for c in CONDITIONS] + ["untouched changed",
                                                                        "false repairs/min"]
    rows = []
    for setting in settings:
        for excerpt in excerpts:
            mine = [results[(setting, excerpt.name, c)] for c in CONDITIONS]
            rows.append([label_of(setting), excerpt.name] +
                        [f"{r['gain']:+.2f}" for r in mine] +
                        [f"{100 * sum(r['changed'] for r in mine) / sum(r['untouched'] for r in mine):.3f} %",
                         f"{sum(r['false'] for r in mine) / sum(r['minutes'] for r in mine):.1f}"])
    print_markdown(header, rows)


def print_markdown(header, rows):
    widths = [max(len(str(x)) for x in column) for column in zip(header, *rows)]
    for i, row in enumerate([header] + rows):
        print("| " + " | ".join(str(x).ljust(w) for x, w in zip(row, widths)) + " |")
        if i == 0:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")


def main():
    parser = argparse.ArgumentParser(
        description="Measures tamrel-cli on real recordings with known added damage.",
        epilog="SETTING: defaults, a suggested preset's name (\"Suggested: clicks\"), or a chain "
               "H,W,S[/H,W,S[/H,W,S]] at 44100 Hz, scaled to each excerpt's rate.")
    parser.add_argument("settings", nargs="*", metavar="SETTING",
                        default=["defaults", "Suggested: clicks", "Suggested: crackle"])
    parser.add_argument("--build", default=str(REPO / "build"),
                        help="build directory holding cli/tamrel-cli and tools/ (default: build)")
    parser.add_argument("--cache", help="where downloads and excerpts are kept "
                        "(default: $XDG_CACHE_HOME/tamrel-quality or ~/.cache/tamrel-quality)")
    parser.add_argument("--seconds", type=float, default=30.0, help="length of each excerpt (default 30)")
    parser.add_argument("--only", action="append", choices=[e.name for e in EXCERPTS],
                        help="use only this excerpt (may be repeated)")
    parser.add_argument("--detail", action="store_true", help="also print one row per excerpt")
    parser.add_argument("-j", "--jobs", type=int, default=4, help="runs at a time (default 4)")
    args = parser.parse_args()

    build = pathlib.Path(args.build)
    cli, tools = build / "cli" / "tamrel-cli", build / "tools"
    for program in (cli, tools / "tamrel-preset-args"):
        if not program.exists():
            sys.exit(f"quality_bench: {program} is missing; build the project first")
    cache = pathlib.Path(args.cache or pathlib.Path(
        os.environ.get("XDG_CACHE_HOME") or pathlib.Path.home() / ".cache") / "tamrel-quality")
    cache.mkdir(parents=True, exist_ok=True)
    excerpts = [e for e in EXCERPTS if not args.only or e.name in args.only]
    for setting in args.settings:
        preset_args(tools, 44100, setting)  # an unknown setting stops here, before any work

    cleans = {e.name: clean_excerpt(e, cache, args.seconds) for e in excerpts}
    results = {}
    with tempfile.TemporaryDirectory(dir=cache) as work, \
            concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {
            (setting, e.name, condition): pool.submit(measure, cli, tools, e, cleans[e.name],
                                                      condition, setting, pathlib.Path(work))
            for setting in args.settings for e in excerpts for condition in CONDITIONS}
        for key, future in futures.items():
            results[key] = future.result()

    print(f"{len(excerpts)} excerpts of {args.seconds:g} s: " +
          ", ".join(f"{e.name} ({e.rate} Hz)" for e in excerpts))
    print_table(args.settings, results, excerpts)
    if args.detail:
        print()
        print_detail(args.settings, results, excerpts)


if __name__ == "__main__":
    main()
