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
import struct
import sys
import tempfile

import numpy as np

from audio_files import read_wav
import settings
from settings import run_checked
import targets

REPO = pathlib.Path(__file__).resolve().parents[2]


# --- Clean recordings -------------------------------------------------------------------------

class Excerpt:
    def __init__(self, name, kind, rate, fetch, start, held_out=False):
        self.name = name          # short name in the table
        self.kind = kind          # what the material is
        self.rate = rate          # Hz of the excerpt; sources are resampled to it
        self.fetch = fetch        # function(cache) -> path of a file sox can read
        self.start = start        # seconds into the source
        self.held_out = held_out  # kept out of the tuning of the restoration prototypes


def debian_file(package, member):
    """A file of a Debian package, fetched with apt-get download and unpacked into the cache."""
    def fetch(cache):
        unpacked = cache / "debs" / package
        path = unpacked / member.lstrip("/")
        if not path.exists():
            debs = cache / "debs"
            debs.mkdir(parents=True, exist_ok=True)
            if not list(debs.glob(package + "_*.deb")):
                run_checked(["apt-get", "download", package], cwd=debs)
            deb = sorted(debs.glob(package + "_*.deb"))[-1]
            run_checked(["dpkg-deb", "-x", str(deb), str(unpacked)])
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
        run_checked(["fluidsynth", "-ni", "-q", "-g", "0.9", "-r", "44100", "-F", str(path),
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
            run_checked(["espeak-ng", "-v", "en-us" if i % 2 else "en", "-s", "150", "-w",
                         str(spoken),
                 sentence])
            parts += [str(spoken), str(cache / "silence.wav")]
        # No dither, which would fill the silence with noise of one step.
        run_checked(["sox", "-D", "-n", "-r", "22050", "-c", "1", "-b", "16",
                     str(cache / "silence.wav"),
             "trim", "0", "1.0"])
        run_checked(["sox", "-D", *parts, str(path)])
    return path


WESNOTH = "/usr/share/games/wesnoth/1.16/data/core/music/"
SINGULARITY = "/usr/share/games/singularity/music/"
EXCERPTS = [
    Excerpt("orchestral", "orchestra (Wesnoth, The Dangerous Symphony)", 44100,
            debian_file("wesnoth-1.16-music", WESNOTH + "the_dangerous_symphony.ogg"), 60),
    Excerpt("folk", "acoustic folk (Wesnoth, Traveling Minstrels)", 44100,
            debian_file("wesnoth-1.16-music", WESNOTH + "traveling_minstrels.ogg"), 30,
            held_out=True),
    Excerpt("electronic", "dense electronic (Endgame: Singularity, Aberrations)", 44100,
            debian_file("singularity-music", SINGULARITY + "Aberrations.ogg"), 90),
    Excerpt("piano", "solo piano (Bach BWV 846, fluidsynth)", 44100, piano, 0),
    Excerpt("speech", "synthetic speech with digital silence (espeak-ng)", 44100, speech, 0),
    Excerpt("ambient", "ambient at 48 kHz (Endgame: Singularity, Nebula)", 48000,
            debian_file("singularity-music", SINGULARITY + "Nebula.ogg"), 40, held_out=True),
    Excerpt("choral", "choir at 96 kHz (Wesnoth, Nunc Dimittis)", 96000,
            debian_file("wesnoth-1.16-music", WESNOTH + "nunc_dimittis.ogg"), 20, held_out=True),
]


def clean_excerpt(excerpt, cache, seconds):
    """The excerpt as 16-bit stereo frames (int16 array of shape (frames, 2))."""
    path = cache / "excerpts" / f"{excerpt.name}-{excerpt.rate}-{excerpt.start}-{seconds}.wav"
    if not path.exists():
        path.parent.mkdir(parents=True, exist_ok=True)
        source = excerpt.fetch(cache)
        # No dither: digital silence must stay exactly zero.
        run_checked(["sox", "-D", str(source), "-r", str(excerpt.rate), "-c", "2", "-b", "16",
             str(path), "trim", str(excerpt.start), str(seconds)])
    return read_wav(path)[0]


# --- Damage ------------------------------------------------------------------------------------

# name: [(kind, events a second in each channel, shortest, longest, lowest and highest peak)]
CONDITIONS = {
    "clicks": [("click", 2.0, 1, 10, 2000, 16000)],
    "crackle": [("crackle", 20.0, 1, 3, 150, 1200)],
    "thumps": [("thump", 0.5, 50, 300, 2000, 10000)],
    "mixed": [("click", 1.0, 1, 10, 2000, 16000), ("crackle", 10.0, 1, 3, 150, 1200),
              ("thump", 0.25, 50, 300, 2000, 10000)],
    "clean": [],
}
DAMAGED = [condition for condition, kinds in CONDITIONS.items() if kinds]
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



# --- Running the settings and measuring ------------------------------------------------------

def snr(clean, other):
    noise = np.sum((other.astype(np.float64) - clean) ** 2)
    signal = np.sum(clean.astype(np.float64) ** 2)
    return 10 * np.log10(signal / max(noise, 1e-9))


def measure(tools, excerpt, clean, condition, setting, steps, workdir):
    rate = excerpt.rate
    seed = int(hashlib.sha256(f"{excerpt.name}/{condition}".encode()).hexdigest()[:8], 16)
    damaged, impulses = damage(clean, rate, condition, seed)
    run_name = hashlib.sha256(f"{excerpt.name}/{condition}/{setting}".encode()).hexdigest()[:16]
    stem = workdir / run_name
    repaired, spans, elapsed = settings.run_steps(steps, tools, damaged, rate, impulses, stem)

    damaged_mask = np.zeros(clean.shape, dtype=bool)
    for channel, first, length, _ in impulses:
        damaged_mask[first:first + length, channel] = True
    repaired_mask = np.zeros(clean.shape, dtype=bool)
    for channel, first, last in spans:
        repaired_mask[first:last + 1, channel] = True

    detected = removed = 0
    kinds = {}  # kind: [impulses, removed]
    for channel, first, length, kind in impulses:
        stretch = slice(first, first + length)
        if repaired_mask[stretch, channel].any():
            detected += 1
        before = np.sum((damaged[stretch, channel].astype(np.float64) - clean[stretch, channel]) ** 2)
        after = np.sum((repaired[stretch, channel].astype(np.float64) - clean[stretch, channel]) ** 2)
        gone = after <= 0.1 * before  # at least 10 dB of the impulse gone
        removed += gone
        tally = kinds.setdefault(kind, [0, 0])
        tally[0] += 1
        tally[1] += gone
    false_repairs = sum(1 for channel, first, last in spans
                        if not damaged_mask[first:last + 1, channel].any())
    untouched = ~damaged_mask
    return {
        "gain": snr(clean, repaired) - snr(clean, damaged) if impulses else None,
        "impulses": len(impulses),
        "detected": detected,
        "removed": removed,
        "kinds": kinds,
        "untouched": int(untouched.sum()),
        "changed": int((repaired[untouched] != clean[untouched]).sum()),
        "false": false_repairs,
        "minutes": len(clean) / rate / 60,
        "seconds": len(clean) / rate,
        "elapsed": elapsed,
    }


def summarize(results):
    """The figures of one setting over the results {(excerpt, condition): result} given."""
    damaged = {key: r for key, r in results.items() if key[1] in DAMAGED}
    clean = [r for key, r in results.items() if key[1] == "clean"]

    def share(part, whole):
        return 100 * part / whole if whole else None

    def kind_removed(condition, kind):
        tallies = [r["kinds"].get(kind, [0, 0]) for (_, c), r in damaged.items() if c == condition]
        return share(sum(t[1] for t in tallies), sum(t[0] for t in tallies))

    mine = list(damaged.values())
    return {
        "gains": {c: np.mean([r["gain"] for (_, cc), r in damaged.items() if cc == c])
                  for c in DAMAGED if any(cc == c for _, cc in damaged)},
        "detected": share(sum(r["detected"] for r in mine), sum(r["impulses"] for r in mine)),
        "removed": share(sum(r["removed"] for r in mine), sum(r["impulses"] for r in mine)),
        "crackle removed": kind_removed("crackle", "crackle"),
        "thump removed": kind_removed("thumps", "thump"),
        "untouched changed": share(sum(r["changed"] for r in mine),
                                   sum(r["untouched"] for r in mine)),
        "worst untouched changed": max((share(r["changed"], r["untouched"]) for r in mine),
                                       default=None),
        "clean changed": share(sum(r["changed"] for r in clean),
                               sum(r["untouched"] for r in clean)),
        "worst clean changed": max((share(r["changed"], r["untouched"]) for r in clean),
                                   default=None),
        "false per minute": (sum(r["false"] for r in mine) / sum(r["minutes"] for r in mine)
                             if mine else None),
        "worse": sorted(key for key, r in damaged.items() if r["gain"] < 0),
        "pairs": len(mine),
        "speed": sum(r["seconds"] for r in results.values()) /
                 max(1e-9, sum(r["elapsed"] for r in results.values())),
    }


def cell(value, form):
    return "n/a" if value is None else form.format(value)


def summary_row(label, summary):
    return ([label] +
            [cell(summary["gains"].get(c), "{:+.2f}") for c in DAMAGED] +
            [cell(summary[k], "{:.1f} %") for k in ("detected", "removed", "crackle removed",
                                                     "thump removed")] +
            [cell(summary["untouched changed"], "{:.3f} %"),
             cell(summary["clean changed"], "{:.4f} %"),
             cell(summary["false per minute"], "{:.1f}"),
             f"{len(summary['worse'])} of {summary['pairs']}", f"{summary['speed']:.0f}x"])


SUMMARY_HEADER = (["settings"] + [f"{c} dB" for c in DAMAGED] +
                  ["detected", "removed", "crackle removed", "thump removed", "untouched changed",
                   "clean changed", "false repairs/min", "made worse", "speed"])


def label_of(setting):
    return setting if setting != "defaults" else "defaults (300,50,80 / 60,20,65)"


def results_of(results, setting, excerpts):
    names = {e.name for e in excerpts}
    return {(e, c): r for (s, e, c), r in results.items() if s == setting and e in names}


def print_table(setting_names, results, excerpts, held_out):
    rows = []
    for setting in setting_names:
        rows.append(summary_row(label_of(setting),
                                summarize(results_of(results, setting, excerpts))))
        if held_out:
            for group, label in ((False, "tuned"), (True, "held-out")):
                chosen = [e for e in excerpts if e.held_out == group]
                if chosen:
                    rows.append(summary_row(f"  {label} ({', '.join(e.name for e in chosen)})",
                                            summarize(results_of(results, setting, chosen))))
    print_markdown(SUMMARY_HEADER, rows)


def print_detail(setting_names, results, excerpts):
    header = (["settings", "excerpt"] + [f"{c} dB" for c in DAMAGED] +
              ["crackle removed", "thump removed", "untouched changed", "clean changed",
               "false repairs/min"])
    rows = []
    for setting in setting_names:
        for excerpt in excerpts:
            summary = summarize(results_of(results, setting, [excerpt]))
            rows.append([label_of(setting), excerpt.name] +
                        [cell(summary["gains"].get(c), "{:+.2f}") for c in DAMAGED] +
                        [cell(summary["crackle removed"], "{:.1f} %"),
                         cell(summary["thump removed"], "{:.1f} %"),
                         cell(summary["untouched changed"], "{:.3f} %"),
                         cell(summary["clean changed"], "{:.4f} %"),
                         cell(summary["false per minute"], "{:.1f}")])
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
        epilog="SETTING: one step or several joined by ' + ', run in order: defaults, a "
               "suggested preset's name or a chain H,W,S[/H,W,S[/H,W,S]] at 44100 Hz, each "
               "optionally followed by tamrel-cli options (\"Suggested: clicks --crackle\"); "
               "crackle.py or thump.py [OPTIONS] from --prototypes; oracle:line or "
               "oracle:lsar[:ORDER]. See README.md.")
    parser.add_argument("settings", nargs="*", metavar="SETTING")
    parser.add_argument("--build", default=str(REPO / "build"),
                        help="build directory holding cli/tamrel-cli and tools/ (default: build)")
    parser.add_argument("--cache", help="where downloads and excerpts are kept "
                        "(default: $XDG_CACHE_HOME/tamrel-quality or ~/.cache/tamrel-quality)")
    parser.add_argument("--prototypes", metavar="DIR",
                        help="folder holding crackle.py and thump.py, for settings that run them")
    parser.add_argument("--seconds", type=float, default=30.0, help="length of each excerpt (default 30)")
    parser.add_argument("--only", action="append", choices=[e.name for e in EXCERPTS],
                        help="use only this excerpt (may be repeated)")
    parser.add_argument("--conditions", action="append", choices=list(CONDITIONS),
                        help="use only this condition (may be repeated)")
    parser.add_argument("--detail", action="store_true", help="also print one row per excerpt")
    parser.add_argument("--held-out", action="store_true",
                        help="also show each setting's figures on the excerpts the prototypes "
                             "were tuned on and on the three held out")
    parser.add_argument("--check", nargs="?", action="append", const=targets.WORN_RECORD,
                        metavar="SETTING",
                        help="print PASS or FAIL for each quality target with SETTING as the "
                             f"new worn-record setting (default \"{targets.WORN_RECORD}\"; may "
                             "be repeated); measures every suggested preset as well")
    parser.add_argument("-j", "--jobs", type=int, default=4, help="runs at a time (default 4)")
    args = parser.parse_args()

    cache = pathlib.Path(args.cache or pathlib.Path(
        os.environ.get("XDG_CACHE_HOME") or pathlib.Path.home() / ".cache") / "tamrel-quality")
    cache.mkdir(parents=True, exist_ok=True)
    excerpts = [e for e in EXCERPTS if not args.only or e.name in args.only]
    conditions = args.conditions or list(CONDITIONS)
    with tempfile.TemporaryDirectory(dir=cache) as work:
        work = pathlib.Path(work)
        (work / "config").mkdir()
        tools = settings.Tools(pathlib.Path(args.build), args.prototypes, work / "config")
        names = list(args.settings)
        for setting in args.check or []:
            names += targets.needed(setting, tools)
        if not names:
            names = ["defaults", "Suggested: clicks", "Suggested: crackle"]
        names = list(dict.fromkeys(names))
        parsed, unavailable = {}, {}
        for name in names:  # a setting that cannot run is named here, before any work
            try:
                parsed[name] = settings.parse(name, tools)
            except settings.Unavailable as reason:
                unavailable[name] = str(reason)
                print(f"quality_bench: not measured: \"{name}\": {reason}", file=sys.stderr)

        cleans = {e.name: clean_excerpt(e, cache, args.seconds) for e in excerpts}
        results = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            futures = {
                (setting, e.name, condition): pool.submit(measure, tools, e, cleans[e.name],
                                                          condition, setting, steps, work)
                for setting, steps in parsed.items() for e in excerpts for condition in conditions}
            for key, future in futures.items():
                results[key] = future.result()

    print(f"{len(excerpts)} excerpts of {args.seconds:g} s: " +
          ", ".join(f"{e.name} ({e.rate} Hz{', held out' if e.held_out else ''})"
                    for e in excerpts))
    print_table(list(parsed), results, excerpts, args.held_out)
    for name, reason in unavailable.items():
        print(f"not measured: \"{name}\": {reason}")
    if args.detail:
        print()
        print_detail(list(parsed), results, excerpts)
    summaries = {name: summarize(results_of(results, name, excerpts)) for name in parsed}
    passed = True
    for setting in args.check or []:
        print()
        passed &= targets.check(setting, summaries, unavailable, tools)
    sys.exit(0 if passed else 1)


if __name__ == "__main__":
    main()
