#!/usr/bin/python3
"""Reads every stream of each notebook with python3-olefile; prints the median time in ms per file."""
import statistics
import sys
import time

import olefile


def read_all(path):
    ole = olefile.OleFileIO(path)
    total = 0
    for entry in ole.listdir(streams=True, storages=False):
        total += len(ole.openstream(entry).read())
    ole.close()
    return total


def main():
    if len(sys.argv) < 3:
        print("usage: olefile_read.py REPS FILE...", file=sys.stderr)
        return 64
    reps = int(sys.argv[1])
    for path in sys.argv[2:]:
        times = []
        for _ in range(reps):
            start = time.perf_counter()
            read_all(path)
            times.append((time.perf_counter() - start) * 1000)
        print(f"{path}\t{statistics.median(times):.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
