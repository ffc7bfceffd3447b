"""Pairs "<Case>/ours/<args>" with "<Case>/base:<lib>/<args>" in Google
Benchmark JSON reports run with repetitions, and prints for each pair the
median times, the median of the per-repetition ratios baseline/ours, their
smallest and largest value, and their spread: (largest - smallest) / median,
in percent. Repetition i of ours is paired with repetition i of the baseline
(pairs.py runs the two of a repetition one after the other).

Usage: ratios.py [--json] [--compare FILE] [--commit ID] [--repetitions N]
                 [--min-time S] [--cpus LIST] report.json...
"""
import argparse
import datetime
import json
import re
import statistics
import sys

# Name components that Google Benchmark appends for options, not arguments.
OPTION_PART = re.compile(r"^(real_time|process_time|manual_time|iterations:\d+|min_time:.*|repeats:\d+|threads:\d+)$")
# Fields of a run that are not user counters.
STANDARD_FIELDS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
    "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit",
    "aggregate_name", "aggregate_unit", "error_occurred", "error_message", "label",
    "bytes_per_second", "items_per_second",
}
NS_PER_UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def split_name(name):
    """(case, implementation, args, timed by the wall clock) of a run name."""
    parts = name.split("/")
    if len(parts) < 2:
        return None
    args = [p for p in parts[2:] if not OPTION_PART.match(p)]
    wall = "real_time" in parts[2:] or "manual_time" in parts[2:]
    return parts[0], parts[1], "/".join(args), wall


def load_runs(path):
    """{(case, impl, args): {"times": [ns by repetition], "unit", "counters", "error"}}."""
    with open(path) as handle:
        text = handle.read()
    if not text.strip():
        return {}  # the filter matched nothing in this program, or it failed
    try:
        report = json.loads(text)
    except json.JSONDecodeError:
        sys.stderr.write(f"ratios.py: {path} is not a complete report; skipped\n")
        return {}
    runs = {}
    for bench in report.get("benchmarks", []):
        if bench.get("run_type") == "aggregate":
            continue
        split = split_name(bench["name"])
        if split is None:
            continue
        case, impl, args, wall = split
        entry = runs.setdefault((case, impl, args), {"times": {}, "unit": bench.get("time_unit", "ns"),
                                                     "counters": {}, "error": None, "label": ""})
        if bench.get("error_occurred"):
            entry["error"] = bench.get("error_message", "error")
            continue
        # Cases timed by the wall clock (work on other threads) or by their
        # own clock (manual time, reported as real time) compare real time;
        # the rest the calling thread's CPU time.
        seconds = bench["real_time" if wall else "cpu_time"]
        entry["times"][bench.get("repetition_index", len(entry["times"]))] = \
            seconds * NS_PER_UNIT.get(bench.get("time_unit", "ns"), 1.0)
        entry["label"] = bench.get("label", "") or entry["label"]
        for key, value in bench.items():
            if key not in STANDARD_FIELDS and isinstance(value, (int, float)):
                entry["counters"].setdefault(key, []).append(value)
    return runs


def in_unit(ns, unit):
    return ns / NS_PER_UNIT[unit]


def make_rows(paths):
    rows = []
    for path in paths:
        program = path.rsplit("/", 1)[-1]
        program = program[:-5] if program.endswith(".json") else program
        runs = load_runs(path)
        for (case, impl, args), ours in sorted(runs.items()):
            if impl != "ours":
                continue
            name = f"{case}/{args}" if args else case
            bases = [(key[1][5:], entry) for key, entry in sorted(runs.items())
                     if key[0] == case and key[2] == args and key[1].startswith("base:")]
            if not bases:
                counters = {key: statistics.median(values) for key, values in ours["counters"].items()}
                rows.append({"program": program, "case": name, "baseline": None, "unit": ours["unit"],
                             "ours": median_or_none(ours["times"].values()), "base": None,
                             "ratio": None, "min": None, "max": None, "spread": None, "ratios": [],
                             "counters": counters, "label": ours["label"], "error": ours["error"]})
                continue
            for lib, base in bases:
                shared = sorted(set(ours["times"]) & set(base["times"]))
                ratios = [base["times"][i] / ours["times"][i] for i in shared if ours["times"][i] > 0]
                ratio = statistics.median(ratios) if ratios else None
                rows.append({
                    "program": program, "case": name, "baseline": lib, "unit": ours["unit"],
                    "ours": median_or_none(ours["times"].values()),
                    "base": median_or_none(base["times"].values()),
                    "ratio": ratio,
                    "min": min(ratios) if ratios else None,
                    "max": max(ratios) if ratios else None,
                    "spread": spread_percent(ratios, ratio),
                    "ratios": [round(r, 4) for r in ratios],
                    "counters": {},
                    "label": ours["label"] or base["label"],
                    "error": ours["error"] or base["error"],
                })
    return rows


def spread_percent(ratios, median):
    """(largest - smallest) / median of the per-pair ratios, in percent."""
    if len(ratios) < 2 or not median:
        return None
    return (max(ratios) - min(ratios)) / median * 100.0


def median_or_none(values):
    values = list(values)
    return statistics.median(values) if values else None


def load_compare(path):
    with open(path) as handle:
        table = json.load(handle)
    return {(r["program"], r["case"], r["baseline"]): r.get("ratio") for r in table.get("rows", [])}


def format_time(ns, unit):
    return "-" if ns is None else f"{in_unit(ns, unit):.1f}{unit}"


def format_ratio(value):
    return "-" if value is None else f"{value:.2f}"


def print_table(rows, before, options):
    print(f"commit {options.commit}, {options.repetitions} repetitions of at least {options.min_time} s"
          + (f", CPUs {options.cpus}" if options.cpus else ""))
    header = ["program", "case", "baseline", "ours", "baseline", "ratio", "range", "spread"]
    if before is not None:
        header.append("before")
    table = [header]
    for row in rows:
        line = [row["program"], row["case"], row["baseline"] or "-",
                format_time(row["ours"], row["unit"]), format_time(row["base"], row["unit"]),
                format_ratio(row["ratio"]),
                "-" if row["min"] is None else f"{row['min']:.2f}-{row['max']:.2f}",
                "-" if row.get("spread") is None else f"{row['spread']:.0f}%"]
        if before is not None:
            line.append(format_ratio(before.get((row["program"], row["case"], row["baseline"]))))
        notes = [f"{key}={value:.4g}" for key, value in sorted(row["counters"].items())]
        if row.get("label"):
            notes.append(row["label"])
        if row["error"]:
            notes.append(f"error: {row['error']}")
        line.append(" ".join(notes))
        table.append(line)
    widths = [max(len(line[i]) for line in table) for i in range(len(header))]
    right = {3, 4, 5, 6, 7, 8}
    for line in table:
        cells = [cell.rjust(widths[i]) if i in right else cell.ljust(widths[i])
                 for i, cell in enumerate(line[:len(header)])]
        extra = line[len(header)] if len(line) > len(header) else ""
        print(("  ".join(cells) + ("  " + extra if extra else "")).rstrip())
    spreads = [row["spread"] for row in rows if row.get("spread") is not None]
    if spreads:
        steady = sum(1 for spread in spreads if spread < 10.0)
        print(f"{steady} of {len(spreads)} rows under 10% spread; median spread {statistics.median(spreads):.0f}%")


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--json", action="store_true")
    parser.add_argument("--compare")
    parser.add_argument("--commit", default="unknown")
    parser.add_argument("--repetitions", default="?")
    parser.add_argument("--min-time", default="?")
    parser.add_argument("--cpus", default="")
    parser.add_argument("reports", nargs="*")
    options = parser.parse_args(argv)
    rows = make_rows(options.reports)
    if options.json:
        json.dump({"commit": options.commit,
                   "date": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
                   "repetitions": options.repetitions, "min_time": options.min_time,
                   "cpus": options.cpus, "rows": rows}, sys.stdout, indent=1)
        print()
        return
    print_table(rows, load_compare(options.compare) if options.compare else None, options)


if __name__ == "__main__":
    main(sys.argv[1:])
