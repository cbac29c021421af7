#!/usr/bin/env python3
"""The least address space under which kwo-host's reader child reads each
model, found by bisection to 1 MiB: the figures the default memory budget
(kwo_host/fence_limits.hpp) is chosen from.

    reader_memory.py KWO_HOST MODEL[+COMPANION...] ...

Each model runs as `kwo-host fenced-read MODEL`, under RLIMIT_AS and the
child's 256 MiB stack; the bytes read are the model's and its companions'
(name them after the model with +, as a glTF's .bin). Prints a Markdown
table: the bytes, the least address space and the bytes it takes for each
byte read above the 20 MiB a small file takes.
"""

import os
import resource
import subprocess
import sys

BASE_MIB = 20


def reads(kwo_host, model, mib):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (mib << 20, mib << 20))
        resource.setrlimit(resource.RLIMIT_STACK, (256 << 20, 256 << 20))
    return subprocess.run([kwo_host, "fenced-read", model], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, preexec_fn=limit).returncode == 0


def least_mib(kwo_host, model, most=16384):
    if not reads(kwo_host, model, most):
        return None
    low, high = 1, most  # low fails, high reads
    while high - low > 1:
        middle = (low + high) // 2
        if reads(kwo_host, model, middle):
            high = middle
        else:
            low = middle
    return high


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    kwo_host = sys.argv[1]
    print("| model | bytes read | least address space | per byte above 20 MiB |")
    print("|---|---|---|---|")
    for argument in sys.argv[2:]:
        model, *companions = argument.split("+")
        size = sum(os.path.getsize(f) for f in [model, *companions])
        mib = least_mib(kwo_host, model)
        per_byte = "" if mib is None else f"{max(mib - BASE_MIB, 0) * (1 << 20) / size:.1f}"
        print(f"| {os.path.basename(model)} | {size:,} | {mib} MiB | {per_byte} |", flush=True)


if __name__ == "__main__":
    main()
