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
        self.capped = set()

    def add(self, key, value, unit, label):
        if value is None:
            self.notes.append(f"not measured: {label}")
            return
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
        elif num in self.capped:
            # The peer was stopped at its cap: the ratio is at least this.
            self.target(label + " (peer capped: at least)", a / b, op, limit, f"{num} / {den}")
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


class Run:
    """One whole process: wall time (start to exit, the release of its memory included), the first number
    it printed, and, when sampled, its peak heap (RssAnon) and mapped file (RssFile)."""

    def __init__(self, wall, printed, anon=None, mapped=None, timed_out=False, rc=0):
        self.wall, self.printed, self.anon, self.mapped, self.timed_out, self.rc = \
            wall, printed, anon, mapped, timed_out, rc


def status_kb(pid):
    out = {}
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(("RssAnon:", "RssFile:")):
                    out[line.split(":")[0]] = int(line.split()[1])
    except OSError:
        pass
    return out


def run_once(cmd, cap, sample=False, env=None, capture=True):
    """Runs cmd once; cap seconds at most (then it is killed and counted as 'more than cap s'). Its first
    printed number is kept when capture is set; otherwise its output goes to /dev/null."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, text=True, errors="replace", env=env)
    anon = mapped = 0
    if sample:
        # Sampled every 2 ms until the process ends: the peaks of heap and mapped file apart.
        while proc.poll() is None:
            kb = status_kb(proc.pid)
            anon = max(anon, kb.get("RssAnon", 0))
            mapped = max(mapped, kb.get("RssFile", 0))
            if time.perf_counter() - start > cap:
                break
            time.sleep(0.002)
    try:
        out, _ = proc.communicate(timeout=max(0.1, cap - (time.perf_counter() - start)))
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        return Run(None, None, timed_out=True)
    wall = (time.perf_counter() - start) * 1000
    printed = None
    try:
        printed = float(out.split()[0])
    except (ValueError, IndexError, AttributeError):
        pass
    return Run(wall, printed, anon * 1024 if sample else None, mapped * 1024 if sample else None,
               rc=proc.returncode)


def paired(cmds, reps, cap, sample=False, envs=None):
    """Runs the commands alternately, A B A B ..., each a fresh process; a command that hits the cap is
    not run again. envs: name -> environment for that command. Returns name -> list of Run."""
    runs = {name: [] for name in cmds}
    for _ in range(reps):
        for name, cmd in cmds.items():
            if runs[name] and runs[name][-1].timed_out:
                continue
            runs[name].append(run_once(cmd, cap, sample, env=(envs or {}).get(name)))
    return runs


def med(runs, attr="wall"):
    vals = [getattr(r, attr) for r in runs if not r.timed_out and getattr(r, attr) is not None]
    return statistics.median(vals) if vals else None


def capped(runs):
    return any(r.timed_out for r in runs)


def drop_cache(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fdatasync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def whole_process(table, build, data):
    bench = os.path.join(build, "bench", "bench_notebook")
    gsf = os.path.join(build, "bench", "gsf_streams")
    olefile = ["/usr/bin/python3", os.path.join(HERE, "olefile_read.py"), "1"]
    cli = os.path.join(build, "cli", "linquary-cli")
    have_gsf = os.access(gsf, os.X_OK)
    if not have_gsf:
        table.notes.append("gsf_streams not built (libgsf-1-dev missing): no libgsf figures")
    sizes = [n for n in (10000, 100000, 1000000) if any(
        os.path.exists(os.path.join(data, f"{s}-{n}.lqy")) for s in SHAPES)]
    for shape in SHAPES:
        for items in sizes:
            path = os.path.join(data, f"{shape}-{items}.lqy")
            if not os.path.exists(path):
                continue
            what = f"{shape} {items}"
            reps = 5 if items <= 10000 else 3
            cap = 60 if items <= 100000 else 120
            print(f"whole-process loads, {what} ...", file=sys.stderr, flush=True)
            cmds = {"ours": [bench, "loadonce", path]}
            if have_gsf:
                cmds["gsf"] = [gsf, "read", path, "1"]
            if items <= 100000:
                cmds["olefile"] = olefile + [path]
            runs = paired(cmds, reps, cap)
            table.add(f"wp.load.{shape}.{items}", med(runs["ours"]), "ms",
                      f"{what} load, whole process (start to exit, release included), median")
            table.add(f"first.load.{shape}.{items}", med(runs["ours"], "printed"), "ms",
                      f"{what} load, first load of a fresh process, median")
            for peer, label in (("gsf", "libgsf reading every stream by name"),
                                ("olefile", "python3-olefile reading every stream")):
                if peer not in runs:
                    continue
                if capped(runs[peer]):
                    table.add(f"wp.{peer}.{shape}.{items}", cap * 1000, "ms",
                              f"{what} {label}, whole process: more than {cap} s (stopped)")
                    table.capped.add(f"wp.{peer}.{shape}.{items}")
                else:
                    table.add(f"wp.{peer}.{shape}.{items}", med(runs[peer]), "ms",
                              f"{what} {label}, whole process, median")
            # cat: warm (file in the page cache) and cold (its pages dropped first).
            warm = [run_once(["/bin/cat", path], 60, capture=False) for _ in range(reps)]
            cold = []
            for _ in range(reps):
                drop_cache(path)
                cold.append(run_once(["/bin/cat", path], 60, capture=False))
            table.add(f"cat.warm.{shape}.{items}", med(warm), "ms", f"{what} cat, warm cache, median")
            table.add(f"cat.cold.{shape}.{items}", med(cold), "ms",
                      f"{what} cat, cold (posix_fadvise DONTNEED first), median")
    # Where a fresh process's first load loses against a warm one: first touches of a new heap. The
    # same load with the heap on huge pages (glibc's tunable), paired with the plain one, shows it.
    path = os.path.join(data, "wide-100000.lqy")
    if os.path.exists(path):
        print("page-fault lead, wide 100000 ...", file=sys.stderr, flush=True)
        huge = dict(os.environ, GLIBC_TUNABLES="glibc.malloc.hugetlb=1")
        runs = paired({"plain": [bench, "loadonce", path], "huge": [bench, "loadonce", path]}, 5, 60,
                      envs={"huge": huge})
        table.add("thp.plain.wide.100000", med(runs["plain"]), "ms",
                  "wide 100000 load, whole process, paired with the next row, median")
        table.add("thp.huge.wide.100000", med(runs["huge"]), "ms",
                  "wide 100000 load, whole process, heap on huge pages (glibc.malloc.hugetlb=1), median")
    # Saves: ours and libgsf's writer alternately, each process timing its own write.
    for items in (100000,):
        path = os.path.join(data, f"wide-{items}.lqy")
        if os.path.exists(path) and have_gsf:
            print("paired saves, wide 100000 ...", file=sys.stderr, flush=True)
            out = os.path.join(data, "paired-save.lqy")
            runs = paired({"ours": [bench, "saveonce", path, out], "gsf": [gsf, "write", path, out, "1"]}, 5, 120)
            table.add("ps.save.wide.100000", med(runs["ours"], "printed"), "ms",
                      "wide 100000 WriteNotebook, paired with libgsf, median")
            table.add("ps.gsfsave.wide.100000", med(runs["gsf"], "printed"), "ms",
                      "wide 100000 libgsf writing the same streams, paired, median")
            if os.path.exists(out):
                os.remove(out)
    # Growth: the 100k and 1M files alternately, whole processes.
    for shape in SHAPES:
        small, large = (os.path.join(data, f"{shape}-{n}.lqy") for n in (100000, 1000000))
        if not (os.path.exists(small) and os.path.exists(large)):
            continue
        print(f"paired growth, {shape} ...", file=sys.stderr, flush=True)
        runs = paired({"small": [bench, "loadonce", small], "large": [bench, "loadonce", large]}, 3, 120)
        table.add(f"pg.load.{shape}.100000", med(runs["small"]), "ms", f"{shape} 100000 load for growth, paired")
        table.add(f"pg.load.{shape}.1000000", med(runs["large"]), "ms", f"{shape} 1000000 load for growth, paired")
        out = os.path.join(data, "paired-save.lqy")
        runs = paired({"small": [bench, "saveonce", small, out], "large": [bench, "saveonce", large, out]}, 3, 120)
        table.add(f"pg.save.{shape}.100000", med(runs["small"], "printed"), "ms",
                  f"{shape} 100000 save for growth, paired")
        table.add(f"pg.save.{shape}.1000000", med(runs["large"], "printed"), "ms",
                  f"{shape} 1000000 save for growth, paired")
        if os.path.exists(out):
            os.remove(out)
    # The command-line tool: check and dump as medians, heap and mapped file apart; create from JSON.
    if os.access(cli, os.X_OK):
        for items in (100000, 1000000):
            path = os.path.join(data, f"wide-{items}.lqy")
            if not os.path.exists(path):
                continue
            what = f"wide {items}"
            print(f"linquary-cli on {what} ...", file=sys.stderr, flush=True)
            checks = [run_once([cli, "check", path], 300, sample=True, capture=False) for _ in range(3)]
            table.add(f"check.wide.{items}", med(checks), "ms", f"{what} linquary-cli check, median of 3")
            table.add(f"heap.check.wide.{items}", max(r.anon for r in checks), "B",
                      f"{what} linquary-cli check peak heap (RssAnon)")
            table.add(f"mapped.check.wide.{items}", max(r.mapped for r in checks), "B",
                      f"{what} linquary-cli check peak mapped file (RssFile)")
            dumps = [run_once([cli, "dump", path], 300, capture=False) for _ in range(3)]
            table.add(f"dump.wide.{items}", med(dumps), "ms", f"{what} linquary-cli dump, median of 3")
            json_path = os.path.join(data, f"wide-{items}.json")
            if not os.path.exists(json_path):
                with open(json_path, "wb") as f:
                    subprocess.run([cli, "dump", path], stdout=f, check=False)
            out = os.path.join(data, "created.lqy")
            creates = [run_once([cli, "create", json_path, out], 300, sample=True, capture=False) for _ in range(3)]
            table.add(f"size.json.wide.{items}", os.path.getsize(json_path), "B", f"{what} JSON of dump")
            table.add(f"create.wide.{items}", med(creates), "ms", f"{what} linquary-cli create, median of 3")
            table.add(f"heap.create.wide.{items}", max(r.anon for r in creates), "B",
                      f"{what} linquary-cli create peak heap (RssAnon)")
            table.add(f"mapped.create.wide.{items}", max(r.mapped for r in creates), "B",
                      f"{what} linquary-cli create peak mapped file (RssFile, the input)")
            if os.path.exists(out):
                os.remove(out)
        # create again on one group of 1M siblings, the shape that gives the reader the biggest node
        # to finish last.
        path = os.path.join(data, "flat-1000000.lqy")
        if os.path.exists(path):
            json_path = os.path.join(data, "flat-1000000.json")
            if not os.path.exists(json_path):
                with open(json_path, "wb") as f:
                    subprocess.run([cli, "dump", path], stdout=f, check=False)
            out = os.path.join(data, "created.lqy")
            print("linquary-cli create on flat 1000000 ...", file=sys.stderr, flush=True)
            creates = [run_once([cli, "create", json_path, out], 300, sample=True, capture=False) for _ in range(3)]
            table.add("size.json.flat.1000000", os.path.getsize(json_path), "B", "flat 1000000 JSON of dump")
            table.add("create.flat.1000000", med(creates), "ms", "flat 1000000 linquary-cli create, median of 3")
            table.add("heap.create.flat.1000000", max(r.anon for r in creates), "B",
                      "flat 1000000 linquary-cli create peak heap (RssAnon)")
            if os.path.exists(out):
                os.remove(out)


SHAPES = ("wide", "flat", "deep10", "deep50")


def targets(table):
    table.ratio("load wide 100k: libgsf / ours, whole processes paired", "wp.gsf.wide.100000",
                "wp.load.wide.100000", ">=", 4)
    table.ratio("load wide 100k: LoadNotebook / cat warm", "load.wide.100000", "cat.warm.wide.100000", "<=", 20)
    table.ratio("save wide 100k: libgsf write / WriteNotebook, paired", "ps.gsfsave.wide.100000",
                "ps.save.wide.100000", ">=", 3)
    table.ratio("save wide 100k: save's peak memory / file size", "rss.save.wide.100000", "size.wide.100000", "<=", 2)
    table.ratio("flat 100k save / wide 100k save", "save.flat.100000", "save.wide.100000", "<=", 1.5)
    table.ratio("flat 100k load / wide 100k load, whole processes", "wp.load.flat.100000", "wp.load.wide.100000",
                "<=", 1.5)
    table.ratio("window open wide 100k / LoadNotebook", "window.wide.100000", "windowload.wide.100000", "<=", 1.3)
    for shape in SHAPES:
        for what in ("load", "save"):
            if table.get(f"pg.{what}.{shape}.1000000") is not None:
                table.ratio(f"growth {what} {shape}: 1M / 100k, paired", f"pg.{what}.{shape}.1000000",
                            f"pg.{what}.{shape}.100000", "<=", 11)
    if table.get("check.wide.1000000") is not None:
        table.ratio("growth check wide: 1M / 100k", "check.wide.1000000", "check.wide.100000", "<=", 11)
    table.ratio("sort 100k siblings: collation / std::sort bytes", "sort.collate.100000", "sort.bytes.100000",
                "<=", 10)
    table.ratio("check wide 1M: peak heap / file size", "heap.check.wide.1000000", "size.wide.1000000", "<=", 3)
    table.ratio("create wide 1M: peak heap / JSON size", "heap.create.wide.1000000", "size.json.wide.1000000",
                "<=", 4)
    table.ratio("create flat 1M: peak heap / JSON size", "heap.create.flat.1000000", "size.json.flat.1000000",
                "<=", 4)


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
    out.append(f"{'figure (how it is taken: see bench/README.md)':<{width}}  value")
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
    whole_process(table, args.build, args.data)
    targets(table)
    text = render(table)
    print(text)
    with open(os.path.join(args.data, "last-table.txt"), "w") as f:
        f.write(text + "\n")
    print(f"\n(whole run {time.time() - start:.0f} s; table also in {args.data}/last-table.txt)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
