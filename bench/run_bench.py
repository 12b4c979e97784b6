#!/usr/bin/python3
"""Runs every bench_* program, the libgsf, python3-olefile and cat yardsticks, and prints one table.

Each bench_* program is run as `bench_xxx DATA-DIR` and prints tab-separated lines:
  ROW    <key> <value> <unit> <label>        a figure (unit ms, B or x)
  TARGET <label> <value> <op> <limit>         a ratio with its target (op is <= or >=)
Other output lines are shown under the program's name.
"""
import argparse
import os
import platform
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)


def fmt(value, unit):
    if unit == "B":
        return f"{value / 1048576:.1f} MiB"
    if unit == "ms":
        return f"{value:.1f} ms" if value < 10000 else f"{value / 1000:.2f} s"
    return f"{value:.3g} {unit}".strip()


class Table:
    def __init__(self):
        self.rows = {}  # key -> (value, unit, label), in order
        self.targets = []  # (label, value, op, limit, detail)
        self.notes = []

    def add(self, key, value, unit, label):
        self.rows[key] = (value, unit, label)

    def get(self, key):
        r = self.rows.get(key)
        return r[0] if r else None

    def target(self, label, value, op, limit, detail=""):
        self.targets.append((label, value, op, limit, detail))

    def ratio(self, label, num, den, op, limit):
        a, b = self.get(num), self.get(den)
        if a is None or b is None or b == 0:
            self.target(label, None, op, limit, f"missing {num if a is None else den}")
        else:
            self.target(label, a / b, op, limit, f"{num} / {den}")


def bench_programs(build):
    d = os.path.join(build, "bench")
    names = sorted(n for n in os.listdir(d) if n.startswith("bench_") and os.access(os.path.join(d, n), os.X_OK)
                   and os.path.isfile(os.path.join(d, n)))
    # bench_notebook writes the notebook files the others read.
    names.sort(key=lambda n: n != "bench_notebook")
    return [os.path.join(d, n) for n in names]


def collect(table, program, data):
    name = os.path.basename(program)
    print(f"running {name} ...", file=sys.stderr, flush=True)
    start = time.time()
    env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
    proc = run([program, data], env=env)
    for line in proc.stdout.splitlines():
        parts = line.split("\t")
        if parts[0] == "ROW" and len(parts) >= 5:
            table.add(parts[1], float(parts[2]), parts[3], parts[4])
        elif parts[0] == "TARGET" and len(parts) >= 5:
            table.target(parts[1], float(parts[2]), parts[3], float(parts[4]), name)
        elif line.strip():
            table.notes.append(f"{name}: {line}")
    if proc.returncode != 0:
        table.notes.append(f"{name}: exit {proc.returncode}: {proc.stderr.strip()[-500:]}")
    elif proc.stderr.strip():
        table.notes.extend(f"{name}: {l}" for l in proc.stderr.strip().splitlines()[-5:])
    print(f"  {name}: {time.time() - start:.0f} s", file=sys.stderr, flush=True)


def yardsticks(table, build, data):
    gsf = os.path.join(build, "bench", "gsf_streams")
    for items in (10000, 100000):
        path = os.path.join(data, f"wide-{items}.lqy")
        if not os.path.exists(path):
            continue
        if os.access(gsf, os.X_OK):
            print(f"running libgsf on wide {items} ...", file=sys.stderr, flush=True)
            r = run([gsf, "read", path, "5"])
            if r.returncode == 0:
                table.add(f"gsf.load.wide.{items}", float(r.stdout.split()[0]), "ms",
                          f"wide {items} libgsf reading every stream by name")
            else:
                table.notes.append(f"gsf_streams read {path}: {r.stderr.strip()[-300:]}")
            out = os.path.join(data, "gsf-written.lqy")
            r = run([gsf, "write", path, out, "3"])
            if r.returncode == 0:
                table.add(f"gsf.save.wide.{items}", float(r.stdout.split()[0]), "ms",
                          f"wide {items} libgsf writing the same streams")
            else:
                table.notes.append(f"gsf_streams write {path}: {r.stderr.strip()[-300:]}")
            if os.path.exists(out):
                os.remove(out)
        else:
            table.notes.append("gsf_streams not built (libgsf-1-dev missing): no libgsf figures")
    files = [os.path.join(data, f"{s}-10000.lqy") for s in ("wide", "flat", "deep10", "deep50")]
    files = [f for f in files if os.path.exists(f)]
    if files:
        print("running python3-olefile on the 10k files ...", file=sys.stderr, flush=True)
        r = run(["/usr/bin/python3", os.path.join(HERE, "olefile_read.py"), "3"] + files)
        if r.returncode == 0:
            for line in r.stdout.splitlines():
                path, ms = line.split("\t")
                shape = os.path.basename(path).split("-")[0]
                table.add(f"olefile.load.{shape}.10000", float(ms), "ms",
                          f"{shape} 10000 python3-olefile reading every stream")
        else:
            table.notes.append(f"olefile_read.py: {r.stderr.strip()[-300:]}")


def targets(table):
    table.ratio("load wide 100k: libgsf read / LoadNotebook", "gsf.load.wide.100000", "load.wide.100000", ">=", 4)
    table.ratio("load wide 100k: LoadNotebook / cat floor", "load.wide.100000", "cat.wide.100000", "<=", 20)
    table.ratio("save wide 100k: libgsf write / WriteNotebook", "gsf.save.wide.100000", "save.wide.100000", ">=", 3)
    table.ratio("save wide 100k: save's peak memory / file size", "rss.save.wide.100000", "size.wide.100000", "<=", 2)
    table.ratio("flat 100k save / wide 100k save", "save.flat.100000", "save.wide.100000", "<=", 1.5)
    table.ratio("flat 100k load / wide 100k load", "load.flat.100000", "load.wide.100000", "<=", 1.5)
    table.ratio("window open wide 100k / LoadNotebook", "window.wide.100000", "windowload.wide.100000", "<=", 1.3)
    for shape in ("wide", "flat", "deep10", "deep50"):
        for what in ("save", "load"):
            if table.get(f"{what}.{shape}.1000000") is not None:
                table.ratio(f"growth {what} {shape}: 1M / 100k", f"{what}.{shape}.1000000",
                            f"{what}.{shape}.100000", "<=", 11)
    if table.get("check.wide.1000000") is not None:
        table.ratio("growth check wide: 1M / 100k", "check.wide.1000000", "check.wide.100000", "<=", 11)
    table.ratio("sort 100k siblings: collation / std::sort bytes", "sort.collate.100000", "sort.bytes.100000",
                "<=", 10)
    table.ratio("check wide 1M: peak memory / file size", "rss.check.wide.1000000", "size.wide.1000000", "<=", 3)


def render(table):
    out = []
    cpu = ""
    try:
        with open("/proc/cpuinfo") as f:
            cpu = next((l.split(":", 1)[1].strip() for l in f if l.startswith("model name")), "")
    except OSError:
        pass
    out.append(f"Linquary benchmark, {time.strftime('%Y-%m-%d %H:%M')}, {os.cpu_count()} cores (nproc), "
               f"{cpu or platform.machine()}")
    out.append("")
    width = max([len(r[2]) for r in table.rows.values()] + [10])
    out.append(f"{'figure (median of repetitions)':<{width}}  value")
    out.append("-" * (width + 14))
    for key, (value, unit, label) in table.rows.items():
        out.append(f"{label:<{width}}  {fmt(value, unit)}")
    out.append("")
    twidth = max([len(t[0]) for t in table.targets] + [10])
    out.append(f"{'target':<{twidth}}  {'ratio':>8}  {'limit':>7}  holds")
    out.append("-" * (twidth + 28))
    held = missed = 0
    for label, value, op, limit, detail in table.targets:
        if value is None:
            verdict, shown = f"NOT MEASURED ({detail})", "-"
        else:
            ok = value <= limit if op == "<=" else value >= limit
            held += ok
            missed += not ok
            verdict, shown = ("yes" if ok else "NO"), f"{value:.2f}"
        out.append(f"{label:<{twidth}}  {shown:>8}  {op}{limit:>5g}  {verdict}")
    out.append("")
    out.append(f"{held} targets hold, {missed} missed, "
               f"{sum(1 for t in table.targets if t[1] is None)} not measured")
    if table.notes:
        out.append("")
        out.extend(table.notes)
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--data", required=True)
    args = ap.parse_args()
    os.makedirs(args.data, exist_ok=True)
    table = Table()
    start = time.time()
    for program in bench_programs(args.build):
        collect(table, program, args.data)
    yardsticks(table, args.build, args.data)
    targets(table)
    text = render(table)
    print(text)
    with open(os.path.join(args.data, "last-table.txt"), "w") as f:
        f.write(text + "\n")
    print(f"\n(whole run {time.time() - start:.0f} s; table also in {args.data}/last-table.txt)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
