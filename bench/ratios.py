"""Pairs "<Case>/ours/<args>" with "<Case>/base:<lib>/<args>" and prints ratios."""
import json
import sys


def main(paths):
    rows = []
    for path in paths:
        with open(path) as handle:
            text = handle.read()
        if not text.strip():
            continue  # the filter matched nothing in this program
        report = json.loads(text)
        times = {}
        for bench in report.get("benchmarks", []):
            if bench.get("run_type") == "aggregate":
                continue
            parts = bench["name"].split("/")
            if len(parts) < 2:
                continue
            case, impl, args = parts[0], parts[1], "/".join(parts[2:])
            # Cases timed by the wall clock (work on other threads) compare
            # real time; the rest the calling thread's CPU time.
            key = "real_time" if bench["name"].endswith("/real_time") else "cpu_time"
            times[(case, args, impl)] = bench[key]
        for (case, args, impl), ours in sorted(times.items()):
            if impl != "ours":
                continue
            for (other_case, other_args, other_impl), base in sorted(times.items()):
                if other_case == case and other_args == args and other_impl.startswith("base:"):
                    name = f"{case}/{args}" if args else case
                    rows.append((path.rsplit("/", 1)[-1][:-5], name, other_impl[5:], ours, base, base / ours))
    width = max([len(r[1]) for r in rows] + [4])
    print(f"{'program':<18} {'case':<{width}} {'baseline':<12} {'ours':>12} {'baseline':>12} {'ratio':>7}")
    for program, name, lib, ours, base, ratio in rows:
        print(f"{program:<18} {name:<{width}} {lib:<12} {ours:>12.1f} {base:>12.1f} {ratio:>7.2f}")


if __name__ == "__main__":
    main(sys.argv[1:])
