#!/usr/bin/env python3
"""The cost of reading in a child process: `kwo-host import` of one model by
two kwo-host builds taken in turns, the ratio within each pair.

    import_child_bench.py KWO_HOST_BEFORE KWO_HOST_AFTER MODEL [PAIRS]

The output goes to /dev/shm, so the disk is not in the measure.
"""

import os
import statistics
import subprocess
import sys
import time


def seconds(host, model, out):
    began = time.perf_counter()
    subprocess.run([host, "import", model, "-o", out], check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - began


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    before, after, model = sys.argv[1:4]
    pairs = int(sys.argv[4]) if len(sys.argv) == 5 else 9
    out = f"/dev/shm/import-child-bench-{os.getpid()}.asc"
    times = {"before": [], "after": []}
    ratios = []
    try:
        for _ in range(pairs):
            b, a = seconds(before, model, out), seconds(after, model, out)
            times["before"].append(b)
            times["after"].append(a)
            ratios.append(a / b)
    finally:
        if os.path.exists(out):
            os.remove(out)
    print("| measure | median (lowest–highest) |\n|---|---|")
    for name, values, unit in (("after ÷ before", ratios, ""),
                               ("before", times["before"], " s"),
                               ("after", times["after"], " s")):
        print(f"| {name} | {statistics.median(values):.3f}{unit} "
              f"({min(values):.3f}–{max(values):.3f}) |")


if __name__ == "__main__":
    main()
