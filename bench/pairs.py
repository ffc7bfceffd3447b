"""Runs one benchmark program's cases in alternating pairs and writes one
Google Benchmark JSON report of them, for ratios.py.

A case's implementations ("<Case>/ours/<args>" and each
"<Case>/base:<lib>/<args>") run one after the other, each once, as one
pair; the pair is run again for every repetition, and the order within the
pair turns at each repetition (A B, B A, A B ...). A neighbour's burst on a
shared machine then lands on both sides of a pair alike, and the per-pair
ratio holds still where the times of separate repetitions would not.
Repetition i of every implementation of a case is the run of pair i.

Each run is a process of its own: no side inherits the other's warm
caches, pools or threads.

Usage: pairs.py --repetitions N --min-time S [--filter REGEX] [--pin CMD...]
                program > report.json
"""
import argparse
import json
import subprocess
import sys

from ratios import split_name


def list_cases(program, pin, filter_regex):
    command = pin + [program, "--benchmark_list_tests=true"]
    if filter_regex:
        command.append(f"--benchmark_filter={filter_regex}")
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.stderr.write(f"pairs.py: {program} could not list its cases\n")
        return []
    return [line.strip() for line in result.stdout.splitlines() if line.strip()]


def group_pairs(names):
    """Lists of names that run as one pair, in listing order: the
    implementations of one case with one set of arguments."""
    groups = {}
    for name in names:
        split = split_name(name)
        key = (split[0], split[2]) if split else (name, "")
        groups.setdefault(key, []).append(name)
    return list(groups.values())


def escape(name):
    """`name` as a regular expression of Google Benchmark's filter, which
    takes no escaped space (re.escape's)."""
    return "".join("\\" + c if c in ".^$*+?()[]{}|\\" else c for c in name)


def run_one(program, pin, name, min_time):
    """The runs and the context of one process running the case `name` once."""
    command = pin + [program, f"--benchmark_filter=^{escape(name)}$", "--benchmark_format=json",
                     "--benchmark_repetitions=1", f"--benchmark_min_time={min_time}"]
    result = subprocess.run(command, capture_output=True, text=True)
    try:
        report = json.loads(result.stdout)
    except json.JSONDecodeError:
        return None, [{"name": name, "run_type": "iteration", "error_occurred": True,
                       "error_message": f"the program ended with status {result.returncode}"}]
    return report.get("context"), [run for run in report.get("benchmarks", [])
                                   if run.get("run_type") != "aggregate"]


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--min-time", default="0.1")
    parser.add_argument("--filter", default="")
    parser.add_argument("--pin", default="", help="CPU list for taskset -c")
    parser.add_argument("program")
    options = parser.parse_args(argv)
    pin = ["taskset", "-c", options.pin] if options.pin else []
    groups = group_pairs(list_cases(options.program, pin, options.filter))
    context = None
    runs = []
    for repetition in range(options.repetitions):
        for group in groups:
            order = group if repetition % 2 == 0 else list(reversed(group))
            for name in order:
                run_context, case_runs = run_one(options.program, pin, name, options.min_time)
                context = context or run_context
                for run in case_runs:
                    run["repetition_index"] = repetition
                    run["repetitions"] = options.repetitions
                    runs.append(run)
    json.dump({"context": context or {}, "benchmarks": runs}, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main(sys.argv[1:])
