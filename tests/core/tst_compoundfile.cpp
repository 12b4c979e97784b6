// Compound-file reader and writer: independent readers (olefile, libgsf) agree with what we write, we read
// what they and Windows write, the directory trees are valid red-black trees, damaged files fail cleanly.
#include "CfbBuilder.h"
#include "CompoundFile.h"
#include "CompoundFileReader.h"
#include "CompoundFileWriter.h"
#include "TStructuredStorage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <functional>

namespace {

// Special values of the 32-bit numbers in a compound file. NoStream and FreeSect are the same
// number used in different places: the first as an empty link between directory entries, the
// second as a FAT entry of an unused sector.
constexpr std::uint32_t NoStream = 0xFFFFFFFFu;
constexpr std::uint32_t EndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t FreeSect = 0xFFFFFFFFu;
constexpr std::uint32_t FatSect = 0xFFFFFFFDu;

// A tree of storages and streams in memory, used both to write a file and to work out the listing
// expected from its readers. data matters for streams and children for storages.
struct Node
{
    QString name;
    bool storage = false;
    QByteArray data;
    std::vector<Node> children;
};

Node stream(const QString &name, const QByteArray &data)
{
    return Node{name, false, data, {}};
}
Node storage(const QString &name, std::vector<Node> children)
{
    return Node{name, true, {}, std::move(children)};
}

// Bytes that depend on nothing but length and seed, so a failure can be repeated. Different seeds
// give streams different digests, which shows up sectors handed to the wrong stream.
QByteArray pattern(qsizetype n, quint32 seed)
{
    // Left uninitialised because the loop fills all n bytes.
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator g(seed);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(g.bounded(256));
    return b;
}

// Writes the nodes below parent in list order, going down into a storage as soon as it is created,
// and stops at the first step that fails.
bool writeNodes(TStructuredStorage &s, StorageRef &parent, const std::vector<Node> &nodes)
{
    for (const Node &n : nodes) {
        if (n.storage) {
            StorageRef sub;
            if (!s.CreateSubStorage(n.name, ModeCreate, parent, sub) || !writeNodes(s, sub, n.children))
                return false;
            // Comes after the children, since writeNodes() needs sub as their parent.
            s.ReleaseStorage(sub);
        } else {
            StreamRef st;
            if (!s.CreateStream(parent, n.name, ModeCreate, st))
                return false;
            std::uint32_t done = 0;
            if (Failed(st->write(n.data.constData(), std::uint32_t(n.data.size()), done)))
                return false;
            s.ReleaseStream(st);
        }
    }
    return true;
}

// The steps run in this order and stop at the first failure. The result of closeStorageFile()
// counts too, so an error that shows up only on closing is not lost.
bool writeFile(const QString &path, const std::vector<Node> &nodes)
{
    TStructuredStorage s;
    return s.CreateStorageFile(path, ModeCreate) && writeNodes(s, s.RootStorage, nodes) &&
           s.closeStorageFile();
}

// Lower-case hex, the same form as Python's hexdigest(), because the digests are compared as text.
QString sha1(const QByteArray &b)
{
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha1).toHex());
}

// "S path" and "F path size sha1" lines, sorted: the form every reader's view is compared in.
void expectedLines(const std::vector<Node> &nodes, const QString &prefix, QStringList &out)
{
    for (const Node &n : nodes) {
        const QString path = prefix + n.name;
        if (n.storage) {
            // A storage has a line of its own, so an empty one is visible in the listing as well.
            out << QStringLiteral("S ") + path;
            expectedLines(n.children, path + u'/', out);
        } else {
            out << QStringLiteral("F %1 %2 %3").arg(path).arg(n.data.size()).arg(sha1(n.data));
        }
    }
}
// Sorted because readers may walk the directory in another order than the nodes were written in.
QStringList expectedListing(const std::vector<Node> &nodes)
{
    QStringList out;
    expectedLines(nodes, QString(), out);
    out.sort();
    return out;
}

// Our reader's view, through the storage class as the notebook code uses it.
HRESULT ourLines(TStructuredStorage &s, StorageRef &parent, const QString &prefix, QStringList &out)
{
    // Errors are passed up as the HRESULT they came with; damagedFiles() compares that very code.
    std::vector<CompoundElement> elements;
    if (const HRESULT hr = parent->elements(elements); Failed(hr))
        return hr;
    for (const CompoundElement &e : elements) {
        const QString path = prefix + e.name;
        if (e.isStorage) {
            StorageRef sub;
            // The storage class answers with true or false and keeps the code in LastResult, which
            // is picked up here before another call can change it.
            if (!s.OpenSubStorage(e.name, ModeOpenElement, parent, sub))
                return s.LastResult;
            out << QStringLiteral("S ") + path;
            if (const HRESULT hr = ourLines(s, sub, path + u'/', out); Failed(hr))
                return hr;
        } else {
            StreamRef st;
            if (!s.OpenStream(parent, e.name, ModeOpenElement, st))
                return s.LastResult;
            // The size comes from the directory entry, and the read below has to fill the whole
            // buffer.
            QByteArray data(qsizetype(st->size()), Qt::Uninitialized);
            std::uint32_t done = 0;
            const HRESULT hr = st->read(data.data(), std::uint32_t(data.size()), done);
            if (Failed(hr))
                return hr;
            // A read that succeeds but delivers less becomes a read fault, so the uninitialised
            // rest of the buffer is not hashed.
            if (done != std::uint32_t(data.size()))
                return STG_E_READFAULT;
            out << QStringLiteral("F %1 %2 %3").arg(path).arg(data.size()).arg(sha1(data));
        }
    }
    return S_OK;
}
// Lists a file through the class under test. When the walk fails, out holds the lines gathered
// until then and the result holds the error.
HRESULT ourListing(const QString &path, QStringList &out)
{
    out.clear();
    TStructuredStorage s;
    if (!s.OpenStorageFile(path, ModeOpenFile))
        return s.LastResult;
    const HRESULT hr = ourLines(s, s.RootStorage, QString(), out);
    out.sort();
    return hr;
}

// Returns what the program wrote to standard output. If it cannot be started or takes over two
// minutes, the result is empty and *exitCode is left as it was, so a caller has to preset it.
QByteArray run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return {};
    if (exitCode)
        *exitCode = p.exitCode();
    // A failing program is reported with its error output as a warning, since the caller sees
    // nothing but standard output and the code.
    if (p.exitCode() != 0)
        qWarning().noquote() << program << args << p.readAllStandardError();
    return p.readAllStandardOutput();
}

// olefile in its strict mode: it raises on any structure it finds incorrect.
QStringList olefileListing(const QString &path)
{
    // The file's path arrives as sys.argv[1] because the script itself is given with -c. Output
    // goes through the binary buffer as UTF-8, so names outside ASCII do not depend on the locale.
    static const QString script = QStringLiteral(R"(
import hashlib, sys, olefile
ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
out = []
for e in ole.listdir(streams=True, storages=True):
    p = '/'.join(e)
    if ole.get_type(e) == olefile.STGTY_STORAGE:
        out.append('S ' + p)
    else:
        d = ole.openstream(e).read()
        out.append('F %s %d %s' % (p, len(d), hashlib.sha1(d).hexdigest()))
sys.stdout.buffer.write('\n'.join(sorted(out)).encode('utf-8'))
)");
    // Preset to a failure, because run() does not touch it when Python cannot be started.
    int code = -1;
    const QByteArray text =
        run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}, &code);
    // Real lines begin with "S " or "F ", so this one cannot match an expected listing, and it
    // names the cause in the failure message.
    if (code != 0)
        return {QStringLiteral("olefile failed")};
    QStringList lines = QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
    // Python sorted by code point and Qt sorts by UTF-16 unit; sorting again gives the order of
    // the other listings.
    lines.sort();
    return lines;
}

// libgsf's view: "gsf list" for the tree, "gsf cat" for every stream's bytes.
QStringList gsfListing(const QString &path)
{
    // Takes the tree from one call of the tool and the contents from one more call per stream.
    QStringList out;
    const QStringList lines = QString::fromUtf8(run(QStringLiteral("gsf"), {QStringLiteral("list"), path}))
                                  .split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList t = line.split(u' ', Qt::SkipEmptyParts);
        // Uses the first field as the kind, the last as the path and the one before it as the
        // size. The root's own line and lines of another form are passed over.
        if (t.size() < 3 || t.last() == u"*root*" || (t[0] != u"d" && t[0] != u"f"))
            continue;
        if (t[0] == u"d") {
            out << QStringLiteral("S ") + t.last();
        } else {
            const QByteArray data = run(QStringLiteral("gsf"), {QStringLiteral("cat"), path, t.last()});
            // The size is the one that gsf lists, while the digest is taken from the bytes it
            // extracts, so the comparison checks both.
            out << QStringLiteral("F %1 %2 %3").arg(t.last(), t[t.size() - 2], sha1(data));
        }
    }
    out.sort();
    return out;
}

// A raw view of a file's directory, parsed here independently of the reader under test.
struct RawEntry
{
    QString name;
    // type is 0 for an unused entry, 1 for a storage, 2 for a stream and 5 for the root. color is
    // 0 for red and 1 for black.
    std::uint8_t type, color;
    // left, right and child are ids of other entries or NoStream. start is a sector number, or a
    // mini sector number for a stream below the cutoff.
    std::uint32_t left, right, child, start, size;
};
// fat, dirSectors and entries are what parseRaw() found, and they stay as they were when bytes is
// changed. damagedFiles() relies on that: it takes places from the intact view while it patches
// the bytes.
struct RawFile
{
    QByteArray bytes;
    std::uint32_t sectorSize = 512;
    std::vector<std::uint32_t> fat, dirSectors;
    std::vector<RawEntry> entries;

    // off must leave four bytes inside the file. Nothing checks this, so the view is meant for
    // files that the writer has just produced.
    std::uint32_t u32(qsizetype off) const
    {
        return qFromLittleEndian<std::uint32_t>(bytes.constData() + off);
    }
    void setU32(qsizetype off, std::uint32_t v) { qToLittleEndian<std::uint32_t>(v, bytes.data() + off); }
    // The header takes up the space of one sector, so sector 0 starts at 512 in a file with
    // 512-byte sectors.
    qsizetype sectorOffset(std::uint32_t s) const { return qsizetype(s + 1) * sectorSize; }
    // An entry has 128 bytes, so a 512-byte sector holds four: entry 9 is the second one in the
    // third directory sector.
    qsizetype entryOffset(std::uint32_t id) const
    {
        return sectorOffset(dirSectors.at(id / (sectorSize / 128))) +
               qsizetype(id % (sectorSize / 128)) * 128;
    }
    // Where the FAT entry of sector s lies in the file. With 512-byte sectors a FAT sector has 128
    // entries, so sector 300 is entry 44 of the third one. The FAT sector's number comes from the
    // header, which lists 109 of them, so s must be below 109 * 128.
    qsizetype fatOffset(std::uint32_t s) const
    {
        const std::uint32_t per = sectorSize / 4;
        return sectorOffset(u32(76 + 4 * qsizetype(s / per))) + qsizetype(s % per) * 4;
    }
    // Looks in the first mini FAT sector alone, so m must be below 128 with 512-byte sectors.
    qsizetype miniFatOffset(std::uint32_t m) const { return sectorOffset(u32(60)) + qsizetype(m) * 4; }
    // Follows the FAT from sector s to the end mark. The length check ends the loop if the links
    // form a cycle, and at() throws on a link that points outside the FAT.
    std::vector<std::uint32_t> chain(std::uint32_t s) const
    {
        std::vector<std::uint32_t> c;
        while (s != EndOfChain && c.size() <= fat.size()) {
            c.push_back(s);
            s = fat.at(s);
        }
        return c;
    }
    // Goes through the entries in directory order and not through the tree, so it finds nested
    // names too. The case must match, and -1 means not found.
    int find(const QString &name) const
    {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].type != 0 && entries[i].name == name)
                return int(i);
        }
        return -1;
    }
};

// Reads in the order in which the parts depend on one another: the FAT through the header, the
// directory chain through the FAT, the entries through that chain.
RawFile parseRaw(const QByteArray &bytes)
{
    RawFile f;
    f.bytes = bytes;
    // The header stores the sector size as a power of two: 9 means 512 bytes and 12 means 4,096.
    f.sectorSize = 1u << qFromLittleEndian<std::uint16_t>(bytes.constData() + 30);
    const std::uint32_t fatCount = f.u32(44);
    // Stops at the 109 FAT sectors listed in the header and does not follow DIFAT sectors. The
    // files parsed here are small enough for that.
    for (std::uint32_t k = 0; k < fatCount && k < 109; ++k) {
        const qsizetype base = f.sectorOffset(f.u32(76 + 4 * k));
        for (std::uint32_t i = 0; i < f.sectorSize / 4; ++i)
            f.fat.push_back(f.u32(base + 4 * i));
    }
    // Needs the complete FAT from the loop above.
    f.dirSectors = f.chain(f.u32(48));
    for (std::uint32_t id = 0; id < f.dirSectors.size() * (f.sectorSize / 128); ++id) {
        const qsizetype o = f.entryOffset(id);
        // The length is in bytes and counts the closing null: "big" is stored as 8, and 8 / 2 - 1
        // gives 3. An unused entry has length 0, which would give -1, hence qMax.
        const int units = qMax(0, qFromLittleEndian<std::uint16_t>(bytes.constData() + o + 64) / 2 - 1);
        RawEntry e;
        for (int i = 0; i < units; ++i)
            e.name += QChar(qFromLittleEndian<std::uint16_t>(bytes.constData() + o + 2 * i));
        e.type = std::uint8_t(bytes[o + 66]);
        e.color = std::uint8_t(bytes[o + 67]);
        e.left = f.u32(o + 68);
        e.right = f.u32(o + 72);
        e.child = f.u32(o + 76);
        e.start = f.u32(o + 116);
        e.size = f.u32(o + 120);
        f.entries.push_back(e);
    }
    return f;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// True only if the file took the whole array.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The format's order, written out independently: shorter first, then upper-cased units.
bool formatLess(const QString &a, const QString &b)
{
    // Length decides first, so "b" comes before "AA" although A is the earlier letter.
    if (a.size() != b.size())
        return a.size() < b.size();
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QChar x = a[i].toUpper(), y = b[i].toUpper();
        if (x != y)
            return x < y;
    }
    // Names that differ in nothing but case count as equal, and std::sort needs false for equal
    // elements.
    return false;
}

// Checks the sibling tree below id; returns its black height, or -1 with reason set.
int checkTree(const RawFile &f, std::uint32_t id, bool parentRed, QStringList &inOrder, int depth,
              QString &reason)
{
    // An empty link counts as one black level, which keeps valid heights above zero and apart from
    // -1.
    if (id == NoStream)
        return 1;
    // The depth limit ends the walk when links form a cycle. A valid tree does not come near it:
    // with 1,000 nodes a red-black tree has at most about 20 levels.
    if (depth > 64 || id >= f.entries.size()) {
        reason = QStringLiteral("bad link");
        return -1;
    }
    const RawEntry &e = f.entries[id];
    const bool red = e.color == 0;
    if (red && parentRed) {
        reason = QStringLiteral("red child of red node %1").arg(e.name);
        return -1;
    }
    // Left side, the node itself, right side: in a correct tree the names are thereby collected in
    // sorted order.
    const int l = checkTree(f, e.left, red, inOrder, depth + 1, reason);
    inOrder << e.name;
    const int r = checkTree(f, e.right, red, inOrder, depth + 1, reason);
    if (l < 0 || r < 0)
        return -1;
    // Both sides must have the same number of black levels. This and the ban on red below red are
    // what keep the tree balanced.
    if (l != r) {
        reason = QStringLiteral("black heights differ below %1").arg(e.name);
        return -1;
    }
    // A single black node has 1 on both sides and gives 2; a single red one gives 1.
    return l + (red ? 0 : 1);
}

// A version-4 file (4,096-byte sectors) made by hand: streams in the mini stream and in sectors, a storage.
QByteArray versionFourFile(QByteArray &big, QByteArray &small, QByteArray &inner)
{
    // The file is built as the header plus six sectors, with the header padded to a full sector of
    // 4,096 bytes.
    const int ss = 4096;
    big = pattern(5000, 4);
    small = pattern(100, 5);
    inner = pattern(10, 6);
    QByteArray f(ss * 7, '\0');
    auto u16 = [&f](qsizetype o, std::uint16_t v) {
        qToLittleEndian<std::uint16_t>(v, f.data() + o);
    };
    auto u32 = [&f](qsizetype o, std::uint32_t v) {
        qToLittleEndian<std::uint32_t>(v, f.data() + o);
    };
    // Offset of a sector, one further on than its number because of the header.
    auto sector = [ss](int s) {
        return qsizetype(s + 1) * ss;
    };
    const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(f.data(), sig, 8);
    u16(24, 0x3E);
    u16(26, 4);
    u16(28, 0xFFFE);
    // Two to the power of 12 gives the 4,096-byte sectors; the 6 written next gives mini sectors
    // of 64 bytes.
    u16(30, 12);
    u16(32, 6);
    u32(40, 1); // directory sectors
    u32(44, 1); // FAT sectors
    u32(48, 1); // first directory sector
    u32(56, 4096);
    u32(60, 2); // first mini FAT sector
    u32(64, 1);
    // The FAT fits in one sector, so there is no DIFAT chain: it ends before it starts and its
    // count is 0. The header's first slot names sector 0 as the FAT.
    u32(68, EndOfChain);
    u32(72, 0);
    u32(76, 0);
    // Slots of the header that name no FAT sector have to be marked free, as a zero would mean
    // sector 0.
    for (int i = 1; i < 109; ++i)
        u32(76 + 4 * i, FreeSect);
    // Sectors: 0 FAT, 1 directory, 2 mini FAT, 3 mini stream, 4-5 the big stream.
    const std::uint32_t fat[] = {FatSect, EndOfChain, EndOfChain, EndOfChain, 5, EndOfChain};
    // The place in the array is the sector number. Just the big stream has more than one sector:
    // 5,000 bytes need two, so 4 leads to 5 and 5 ends the chain.
    for (int i = 0; i < ss / 4; ++i)
        u32(sector(0) + 4 * i, i < 6 ? fat[i] : FreeSect);
    // The 100 bytes of "Small" need two mini sectors, 0 and 1, and "Inner" takes number 2.
    const std::uint32_t miniFat[] = {1, EndOfChain, EndOfChain};
    for (int i = 0; i < ss / 4; ++i)
        u32(sector(2) + 4 * i, i < 3 ? miniFat[i] : FreeSect);
    std::memcpy(f.data() + sector(3), small.constData(), 100);
    // Mini sector 2 starts at 2 * 64 = 128 within the mini stream, matching the start of "Inner"
    // in the table below. The three mini sectors make up the 192 bytes entered as the root's size.
    std::memcpy(f.data() + sector(3) + 128, inner.constData(), 10);
    std::memcpy(f.data() + sector(4), big.constData(), 5000);
    // The place in es is the entry's id, and the links hold such ids: root 0, "Big" 1, "Small" 2,
    // "Sub" 3, "Inner" 4. Shorter names come first, so the order is Big, Sub, Small, and "Sub" in
    // the middle is the top of the tree.
    struct E
    {
        const char16_t *name;
        std::uint8_t type, color;
        std::uint32_t left, right, child, start, size;
    };
    // Root's tree: "Sub" (black) with "Big" (red) left and "Small" (red) right.
    const E es[] = {{u"Root Entry", 5, 1, NoStream, NoStream, 3, 3, 192},
                    {u"Big", 2, 0, NoStream, NoStream, NoStream, 4, 5000},
                    {u"Small", 2, 0, NoStream, NoStream, NoStream, 0, 100},
                    {u"Sub", 1, 1, 1, 2, 4, 0, 0},
                    {u"Inner", 2, 1, NoStream, NoStream, NoStream, 2, 10}};
    for (int id = 0; id < ss / 128; ++id) {
        const qsizetype o = sector(1) + qsizetype(id) * 128;
        // The sector has room for 32 entries and five are used. The others need NoStream links,
        // because the zeros in the buffer would mean entry 0.
        if (id >= 5) {
            u32(o + 68, NoStream);
            u32(o + 72, NoStream);
            u32(o + 76, NoStream);
            continue;
        }
        const E &e = es[id];
        const QString name = QString::fromUtf16(e.name);
        for (qsizetype i = 0; i < name.size(); ++i)
            u16(o + 2 * i, name[i].unicode());
        // Counts bytes including the closing null, which is already there in the zero-filled
        // buffer: "Big" gives 8.
        u16(o + 64, std::uint16_t(2 * (name.size() + 1)));
        f[o + 66] = char(e.type);
        f[o + 67] = char(e.color);
        u32(o + 68, e.left);
        u32(o + 72, e.right);
        u32(o + 76, e.child);
        u32(o + 116, e.start);
        // Sets the low half of the size field; the high half stays zero from the buffer.
        u32(o + 120, e.size);
    }
    return f;
}

} // namespace

// Most tests build a file, list it through the storage class and compare the sorted lines with
// another reader's or with those worked out from the nodes. Where the layout itself matters, the
// raw view is used instead. Files go to one shared temporary directory.
class TestCompoundFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Enough variety for every code path: empty, mini and sector streams around the cutoff, nesting,
    // names of 31 units, names outside ASCII, a directory of several sectors.
    std::vector<Node> sampleTree() const
    {
        // 63 and 64 bytes nearly and exactly fill one mini sector. 4,095 bytes is the longest
        // stream kept in the mini stream and 4,096 the shortest with sectors of its own. A name of
        // 31 units is the longest that fits, 64 bytes with its null.
        std::vector<Node> nodes{stream(QStringLiteral("MODELS"), pattern(4, 1)),
                                stream(QStringLiteral("empty"), QByteArray()),
                                stream(QStringLiteral("one"), "x"),
                                stream(QStringLiteral("mini63"), pattern(63, 2)),
                                stream(QStringLiteral("mini64"), pattern(64, 3)),
                                stream(QStringLiteral("mini4095"), pattern(4095, 4)),
                                stream(QStringLiteral("big4096"), pattern(4096, 5)),
                                stream(QStringLiteral("big10000"), pattern(10000, 6)),
                                stream(QString(31, u'n'), "31"),
                                stream(QStringLiteral("Größe€"), "utf16")};
        std::vector<Node> inner;
        // DATA sizes run from 27 to 104 bytes, so some need one mini sector and some two. The same
        // stream name in each NODE storage checks that names are looked up within their own
        // storage.
        for (int i = 1; i <= 12; ++i)
            inner.push_back(storage(QStringLiteral("NODE%1").arg(i),
                                    {stream(QStringLiteral("DATA"), pattern(20 + i * 7, quint32(100 + i)))}));
        inner.push_back(stream(QStringLiteral("DATA"), pattern(5000, 9)));
        nodes.push_back(storage(QStringLiteral("MODEL1"), std::move(inner)));
        // A storage without children, whose entry has no tree below it.
        nodes.push_back(storage(QStringLiteral("MODEL2"), {}));
        return nodes;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    // One file, three readers: olefile and our own must give the full listing, libgsf the part
    // that its tool can show. The header fields are checked at the end.
    void independentReadersReadOurs()
    {
        const QString file = path(QStringLiteral("sample.cfb"));
        const auto nodes = sampleTree();
        QVERIFY(writeFile(file, nodes));
        const QStringList expected = expectedListing(nodes);
        QCOMPARE(olefileListing(file), expected);
        QStringList ours;
        QCOMPARE(ourListing(file, ours), S_OK);
        QCOMPARE(ours, expected);

        // libgsf's list cannot show names with spaces or outside Latin-1 reliably; compare the rest.
        // Its tool shows a storage without children as an empty file.
        QStringList ascii;
        for (const QString &line : expected) {
            // Dropped here by its full name and from the libgsf lines further down by its first
            // two letters, since the tool may show the others differently.
            if (line.contains(u"Größe"))
                continue;
            // Cuts off "S " to get the path. A storage has children if some line contains a space,
            // this path and a slash: MODEL1 does and keeps its line, MODEL2 does not and is
            // expected as an empty file.
            const QString name = line.mid(2);
            if (line.startsWith(u"S ") && !expected.join(u'\n').contains(u' ' + name + u'/'))
                ascii << QStringLiteral("F %1 0 %2").arg(name, sha1({}));
            else
                ascii << line;
        }
        // Turning an S line into an F line changes its place in the order.
        ascii.sort();
        QStringList gsf = gsfListing(file);
        gsf.removeIf([](const QString &l) { return l.contains(u"Gr"); });
        QCOMPARE(gsf, ascii);

        // Version 3, 512-byte sectors, 64-byte mini sectors, the 4,096-byte cutoff.
        const QByteArray bytes = readAll(file);
        QCOMPARE(qFromLittleEndian<std::uint16_t>(bytes.constData() + 26), 3);
        QCOMPARE(qFromLittleEndian<std::uint16_t>(bytes.constData() + 30), 9);
        QCOMPARE(qFromLittleEndian<std::uint16_t>(bytes.constData() + 32), 6);
        QCOMPARE(qFromLittleEndian<std::uint32_t>(bytes.constData() + 56), 4096u);
        // The file must end on a sector boundary, with the last sector filled up.
        QCOMPARE(bytes.size() % 512, 0);
    }

    void difatRoundTrip()
    {
        // More than 109 FAT sectors (about 7 MB) need DIFAT sectors.
        const QString file = path(QStringLiteral("difat.cfb"));
        // 8 MiB and 3 bytes take 16,385 sectors. At 128 FAT entries to a sector that needs at
        // least 129 FAT sectors, 20 more than the header can list.
        const std::vector<Node> nodes{
            stream(QStringLiteral("huge"), pattern(8 * 1024 * 1024 + 3, 77)),
            stream(QStringLiteral("small"), pattern(300, 78)),
            storage(QStringLiteral("S"), {stream(QStringLiteral("big"), pattern(9000, 79))})};
        QVERIFY(writeFile(file, nodes));
        const QByteArray bytes = readAll(file);
        // Offset 44 holds the number of FAT sectors and 72 that of DIFAT sectors. Checking them
        // proves that the file does need the path under test.
        QVERIFY(qFromLittleEndian<std::uint32_t>(bytes.constData() + 44) > 109);
        QVERIFY(qFromLittleEndian<std::uint32_t>(bytes.constData() + 72) >= 1);
        const QStringList expected = expectedListing(nodes);
        QCOMPARE(olefileListing(file), expected);
        QStringList ours;
        QCOMPARE(ourListing(file, ours), S_OK);
        QCOMPARE(ours, expected);
    }

    void redBlackTrees()
    {
        // Names of mixed length and case, so length-first and case-blind ordering both matter.
        QRandomGenerator g(2024);
        // Many of these sizes lie just below, at and just above a power of two, where a full tree
        // gets one more level.
        for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100, 127, 128, 129, 500, 1000}) {
            QStringList names;
            QSet<QString> seen;
            while (names.size() < n) {
                QString name;
                // Lengths from 1 to 6; bounded(6) gives 0 to 5.
                const int len = 1 + int(g.bounded(6));
                for (int i = 0; i < len; ++i)
                    name += QChar(g.bounded(2) ? u'a' + g.bounded(26) : u'A' + g.bounded(26));
                // Names equal but for case are skipped, because the second would replace the first
                // on creation and the file would hold fewer than n streams.
                if (seen.contains(name.toUpper()))
                    continue;
                seen.insert(name.toUpper());
                names << name;
            }
            std::vector<Node> nodes;
            for (const QString &name : names)
                nodes.push_back(stream(name, name.toLatin1()));
            const QString file = path(QStringLiteral("tree%1.cfb").arg(n));
            QVERIFY(writeFile(file, nodes));
            const RawFile f = parseRaw(readAll(file));
            QStringList inOrder;
            QString reason;
            // Entry 0 is the root, and its child link leads to the top node of the tree of its
            // children.
            const std::uint32_t top = f.entries.at(0).child;
            QVERIFY2(top < f.entries.size(), "root has no tree");
            // The top node has to be black. checkTree() does not test that itself, as it starts
            // with no red parent.
            QCOMPARE(f.entries[top].color, std::uint8_t(1));
            QVERIFY2(checkTree(f, top, false, inOrder, 0, reason) > 0, qPrintable(reason));
            QStringList sorted = names;
            std::sort(sorted.begin(), sorted.end(), formatLess);
            // The walk must give the names in the format's order. Equal lists also prove that no
            // name is missing or linked twice.
            QCOMPARE(inOrder, sorted);
        }
    }

    // Creates names that already exist, stream over stream, stream over storage and storage over
    // stream, and checks that the last one stays and that references to the replaced ones stop
    // working.
    void replaceOnCreate()
    {
        const QString file = path(QStringLiteral("replace.cfb"));
        {
            // Lives in a block of its own, so it is gone before the readers open the file.
            TStructuredStorage s;
            QVERIFY(s.CreateStorageFile(file, ModeCreate));
            StreamRef a, b;
            StorageRef st, st2;
            QVERIFY(s.CreateStream(s.RootStorage, QStringLiteral("Data"), ModeCreate, a));
            QVERIFY(s.WriteString(a, "first"));
            // Same name in another case: the format's names ignore case, so this replaces it.
            QVERIFY(s.CreateStream(s.RootStorage, QStringLiteral("DATA"), ModeCreate, b));
            QVERIFY(s.WriteString(b, "second"));
            // a still refers to the stream that "DATA" has replaced. Writing to it must fail and
            // must not reach the new stream.
            QVERIFY(!s.WriteString(a, "late"));
            QCOMPARE(s.LastResult, STG_E_REVERTED);
            // A storage replaced by a stream takes its children with it, and the other way round.
            QVERIFY(s.CreateSubStorage(QStringLiteral("Box"), ModeCreate, s.RootStorage, st));
            StreamRef c;
            QVERIFY(s.CreateStream(st, QStringLiteral("inside"), ModeCreate, c));
            QVERIFY(s.CreateStream(s.RootStorage, QStringLiteral("Box"), ModeCreate, b));
            QVERIFY(s.WriteString(b, "box"));
            // c was not replaced itself but lay in the storage that was, so it has to be cut off
            // too.
            QVERIFY(!s.WriteString(c, "orphan"));
            StorageRef again;
            // "Data" replaces the stream "DATA" and brings its own spelling: the expected listing
            // has "Data".
            QVERIFY(s.CreateSubStorage(QStringLiteral("Data"), ModeCreate, s.RootStorage, again));
            QVERIFY(s.CreateStream(again, QStringLiteral("x"), ModeCreate, c));
            QVERIFY(s.closeStorageFile());
        }
        QByteArray box;
        // WriteString puts the length before the text as four little-endian bytes, so "box" takes
        // 7 bytes. The count is given because the literal contains nulls.
        box.append("\x03\0\0\0box", 7);
        const std::vector<Node> expected{stream(QStringLiteral("Box"), box),
                                         storage(QStringLiteral("Data"), {stream(QStringLiteral("x"), {})})};
        QCOMPARE(olefileListing(file), expectedListing(expected));
        QStringList ours;
        QCOMPARE(ourListing(file, ours), S_OK);
        QCOMPARE(ours, expectedListing(expected));
    }

    // Collects files not made by our writer: the fixtures, one from libgsf and the handmade
    // version-4 file. Rows are built while the data is set up, so the files must be written here.
    void readsForeignFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("version");
        const QDir fixtures(QStringLiteral(LINQUARY_FIXTURES));
        // A fixture added to the folder gets its row by itself and has to be a version-3 file.
        for (const QString &name : fixtures.entryList({QStringLiteral("*.lqy")}, QDir::Files))
            QTest::newRow(qPrintable(name)) << fixtures.filePath(name) << 3;

        // libgsf's writer, through its command-line tool.
        const QString src = path(QStringLiteral("gsfsrc"));
        QDir().mkpath(src + QStringLiteral("/sub"));
        writeAll(src + QStringLiteral("/a.txt"), "hello");
        writeAll(src + QStringLiteral("/big.bin"), pattern(9000, 11));
        // Exactly at the cutoff, so this stream must be read from sectors of its own.
        writeAll(src + QStringLiteral("/sub/x"), pattern(4096, 12));
        const QString gsfFile = path(QStringLiteral("gsf.ole"));
        QProcess p;
        // Lets the file names be given relative to the folder, so no outer path ends up in the
        // file.
        p.setWorkingDirectory(src);
        p.start(QStringLiteral("gsf"), {QStringLiteral("createole"), gsfFile, QStringLiteral("a.txt"),
                                        QStringLiteral("big.bin"), QStringLiteral("sub")});
        p.waitForFinished();
        QTest::newRow("libgsf") << gsfFile << 3;

        // Filled by versionFourFile() but not needed here, as olefile supplies the reference.
        // versionFourContent() compares the bytes themselves.
        QByteArray big, small, inner;
        const QString v4 = path(QStringLiteral("v4.cfb"));
        writeAll(v4, versionFourFile(big, small, inner));
        QTest::newRow("version 4") << v4 << 4;
    }
    void readsForeignFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, version);
        QVERIFY(QFile::exists(file));
        const QStringList reference = olefileListing(file);
        // Guards against two empty listings passing as equal; the files used here have at least
        // three elements.
        QVERIFY(reference.size() >= 3);
        QVERIFY(reference.first() != u"olefile failed");
        QStringList ours;
        QCOMPARE(ourListing(file, ours), S_OK);
        QCOMPARE(ours, reference);
        // Opened once more with the reader directly, because the version is asked from it and not
        // from the storage class.
        std::unique_ptr<CompoundFileReader> r;
        QString why;
        QCOMPARE(CompoundFileReader::open(file, ModeOpenFile, r, why), S_OK);
        QCOMPARE(r->majorVersion(), version);
    }

    // Checks the version-4 file against the known bytes, with no other reader involved, and also
    // that the same bytes open from memory.
    void versionFourContent()
    {
        QByteArray big, small, inner;
        std::unique_ptr<CompoundFileReader> r;
        QCOMPARE(CompoundFileReader::fromBytes(versionFourFile(big, small, inner), r), S_OK);
        const QStringList expected =
            expectedListing({stream(QStringLiteral("Big"), big), stream(QStringLiteral("Small"), small),
                             storage(QStringLiteral("Sub"), {stream(QStringLiteral("Inner"), inner)})});
        // The second call makes the same file again, since its seeds are fixed, so the expected
        // listing built from the first call holds for it.
        QByteArray b2, s2, i2;
        const QString v4 = path(QStringLiteral("v4b.cfb"));
        writeAll(v4, versionFourFile(b2, s2, i2));
        QStringList ours;
        QCOMPARE(ourListing(v4, ours), S_OK);
        QCOMPARE(ours, expected);
    }

    // The damage text is the key by which damagedFiles() picks its change, so a new row needs a
    // branch there; without one the test ends in QFAIL.
    void damagedFiles_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<HRESULT>("expected");
        const HRESULT corrupt = STG_E_DOCFILECORRUPT;
        for (const char *name : {"truncated header",
                                 "byte order",
                                 "sector shift",
                                 "mini sector shift",
                                 "cutoff",
                                 "FAT count huge",
                                 "FAT count zero",
                                 "mini FAT count huge",
                                 "DIFAT count huge",
                                 "FAT sector beyond file",
                                 "DIFAT cycle",
                                 "directory start beyond file",
                                 "directory self loop",
                                 "directory chain cycle",
                                 "root type",
                                 "entry is its own child",
                                 "entry is its own left sibling",
                                 "entry is its own right sibling",
                                 "child points to root",
                                 "child points to ancestor",
                                 "entry id out of range",
                                 "unallocated entry in tree",
                                 "name length over 64",
                                 "stream chain cycle",
                                 "stream chain to free sector",
                                 "mini chain cycle",
                                 "stream size beyond file",
                                 "mini stream size beyond mini stream",
                                 "mini stream size beyond file"})
            QTest::newRow(name) << QString::fromLatin1(name) << corrupt;
        // A file that lacks the signature is no compound file at all and gets a code of its own.
        // The header cut to 300 bytes still begins with the signature and counts as corrupt.
        QTest::newRow("bad signature") << QStringLiteral("bad signature") << STG_E_FILEALREADYEXISTS;
        QTest::newRow("empty file") << QStringLiteral("empty file") << STG_E_FILEALREADYEXISTS;
        // A file cut short opens; what lies beyond the cut cannot be read.
        QTest::newRow("truncated inside stream data")
            << QStringLiteral("truncated inside stream data") << STG_E_READFAULT;
        QTest::newRow("last sector cut short") << QStringLiteral("last sector cut short") << STG_E_READFAULT;
    }
    // Writes an intact file, finds the places to change through the raw view, applies the one
    // damage named by the row and expects the whole listing to end with the given code.
    void damagedFiles()
    {
        QFETCH(QString, damage);
        QFETCH(HRESULT, expected);
        // Base: a stream in sectors, small streams, a storage, three directory sectors.
        const QString base = path(QStringLiteral("base.cfb"));
        // S holds T, and T holds a stream, so a link from T back to S forms a cycle across two
        // levels.
        std::vector<Node> nodes{storage(QStringLiteral("S"),
                                        {storage(QStringLiteral("T"), {stream(QStringLiteral("a"), "abc")})}),
                                stream(QStringLiteral("small"), pattern(100, 21))};
        // These bring the directory to 14 entries, four to a sector.
        for (int i = 0; i < 8; ++i)
            nodes.push_back(stream(QStringLiteral("s%1").arg(i), pattern(10 + i, quint32(30 + i))));
        nodes.push_back(stream(QStringLiteral("big"), pattern(10000, 22)));
        QVERIFY(writeFile(base, nodes));
        RawFile f = parseRaw(readAll(base));
        // The cycle in the directory chain has to run through several sectors to differ from the
        // self loop.
        QVERIFY(f.dirSectors.size() >= 3);
        const int big = f.find(QStringLiteral("big")), small = f.find(QStringLiteral("small"));
        const int s = f.find(QStringLiteral("S")), t = f.find(QStringLiteral("T"));
        QVERIFY(big > 0 && small > 0 && s > 0 && t > 0);
        // The rows below use the links at places 2, 5 and 10 of this chain, so its length is
        // pinned: 10,000 bytes in 512-byte sectors make 20.
        const std::vector<std::uint32_t> bigChain = f.chain(f.entries[big].start);
        QCOMPARE(bigChain.size(), size_t(20));
        // field is the byte offset within the 128-byte entry: 64 for the name's length, 66 the
        // type, 68 and 72 the siblings, 76 the child, 120 the size.
        const auto entryField = [&f](int id, int field) {
            return f.entryOffset(std::uint32_t(id)) + field;
        };

        // A reference and not a copy, so direct changes and setU32() work on the same bytes, which
        // are written out at the end.
        QByteArray &b = f.bytes;
        if (damage == u"truncated header")
            b.truncate(300);
        else if (damage == u"bad signature")
            b[0] = 'X';
        else if (damage == u"empty file")
            b.clear();
        else if (damage == u"byte order")
            b[28] = 0;
        else if (damage == u"sector shift")
            b[30] = 12;
        else if (damage == u"mini sector shift")
            b[32] = 7;
        else if (damage == u"cutoff")
            f.setU32(56, 8192);
        else if (damage == u"FAT count huge")
            f.setU32(44, 0xFFFFFFFFu);
        else if (damage == u"FAT count zero")
            f.setU32(44, 0);
        else if (damage == u"mini FAT count huge")
            f.setU32(64, 0x7FFFFFFFu);
        else if (damage == u"DIFAT count huge")
            f.setU32(72, 0xFFFFFFF0u);
        else if (damage == u"FAT sector beyond file")
            f.setU32(76, 0x00FFFFFFu);
        else if (damage == u"DIFAT cycle") {
            // More FAT sectors than the header lists, found through a DIFAT sector that links to itself;
            // the file is padded so the count itself is plausible.
            const std::uint32_t d = bigChain[0];
            // Space for the additional FAT sectors that the count below claims.
            b.append(QByteArray(300 * 512, '\0'));
            // 109 from the header and 127 from one DIFAT sector leave one still to be found, so
            // the reader has to follow the link to a next DIFAT sector.
            f.setU32(44, 109 + 127 + 1);
            // The first sector of the big stream is put to use as the DIFAT sector.
            f.setU32(68, d);
            f.setU32(72, 2);
            // The last of the sector's 128 slots is the link to the next DIFAT sector, and here it
            // names the sector itself.
            f.setU32(f.sectorOffset(d) + 4 * 127, d);
        } else if (damage == u"directory start beyond file")
            f.setU32(48, 0x7FFFFFF0u);
        else if (damage == u"directory self loop")
            f.setU32(f.fatOffset(f.dirSectors[0]), f.dirSectors[0]);
        else if (damage == u"directory chain cycle")
            f.setU32(f.fatOffset(f.dirSectors.back()), f.dirSectors[0]);
        else if (damage == u"root type")
            b[f.entryOffset(0) + 66] = 1;
        else if (damage == u"entry is its own child")
            f.setU32(entryField(s, 76), std::uint32_t(s));
        else if (damage == u"entry is its own left sibling")
            f.setU32(entryField(small, 68), std::uint32_t(small));
        else if (damage == u"entry is its own right sibling")
            f.setU32(entryField(small, 72), std::uint32_t(small));
        else if (damage == u"child points to root")
            f.setU32(entryField(t, 76), 0);
        else if (damage == u"child points to ancestor")
            f.setU32(entryField(t, 76), std::uint32_t(s));
        else if (damage == u"entry id out of range")
            f.setU32(entryField(t, 76), 5000);
        else if (damage == u"unallocated entry in tree")
            b[entryField(small, 66)] = 0;
        else if (damage == u"name length over 64")
            qToLittleEndian<std::uint16_t>(200, b.data() + entryField(small, 64));
        else if (damage == u"stream chain cycle")
            f.setU32(f.fatOffset(bigChain[5]), bigChain[2]);
        else if (damage == u"stream chain to free sector")
            f.setU32(f.fatOffset(bigChain[5]), FreeSect);
        else if (damage == u"mini chain cycle")
            f.setU32(f.miniFatOffset(f.entries[small].start), f.entries[small].start);
        else if (damage == u"stream size beyond file")
            f.setU32(entryField(big, 120), 0x7FFFFF00u);
        else if (damage == u"mini stream size beyond mini stream")
            f.setU32(entryField(small, 120), 4000);
        else if (damage == u"mini stream size beyond file")
            f.setU32(entryField(0, 120), 0x7FFFFFC0u);
        else if (damage == u"truncated inside stream data")
            b.truncate(f.sectorOffset(bigChain[10]) + 100);
        else if (damage == u"last sector cut short")
            b.truncate(f.sectorOffset(bigChain.back()) + 200); // 72 of its last 272 bytes lost
        else
            QFAIL("unknown damage");

        const QString file = path(QStringLiteral("damaged.cfb"));
        QVERIFY(writeAll(file, b));
        QStringList listing;
        // The error may come from opening, from the walk or from reading a stream. The row fixes
        // the code, not the step.
        QCOMPARE(ourListing(file, listing), expected);
    }

    // Mainly a test of look-up by name: 20,000 streams side by side, asked for in several orders,
    // and 2,000 storages inside one another. The number stored in a stream shows whether the right
    // one was found.
    void manyChildrenAndDeepNesting()
    {
        // Look-up by name among many siblings, ignoring case, and a deep chain of storages.
        const QString file = path(QStringLiteral("many.cfb"));
        {
            TStructuredStorage s;
            QVERIFY(s.CreateStorageFile(file, ModeCreate));
            for (int i = 0; i < 20000; ++i) {
                StreamRef st;
                QVERIFY(s.CreateStream(s.RootStorage, QStringLiteral("Item%1").arg(i), ModeCreate, st));
                QVERIFY(s.WriteInteger(st, i));
            }
            // Walks down by replacing this variable in each round; s.RootStorage itself stays as
            // it is.
            StorageRef parent = s.RootStorage;
            for (int depth = 0; depth < 2000; ++depth) {
                StorageRef sub;
                QVERIFY(s.CreateSubStorage(QStringLiteral("D"), ModeCreate, parent, sub));
                parent = sub;
            }
            QVERIFY(s.closeStorageFile());
        }
        TStructuredStorage s;
        QVERIFY(s.OpenStorageFile(file, ModeOpenFile));
        for (int i : {0, 1, 9999, 19999}) {
            StreamRef st;
            // Created as "Item" and asked for as "ITEM"; the chain of storages below is likewise
            // created with "D" and opened with "d".
            QVERIFY(s.OpenStream(s.RootStorage, QStringLiteral("ITEM%1").arg(i), ModeOpenElement, st));
            std::int32_t v = -1;
            QVERIFY(s.ReadInteger(st, v));
            QCOMPARE(v, i);
        }
        StorageRef parent = s.RootStorage;
        for (int depth = 0; depth < 2000; ++depth) {
            StorageRef sub;
            QVERIFY(s.OpenSubStorage(QStringLiteral("d"), ModeOpenElement, parent, sub));
            parent = sub;
        }
        // In turn, as a load asks (found beside the last one), backwards, past the last one, and with
        // another storage's look-up in between: every answer is the search's.
        const auto value = [&s](const QString &name) {
            // Gives -1 for a missing or unreadable stream. The stored values start at 0, so the
            // two cannot be confused.
            StreamRef st;
            std::int32_t v = -1;
            return s.OpenStream(s.RootStorage, name, ModeOpenElement, st) && s.ReadInteger(st, v) ? v : -1;
        };
        for (int i = 0; i < 20000; ++i)
            QCOMPARE(value(QStringLiteral("Item%1").arg(i)), i);
        QCOMPARE(value(QStringLiteral("Item20000")), -1);
        // Steps of seven, so the stream wanted is not next to the one found before.
        for (int i = 19999; i >= 0; i -= 7)
            QCOMPARE(value(QStringLiteral("Item%1").arg(i)), i);
        for (int i = 100; i < 110; ++i) {
            QCOMPARE(value(QStringLiteral("Item%1").arg(i)), i);
            StorageRef sub;
            QVERIFY(s.OpenSubStorage(QStringLiteral("D"), ModeOpenElement, s.RootStorage, sub));
            // A name that does not exist although its beginning does, asked for right after a
            // storage was opened: a near match must not be returned.
            QCOMPARE(value(QStringLiteral("Item%1x").arg(i)), -1);
        }
    }

    // Of two entries with one name in a storage (a damaged file) the first in the tree's walk is found,
    // also right after its neighbour was.
    void sameNameTwice()
    {
        // The builder is used because the writer could not make such a file: creating "b" there
        // would replace "B".
        cfbtest::Builder b;
        b.addStream(0, QStringLiteral("A"), "a");
        b.addStream(0, QStringLiteral("B"), "first");
        b.addStream(0, QStringLiteral("b"), "second");
        b.addStream(0, QStringLiteral("C"), "c");
        b.addStream(0, QStringLiteral("D"), "d"); // the tree's root is now the second of the two
        const QByteArray bytes = b.build().bytes;
        // Opens the bytes afresh on each call, looks the names up in turn and returns the content
        // of the last. Nothing remembered from an earlier call can influence the answer, just the
        // names before it in the list.
        const auto read = [&bytes](const QStringList &names) {
            TStructuredStorage s;
            QByteArray text;
            if (!s.openStorageBytes(bytes))
                return QByteArray("not opened");
            for (const QString &name : names) {
                StreamRef st;
                if (!s.OpenStream(s.RootStorage, name, ModeOpenElement, st))
                    return QByteArray("missing");
                text.resize(qsizetype(st->size()));
                std::uint32_t done = 0;
                st->read(text.data(), std::uint32_t(text.size()), done);
            }
            return text;
        };
        const QByteArray alone = read({QStringLiteral("B")});
        // Which of the two comes first depends on the shape of the tree, so both are accepted. The
        // lines below then require the same one after a look-up of "A" or of "C".
        QVERIFY(alone == "first" || alone == "second");
        QCOMPARE(read({QStringLiteral("A"), QStringLiteral("B")}), alone);
        QCOMPARE(read({QStringLiteral("C"), QStringLiteral("B")}), alone);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCompoundFile)
#include "tst_compoundfile.moc"
