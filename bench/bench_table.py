#!/usr/bin/env python3
"""Prints the benchmark table from frame_bench's JSON output: every ratio is
taken per repetition (ours and the peer measured in the same run, their
repetitions interleaved) and shown as the median with the spread (lowest and
highest) of those ratios.

    bench_table.py RESULTS.json
"""
import json
import statistics
import sys
from collections import defaultdict

SIZES = ["small", "medium", "large"]
RESOLUTIONS = ["640x480", "1920x1080"]
DISTANCES = ["far", "near"]
STAGES = ["rotate", "project", "sort", "dispatch", "lines"]


def load(path):
    with open(path) as f:
        data = json.load(f)
    runs = defaultdict(dict)  # name -> repetition -> run
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        name = b["run_name"].rsplit("/", 1)[0] if b["run_name"].endswith("_time") else b["run_name"]
        runs[name][b.get("repetition_index", 0)] = b
    return data.get("context", {}), runs


def seconds(run):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
    return run["real_time"] * scale


def per_rep(runs, a, b, f):
    """f(run_a, run_b) for every repetition both have."""
    if a not in runs or b not in runs:
        return []
    return [f(runs[a][r], runs[b][r]) for r in sorted(runs[a]) if r in runs[b]]


def cell(values, digits=3):
    if not values:
        return "n/a"
    med = statistics.median(values)
    return f"{med:.{digits}f} ({min(values):.{digits}f}–{max(values):.{digits}f})"


def verdict(values, ok):
    if not values:
        return "n/a"
    return "met" if ok(statistics.median(values)) else "**not met**"


def main():
    context, runs = load(sys.argv[1])
    reps = max((len(v) for v in runs.values()), default=0)
    print(f"{reps} repetitions, interleaved at random; each cell is the median ratio "
          "over the repetitions, (lowest–highest) after it.\n")
    ratio = lambda x, y: seconds(x) / seconds(y)

    print("**Frame pass**, time ours ÷ peer (below 1: ours is faster)\n")
    print("| model | faces | frame | edges | ÷ llvmpipe 1 thread | ÷ llvmpipe all threads | allocations per pass |")
    print("|---|---:|---|---|---|---|---:|")
    for size in SIZES:
        for res in RESOLUTIONS:
            for dist in DISTANCES:
                tail = f"{size}/{res}/{dist}"
                ours = f"frame/ours/{tail}"
                if ours not in runs:
                    continue
                one = per_rep(runs, ours, f"frame/llvmpipe-1t/{tail}", ratio)
                all_ = per_rep(runs, ours, f"frame/llvmpipe-mt/{tail}", ratio)
                allocs = max(r.get("allocs", float("nan")) for r in runs[ours].values())
                faces = int(next(iter(runs[ours].values()))["faces"])
                edges = "long" if dist == "near" else "short"
                print(f"| {size} | {faces} | {res} | {edges} | {cell(one)} | {cell(all_)} | {allocs:g} |")

    print("\n**Stages**, share of the frame pass (time stage ÷ sum of the stages), "
          "and the line stage's rate\n")
    print("| model | frame | edges | " + " | ".join(STAGES) + " | line pixels per second (M) |")
    print("|---|---|---|" + "---|" * len(STAGES) + "---|")
    for size in SIZES:
        for res in RESOLUTIONS:
            for dist in DISTANCES:
                name = f"stages/ours/{size}/{res}/{dist}"
                if name not in runs:
                    continue
                reps_ = list(runs[name].values())
                shares = [cell([r[s] / sum(r[t] for t in STAGES) for r in reps_], 2) for s in STAGES]
                rate = cell([r["pixels"] / r["lines"] / 1e6 for r in reps_], 0)
                edges = "long" if dist == "near" else "short"
                print(f"| {size} | {res} | {edges} | " + " | ".join(shares) + f" | {rate} |")

    print("\n**Targets**\n")
    print("| target | measured | verdict |")
    print("|---|---|---|")
    for res in ["1920x1080"]:
        for dist in DISTANCES:
            tail = f"medium/{res}/{dist}"
            v = per_rep(runs, f"frame/ours/{tail}", f"frame/llvmpipe-1t/{tail}", ratio)
            print(f"| frame pass ≤ 0.1 × llvmpipe 1 thread, 50 000 faces, {res}, {dist} | {cell(v)} | "
                  f"{verdict(v, lambda m: m <= 0.1)} |")
    worst = None
    for size in SIZES:
        vals = []
        for res in RESOLUTIONS:
            for dist in DISTANCES:
                tail = f"{size}/{res}/{dist}"
                vals += [(statistics.median(v), tail) for v in
                         [per_rep(runs, f"frame/ours/{tail}", f"frame/llvmpipe-mt/{tail}", ratio)] if v]
        if vals:
            m, tail = max(vals)
            print(f"| frame pass < 1 × llvmpipe all threads, {size} (worst case {tail}) | {m:.3f} | "
                  f"{'met' if m < 1 else '**not met**'} |")
    for res in RESOLUTIONS:
        name = f"lines/long/{res}"
        if name in runs:
            v = [r["pixels"] / seconds(r) / 1e9 for r in runs[name].values()]
            print(f"| long lines ≥ 1 000 M pixels/s, {res} (rate ÷ 1 000 M/s) | {cell(v)} | "
                  f"{verdict(v, lambda m: m >= 1.0)} |")
    for size in SIZES:
        v = per_rep(runs, f"sort/ours/{size}/nearly", f"sort/std_stable_sort/{size}/nearly", ratio)
        if v:
            print(f"| depth sort ≤ 1.0 × std::stable_sort, nearly sorted, {size} | {cell(v)} | "
                  f"{verdict(v, lambda m: m <= 1.0)} |")
    for size in SIZES:
        v = per_rep(runs, f"load/tinyobj/{size}", f"load/ours/{size}", ratio)
        if v:
            print(f"| load throughput ≥ 1.5 × tinyobjloader, {size} (faces/s ours ÷ theirs) | {cell(v)} | "
                  f"{verdict(v, lambda m: m >= 1.5)} |")
    allocs = [r["allocs"] for n, reps_ in runs.items() if n.startswith("frame/ours/")
              for r in reps_.values() if "allocs" in r]
    if allocs:
        print(f"| zero allocations per frame pass after the first at a size | max {max(allocs):g} "
              "(every malloc, realloc and operator new counted) | "
              f"{'met' if max(allocs) == 0 else '**not met**'} |")

    print("\n**Depth sort**, time ours ÷ peer on the same keys\n")
    print("| model | order | ÷ std::sort | ÷ std::stable_sort |")
    print("|---|---|---|---|")
    for size in SIZES:
        for order in ["nearly", "random"]:
            ours = f"sort/ours/{size}/{order}"
            if ours not in runs:
                continue
            a = per_rep(runs, ours, f"sort/std_sort/{size}/{order}", ratio)
            b = per_rep(runs, ours, f"sort/std_stable_sort/{size}/{order}", ratio)
            print(f"| {size} | {'nearly sorted' if order == 'nearly' else 'random'} | {cell(a)} | {cell(b)} |")

    print("\n**Load**, the same mesh as .ASC (ours) and as OBJ (tinyobjloader); "
          "std::from_chars over the same number texts is the ceiling\n")
    print("| model | faces/s ours ÷ tinyobjloader | time ours ÷ tinyobjloader | time ours ÷ from_chars alone |")
    print("|---|---|---|---|")
    for size in SIZES:
        ours = f"load/ours/{size}"
        if ours not in runs:
            continue
        t = per_rep(runs, f"load/tinyobj/{size}", ours, ratio)
        u = per_rep(runs, ours, f"load/tinyobj/{size}", ratio)
        c = per_rep(runs, ours, f"load/from_chars/{size}", ratio)
        print(f"| {size} | {cell(t)} | {cell(u)} | {cell(c, 1)} |")


if __name__ == "__main__":
    main()
