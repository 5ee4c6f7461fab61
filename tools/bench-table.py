#!/usr/bin/env python3
"""Prints the table of hot paths beside their floors from one Google Benchmark JSON run.

    tools/bench-table.py RESULTS.json [MORE-RESULTS.json ...] PAIRS.tsv

PAIRS.tsv (see bench/pairs.tsv) names, per row, the path, the benchmark measured, its floor
(or "fixed:N" for a bound that is a number, not a measurement) and the ratio it must stay within (">N": the ratio it must reach). A benchmark missing from the run (not built on this
branch, or skipped) shows as "not run"; the table says which rows miss their goal.
"""
import json
import sys

UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def medians(results):
    """Benchmark name -> its median entry (or its only entry without repetitions)."""
    found = {}
    for entry in results["benchmarks"]:
        if entry.get("error_occurred"):
            continue
        if entry.get("run_type") == "aggregate":
            if entry.get("aggregate_name") == "median":
                found[entry["run_name"]] = entry
        else:
            found.setdefault(entry.get("run_name", entry["name"]), entry)
    return found


def value(spec, found):
    """(number, unit) of a benchmark's median real time (seconds) or counter; None if absent."""
    if spec.startswith("fixed:"):
        return (float(spec[6:]), "")
    if spec.startswith("best:"):
        values = [v for v in (value(s, found) for s in spec[5:].split("|")) if v]
        return min(values) if values else None
    # A counter follows the last colon; the colon of "iterations:20/..." is part of a name.
    name, _, counter = spec.rpartition(":")
    if not name or "/" in counter:
        name, counter = spec, ""
    entry = found.get(name)
    if entry is None:
        return None
    if counter:
        return (entry[counter], "") if counter in entry else None
    return (entry["real_time"] * UNITS[entry.get("time_unit", "ns")], "s")


def show(v):
    if v is None:
        return "not run"
    number, unit = v
    if unit != "s":
        return f"{number:.1f}"
    for name, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
        if number >= scale:
            return f"{number / scale:.3g} {name}"
    return f"{number / 1e-9:.3g} ns"


def main():
    found = {}
    for results in sys.argv[1:-1]:
        with open(results) as f:
            found.update(medians(json.load(f)))
    rows = []
    with open(sys.argv[-1]) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            path, now_spec, floor_spec, goal = line.rstrip("\n").split("\t")
            now, floor = value(now_spec, found), value(floor_spec, found)
            ratio = now[0] / floor[0] if now and floor and floor[0] > 0 else None
            # A goal written ">N" is a ratio the path must reach (a count held), not stay within.
            at_least = goal.startswith(">")
            bound = float(goal.lstrip(">"))
            met = ratio is None or (ratio >= bound if at_least else ratio <= bound)
            verdict = "" if met else f" (goal {'≥ ' if at_least else ''}{bound:g}×)"
            rows.append((path, show(now), show(floor), "—" if ratio is None else f"{ratio:.2f}×{verdict}" if ratio >= 0.1 else f"{ratio:.4f}×"))
    print("| path | now | floor, same run | ratio |")
    print("|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
