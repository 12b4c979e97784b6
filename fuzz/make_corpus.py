#!/usr/bin/python3
"""Writes the fuzzers' seed corpus: small valid notebooks and damaged ones, from an independent writer.

usage: make_corpus.py OUT-DIR
"""
import os
import random
import struct
import sys

SIG = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"
FREE, END, FATSECT, NOSTREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF


class Entry:
    def __init__(self, name, kind, data=b""):
        self.name, self.kind, self.data, self.children = name, kind, data, []

    def storage(self, name):
        e = Entry(name, 1)
        self.children.append(e)
        return e

    def stream(self, name, data):
        self.children.append(Entry(name, 2, data))


def cfb(root, version=3):
    """A compound file holding root's tree: sectors FAT, directory, mini FAT, mini stream, big streams."""
    ss = 4096 if version == 4 else 512
    entries = []

    def walk(e):
        entries.append(e)
        for c in e.children:
            walk(c)

    walk(root)
    index = {id(e): i for i, e in enumerate(entries)}
    mini, minifat, starts = bytearray(), [], {}
    for e in entries:
        if e.kind == 2 and 0 < len(e.data) < 4096:
            first, n = len(mini) // 64, (len(e.data) + 63) // 64
            minifat += [first + k + 1 if k + 1 < n else END for k in range(n)]
            mini += e.data + b"\0" * (n * 64 - len(e.data))
            starts[id(e)] = first

    def nsec(b):
        return (b + ss - 1) // ss

    big = [e for e in entries if e.kind == 2 and len(e.data) >= 4096]
    parts = [nsec(len(entries) * 128), nsec(len(minifat) * 4), nsec(len(mini))] + [nsec(len(e.data)) for e in big]
    payload = sum(parts)
    fatn = 1
    while (payload + fatn + ss // 4 - 1) // (ss // 4) != fatn:
        fatn = (payload + fatn + ss // 4 - 1) // (ss // 4)
    assert fatn <= 109, "the corpus writer keeps to files without DIFAT sectors"
    fat = [FATSECT] * fatn
    chain_starts = []
    for n in parts:
        first = len(fat)
        fat += [first + k + 1 if k + 1 < n else END for k in range(n)]
        chain_starts.append(first if n else END)
    fat += [FREE] * (fatn * ss // 4 - len(fat))
    dir_start, minifat_start, mini_start = chain_starts[:3]
    for e, s in zip(big, chain_starts[3:]):
        starts[id(e)] = s

    def less_key(e):
        return (len(e.name), e.name.upper())

    links = {}

    def tree(kids):
        if not kids:
            return NOSTREAM
        mid = len(kids) // 2
        links[id(kids[mid])] = (tree(kids[:mid]), tree(kids[mid + 1:]))
        return index[id(kids[mid])]

    child = {id(e): tree(sorted(e.children, key=less_key)) for e in entries}
    directory = bytearray()
    for e in entries:
        name = e.name.encode("utf-16-le")
        left, right = links.get(id(e), (NOSTREAM, NOSTREAM))
        if e.kind == 5:
            start, size = (mini_start if mini else END), len(mini)
        elif e.kind == 2:
            start, size = starts.get(id(e), END), len(e.data)
        else:
            start, size = 0, 0
        directory += name.ljust(64, b"\0") + struct.pack("<HBBIII", len(name) + 2, e.kind, 1, left, right,
                                                          child[id(e)])
        directory += b"\0" * 36 + struct.pack("<IQ", start, size)
    while len(directory) % ss:
        directory += b"\0" * 64 + struct.pack("<HBBIII", 0, 0, 0, NOSTREAM, NOSTREAM, NOSTREAM) + b"\0" * 48

    header = SIG + b"\0" * 16 + struct.pack("<HHHHH", 0x3E, version, 0xFFFE, 12 if version == 4 else 9, 6)
    header += b"\0" * 6 + struct.pack("<IIIIIIIIII", parts[0] if version == 4 else 0, fatn, dir_start, 0, 4096,
                                      minifat_start if minifat else END, parts[1], END, 0, 0)[:36]
    header = header[:76]
    header += b"".join(struct.pack("<I", k if k < fatn else FREE) for k in range(109))
    header = header.ljust(ss, b"\0")

    def pad(b):
        return bytes(b) + b"\0" * ((-len(b)) % ss)

    body = pad(b"".join(struct.pack("<I", v) for v in fat)) + pad(directory)
    body += pad(b"".join(struct.pack("<I", v) for v in minifat + [FREE] * ((-len(minifat)) % (ss // 4))))
    body += pad(mini) + b"".join(pad(e.data) for e in big)
    return header + body


def s(b):
    return struct.pack("<i", len(b)) + b


def i32(v):
    return struct.pack("<i", v)


def notebook(models, version=3):
    """models: [(text, [item...], lines-or-None)], item: (text, lines-or-None, [item...])."""
    root = Entry("Root Entry", 5)
    root.stream("MODELS", i32(len(models)) + b"".join(s(m[0]) for m in models))

    def add_item(parent, k, item):
        text, lines, kids = item
        st = parent.storage(f"NODE{k}")
        body = s(text) + i32(len(kids)) + i32(len(lines or [])) + b"".join(s(l) for l in lines or [])
        st.stream("DATA", body)
        for j, kid in enumerate(kids):
            add_item(st, j, kid)

    for k, (text, items, lines) in enumerate(models):
        st = root.storage(f"MODEL{k}")
        extra = i32(len(lines)) + b"".join(s(l) for l in lines) if lines else b""
        st.stream("DATA", s(text) + i32(len(items)) + extra)
        for j, item in enumerate(items):
            add_item(st, j, item)
    return cfb(root, version)


def item(text, addr=b"www.example.org", kind=b"Http", comments=(), kids=()):
    return (text, [text, addr, kind] + list(comments), list(kids))


WORKED = [(b"Work", [(b"Archive", [b"Archive", b"archive/pub", b"Ftp", b"Manuals and drivers", b""],
                      [item(b"Old archive", b"archive/old", b"Ftp")]),
                     item(b"Library", b"library", b"Telnet")], None),
          (b"Home", [], None)]


def deep(levels):
    node = item(b"bottom")
    for n in range(levels):
        node = item(b"level %d" % n, kids=[node])
    return [(b"Deep", [node], None)]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "corpus"
    os.makedirs(out, exist_ok=True)
    valid = {
        "worked-example": notebook(WORKED),
        "worked-example-v4": notebook(WORKED, 4),
        "empty": notebook([]),
        "eleven-models": notebook([(b"M%d" % k, [item(b"i")], None) for k in range(11)]),
        "deep-40": notebook(deep(40)),
        "windows-1252": notebook([(b"Caf\xe9", [item(b"R\xe9sum\xe9", comments=[b"na\xefve"])], None)]),
        "top-level-lines": notebook([(b"Moved", [], [b"Moved", b"www.moved.org", b"Http", b"note"])]),
        "no-lines": notebook([(b"M", [(b"bare", None, [])], None)]),
        "big-stream": notebook([(b"B" * 5000, [item(b"x" * 4200, b"y" * 300)], None)]),
        "utf8": notebook([("Заметки".encode(), [item("日本語".encode())], None)]),
    }
    rnd = random.Random(1234)
    files = dict(valid)
    base = valid["worked-example"]
    files["truncated-header"] = base[:300]
    files["signature-only"] = SIG
    files["truncated-half"] = base[: len(base) // 2]
    files["truncated-last-sector"] = base[:-100]
    files["models-count-max"] = notebook([(b"Work", [], None)]).replace(i32(1) + s(b"Work"),
                                                                       i32(0x7FFFFFFF) + s(b"Work"), 1)
    files["string-length-max"] = base.replace(s(b"Library"), i32(0x7FFFFFFF) + b"Library", 1)
    files["line-count-max"] = base.replace(s(b"Library") + i32(0) + i32(3), s(b"Library") + i32(0) +
                                           i32(0x7FFFFFFF), 1)
    files["child-count-negative"] = base.replace(s(b"Work") + i32(2), s(b"Work") + i32(-5), 1)
    files["models-count-negative"] = base.replace(i32(2) + s(b"Work") + s(b"Home"), i32(-1) + s(b"Work") + s(b"Home"), 1)
    files["line-count-beyond-bytes"] = base.replace(s(b"Library") + i32(0) + i32(3), s(b"Library") + i32(0) +
                                                    i32(1000000), 1)
    fat_loop = bytearray(valid["big-stream"])
    # Every FAT entry pointing at its own sector: each chain is a cycle.
    for k in range(128):
        struct.pack_into("<I", fat_loop, 512 + 4 * k, k)
    files["fat-self-loops"] = bytes(fat_loop)
    own_child = bytearray(base)
    struct.pack_into("<I", own_child, 512 * 2 + 128 + 76, 1)  # directory entry 1 is its own child
    files["entry-own-child"] = bytes(own_child)
    for n in range(12):
        b = bytearray(rnd.choice(list(valid.values())))
        for _ in range(rnd.randint(1, 12)):
            b[rnd.randrange(len(b))] = rnd.randrange(256)
        files[f"flipped-{n}"] = bytes(b)
    for name, data in files.items():
        with open(os.path.join(out, name + ".lqy"), "wb") as f:
            f.write(data)
    print(f"{len(files)} seed files in {out}")


if __name__ == "__main__":
    main()
