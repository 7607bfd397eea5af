# SPDX-License-Identifier: GPL-3.0-or-later
"""Fills of known spans: the true damage refilled shows what is reachable.

Neither fill detects anything: each is handed the spans to fill (where the damage was put, or
what a repair before it chose). "line" draws the straight line between the good samples
either side of a span; "lsar" fills the spans by least-squares AR interpolation with a model
fitted on the samples around them that are outside every span.
"""

import numpy as np

BLOCK = 2048  # frames at 44.1 kHz over which one AR model is fitted
MARGIN = 256  # frames each side of a block that the fit also sees


def damaged_masks(shape, impulses):
    """One bool array per channel: the samples some impulse touched."""
    masks = np.zeros(shape, dtype=bool)
    for channel, first, length, _ in impulses:
        masks[first:first + length, channel] = True
    return masks


def to_int16(values):
    return np.clip(np.round(values), -32768, 32767).astype(np.int16)


def line_fill(samples, impulses):
    """Each span redrawn as the straight line between the samples just outside it."""
    out = samples.copy()
    for channel, first, length, _ in impulses:
        if first == 0 or first + length >= len(samples):
            continue  # no good sample on one side: left as it is
        before = float(samples[first - 1, channel])
        after = float(samples[first + length, channel])
        steps = np.arange(1, length + 1) / (length + 1)
        out[first:first + length, channel] = to_int16(before + (after - before) * steps)
    return out


def burg_without(rows, good, order):
    """Burg AR fits of the rows of rows (blocks x frames), each using only its good samples.

    The recursion runs over the whole row, but a prediction error enters the reflection
    coefficient only when every sample it is made of is good: the fit of several stretches
    of undamaged signal at once. Returns the coefficients (blocks x order+1), a[:, 0] = 1.
    """
    blocks, frames = rows.shape
    a = np.zeros((blocks, order + 1))
    a[:, 0] = 1.0
    bad = np.concatenate([np.zeros((blocks, 1)), np.cumsum(~good, axis=1)], axis=1)
    forward = rows[:, 1:].copy()
    backward = rows[:, :-1].copy()
    for m in range(order):
        width = m + 2  # samples each error of this stage is made of
        count = frames - width + 1
        use = (bad[:, width:width + count] - bad[:, :count]) == 0
        num = -2.0 * np.sum(use * forward * backward, axis=1)
        den = np.sum(use * (forward * forward + backward * backward), axis=1)
        k = np.clip(np.where(den > 1e-12, num / np.maximum(den, 1e-300), 0.0), -0.999999, 0.999999)
        a[:, 1:m + 2] = a[:, 1:m + 2] + k[:, None] * a[:, m::-1]
        forward, backward = (forward + k[:, None] * backward)[:, 1:], \
            (backward + k[:, None] * forward)[:, :-1]
    return a


def block_models(channel, good, rate, order):
    """AR coefficients for every block of one channel, fitted on its good samples."""
    block = max(4 * order, int(round(BLOCK * rate / 44100)))
    margin = max(order, int(round(MARGIN * rate / 44100)))
    blocks = -(-len(channel) // block)
    pad = block + margin
    padded = np.zeros(len(channel) + 2 * pad)
    padded[pad:pad + len(channel)] = channel
    usable = np.zeros(len(padded), dtype=bool)
    usable[pad:pad + len(channel)] = good
    index = (pad + np.arange(blocks) * block - margin)[:, None] + np.arange(block + 2 * margin)
    return burg_without(padded[index], usable[index], order), block


def interpolate(y, unknown, a):
    """Least-squares AR values of y[unknown] given the samples within the order around them."""
    p = len(a) - 1
    lo, hi = int(unknown[0]) - p, int(unknown[-1]) + p + 1
    window = y[lo:hi]
    rows = np.arange(p, len(window))  # every prediction error that sees an unknown sample
    errors = np.zeros((len(rows), len(window)))
    for k in range(p + 1):
        errors[np.arange(len(rows)), rows - k] = a[k]
    free = unknown - lo
    known = np.ones(len(window), dtype=bool)
    known[free] = False
    on_free = errors[:, free]
    normal = on_free.T @ on_free
    normal[np.diag_indices_from(normal)] += 1e-9 * max(1.0, np.trace(normal) / len(normal))
    return np.linalg.solve(normal, -on_free.T @ (errors[:, known] @ window[known]))


def lsar_fill(samples, impulses, rate, order):
    """Every sample of the spans refilled by AR(order) interpolation, channel by channel.

    Samples to fill less than the order apart are solved together, so that no fill leans
    on a damaged neighbour; each group uses the model of the block holding its first sample.
    """
    out = samples.copy()
    damaged = damaged_masks(samples.shape, impulses)
    for c in range(samples.shape[1]):
        y = samples[:, c].astype(np.float64)
        models, block = block_models(y, ~damaged[:, c], rate, order)
        where = np.flatnonzero(damaged[:, c])
        if not len(where):
            continue
        for group in np.split(where, np.flatnonzero(np.diff(where) > order) + 1):
            if group[0] < order or group[-1] + order >= len(y):
                continue  # too near an end to be interpolated from both sides
            model = models[min(int(group[0]) // block, len(models) - 1)]
            y[group] = interpolate(y, group, model)
        out[:, c] = to_int16(y)
    return out


def fill(kind, samples, impulses, rate):
    """The spans of impulses filled by kind: "line" or "lsar[:ORDER]" (order 48 without one)."""
    if kind == "line":
        return line_fill(samples, impulses)
    order = int(kind.partition(":")[2] or 48)
    return lsar_fill(samples, impulses, rate, order)
