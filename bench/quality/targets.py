# SPDX-License-Identifier: GPL-3.0-or-later
"""The quality targets a worn-record setting must reach, checked on the benchmark's figures."""

WORN_RECORD = "Suggested: worn record"
REFERENCE = "Suggested: clicks"  # what clicks and mixed damage must not fall below


def needed(setting, tools):
    """The settings to measure for a check of setting."""
    return [setting, REFERENCE] + sorted(tools.suggested.values())


def at_least(value, floor, unit):
    """(passed, what was measured) for value >= floor."""
    if value is None:
        return False, "not measured"
    return value >= floor, f"{value:+.2f}{unit}" if unit == " dB" else f"{value:.1f}{unit}"


def at_most(value, ceiling):
    if value is None:
        return False, "not measured"
    return value <= ceiling, f"{value:.4f} %"


def check(setting, summaries, unavailable, tools):
    """Prints PASS or FAIL for every target; True when all pass."""
    mine = summaries.get(setting)
    reference = summaries.get(REFERENCE)
    lines = []

    def target(text, outcome):
        lines.append((outcome[0], text, outcome[1]))

    if mine is None:
        reason = unavailable.get(setting, "not measured")
        lines.append((False, f"\"{setting}\" measured", reason))
    gains = mine["gains"] if mine else {}
    field = (lambda name: mine[name]) if mine else (lambda name: None)
    target("crackle condition: mean gain at least +8 dB", at_least(gains.get("crackle"), 8, " dB"))
    target("crackle condition: at least 60 % of crackle events removed",
           at_least(field("crackle removed"), 60, " %"))
    target("mixed condition: mean gain at least +6 dB", at_least(gains.get("mixed"), 6, " dB"))
    target("thumps condition: at least 40 % of thumps removed",
           at_least(field("thump removed"), 40, " %"))
    target("thumps condition: mean gain at least +4 dB", at_least(gains.get("thumps"), 4, " dB"))
    for condition in ("clicks", "mixed"):
        floor = reference["gains"].get(condition) if reference else None
        if floor is None:
            target(f"{condition}: at least as good as \"{REFERENCE}\"", (False, "not measured"))
        else:
            target(f"{condition}: at least as good as \"{REFERENCE}\" ({floor:+.2f} dB)",
                   at_least(gains.get(condition), floor, " dB"))
    presets = sorted(set(tools.suggested.values()) | {setting})
    for preset in presets:
        summary = summaries.get(preset)
        if summary is None:
            target(f"\"{preset}\" makes no excerpt and condition worse",
                   (False, unavailable.get(preset, "not measured")))
            continue
        worse = ", ".join(f"{e}/{c}" for e, c in summary["worse"])
        target(f"\"{preset}\" makes no excerpt and condition worse",
               (not summary["worse"], f"worse: {worse}" if worse else f"0 of {summary['pairs']}"))
    target("untouched samples changed at most 0.1 % (worst excerpt and condition)",
           at_most(field("worst untouched changed"), 0.1))
    target("clean excerpts changed in at most 0.05 % of their samples (worst excerpt)",
           at_most(field("worst clean changed"), 0.05))

    print(f"Quality targets for \"{setting}\":")
    for passed, text, measured in lines:
        print(f"{'PASS' if passed else 'FAIL'}  {text}: {measured}")
    return all(passed for passed, _, _ in lines)
