// CfbBuilder: a small, independent compound-file writer for tests, laid out sector by sector so a
// test can damage exactly one structure (a FAT entry, a directory link, a header field) afterwards.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace cfbtest {

// Builds compound files in memory for tests and records where each structure landed. Entries are
// gathered in a tree of storages and streams under a root, and build() turns that tree into bytes
// plus a map of sector numbers. Entry contents are changed before build(), while bytes are patched
// afterwards through the returned Image, which finds FAT, mini FAT and directory slots from that
// map. The notebook helpers sit on top: they encode length-prefixed text and counts into streams
// and lay out nested nodes as nested storages, including two variants with damaged data.
inline constexpr std::uint32_t FreeSect = 0xFFFFFFFFu;
inline constexpr std::uint32_t EndOfChain = 0xFFFFFFFEu;
inline constexpr std::uint32_t FatSect = 0xFFFFFFFDu;
inline constexpr std::uint32_t DifSect = 0xFFFFFFFCu;
inline constexpr std::uint32_t NoStream = 0xFFFFFFFFu;

// Integer and String values as notebook streams hold them.
inline void putInt(QByteArray &out, std::int32_t v)
{
    char b[4];
    // The byte order is fixed here, so the streams come out the same on any host.
    qToLittleEndian<std::int32_t>(v, b);
    out.append(b, 4);
}
inline void putString(QByteArray &out, const QByteArray &s)
{
    // The prefix counts bytes and no terminator follows: "i0" takes 4 + 2 = 6 bytes.
    putInt(out, std::int32_t(s.size()));
    out.append(s);
}

class Builder
{
public:
    // The values are written as they are into byte 66 of a directory entry.
    enum Type : std::uint8_t { Storage = 1, Stream = 2, Root = 5 };
    struct Entry
    {
        QString name;
        Type type = Storage;
        QByteArray data;
        // Ids of direct children in the order they were added; build() sorts a copy, so this order
        // does not reach the file.
        std::vector<int> children;
    };

    // The finished file with where each structure went, so tests can patch it.
    struct Image
    {
        QByteArray bytes;
        int sectorSize = 512;
        std::vector<std::uint32_t> fatSectors;
        std::vector<std::uint32_t> difatSectors;
        std::vector<std::uint32_t> dirSectors;
        std::vector<std::uint32_t> miniFatSectors;
        // Indexed by entry id. Storages and empty streams hold EndOfChain, and index 0 holds the
        // first sector of the mini stream itself.
        std::vector<std::uint32_t> entryStart; // first (mini) sector of each entry's data
        // Tells how to read entryStart: true means a mini sector number for setMiniFat(), false a
        // normal sector number for sectorOffset() and setFat().
        std::vector<bool> entryMini;           // its data sits in the mini stream

        // The header fills the space of one whole sector before sector 0, so with 512-byte sectors
        // sector 0 starts at 512 and sector 2 at 1536.
        qsizetype sectorOffset(std::uint32_t s) const { return qsizetype(s + 1) * sectorSize; }
        std::uint32_t u32(qsizetype off) const
        {
            return qFromLittleEndian<std::uint32_t>(bytes.constData() + off);
        }
        void setU32(qsizetype off, std::uint32_t v) { qToLittleEndian<std::uint32_t>(v, bytes.data() + off); }
        std::uint32_t header(int off) const { return u32(off); }
        void setHeader(int off, std::uint32_t v) { setU32(off, v); }
        // Each FAT sector covers sectorSize / 4 sectors. With 512 bytes that is 128, so sector 130
        // is slot 2 of the second FAT sector, 8 bytes in. A sector beyond the FAT makes at()
        // throw.
        qsizetype fatEntryOffset(std::uint32_t sector) const
        {
            const std::uint32_t per = std::uint32_t(sectorSize / 4);
            return sectorOffset(fatSectors.at(sector / per)) + qsizetype(sector % per) * 4;
        }
        std::uint32_t fat(std::uint32_t sector) const { return u32(fatEntryOffset(sector)); }
        void setFat(std::uint32_t sector, std::uint32_t v) { setU32(fatEntryOffset(sector), v); }
        // Same arithmetic as for the FAT, but counted in mini sectors. In a file without small
        // streams miniFatSectors is empty and at() throws.
        qsizetype miniFatEntryOffset(std::uint32_t mini) const
        {
            const std::uint32_t per = std::uint32_t(sectorSize / 4);
            return sectorOffset(miniFatSectors.at(mini / per)) + qsizetype(mini % per) * 4;
        }
        void setMiniFat(std::uint32_t mini, std::uint32_t v) { setU32(miniFatEntryOffset(mini), v); }
        // Ids are positions in the directory, 128 bytes each. With 512-byte sectors, id 5 is the
        // second entry of the second directory sector.
        qsizetype entryOffset(int id) const
        {
            const int per = sectorSize / 128;
            return sectorOffset(dirSectors.at(size_t(id / per))) + qsizetype(id % per) * 128;
        }
        // Directory entry fields: 68 left sibling, 72 right sibling, 76 child, 116 start, 120 size.
        void setEntry(int id, int field, std::uint32_t v) { setU32(entryOffset(id) + field, v); }
        std::uint32_t entry(int id, int field) const { return u32(entryOffset(id) + field); }
    };

    // The root always takes id 0, so 0 is the parent for top-level entries, and the loops in
    // build() over stream data can start at 1.
    Builder() { m_entries.push_back({QStringLiteral("Root Entry"), Root, {}, {}}); }

    int addStorage(int parent, const QString &name) { return add(parent, name, Storage, {}); }
    int addStream(int parent, const QString &name, const QByteArray &data)
    {
        return add(parent, name, Stream, data);
    }
    // The reference points into a vector, so a later addStorage() or addStream() may invalidate
    // it.
    Entry &at(int id) { return m_entries[size_t(id)]; }
    int count() const { return int(m_entries.size()); }

    // Leaves the entries untouched, so one builder can produce several images. The steps depend on
    // each other: sector counts first, then sector numbers, then the bytes that refer to them.
    Image build(int version = 3) const
    {
        Image img;
        // Only version 4 gets 4096-byte sectors; any other value gets 512, yet is still written to
        // the header as given.
        img.sectorSize = version == 4 ? 4096 : 512;
        const int ss = img.sectorSize;
        const std::uint32_t perFat = std::uint32_t(ss / 4);
        // Streams shorter than the cutoff are packed into 64-byte mini sectors; a stream of
        // exactly 4096 bytes already gets sectors of its own.
        const int miniSize = 64, cutoff = 4096;

        // Mini stream and big streams.
        QByteArray mini;
        std::vector<std::uint32_t> miniFat;
        img.entryStart.assign(m_entries.size(), EndOfChain);
        img.entryMini.assign(m_entries.size(), false);
        for (size_t i = 1; i < m_entries.size(); ++i) {
            const Entry &e = m_entries[i];
            if (e.type != Stream || e.data.isEmpty() || e.data.size() >= cutoff)
                continue;
            // Exact division, because every stream appended before was padded to a multiple of 64.
            const std::uint32_t first = std::uint32_t(mini.size() / miniSize);
            // Rounded up: 100 bytes need 2 mini sectors. If that stream comes first, its mini FAT
            // entries are 1 and EndOfChain, and the next small stream starts at mini sector 2.
            const std::uint32_t n = std::uint32_t((e.data.size() + miniSize - 1) / miniSize);
            for (std::uint32_t k = 0; k < n; ++k)
                miniFat.push_back(k + 1 < n ? first + k + 1 : EndOfChain);
            mini.append(e.data);
            mini.append(QByteArray(qsizetype(n) * miniSize - e.data.size(), '\0'));
            img.entryStart[i] = first;
            img.entryMini[i] = true;
        }
        auto sectorsFor = [ss](qsizetype bytes) {
            // Rounds up, so with 512-byte sectors 513 bytes need 2 sectors and 0 bytes need none.
            return std::uint32_t((bytes + ss - 1) / ss);
        };
        const std::uint32_t dirCount = sectorsFor(qsizetype(m_entries.size()) * 128);
        const std::uint32_t miniFatCount = sectorsFor(qsizetype(miniFat.size()) * 4);
        const std::uint32_t miniStreamCount = sectorsFor(mini.size());
        std::uint32_t bigCount = 0;
        for (const Entry &e : m_entries)
            if (e.type == Stream && e.data.size() >= cutoff)
                bigCount += sectorsFor(e.data.size());
        const std::uint32_t payload = dirCount + miniFatCount + miniStreamCount + bigCount;
        // The FAT must also cover its own sectors and the DIFAT sectors, so the counts are
        // repeated until they stop changing. With 128 entries per FAT sector, a payload of 127
        // fits one FAT sector, while 128 gives a need of 2, and the next round confirms it.
        std::uint32_t fatCount = 1, difatCount = 0;
        for (;;) {
            const std::uint32_t need = (payload + fatCount + difatCount + perFat - 1) / perFat;
            // The header lists 109 FAT sectors. Each DIFAT sector lists perFat - 1 more, as its
            // last slot is the link: with 512-byte sectors, 110 to 236 FAT sectors need one DIFAT
            // sector.
            const std::uint32_t difatNeed = need > 109 ? (need - 109 + perFat - 2) / (perFat - 1) : 0;
            if (need == fatCount && difatNeed == difatCount)
                break;
            fatCount = need;
            difatCount = difatNeed;
        }
        const std::uint32_t total = fatCount + difatCount + payload;
        std::vector<std::uint32_t> fat(size_t(fatCount) * perFat, FreeSect);
        std::uint32_t next = 0;
        // Takes the next n sectors as one consecutive run, links them in the FAT and returns the
        // first. For n = 0 nothing is taken and the result is EndOfChain. The order of the calls
        // therefore sets the file layout.
        auto chain = [&](std::uint32_t n, std::vector<std::uint32_t> *list) {
            const std::uint32_t first = next;
            for (std::uint32_t k = 0; k < n; ++k) {
                fat[first + k] = k + 1 < n ? first + k + 1 : EndOfChain;
                if (list)
                    list->push_back(first + k);
            }
            next += n;
            return n ? first : EndOfChain;
        };
        // FAT and DIFAT sectors come first and are marked by kind instead of being chained;
        // readers find them through the header's list and the DIFAT links.
        for (std::uint32_t k = 0; k < fatCount; ++k) {
            img.fatSectors.push_back(next);
            fat[next++] = FatSect;
        }
        for (std::uint32_t k = 0; k < difatCount; ++k) {
            img.difatSectors.push_back(next);
            fat[next++] = DifSect;
        }
        const std::uint32_t dirStart = chain(dirCount, &img.dirSectors);
        const std::uint32_t miniFatStart = chain(miniFatCount, &img.miniFatSectors);
        const std::uint32_t miniStreamStart = chain(miniStreamCount, nullptr);
        // Kept apart from entryStart, which also holds mini sector numbers; the copy loop below
        // must only see normal sectors.
        std::vector<std::uint32_t> bigStart(m_entries.size(), EndOfChain);
        for (size_t i = 1; i < m_entries.size(); ++i)
            if (m_entries[i].type == Stream && m_entries[i].data.size() >= cutoff)
                img.entryStart[i] = bigStart[i] = chain(sectorsFor(m_entries[i].data.size()), nullptr);
        img.entryStart[0] = miniStreamStart;

        // One extra sector for the header. The zero fill also serves as padding after the last
        // byte of each stream.
        img.bytes = QByteArray(qsizetype(total + 1) * ss, '\0');
        // This pointer stays valid to the end because img.bytes is neither resized nor shared from
        // here on.
        char *h = img.bytes.data();
        static const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        std::copy(sig, sig + 8, h);
        qToLittleEndian<std::uint16_t>(0x3E, h + 24);
        qToLittleEndian<std::uint16_t>(std::uint16_t(version), h + 26);
        qToLittleEndian<std::uint16_t>(0xFFFE, h + 28);
        // Sector sizes are stored as powers of two: 9 for 512 and 12 for 4096, and the 6 below for
        // 64-byte mini sectors.
        qToLittleEndian<std::uint16_t>(version == 4 ? 12 : 9, h + 30);
        qToLittleEndian<std::uint16_t>(6, h + 32);
        // The directory sector count is given only in version 4; otherwise the field stays 0.
        img.setHeader(40, version == 4 ? dirCount : 0);
        img.setHeader(44, fatCount);
        img.setHeader(48, dirStart);
        img.setHeader(56, std::uint32_t(cutoff));
        img.setHeader(60, miniFatStart);
        img.setHeader(64, miniFatCount);
        img.setHeader(68, difatCount ? img.difatSectors[0] : EndOfChain);
        img.setHeader(72, difatCount);
        // These slots run from byte 76 to byte 511, and those without a FAT sector are marked
        // free.
        for (int k = 0; k < 109; ++k)
            img.setHeader(76 + 4 * k, std::uint32_t(k) < fatCount ? img.fatSectors[size_t(k)] : FreeSect);
        // DIFAT sectors: the FAT sectors beyond the header's 109, and the next DIFAT sector last.
        for (std::uint32_t d = 0; d < difatCount; ++d) {
            const qsizetype off = img.sectorOffset(img.difatSectors[d]);
            for (std::uint32_t k = 0; k + 1 < perFat; ++k) {
                // With 512-byte sectors, the first DIFAT sector starts at FAT sector index 109 and
                // the second at 109 + 127 = 236.
                const std::uint32_t idx = 109 + d * (perFat - 1) + k;
                img.setU32(off + qsizetype(k) * 4, idx < fatCount ? img.fatSectors[idx] : FreeSect);
            }
            img.setU32(off + qsizetype(perFat - 1) * 4,
                       d + 1 < difatCount ? img.difatSectors[d + 1] : EndOfChain);
        }
        for (std::uint32_t k = 0; k < fatCount; ++k)
            for (std::uint32_t j = 0; j < perFat; ++j)
                img.setU32(img.sectorOffset(img.fatSectors[k]) + qsizetype(j) * 4,
                           fat[size_t(k) * perFat + j]);
        // Fills the mini FAT sectors to their end, since a slot left at zero would read as a link
        // to mini sector 0. Runs zero times when there are no small streams.
        for (std::uint32_t k = 0; k < std::uint32_t(img.miniFatSectors.size() * perFat); ++k)
            img.setMiniFat(k, k < miniFat.size() ? miniFat[k] : FreeSect);
        if (miniStreamCount)
            std::copy(mini.begin(), mini.end(), h + img.sectorOffset(miniStreamStart));
        for (size_t i = 1; i < m_entries.size(); ++i)
            if (bigStart[i] != EndOfChain)
                std::copy(m_entries[i].data.begin(), m_entries[i].data.end(),
                          h + img.sectorOffset(bigStart[i]));

        // Directory: every storage's children as a balanced tree in the format's order.
        std::vector<std::uint32_t> left(m_entries.size(), NoStream), right(m_entries.size(), NoStream),
            child(m_entries.size(), NoStream);
        // left and right are shared by all storages, which works because add() gives each entry
        // exactly one parent.
        for (size_t i = 0; i < m_entries.size(); ++i) {
            std::vector<int> kids = m_entries[i].children;
            std::sort(kids.begin(), kids.end(), [this](int a, int b) { return less(a, b); });
            // The middle child becomes the subtree's root and each half is handled the same way.
            // Three sorted children give the second as root with the first on its left and the
            // third on its right; with two, the first is the root. No children gives NoStream.
            std::function<std::uint32_t(int, int)> tree = [&](int lo, int hi) -> std::uint32_t {
                if (lo > hi)
                    return NoStream;
                const int mid = (lo + hi) / 2;
                const auto id = size_t(kids[size_t(mid)]);
                left[id] = tree(lo, mid - 1);
                right[id] = tree(mid + 1, hi);
                return std::uint32_t(id);
            };
            child[i] = tree(0, int(kids.size()) - 1);
        }
        // Covers every slot of the directory sectors, not just the used ones. With 512-byte
        // sectors, 5 entries take 2 sectors, so 3 slots are left over.
        for (std::uint32_t k = 0; k < dirCount * std::uint32_t(ss / 128); ++k) {
            const qsizetype off = img.entryOffset(int(k));
            if (k >= m_entries.size()) {
                // A zero here would link to entry 0, the root, so unused slots need explicit empty
                // links.
                img.setU32(off + 68, NoStream);
                img.setU32(off + 72, NoStream);
                img.setU32(off + 76, NoStream);
                continue;
            }
            const Entry &e = m_entries[k];
            // The name field is 64 bytes: 31 UTF-16 units and a terminator, which the zero fill
            // supplies.
            const QString name = e.name.left(31);
            for (int c = 0; c < name.size(); ++c)
                qToLittleEndian<std::uint16_t>(name.at(c).unicode(), h + off + 2 * c);
            // The stored length is in bytes and includes the terminator: "DATA" gives 10.
            qToLittleEndian<std::uint16_t>(std::uint16_t((name.size() + 1) * 2), h + off + 64);
            h[off + 66] = char(e.type);
            h[off + 67] = 1; // black
            img.setU32(off + 68, left[k]);
            img.setU32(off + 72, right[k]);
            img.setU32(off + 76, child[k]);
            // The root's start and size describe the mini stream, padding included. Without data,
            // a stream gets EndOfChain as its start, and a storage or the root gets 0.
            const bool hasData = e.type == Root ? miniStreamCount > 0 : !e.data.isEmpty();
            img.setU32(off + 116, hasData ? img.entryStart[k] : (e.type == Stream ? EndOfChain : 0));
            img.setU32(off + 120, std::uint32_t(e.type == Root ? mini.size() : e.data.size()));
        }
        return img;
    }

private:
    // The parent must be an id that already exists. Entries are only appended, so ids handed out
    // earlier keep their meaning.
    int add(int parent, const QString &name, Type type, const QByteArray &data)
    {
        m_entries.push_back({name, type, data, {}});
        const int id = int(m_entries.size()) - 1;
        m_entries[size_t(parent)].children.push_back(id);
        return id;
    }
    // Shorter names first, then the upper-cased names compared.
    bool less(int a, int b) const
    {
        const QString &x = m_entries[size_t(a)].name, &y = m_entries[size_t(b)].name;
        // Length decides before any letter does, so "DATA" sorts before "MODELS", though a longer
        // name may begin with an earlier letter.
        if (x.size() != y.size())
            return x.size() < y.size();
        // Reached only for equal lengths, such as "MODEL0" and "MODELS", where "0" sorts before
        // "S".
        return x.toUpper() < y.toUpper();
    }
    std::vector<Entry> m_entries;
};

// A notebook item or model for the helpers below.
struct Node
{
    QByteArray text;
    std::vector<QByteArray> lines; // empty: no detail list
    std::vector<Node> children;
};

// Layout: text, child count and, for items only, line count and lines. The children themselves are
// not in here; addNotebook() gives each its own storage.
inline QByteArray dataStream(const Node &n, bool item)
{
    QByteArray d;
    putString(d, n.text);
    putInt(d, std::int32_t(n.children.size()));
    if (item) {
        putInt(d, std::int32_t(n.lines.size()));
        for (const QByteArray &l : n.lines)
            putString(d, l);
    }
    return d;
}

// Adds the storages and streams of a notebook; returns the ids of the model storages.
inline std::vector<int> addNotebook(Builder &b, const std::vector<Node> &models)
{
    // The top-level stream holds the number of models followed by their names, in the same order
    // as the MODEL storages.
    QByteArray m;
    putInt(m, std::int32_t(models.size()));
    for (const Node &n : models)
        putString(m, n.text);
    b.addStream(0, QStringLiteral("MODELS"), m);
    std::vector<int> ids;
    struct Pending
    {
        const Node *node;
        int storage;
    };
    // Nodes whose children are still to be added. The last one pushed is taken first, but this
    // does not affect the names, as each NODE number is the child's index within its own parent.
    std::vector<Pending> stack;
    for (size_t k = 0; k < models.size(); ++k) {
        const int s = b.addStorage(0, QStringLiteral("MODEL%1").arg(k));
        ids.push_back(s);
        b.addStream(s, QStringLiteral("DATA"), dataStream(models[k], false));
        // Pointers into models are enough, since the vector is not changed while the stack is in
        // use.
        stack.push_back({&models[k], s});
        while (!stack.empty()) {
            const Pending p = stack.back();
            stack.pop_back();
            for (size_t i = 0; i < p.node->children.size(); ++i) {
                const Node &c = p.node->children[i];
                const int cs = b.addStorage(p.storage, QStringLiteral("NODE%1").arg(i));
                b.addStream(cs, QStringLiteral("DATA"), dataStream(c, true));
                stack.push_back({&c, cs});
            }
        }
    }
    return ids;
}

// A notebook of two models whose second model's "DATA" stream is cut short: only the first,
// "Kept", can be read.
inline QByteArray damagedTwoModelNotebook()
{
    Builder b;
    QByteArray models;
    putInt(models, 2);
    b.addStream(0, QStringLiteral("MODELS"), models);
    QByteArray data;
    putString(data, "Kept");
    putInt(data, 0);
    const int m0 = b.addStorage(0, QStringLiteral("MODEL0"));
    b.addStream(m0, QStringLiteral("DATA"), data);
    const int m1 = b.addStorage(0, QStringLiteral("MODEL1"));
    // The full stream is 12 bytes: length, "Kept" and child count. The first 5 keep the length 4
    // but only one of the four letters, so the text ends early.
    b.addStream(m1, QStringLiteral("DATA"), data.left(5));
    return b.build().bytes;
}

// M0: i0 (with child c0), i1, i2; M1: j0, where i0's child count (or, with lines, its line count) is
// -1: a reader must still read i1, i2 and j0.
inline QByteArray negativeCountNotebook(bool lines)
{
    Builder b;
    const std::vector<int> models =
        addNotebook(b, {{"M0",
                         {},
                         {{"i0", {"i0", "a", "Http"}, {{"c0", {"c0", "c", "Http"}, {}}}},
                          {"i1", {"i1"}, {}},
                          {"i2", {"i2"}, {}}}},
                        {"M1", {}, {{"j0", {"j0"}, {}}}}});
    // Finds a direct child by exact name. The lookups below rely on the MODEL0, NODE0 and DATA
    // names that addNotebook() gives.
    auto child = [&b](int parent, const QString &name) {
        for (int c : b.at(parent).children)
            if (b.at(c).name == name)
                return c;
        return -1;
    };
    // The reference stays usable because nothing is added to the builder after this, and the edit
    // must come before build() to reach the file.
    QByteArray &data = b.at(child(child(models[0], QStringLiteral("NODE0")), QStringLiteral("DATA"))).data;
    // The text "i0" takes 6 bytes with its length, so the child count is at offset 6 and the line
    // count at 10.
    const int at = 4 + 2 + (lines ? 4 : 0); // after the text "i0", then after the child count
    const std::int32_t minusOne = -1;
    // All four bytes of -1 are 0xFF, so copying it in host byte order gives the same result
    // everywhere. The length of the stream does not change.
    data.replace(at, 4, QByteArray(reinterpret_cast<const char *>(&minusOne), 4));
    // Leaves 14 bytes, ending with the line count; the child count of 1 is still intact. In the
    // other case the line count and the three lines stay in place after the bad child count.
    if (lines)
        data.truncate(at + 4); // the lines are gone with their count
    return b.build().bytes;
}

} // namespace cfbtest
