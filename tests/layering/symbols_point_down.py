#!/usr/bin/env python3
"""No compiled code calls up the layers: a symbol defined only in a higher tier is never
referenced from a lower one.

    symbols_point_down.py --tier NAME FILE... --tier NAME FILE... ...

Tiers are given highest first, each with its objects or libraries (src/'s tiers, then the
kit, then platform). For each file, nm tells which symbols it defines and which it leaves
undefined. A symbol left undefined in a tier, defined in a higher tier and in no file of its
own tier or below, is a call (or a vtable, a typeinfo, a variable) up the layers: a
declaration such as "class ListingMain; ListingMain* makeListing();" in scripts/ with its
body in a view compiles and links, and is refused here. So the root's way of handing a maker
down (a std::function set at start) is the one way up. Weak definitions (inline functions,
templates) count as definitions where they are emitted, so a header's inline function that
both tiers compile is no fault.
"""
import os
import sys
from concurrent.futures import ThreadPoolExecutor

import symbols as nm


def symbols(path):
    """(defined, undefined) mangled names of path, versions cut off."""
    defined, undefined = set(), set()
    for kind, name in nm.read(path):
        if kind in ("U", "w", "v"):
            undefined.add(name)
        elif kind not in ("a", "N", "n", "?"):
            defined.add(name)
    return defined, undefined


def parse(argv):
    tiers = []
    for a in argv:
        if a == "--tier":
            tiers.append([None, []])
        elif not tiers:
            raise SystemExit("usage: symbols_point_down.py --tier NAME FILE... --tier NAME FILE...")
        elif tiers[-1][0] is None:
            tiers[-1][0] = a
        elif a and not a.endswith((".pch", ".gch")):  # a target's objects list its precompiled header too
            tiers[-1][1].append(a)
    return tiers


def main(argv):
    tiers = parse(argv)
    if len(tiers) < 2 or any(not files for _, files in tiers):
        print("usage: symbols_point_down.py --tier NAME FILE... --tier NAME FILE... (every tier with its files)")
        return 2
    files = [f for _, fs in tiers for f in fs]
    with ThreadPoolExecutor(max_workers=int(os.environ.get("JOBS", "2"))) as pool:
        read = dict(zip(files, pool.map(symbols, files)))
    # Defined in this tier or below: a reference to such a symbol points down or sideways.
    below = set()
    at_or_below = []
    for _, fs in reversed(tiers):
        for f in fs:
            below |= read[f][0]
        at_or_below.append(set(below))
    at_or_below.reverse()
    faults = []
    for rank, (name, fs) in enumerate(tiers):
        higher = set().union(*(read[f][0] for _, hs in tiers[:rank] for f in hs)) if rank else set()
        for f in fs:
            up = sorted((read[f][1] & higher) - at_or_below[rank])
            if up:
                faults.append(f"  {name}: {f} uses, from a higher tier: " + "; ".join(nm.demangle(up[:8]))
                              + (f" and {len(up) - 8} more" if len(up) > 8 else ""))
    if faults:
        print("Symbols referenced up the layers (hand a maker down from the root instead):")
        print("\n".join(faults))
        return 1
    print(f"{len(files)} file(s) in {len(tiers)} tiers: no symbol referenced from a lower tier is defined only higher up")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
