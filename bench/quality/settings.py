# SPDX-License-Identifier: GPL-3.0-or-later
"""What a SETTING of the quality benchmark names, and how each of its steps is run.

A SETTING is one step or several joined by " + ", run in order, each on the previous one's
output. A step is one of:
  - a tamrel-cli run: "defaults" (the window's), a suggested preset's name or a chain
    H,W,S[/H,W,S[/H,W,S]] at 44100 Hz, followed by any tamrel-cli options ("Suggested: clicks
    --crackle=0.6"), or the options alone (then from what the tool starts from by itself);
  - a prototype from the directory given with --prototypes: "crackle.py" or "thump.py",
    followed by any of its own options ("crackle.py --k 5");
  - an oracle that refills the true damaged spans: "oracle:line" or "oracle:lsar[:ORDER]";
  - a refill of the spans the step before repaired: "refill:line" or "refill:lsar[:ORDER]",
    which tells what another fill would make of the same detections;
  - "keep-large:LEVEL": the repairs of the step before that changed no sample by LEVEL or more
    (16-bit steps) are given back, so that a later step sees only its large repairs.
"""

import os
import pathlib
import re
import shlex
import subprocess
import sys
import time

import numpy as np

from audio_files import read_labels, read_wav, write_wav
import oracle

PROTOTYPES = ("crackle.py", "thump.py")


class Unavailable(Exception):
    """A setting this build or this run cannot measure, with the reason."""


class Step:
    def __init__(self, kind, name, options):
        self.kind = kind        # "cli", "prototype", "oracle", "refill" or "keep-large"
        self.name = name        # the preset, chain, prototype file or oracle fill
        self.options = options  # extra arguments of the tool or prototype


class Tools:
    """The programs of one build and what they offer, asked once."""

    def __init__(self, build, prototypes, config):
        self.cli = build / "cli" / "tamrel-cli"
        self.preset_args = build / "tools" / "tamrel-preset-args"
        for program in (self.cli, self.preset_args):
            if not program.exists():
                sys.exit(f"quality_bench: {program} is missing; build the project first")
        self.prototypes = pathlib.Path(prototypes) if prototypes else None
        self.config = config  # an empty settings folder, so that no saved preset shadows one
        self.options = set(re.findall(r"--[a-z0-9][a-z0-9-]*", self.ask("--help")))
        self.suggested = {}
        for line in self.ask("--list-presets").splitlines():
            fields = line.split("\t")
            if len(fields) > 1 and fields[1] == "suggested":
                self.suggested[fields[0].casefold()] = fields[0]

    def environment(self):
        return dict(os.environ, XDG_CONFIG_HOME=str(self.config))

    def ask(self, option):
        return subprocess.run([str(self.cli), option], stdout=subprocess.PIPE, text=True,
                              env=self.environment()).stdout

    def chain_args(self, rate, chain):
        result = subprocess.run([str(self.preset_args), str(rate), chain],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            return None
        return result.stdout.split("\n")[:-1]


def parse(setting, tools):
    """The steps of setting; raises Unavailable when one cannot be run with these tools."""
    steps = []
    for text in re.split(r"\s+\+\s+", setting.strip()):
        head, _, tail = text.partition(" --") if not text.startswith("--") else ("", "", text[2:])
        words = shlex.split(head)
        options = shlex.split("--" + tail) if tail else []
        if words and words[0] in PROTOTYPES:
            if tools.prototypes is None:
                raise Unavailable(f"{words[0]} needs --prototypes DIR")
            if not (tools.prototypes / words[0]).exists():
                raise Unavailable(f"{tools.prototypes / words[0]} does not exist")
            steps.append(Step("prototype", words[0], words[1:] + options))
            continue
        kind, colon, fill = head.strip().partition(":")
        if colon and kind == "keep-large":
            if options or not re.fullmatch(r"[1-9][0-9]*", fill) or not steps:
                raise Unavailable(f"'{text}' wants a LEVEL in 16-bit steps and a step before it")
            steps.append(Step(kind, int(fill), []))
            continue
        if colon and kind in ("oracle", "refill"):
            if options or not re.fullmatch(r"line|lsar(:[1-9][0-9]*)?", fill):
                raise Unavailable(f"unknown fill '{text}' ({kind}:line or {kind}:lsar[:ORDER])")
            if kind == "refill" and not steps:
                raise Unavailable("refill: needs a step before it whose repairs it refills")
            steps.append(Step(kind, fill, []))
            continue
        for option in options:
            if option.startswith("--") and option.split("=")[0] not in tools.options:
                raise Unavailable(f"this tamrel-cli has no {option.split('=')[0]}")
        base = head.strip()
        if base.casefold() in tools.suggested:
            base = tools.suggested[base.casefold()]
        elif base and tools.chain_args(44100, base) is None:
            raise Unavailable(f"this tamrel-cli has no preset '{base}', and it is no chain")
        steps.append(Step("cli", base, options))
    return steps


def run_checked(command, **kwargs):
    """The finished run of command; the benchmark stops with its error output if it fails."""
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)
    if result.returncode != 0:
        sys.exit(f"quality_bench: {' '.join(command)} failed:\n{result.stderr.decode()}")
    return result


def mask_runs(mask):
    """The runs of True in mask (frames x channels) as (channel, first frame, last frame)."""
    spans = []
    for channel in range(mask.shape[1]):
        padded = np.concatenate([[0], mask[:, channel].astype(np.int8), [0]])
        edges = np.flatnonzero(np.diff(padded))
        spans += [(channel, int(a), int(b) - 1) for a, b in zip(edges[::2], edges[1::2])]
    return spans


def changed_spans(before, after):
    return mask_runs(before != after)


def merged(spans, shape):
    """The spans, those that overlap or touch joined into one."""
    mask = np.zeros(shape, dtype=bool)
    for channel, first, last in spans:
        mask[first:last + 1, channel] = True
    return mask_runs(mask)


def refill(fill, samples, spans, rate):
    """The spans filled again by the oracle's fill."""
    runs = [(channel, first, last - first + 1, "repair")
            for channel, first, last in merged(spans, samples.shape)]
    return oracle.fill(fill, samples, runs, rate)


def keep_large(level, before, after, spans):
    """after with every span whose largest change is below level set back to before, and the
    spans kept."""
    out, kept = after.copy(), []
    for channel, first, last in merged(spans, after.shape):
        stretch = slice(first, last + 1)
        change = np.abs(after[stretch, channel].astype(np.int32) - before[stretch, channel])
        if change.max(initial=0) < level:
            out[stretch, channel] = before[stretch, channel]
        else:
            kept.append((channel, first, last))
    return out, kept


def run_program(step, number, tools, current, rate, stem):
    """The output of a tamrel-cli or prototype step and its repairs: a tamrel-cli step's are
    those of its labels file, a prototype's the runs of samples it changed."""
    source = stem.with_name(f"{stem.name}-{number}-in.wav")
    target = stem.with_name(f"{stem.name}-{number}-out.wav")
    labels = target.with_suffix(".txt")
    write_wav(source, current, rate)
    if step.kind == "cli":
        base = [] if not step.name else (
            ["--preset", step.name] if step.name in tools.suggested.values()
            else tools.chain_args(rate, step.name))
        run_checked([str(tools.cli), "-q", "-y", "--labels", str(labels), *base, *step.options,
                     str(source), str(target)], env=tools.environment())
    else:
        env = dict(os.environ, OMP_NUM_THREADS="1", OPENBLAS_NUM_THREADS="1")
        run_checked([sys.executable, str(tools.prototypes / step.name), *step.options,
                     str(source), str(target)], env=env)
    result, _ = read_wav(target)
    if step.kind == "cli":
        spans = read_labels(labels, rate, len(result))
        labels.unlink()
    else:
        spans = changed_spans(current, result)
    source.unlink()
    target.unlink()
    return result, spans


def run_steps(steps, tools, damaged, rate, impulses, stem):
    """The repaired frames, the repaired spans and the seconds the steps took.

    stem names the steps' files in a scratch folder.
    """
    current, elapsed = damaged, 0.0
    repairs = []  # (what the step was given, its spans) of each step that chose spans
    for number, step in enumerate(steps):
        began = time.perf_counter()
        if step.kind == "oracle":
            result = oracle.fill(step.name, current, impulses, rate)
            repairs.append((current, changed_spans(current, result)))
        elif step.kind == "refill":
            result = refill(step.name, current, repairs[-1][1], rate)
        elif step.kind == "keep-large":
            given, spans = repairs[-1]
            result, kept = keep_large(step.name, given, current, spans)
            repairs[-1] = (given, kept)
        else:
            result, spans = run_program(step, number, tools, current, rate, stem)
            repairs.append((current, spans))
        elapsed += time.perf_counter() - began
        current = result
    return current, [span for _, spans in repairs for span in spans], elapsed
