#!/usr/bin/env python3
"""The browsers the one-file page needs, against what README-Windows.txt says.

    page_browsers.py PAGE.html README-Windows.txt

Each feature below that the page uses (its script, found by a pattern, or
its WebAssembly, read from the modules the page carries) came to Chrome
(Edge the same), Firefox and Safari in a version; the page needs, of each
browser, the highest of those. The readme must name exactly these, in its
line "Chrome or Edge N or later, Firefox N or later, Safari N or later", so
that a feature the page takes up, or drops, changes the readme too. Prints
what the page uses and exits 1 when the readme says otherwise.
"""

import base64
import re
import sys

# (what, pattern in the page, Chrome, Firefox, Safari): the first versions
# that have it, on the desktop.
FEATURES = [
    ("<script type=module>", r'<script type="module"', 61, 60, 11),
    ("import()", r"\bimport\(", 63, 67, 11.1),
    ("import.meta", r"\bimport\.meta\b", 64, 62, 11.1),
    ("optional chaining ?.", r"\?\.[\w$\[(]", 80, 74, 13.1),
    ("nullish coalescing ??", r"\?\?[^=]", 80, 72, 13.1),
    ("logical assignment ??= ||= &&=", r"\?\?=|\|\|=|&&=", 85, 79, 14),
    ("Element.replaceChildren", r"\.replaceChildren\(", 86, 78, 14),
    ("Blob.stream", r"\.stream\(\)", 76, 69, 14.1),
    ("ResizeObserver", r"\bResizeObserver\b", 64, 69, 13.1),
    ("private class members #x", r"\bthis\.#\w", 74, 90, 14.1),
    ("class static blocks", r"\bstatic\s*\{", 94, 93, 16.4),
    ("Array.prototype.at", r"\.at\(-?\d", 92, 90, 15.4),
    ("Object.hasOwn", r"\bObject\.hasOwn\(", 93, 92, 15.4),
    ("structuredClone", r"\bstructuredClone\(", 98, 94, 15.4),
    ("findLast", r"\.findLast(Index)?\(", 97, 104, 15.4),
    ("toSorted, toReversed, toSpliced", r"\.to(Sorted|Reversed|Spliced)\(", 110, 115, 16),
    ("String.prototype.replaceAll", r"\.replaceAll\(", 85, 77, 13.1),
    ("Promise.any", r"\bPromise\.any\(", 85, 79, 14),
    ("WeakRef", r"\bWeakRef\b", 84, 79, 14.1),
    ("navigator.clipboard", r"\bnavigator\.clipboard\b", 66, 63, 13.1),
    ("the origin-private file system", r"\bnavigator\.storage\.getDirectory\(", 86, 111, 15.2),
    ("CompressionStream", r"\b(De)?CompressionStream\b", 80, 113, 16.4),
    ("AbortSignal.timeout", r"\bAbortSignal\.timeout\(", 103, 100, 16),
    ("the :has() selector", r":has\(", 105, 121, 15.4),
    ("<dialog>", r"<dialog\b|\.showModal\(", 37, 98, 15.4),
]
WASM_SIMD = ("WebAssembly SIMD", 91, 89, 16.4)
BROWSERS = ("Chrome or Edge", "Firefox", "Safari")


def leb(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def uses_simd(wasm):
    """Whether a module has a v128 value (0x7B) in a function type or a local."""
    at = 8
    while at < len(wasm):
        section, at = wasm[at], at + 1
        size, at = leb(wasm, at)
        end = at + size
        if section == 1:  # types: form, params, results
            count, p = leb(wasm, at)
            for _ in range(count):
                p += 1
                for _ in range(2):
                    n, p = leb(wasm, p)
                    if 0x7B in wasm[p:p + n]:
                        return True
                    p += n
        elif section == 10:  # code: each body's local declarations
            count, p = leb(wasm, at)
            for _ in range(count):
                body, p = leb(wasm, p)
                next_body = p + body
                groups, p = leb(wasm, p)
                for _ in range(groups):
                    _, p = leb(wasm, p)
                    if wasm[p] == 0x7B:
                        return True
                    p += 1
                p = next_body
        at = end
    return False


def wasm_modules(page):
    """The WebAssembly modules the page carries, as base64 ("\\0asm" is AGFzbQ)."""
    for found in re.finditer(r"AGFzbQ[A-Za-z0-9+/]+={0,2}", page):
        yield base64.b64decode(found.group(0))


def needed(page):
    used = [f for f in FEATURES if re.search(f[1], page)]
    rows = [(what, *versions) for what, _, *versions in used]
    modules = list(wasm_modules(page))
    if not modules:
        raise SystemExit("page_browsers.py: the page carries no WebAssembly module")
    if any(uses_simd(m) for m in modules):
        rows.append(WASM_SIMD)
    return rows


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        page = f.read()
    with open(sys.argv[2], encoding="utf-8") as f:
        readme = " ".join(f.read().split())
    rows = needed(page)
    for what, *versions in rows:
        print(f"  {what}: " + ", ".join(f"{b} {v:g}" for b, v in zip(BROWSERS, versions)))
    wanted = [max(row[1 + i] for row in rows) for i in range(3)]
    line = ", ".join(f"{b} {v:g} or later" for b, v in zip(BROWSERS, wanted))
    if line not in readme:
        print(f"page_browsers.py: README-Windows.txt should say \"{line}\"", file=sys.stderr)
        sys.exit(1)
    print(f"page_browsers.py: the readme says what the page needs: {line}")


if __name__ == "__main__":
    main()
