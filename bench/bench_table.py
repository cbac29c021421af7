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
STAGES = ["turn", "project", "test", "order", "draw"]


def load(path):
    with open(path) as f:
        data = json.load(f)
    runs = defaultdict(dict)  # name -> repetition -> run
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        name = b["run_name"]
        for suffix in ("/manual_time", "/real_time", "/iterations:1"):
            if name.endswith(suffix):
                name = name[: -len(suffix)]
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

    print("\n**Stages**, share of the frame pass (time stage ÷ sum of the stages, each "
          "stage timed by itself), and the rate of the draw stage's lines\n")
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
                rate = cell([r["pixels"] / r["draw"] / 1e6 for r in reps_], 0)
                edges = "long" if dist == "near" else "short"
                print(f"| {size} | {res} | {edges} | " + " | ".join(shares) + f" | {rate} |")

    line_rate = lambda r: r["pixels"] / seconds(r) / 1e9
    print("\n**Targets**\n")
    print("| target | measured | verdict |")
    print("|---|---|---|")
    for size, faces in [("medium", "50 000"), ("large", "500 000")]:
        for dist in DISTANCES:
            tail = f"{size}/1920x1080/{dist}"
            v = per_rep(runs, f"frame/ours/{tail}", f"frame/llvmpipe-1t/{tail}", ratio)
            print(f"| frame pass ≤ 0.10 × llvmpipe 1 thread, {faces} faces, 1920x1080, {dist} | "
                  f"{cell(v)} | {verdict(v, lambda m: m <= 0.1)} |")
    for size in SIZES:
        vals = []
        for res in RESOLUTIONS:
            for dist in DISTANCES:
                tail = f"{size}/{res}/{dist}"
                v = per_rep(runs, f"frame/ours/{tail}", f"frame/llvmpipe-mt/{tail}", ratio)
                if v:
                    vals.append((statistics.median(v), tail, v))
        if vals:
            m, tail, v = max(vals)
            print(f"| frame pass ≤ 0.10 × llvmpipe all threads, {size}, every frame size and distance "
                  f"(worst: {tail}) | {cell(v)} | {verdict(v, lambda x: x <= 0.1)} |")
    for res in RESOLUTIONS:
        name = f"lines/long/{res}"
        if name in runs:
            v = [line_rate(r) for r in runs[name].values()]
            c = [line_rate(r) for r in runs.get(f"lines/stores/{res}", {}).values()]
            ceiling = f"; stores each into a cache line of their own: {cell(c, 2)} G/s" if c else ""
            print(f"| long lines ≥ 1 G pixels/s, {res} | {cell(v, 2)} G pixels/s{ceiling} | "
                  f"{verdict(v, lambda m: m >= 1.0)} |")
    for size in SIZES:
        v = per_rep(runs, f"load/tinyobj/{size}", f"load/ours/{size}", ratio)
        if v:
            print(f"| load ≥ 1.5 × tinyobjloader's throughput, {size} (faces/s ours ÷ theirs) | "
                  f"{cell(v)} | {verdict(v, lambda m: m >= 1.5)} |")
    for size in SIZES:
        name = f"memory/ours/{size}"
        if name in runs:
            v = [r["bytes_per_face"] for r in runs[name].values()]
            print(f"| memory of a loaded model ≤ 100 bytes per face, {size} | {cell(v, 1)} bytes | "
                  f"{verdict(v, lambda m: m <= 100)} |")
    allocs = [r["allocs"] for n, reps_ in runs.items() if n.startswith("frame/ours/")
              for r in reps_.values() if "allocs" in r]
    if allocs:
        print(f"| zero allocations per frame pass after the first at a size | max {max(allocs):g} "
              "(every malloc, realloc and operator new counted) | "
              f"{'met' if max(allocs) == 0 else '**not met**'} |")
    # Black is memset itself: its spread against memset is the noise a colour
    # is judged by.
    for res in RESOLUTIONS:
        black = per_rep(runs, f"clear/kwo-host/black/{res}", f"clear/memset/{res}", ratio)
        colour = per_rep(runs, f"clear/kwo-host/colour/{res}", f"clear/memset/{res}", ratio)
        if black and colour:
            print(f"| kwo-host's clear at memset speed, {res} (time ÷ memset's; black calls memset "
                  f"itself: {cell(black)}) | colour: {cell(colour)} | "
                  f"{verdict(colour, lambda m: m <= max(black))} |")

    print("\n**Ordering**, time ours ÷ peer on the same depth steps of a frame's visible faces\n")
    print("| model | faces come | ÷ std::sort | ÷ std::stable_sort |")
    print("|---|---|---|---|")
    for size in SIZES:
        for order in ["faces", "random"]:
            ours = f"sort/ours/{size}/{order}"
            if ours not in runs:
                continue
            a = per_rep(runs, ours, f"sort/std_sort/{size}/{order}", ratio)
            b = per_rep(runs, ours, f"sort/std_stable_sort/{size}/{order}", ratio)
            print(f"| {size} | {'in face order' if order == 'faces' else 'shuffled'} | "
                  f"{cell(a)} | {cell(b)} |")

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

    print("\n**Lines and the clear**, rates in the same run\n")
    print("| frame | long lines (G pixels/s) | stores into a cache line each (G/s) | "
          "kwo-host clear ÷ memset, black | colour |")
    print("|---|---|---|---|---|")
    for res in RESOLUTIONS:
        lines = [line_rate(r) for r in runs.get(f"lines/long/{res}", {}).values()]
        stores = [line_rate(r) for r in runs.get(f"lines/stores/{res}", {}).values()]
        black = per_rep(runs, f"clear/kwo-host/black/{res}", f"clear/memset/{res}", ratio)
        colour = per_rep(runs, f"clear/kwo-host/colour/{res}", f"clear/memset/{res}", ratio)
        print(f"| {res} | {cell(lines, 2)} | {cell(stores, 2)} | {cell(black)} | {cell(colour)} |")

    print("\n**Fills with corners far off the screen**, span set-up time with the corners "
          "billions of pixels off the screen ÷ the same triangle with them just off it "
          "(both store every row of the frame)\n")
    print("| frame | flat | smooth |")
    print("|---|---|---|")
    for res in RESOLUTIONS:
        flat, smooth = (per_rep(runs, f"fill/far-off/{kind}/{res}", f"fill/near/{kind}/{res}", ratio)
                        for kind in ("flat", "smooth"))
        if flat or smooth:
            print(f"| {res} | {cell(flat)} | {cell(smooth)} |")


if __name__ == "__main__":
    main()
