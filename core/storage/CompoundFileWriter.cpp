// CompoundFileWriter: keeps every element and its bytes compactly until commit, then lays out the header,
// FAT, DIFAT, directory (balanced red-black trees), mini FAT, mini stream and large streams in one pass.
#include "CompoundFileWriter.h"

#include "AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace cfb;

namespace {

constexpr std::uint32_t SectorSize = 512;
constexpr std::uint32_t EntriesPerSector = SectorSize / 4;
constexpr std::uint32_t DifatPerSector = EntriesPerSector - 1;
constexpr std::uint32_t NoChunk = 0xFFFFFFFFu;
constexpr std::size_t BlockSize = std::size_t(1) << 20;
// The format's version-3 limit for one stream.
constexpr std::uint64_t MaxStreamSize = 0x7FFFFFFFull;

struct Entry
{
    std::uint64_t size = 0;
    std::uint32_t nameOffset = 0;
    std::uint32_t parent = NoStream;
    std::uint32_t firstChunk = NoChunk;
    std::uint32_t lastChunk = NoChunk;
    std::uint8_t nameLength = 0;
    std::uint8_t type = Unallocated;
    bool removed = false;
    bool hasChildren = false;
};

// A run of one stream's bytes in the arena; a stream written in one go is a single chunk.
struct Chunk
{
    std::uint64_t offset;
    std::uint32_t length;
    std::uint32_t next;
};

std::uint64_t divUp(std::uint64_t a, std::uint64_t b)
{
    return a / b + (a % b != 0);
}

} // namespace

struct CompoundFileWriter::Impl
{
    QString path;
    std::unique_ptr<AtomicFile> file;
    int lockFd = -1;
    bool open = false;

    std::vector<Entry> entries;
    std::vector<char16_t> names;
    NameIndex lookup;
    std::vector<Chunk> chunks;
    std::vector<std::unique_ptr<char[]>> blocks;
    std::uint64_t arenaEnd = 0;

    ~Impl() { close(); }

    void close()
    {
        open = false;
        file.reset(); // an uncommitted AtomicFile leaves nothing behind
        if (lockFd >= 0) {
            ::close(lockFd); // also ends the flock
            lockFd = -1;
        }
        entries = {};
        names = {};
        lookup.clear();
        chunks = {};
        decltype(blocks)().swap(blocks);
        arenaEnd = 0;
    }

    const char16_t *nameOf(const Entry &e) const { return names.data() + e.nameOffset; }

    bool alive(std::uint32_t id) const { return open && id < entries.size() && !entries[id].removed; }

    std::uint32_t find(std::uint32_t parent, QStringView name) const
    {
        const auto *n = reinterpret_cast<const char16_t *>(name.utf16());
        return lookup.find(nameKey(parent, n, name.size()), [&](std::uint32_t id) {
            const Entry &e = entries[id];
            return !e.removed && e.parent == parent && sameName(nameOf(e), e.nameLength, n, name.size());
        });
    }

    // Descendants of a replaced storage go with it; they come after it in creation order.
    void removeSubtree(std::uint32_t id)
    {
        entries[id].removed = true;
        if (!entries[id].hasChildren)
            return;
        for (std::size_t i = id + 1; i < entries.size(); ++i) {
            Entry &e = entries[i];
            if (!e.removed && entries[e.parent].removed)
                e.removed = true;
        }
    }

    HRESULT add(std::uint32_t parent, QStringView name, EntryType type, std::uint32_t &id)
    {
        if (entries.size() >= std::size_t(MaxRegSect) / 2)
            return STG_E_MEDIUMFULL;
        const auto *n = reinterpret_cast<const char16_t *>(name.utf16());
        const std::uint64_t key = nameKey(parent, n, name.size());
        const std::uint32_t old = find(parent, name);
        Entry e;
        e.nameOffset = std::uint32_t(names.size());
        e.nameLength = std::uint8_t(name.size());
        e.parent = parent;
        e.type = type;
        names.insert(names.end(), n, n + name.size());
        id = std::uint32_t(entries.size());
        entries.push_back(e);
        entries[parent].hasChildren = true;
        if (old != NoStream) {
            removeSubtree(old);
            lookup.replace(key, old, id);
            return S_OK;
        }
        lookup.insert(key, id);
        return S_OK;
    }

    HRESULT append(std::uint32_t id, const char *data, std::uint32_t length, std::uint32_t &done)
    {
        done = 0;
        Entry &e = entries[id];
        if (e.size + length > MaxStreamSize)
            return STG_E_MEDIUMFULL;
        while (done < length) {
            const std::size_t inBlock = std::size_t(arenaEnd % BlockSize);
            if (inBlock == 0 && arenaEnd / BlockSize == blocks.size())
                blocks.push_back(std::make_unique<char[]>(BlockSize));
            const std::uint32_t n = std::uint32_t(std::min<std::size_t>(length - done, BlockSize - inBlock));
            std::memcpy(blocks[std::size_t(arenaEnd / BlockSize)].get() + inBlock, data + done, n);
            if (e.lastChunk != NoChunk &&
                chunks[e.lastChunk].offset + chunks[e.lastChunk].length == arenaEnd &&
                chunks[e.lastChunk].length <= 0xFFFFFFFFu - n) {
                chunks[e.lastChunk].length += n;
            } else {
                if (chunks.size() >= NoChunk)
                    return STG_E_MEDIUMFULL;
                chunks.push_back({arenaEnd, n, NoChunk});
                const auto c = std::uint32_t(chunks.size() - 1);
                if (e.lastChunk == NoChunk)
                    e.firstChunk = c;
                else
                    chunks[e.lastChunk].next = c;
                e.lastChunk = c;
            }
            arenaEnd += n;
            done += n;
            e.size += n;
        }
        return S_OK;
    }

    HRESULT commit(QString &errorText);
};

namespace {

class WriterStorage final : public CompoundStorage
{
public:
    WriterStorage(std::shared_ptr<CompoundFileWriter::Impl> file, std::uint32_t id)
        : m_file(std::move(file))
        , m_id(id)
    {}

    HRESULT createStorage(QStringView name, std::uint32_t mode, StorageRef &out) override;
    HRESULT createStream(QStringView name, std::uint32_t mode, StreamRef &out) override;
    HRESULT openStorage(QStringView name, std::uint32_t mode, StorageRef &out) override;
    HRESULT openStream(QStringView name, std::uint32_t mode, StreamRef &out) override;
    HRESULT elements(std::vector<CompoundElement> &out) const override;

private:
    // A new storage or stream below this one (replacing one of that name).
    template<typename Element, typename Ref> HRESULT create(QStringView name, EntryType type, Ref &out);
    // The child of that name and type: S_OK with its id, or why there is none.
    HRESULT find(QStringView name, EntryType type, std::uint32_t &id) const;

    std::shared_ptr<CompoundFileWriter::Impl> m_file;
    std::uint32_t m_id;
};

class WriterStream final : public CompoundStream
{
public:
    WriterStream(std::shared_ptr<CompoundFileWriter::Impl> file, std::uint32_t id)
        : m_file(std::move(file))
        , m_id(id)
    {}

    HRESULT read(void *, std::uint32_t, std::uint32_t &done) override
    {
        done = 0;
        return m_file->alive(m_id) ? STG_E_ACCESSDENIED : STG_E_REVERTED;
    }
    HRESULT write(const void *buffer, std::uint32_t length, std::uint32_t &done) override
    {
        done = 0;
        if (!m_file->alive(m_id))
            return STG_E_REVERTED;
        if (length > 0 && !buffer)
            return STG_E_INVALIDPOINTER;
        return m_file->append(m_id, static_cast<const char *>(buffer), length, done);
    }
    std::uint64_t size() const override { return m_file->alive(m_id) ? m_file->entries[m_id].size : 0; }
    std::uint64_t position() const override { return size(); }

private:
    std::shared_ptr<CompoundFileWriter::Impl> m_file;
    std::uint32_t m_id;
};

template<typename Element, typename Ref>
HRESULT WriterStorage::create(QStringView name, EntryType type, Ref &out)
{
    out.reset();
    if (!m_file->alive(m_id))
        return STG_E_REVERTED;
    if (const HRESULT hr = checkName(name); Failed(hr))
        return hr;
    std::uint32_t id = 0;
    if (const HRESULT hr = m_file->add(m_id, name, type, id); Failed(hr))
        return hr;
    out = std::make_shared<Element>(m_file, id);
    return S_OK;
}

HRESULT WriterStorage::createStorage(QStringView name, std::uint32_t, StorageRef &out)
{
    return create<WriterStorage>(name, StorageType, out);
}

HRESULT WriterStorage::createStream(QStringView name, std::uint32_t, StreamRef &out)
{
    return create<WriterStream>(name, StreamType, out);
}

HRESULT WriterStorage::find(QStringView name, EntryType type, std::uint32_t &id) const
{
    if (!m_file->alive(m_id))
        return STG_E_REVERTED;
    if (const HRESULT hr = checkName(name); Failed(hr))
        return hr;
    id = m_file->find(m_id, name);
    if (id == NoStream || m_file->entries[id].type != type)
        return STG_E_FILENOTFOUND;
    return S_OK;
}

HRESULT WriterStorage::openStorage(QStringView name, std::uint32_t, StorageRef &out)
{
    out.reset();
    std::uint32_t id = 0;
    if (const HRESULT hr = find(name, StorageType, id); Failed(hr))
        return hr;
    out = std::make_shared<WriterStorage>(m_file, id);
    return S_OK;
}

HRESULT WriterStorage::openStream(QStringView name, std::uint32_t, StreamRef &out)
{
    // The file is open for writing only: what was written cannot be read back before the commit.
    out.reset();
    std::uint32_t id = 0;
    if (const HRESULT hr = find(name, StreamType, id); Failed(hr))
        return hr;
    return STG_E_ACCESSDENIED;
}

HRESULT WriterStorage::elements(std::vector<CompoundElement> &out) const
{
    out.clear();
    if (!m_file->alive(m_id))
        return STG_E_REVERTED;
    std::vector<std::uint32_t> ids;
    for (std::size_t i = m_id + 1; i < m_file->entries.size(); ++i) {
        const Entry &e = m_file->entries[i];
        if (!e.removed && e.parent == m_id)
            ids.push_back(std::uint32_t(i));
    }
    const auto &f = *m_file;
    std::sort(ids.begin(), ids.end(), [&f](std::uint32_t a, std::uint32_t b) {
        const Entry &x = f.entries[a];
        const Entry &y = f.entries[b];
        return compareNames(f.nameOf(x), x.nameLength, f.nameOf(y), y.nameLength) < 0;
    });
    for (std::uint32_t i : ids) {
        const Entry &e = f.entries[i];
        out.push_back({QString(reinterpret_cast<const QChar *>(f.nameOf(e)), e.nameLength),
                       e.type == StorageType, e.size});
    }
    return S_OK;
}

// Buffered, counted output into the save file; remembers the first failure with its errno.
class Output
{
public:
    explicit Output(AtomicFile &file)
        : m_file(file)
    {
        m_buffer.reserve(BufferSize);
    }

    void put(const void *data, std::size_t length)
    {
        const char *p = static_cast<const char *>(data);
        while (length > 0 && m_error == 0) {
            const std::size_t n = std::min(length, BufferSize - m_buffer.size());
            m_buffer.insert(m_buffer.end(), p, p + n);
            p += n;
            length -= n;
            if (m_buffer.size() == BufferSize)
                flush();
        }
    }
    void putU32(std::uint32_t v)
    {
        char b[4];
        qToLittleEndian<std::uint32_t>(v, b);
        put(b, 4);
    }
    void putU16(std::uint16_t v)
    {
        char b[2];
        qToLittleEndian<std::uint16_t>(v, b);
        put(b, 2);
    }
    void zeros(std::size_t length)
    {
        static const char z[512] = {};
        while (length > 0) {
            const std::size_t n = std::min(length, sizeof z);
            put(z, n);
            length -= n;
        }
    }
    void flush()
    {
        if (m_error != 0 || m_buffer.empty())
            return;
        if (!m_file.write(m_buffer.data(), qint64(m_buffer.size())))
            m_error = m_file.error();
        m_buffer.clear();
    }
    int error() const { return m_error; }

private:
    static constexpr std::size_t BufferSize = std::size_t(1) << 20;
    AtomicFile &m_file;
    std::vector<char> m_buffer;
    int m_error = 0;
};

} // namespace

HRESULT CompoundFileWriter::Impl::commit(QString &errorText)
{
    const auto n = std::uint32_t(entries.size());

    // Live entries get directory ids in creation order; the root is 0.
    std::vector<std::uint32_t> newId(n, NoStream);
    std::vector<std::uint32_t> oldOf;
    oldOf.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const Entry &e = entries[i];
        if (i == 0 || (!e.removed && newId[e.parent] != NoStream)) {
            newId[i] = std::uint32_t(oldOf.size());
            oldOf.push_back(i);
        }
    }
    const auto live = std::uint32_t(oldOf.size());

    // Children of each storage, grouped by parent (counting sort).
    std::vector<std::uint32_t> first(std::size_t(live) + 1, 0);
    for (std::uint32_t k = 1; k < live; ++k)
        ++first[newId[entries[oldOf[k]].parent] + 1];
    for (std::uint32_t p = 0; p < live; ++p)
        first[p + 1] += first[p];
    std::vector<std::uint32_t> kids(live > 0 ? live - 1 : 0);
    {
        std::vector<std::uint32_t> cursor(first.begin(), first.end() - 1);
        for (std::uint32_t k = 1; k < live; ++k)
            kids[cursor[newId[entries[oldOf[k]].parent]]++] = k;
    }
    newId = {};

    // Each sibling group sorted in the format's order and hung as a perfectly balanced tree: all levels
    // full but the deepest, whose nodes are red, so every path has the same number of black nodes.
    std::vector<std::uint32_t> left(live, NoStream), right(live, NoStream), child(live, NoStream);
    std::vector<std::uint8_t> color(live, Black);
    const auto less = [this, &oldOf](std::uint32_t a, std::uint32_t b) {
        const Entry &x = entries[oldOf[a]];
        const Entry &y = entries[oldOf[b]];
        return compareNames(nameOf(x), x.nameLength, nameOf(y), y.nameLength) < 0;
    };
    struct Range
    {
        std::uint32_t lo, hi, depth, parent;
        bool isLeft;
    };
    std::vector<Range> todo;
    for (std::uint32_t p = 0; p < live; ++p) {
        const std::uint32_t lo = first[p], hi = first[p + 1];
        if (lo == hi)
            continue;
        // Notebooks create their children in the format's order already ("NODE9" before "NODE10"):
        // one linear check then saves the n log n sort.
        if (!std::is_sorted(kids.begin() + lo, kids.begin() + hi, less))
            std::sort(kids.begin() + lo, kids.begin() + hi, less);
        std::uint32_t redDepth = 0;
        while ((std::uint64_t(2) << redDepth) <= hi - lo)
            ++redDepth;
        todo.push_back({lo, hi, 0, NoStream, false});
        while (!todo.empty()) {
            const Range r = todo.back();
            todo.pop_back();
            const std::uint32_t mid = r.lo + (r.hi - r.lo) / 2;
            const std::uint32_t node = kids[mid];
            color[node] = (r.depth == redDepth && r.depth > 0) ? Red : Black;
            if (r.parent == NoStream)
                child[p] = node;
            else
                (r.isLeft ? left : right)[r.parent] = node;
            if (r.lo < mid)
                todo.push_back({r.lo, mid, r.depth + 1, node, true});
            if (mid + 1 < r.hi)
                todo.push_back({mid + 1, r.hi, r.depth + 1, node, false});
        }
    }
    first = {};
    kids = {};

    // Stream placement: small streams in the mini stream, the rest in their own sector runs.
    std::vector<std::uint32_t> start(live, 0);
    std::uint64_t miniSectors = 0, bigSectors = 0;
    for (std::uint32_t k = 1; k < live; ++k) {
        const Entry &e = entries[oldOf[k]];
        if (e.type != StreamType)
            continue;
        if (e.size == 0) {
            start[k] = EndOfChain;
        } else if (e.size < MiniStreamCutoff) {
            start[k] = std::uint32_t(miniSectors);
            miniSectors += divUp(e.size, MiniSectorSize);
        } else {
            start[k] = std::uint32_t(bigSectors);
            bigSectors += divUp(e.size, SectorSize);
        }
        if (miniSectors >= MaxRegSect || bigSectors >= MaxRegSect)
            return STG_E_MEDIUMFULL;
    }
    const std::uint64_t miniStreamBytes = miniSectors * MiniSectorSize;
    const std::uint64_t miniStreamSectors = divUp(miniStreamBytes, SectorSize);
    const std::uint64_t miniFatSectors = divUp(miniSectors, EntriesPerSector);
    const std::uint64_t dirSectors = divUp(live, SectorSize / DirEntrySize);
    const std::uint64_t other = dirSectors + miniFatSectors + miniStreamSectors + bigSectors;
    std::uint64_t fatSectors = 1, difatSectors = 0;
    for (;;) {
        const std::uint64_t f = divUp(fatSectors + difatSectors + other, EntriesPerSector);
        const std::uint64_t x = f > HeaderDifatEntries ? divUp(f - HeaderDifatEntries, DifatPerSector) : 0;
        if (f == fatSectors && x == difatSectors)
            break;
        fatSectors = std::max(f, fatSectors);
        difatSectors = std::max(x, difatSectors);
    }
    const std::uint64_t totalSectors = fatSectors + difatSectors + other;
    if (totalSectors >= MaxRegSect)
        return STG_E_MEDIUMFULL;
    const auto difatStart = std::uint32_t(fatSectors);
    const auto dirStart = std::uint32_t(difatStart + difatSectors);
    const auto miniFatStart = std::uint32_t(dirStart + dirSectors);
    const auto miniStreamStart = std::uint32_t(miniFatStart + miniFatSectors);
    const auto bigStart = std::uint32_t(miniStreamStart + miniStreamSectors);

    std::vector<std::uint32_t> fat(std::size_t(fatSectors * EntriesPerSector), FreeSect);
    const auto chain = [&fat](std::uint32_t s, std::uint64_t count) {
        for (std::uint64_t i = 0; i + 1 < count; ++i)
            fat[s + i] = std::uint32_t(s + i + 1);
        if (count > 0)
            fat[s + count - 1] = EndOfChain;
    };
    for (std::uint32_t i = 0; i < fatSectors; ++i)
        fat[i] = FatSect;
    for (std::uint32_t i = 0; i < difatSectors; ++i)
        fat[difatStart + i] = DifSect;
    chain(dirStart, dirSectors);
    chain(miniFatStart, miniFatSectors);
    chain(miniStreamStart, miniStreamSectors);
    for (std::uint32_t k = 1; k < live; ++k) {
        const Entry &e = entries[oldOf[k]];
        if (e.type == StreamType && e.size >= MiniStreamCutoff) {
            start[k] += bigStart;
            chain(start[k], divUp(e.size, SectorSize));
        }
    }

    Output out(*file);

    // Header.
    out.put(Signature, 8);
    out.zeros(16);
    out.putU16(0x003E);
    out.putU16(3);
    out.putU16(0xFFFE);
    out.putU16(9);
    out.putU16(6);
    out.zeros(6);
    out.putU32(0); // directory sectors: not used in version 3
    out.putU32(std::uint32_t(fatSectors));
    out.putU32(dirStart);
    out.putU32(0); // transaction signature
    out.putU32(MiniStreamCutoff);
    out.putU32(miniFatSectors > 0 ? miniFatStart : EndOfChain);
    out.putU32(std::uint32_t(miniFatSectors));
    out.putU32(difatSectors > 0 ? difatStart : EndOfChain);
    out.putU32(std::uint32_t(difatSectors));
    for (std::uint32_t i = 0; i < HeaderDifatEntries; ++i)
        out.putU32(i < fatSectors ? i : FreeSect);

    // FAT, then DIFAT.
    for (std::uint32_t v : fat)
        out.putU32(v);
    fat = {};
    for (std::uint32_t j = 0; j < difatSectors; ++j) {
        for (std::uint32_t i = 0; i < DifatPerSector; ++i) {
            const std::uint64_t f = HeaderDifatEntries + std::uint64_t(j) * DifatPerSector + i;
            out.putU32(f < fatSectors ? std::uint32_t(f) : FreeSect);
        }
        out.putU32(j + 1 < difatSectors ? difatStart + j + 1 : EndOfChain);
    }

    // Directory.
    for (std::uint32_t k = 0; k < live; ++k) {
        const Entry &e = entries[oldOf[k]];
        const char16_t *name = nameOf(e);
        static const char16_t rootName[] = u"Root Entry";
        qsizetype length = e.nameLength;
        if (k == 0) {
            name = rootName;
            length = 10;
        }
        for (qsizetype i = 0; i < length; ++i)
            out.putU16(name[i]);
        out.zeros(std::size_t(64 - 2 * length));
        out.putU16(std::uint16_t(2 * (length + 1)));
        const std::uint8_t typeColor[2] = {k == 0 ? std::uint8_t(RootType) : e.type, color[k]};
        out.put(typeColor, 2);
        out.putU32(left[k]);
        out.putU32(right[k]);
        out.putU32(child[k]);
        out.zeros(16 + 4 + 8 + 8); // class id, state bits, creation and modification times
        if (k == 0) {
            out.putU32(miniSectors > 0 ? miniStreamStart : EndOfChain);
            out.putU32(std::uint32_t(miniStreamBytes));
        } else {
            out.putU32(e.type == StreamType ? start[k] : 0);
            out.putU32(std::uint32_t(e.size));
        }
        out.putU32(0);
    }
    for (std::uint64_t k = live; k < dirSectors * (SectorSize / DirEntrySize); ++k) {
        out.zeros(66);
        out.zeros(2);
        out.putU32(NoStream);
        out.putU32(NoStream);
        out.putU32(NoStream);
        out.zeros(DirEntrySize - 80);
    }
    left = {};
    right = {};
    child = {};
    color = {};

    // Mini FAT, mini stream, large streams: the same order as placed above.
    for (std::uint32_t k = 1; k < live; ++k) {
        const Entry &e = entries[oldOf[k]];
        if (e.type == StreamType && e.size > 0 && e.size < MiniStreamCutoff) {
            const std::uint64_t count = divUp(e.size, MiniSectorSize);
            for (std::uint64_t i = 0; i + 1 < count; ++i)
                out.putU32(std::uint32_t(start[k] + i + 1));
            out.putU32(EndOfChain);
        }
    }
    for (std::uint64_t i = miniSectors; i < miniFatSectors * EntriesPerSector; ++i)
        out.putU32(FreeSect);

    const auto writeData = [this, &out](const Entry &e, std::uint32_t unit) {
        for (std::uint32_t c = e.firstChunk; c != NoChunk; c = chunks[c].next) {
            std::uint64_t offset = chunks[c].offset;
            std::uint64_t remaining = chunks[c].length;
            while (remaining > 0) {
                const std::size_t inBlock = std::size_t(offset % BlockSize);
                const std::size_t count =
                    std::size_t(std::min<std::uint64_t>(remaining, BlockSize - inBlock));
                out.put(blocks[std::size_t(offset / BlockSize)].get() + inBlock, count);
                offset += count;
                remaining -= count;
            }
        }
        out.zeros(std::size_t((unit - e.size % unit) % unit));
    };
    for (std::uint32_t k = 1; k < live; ++k) {
        const Entry &e = entries[oldOf[k]];
        if (e.type == StreamType && e.size > 0 && e.size < MiniStreamCutoff)
            writeData(e, MiniSectorSize);
    }
    out.zeros(std::size_t(miniStreamSectors * SectorSize - miniStreamBytes));
    for (std::uint32_t k = 1; k < live; ++k) {
        const Entry &e = entries[oldOf[k]];
        if (e.type == StreamType && e.size >= MiniStreamCutoff)
            writeData(e, SectorSize);
    }
    out.flush();

    if (out.error() != 0) {
        errorText = file->errorString();
        return resultFromErrno(out.error(), STG_E_WRITEFAULT);
    }
    if (!file->commit()) {
        errorText = file->errorString();
        return resultFromErrno(file->error(), STG_E_WRITEFAULT);
    }
    return S_OK;
}

CompoundFileWriter::CompoundFileWriter()
    : d(std::make_shared<Impl>())
{}

CompoundFileWriter::~CompoundFileWriter()
{
    discard();
}

HRESULT CompoundFileWriter::create(const QString &path, std::uint32_t mode,
                                   std::unique_ptr<CompoundFileWriter> &out, QString &errorText)
{
    out.reset();
    errorText.clear();
    if (path.isEmpty())
        return STG_E_INVALIDNAME;
    if ((mode & 3) != STGM_WRITE && (mode & 3) != STGM_READWRITE)
        return STG_E_INVALIDFLAG;

    const QByteArray native = QFile::encodeName(path);
    const auto fail = [&errorText](int error, HRESULT fallback) {
        errorText = QString::fromLocal8Bit(std::strerror(error));
        return resultFromErrno(error, fallback);
    };
    struct stat st = {};
    const bool exists = ::stat(native.constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        return fail(errno, STG_E_ACCESSDENIED);
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return fail(EISDIR, STG_E_ACCESSDENIED);
        if (!(mode & STGM_CREATE)) {
            errorText = QStringLiteral("The file exists already.");
            return STG_E_FILEALREADYEXISTS;
        }
        if (::access(native.constData(), W_OK) != 0)
            return fail(errno, STG_E_ACCESSDENIED);
    } else {
        const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
        struct stat ds = {};
        if (::stat(dir.constData(), &ds) != 0) {
            const int error = errno;
            const HRESULT hr = fail(error, STG_E_PATHNOTFOUND);
            return error == ENOENT ? STG_E_PATHNOTFOUND : hr;
        }
        if (!S_ISDIR(ds.st_mode))
            return fail(ENOTDIR, STG_E_PATHNOTFOUND);
    }

    std::unique_ptr<CompoundFileWriter> w(new CompoundFileWriter);
    Impl &d = *w->d;
    d.path = path;
    if (exists) {
        // Readers and writers of the old file take the same lock; it holds until the commit.
        int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0 && errno == EACCES)
            fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                const int error = errno;
                ::close(fd);
                if (error == EWOULDBLOCK) {
                    errorText = QStringLiteral("The file is in use by another program.");
                    return STG_E_SHAREVIOLATION;
                }
                return fail(error, STG_E_LOCKVIOLATION);
            }
            d.lockFd = fd;
        }
    }
    d.file = std::make_unique<AtomicFile>();
    if (!d.file->open(path)) {
        errorText = d.file->errorString();
        return resultFromErrno(d.file->error(), STG_E_ACCESSDENIED);
    }
    d.entries.push_back(Entry{});
    d.entries[0].type = RootType;
    d.open = true;
    out = std::move(w);
    return S_OK;
}

StorageRef CompoundFileWriter::root() const
{
    if (!d->open)
        return {};
    return std::make_shared<WriterStorage>(d, 0);
}

HRESULT CompoundFileWriter::commit(QString &errorText)
{
    errorText.clear();
    if (!d->open)
        return STG_E_REVERTED;
    const HRESULT hr = d->commit(errorText);
    d->close();
    return hr;
}

void CompoundFileWriter::discard()
{
    d->close();
}

bool CompoundFileWriter::isOpen() const
{
    return d->open;
}
