# SPDX-License-Identifier: GPL-3.0-or-later
"""The files the quality benchmark hands to the programs it measures and reads back."""

import pathlib
import wave

import numpy as np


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
