// CompoundFileReader: reads the file with pread (never a mapping: a file cut short by another program
// must not kill us with SIGBUS), checks the header against its size, loads the FAT through the DIFAT,
// copies the directory and walks it once without recursion into a case-insensitive hash, and reads
// streams on demand. Sectors beyond the end of the file read as missing data, not as a broken structure.
#include "CompoundFileReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace cfb;

ByteSource::~ByteSource() = default;

namespace {

std::uint64_t divUp(std::uint64_t a, std::uint64_t b)
{
    return a / b + (a % b != 0);
}

// pread through a few cached blocks: a notebook is read mostly in file order, a small stream at a time,
// so one read serves hundreds of streams.
class FileSource final : public ByteSource
{
public:
    FileSource(int fd, std::uint64_t size)
        : m_fd(fd)
        , m_size(size)
    {}
    ~FileSource() override { ::close(m_fd); }
    Q_DISABLE_COPY_MOVE(FileSource)

    std::uint64_t size() const override { return m_size; }
    bool read(std::uint64_t offset, void *out, std::size_t length) const override
    {
        if (length >= BlockSize)
            return readDirect(offset, out, length);
        auto *p = static_cast<char *>(out);
        while (length > 0) {
            const Block *block = blockAt(offset / BlockSize);
            const std::size_t within = std::size_t(offset % BlockSize);
            if (!block || within >= block->length)
                return false; // the file ends (or ended when the block was read) before
            const std::size_t n = std::min(length, block->length - within);
            std::memcpy(p, block->bytes.get() + within, n);
            p += n;
            offset += n;
            length -= n;
        }
        return true;
    }

private:
    static constexpr std::size_t BlockSize = 256 * 1024;
    static constexpr int Blocks = 4;
    struct Block
    {
        std::unique_ptr<char[]> bytes;
        std::uint64_t index = std::numeric_limits<std::uint64_t>::max();
        std::size_t length = 0;
        std::uint64_t used = 0;
    };

    // Up to length bytes from offset; how many arrived, or -1 on an error.
    qint64 readSome(std::uint64_t offset, char *p, std::size_t length) const
    {
        std::size_t got = 0;
        while (got < length) {
            if (offset + got > std::uint64_t(std::numeric_limits<off_t>::max()))
                break;
            const ssize_t n =
                ::pread(m_fd, p + got, std::min<std::size_t>(length - got, std::size_t(1) << 30),
                        off_t(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            got += std::size_t(n);
        }
        return qint64(got);
    }
    bool readDirect(std::uint64_t offset, void *out, std::size_t length) const
    {
        return readSome(offset, static_cast<char *>(out), length) == qint64(length);
    }
    const Block *blockAt(std::uint64_t index) const
    {
        Block *victim = &m_blocks[0];
        for (Block &b : m_blocks) {
            if (b.index == index) {
                b.used = ++m_clock;
                return &b;
            }
            if (b.used < victim->used)
                victim = &b;
        }
        if (!victim->bytes)
            victim->bytes = std::make_unique<char[]>(BlockSize);
        const qint64 n = readSome(index * BlockSize, victim->bytes.get(), BlockSize);
        if (n < 0) {
            victim->index = std::numeric_limits<std::uint64_t>::max();
            return nullptr;
        }
        victim->index = index;
        victim->length = std::size_t(n);
        victim->used = ++m_clock;
        return victim;
    }

    int m_fd;
    std::uint64_t m_size;
    mutable Block m_blocks[Blocks];
    mutable std::uint64_t m_clock = 0;
};

class MemorySource final : public ByteSource
{
public:
    explicit MemorySource(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {}
    std::uint64_t size() const override { return std::uint64_t(m_bytes.size()); }
    bool read(std::uint64_t offset, void *out, std::size_t length) const override
    {
        if (offset > size() || length > size() - offset)
            return false;
        if (length > 0)
            std::memcpy(out, m_bytes.constData() + offset, length);
        return true;
    }

private:
    QByteArray m_bytes;
};

// Visited marks for one chain walk at a time: a mark is the walk's number, so nothing is cleared.
class VisitedSet
{
public:
    void resize(std::size_t n) { m_marks.assign(n, 0); }
    void beginWalk()
    {
        if (++m_walk == 0) {
            std::fill(m_marks.begin(), m_marks.end(), 0);
            m_walk = 1;
        }
    }
    // False when s was seen already in this walk.
    bool visit(std::uint32_t s)
    {
        if (m_marks[s] == m_walk)
            return false;
        m_marks[s] = m_walk;
        return true;
    }

private:
    std::vector<std::uint32_t> m_marks;
    std::uint32_t m_walk = 0;
};

std::uint32_t le32(const unsigned char *p)
{
    return qFromLittleEndian<std::uint32_t>(p);
}

} // namespace

struct CompoundFileReader::Impl
{
    std::unique_ptr<ByteSource> source;
    std::uint64_t size = 0;
    bool open = false;
    bool dirCut = false; // the directory does

    unsigned char header[HeaderSize] = {};
    int major = 3;
    std::uint32_t sectorSize = 512;
    std::uint64_t sectorCount = 0; // sectors that begin inside the file
    std::vector<std::uint32_t> fatSectors;
    std::vector<std::uint32_t> fat;
    std::vector<std::uint32_t> miniFat;
    std::vector<std::uint32_t> dirChain;
    std::unique_ptr<unsigned char[]> directory; // a copy of the directory sectors that are in the file
    std::vector<std::uint32_t> miniChain;
    std::uint64_t miniLimit = 0; // mini sectors that both the mini FAT and the mini stream cover
    std::uint32_t entryCount = 0;
    std::vector<std::uint32_t> parentOf; // NoStream for entries outside the tree
    // The entries of the tree grouped by parent (children[childStart[p]] up to childStart[p + 1]), each
    // group sorted by nameKey and, within a key, in the order the tree was walked. A load opens the
    // elements of one storage after another, so its look-ups stay in a small part of memory.
    struct Child
    {
        std::uint64_t key;
        std::uint32_t id;
    };
    std::vector<std::uint32_t> childStart;
    std::vector<Child> children;
    // No two entries of one storage share a key, so a name found is the only one of its storage.
    bool keysUnique = true;
    // The entry found last in a storage, by storage number modulo the size (parent << 32 | entry). A
    // load asks for NODE0, NODE1, ... of a storage in turn and writers lay siblings out in that order,
    // so the next one is usually the next entry: found there without the binary search, which in a
    // group of a million misses the cache at nearly every step. Only a hint, checked before use.
    static constexpr std::size_t Fingers = 16;
    static constexpr std::uint64_t NoHint = ~std::uint64_t(0); // no storage has that number
    mutable std::atomic<std::uint64_t> fingers[Fingers] = {NoHint, NoHint, NoHint, NoHint, NoHint, NoHint,
                                                           NoHint, NoHint, NoHint, NoHint, NoHint, NoHint,
                                                           NoHint, NoHint, NoHint, NoHint};
    VisitedSet visited;
    VisitedSet miniVisited;

    ~Impl() { close(); }

    void close()
    {
        open = false;
        source.reset(); // closes the file, which ends the lock
        fatSectors = {};
        fat = {};
        miniFat = {};
        dirChain = {};
        directory.reset();
        miniChain = {};
        parentOf = {};
        childStart = {};
        children = {};
        keysUnique = true;
        for (auto &f : fingers)
            f.store(NoHint, std::memory_order_relaxed);
        visited = {};
        miniVisited = {};
    }

    std::uint32_t u32(std::uint32_t offset) const { return le32(header + offset); }
    std::uint16_t u16(std::uint32_t offset) const
    {
        return qFromLittleEndian<std::uint16_t>(header + offset);
    }
    std::uint64_t sectorOffset(std::uint32_t s) const { return (std::uint64_t(s) + 1) * sectorSize; }
    bool wholeSector(std::uint32_t s) const
    {
        return s < sectorCount && sectorOffset(s) + sectorSize <= size;
    }
    // Reads one whole sector; false when it is not (or no longer) all in the file.
    bool readSector(std::uint32_t s, unsigned char *out) const
    {
        return wholeSector(s) && source->read(sectorOffset(s), out, sectorSize);
    }

    // Follows a chain of table from start. With toEnd, up to the end-of-chain mark, which must be there;
    // else exactly needed links. A cycle or a special sector number where a link belongs is damage; a
    // link at or beyond limit (a sector past the end of the file) ends the chain early and marks it cut.
    HRESULT walk(const std::vector<std::uint32_t> &table, std::uint64_t limit, VisitedSet &seen,
                 std::uint32_t start, std::uint64_t needed, bool toEnd, std::vector<std::uint32_t> &out,
                 bool &cut)
    {
        out.clear();
        cut = false;
        limit = std::min<std::uint64_t>(limit, table.size());
        // A chain never holds more links than the table below limit: room for them at once.
        if (!toEnd)
            out.reserve(std::size_t(std::min(needed, limit)));
        seen.beginWalk();
        std::uint32_t s = start;
        while (toEnd ? s != EndOfChain : out.size() < needed) {
            if (s > MaxRegSect)
                return STG_E_DOCFILECORRUPT;
            if (s >= limit) {
                cut = true;
                return S_OK;
            }
            if (!seen.visit(s))
                return STG_E_DOCFILECORRUPT;
            out.push_back(s);
            s = table[s];
        }
        return S_OK;
    }

    const unsigned char *entry(std::uint32_t id) const
    {
        return directory.get() + std::size_t(id) * DirEntrySize;
    }
    static qsizetype entryName(const unsigned char *e, char16_t (&name)[32])
    {
        const std::uint16_t bytes = qFromLittleEndian<std::uint16_t>(e + 64);
        const qsizetype length = bytes >= 2 && bytes <= 64 ? bytes / 2 - 1 : 0;
        for (qsizetype i = 0; i < length; ++i)
            name[i] = qFromLittleEndian<char16_t>(e + 2 * i);
        return length;
    }
    std::uint64_t entrySize(const unsigned char *e) const
    {
        // Version 3 sizes are 32 bits; older writers left garbage in the high half.
        return major == 3 ? le32(e + 120) : qFromLittleEndian<std::uint64_t>(e + 120);
    }

    std::uint32_t find(std::uint32_t parent, QStringView name) const
    {
        if (std::size_t(parent) + 1 >= childStart.size())
            return NoStream;
        const auto *n = reinterpret_cast<const char16_t *>(name.utf16());
        std::atomic<std::uint64_t> &finger = fingers[parent % Fingers];
        if (const std::uint64_t hint = finger.load(std::memory_order_relaxed);
            keysUnique && hint >> 32 == parent) {
            const auto from = std::uint32_t(hint);
            for (std::uint32_t id = from + 1; id < entryCount && id <= from + 2; ++id) {
                if (parentOf[id] != parent)
                    continue;
                char16_t buffer[32];
                const qsizetype length = entryName(entry(id), buffer);
                if (sameName(buffer, length, n, name.size())) {
                    finger.store(hint + (id - from), std::memory_order_relaxed);
                    return id;
                }
            }
        }
        const std::uint64_t key = nameKey(parent, n, name.size());
        const auto last = children.begin() + childStart[parent + 1];
        auto it = std::lower_bound(children.begin() + childStart[parent], last, key,
                                   [](const Child &c, std::uint64_t k) { return c.key < k; });
        for (; it != last && it->key == key; ++it) {
            char16_t buffer[32];
            const qsizetype length = entryName(entry(it->id), buffer);
            if (sameName(buffer, length, n, name.size())) {
                finger.store(std::uint64_t(parent) << 32 | it->id, std::memory_order_relaxed);
                return it->id;
            }
        }
        return NoStream;
    }

    // The file's structures, stage by stage; each returns S_OK or why the file cannot be read.
    HRESULT parse();
    HRESULT readHeader();
    HRESULT readFatSectorList();
    HRESULT readFat();
    HRESULT readDirectory();
    HRESULT readMiniStreamChain();
    HRESULT readMiniFat();
    HRESULT indexTree();
};

HRESULT CompoundFileReader::Impl::parse()
{
    for (HRESULT (Impl::*stage)() :
         {&Impl::readHeader, &Impl::readFatSectorList, &Impl::readFat, &Impl::readDirectory,
          &Impl::readMiniStreamChain, &Impl::readMiniFat, &Impl::indexTree}) {
        if (const HRESULT hr = (this->*stage)(); Failed(hr))
            return hr;
    }
    open = true;
    return S_OK;
}

HRESULT CompoundFileReader::Impl::readHeader()
{
    const std::size_t have = std::size_t(std::min<std::uint64_t>(size, HeaderSize));
    if (!source->read(0, header, have))
        return STG_E_READFAULT;
    if (have < 8 || std::memcmp(header, Signature, 8) != 0)
        return STG_E_FILEALREADYEXISTS;
    if (have < HeaderSize)
        return STG_E_DOCFILECORRUPT;
    major = u16(26);
    const std::uint16_t shift = u16(30);
    if (u16(28) != 0xFFFE || !((major == 3 && shift == 9) || (major == 4 && shift == 12)) || u16(32) != 6 ||
        u32(56) != MiniStreamCutoff)
        return STG_E_DOCFILECORRUPT;
    sectorSize = 1u << shift;
    if (size < sectorSize)
        return STG_E_DOCFILECORRUPT;
    sectorCount = std::min<std::uint64_t>(divUp(size - sectorSize, sectorSize), MaxRegSect);
    // Counts first: nothing is allocated for more than the file can hold.
    const std::uint32_t fatCount = u32(44);
    if (fatCount == 0 || fatCount > sectorCount || u32(64) > sectorCount || u32(72) > sectorCount)
        return STG_E_DOCFILECORRUPT;
    visited.resize(std::size_t(sectorCount));
    return S_OK;
}

// FAT sector numbers: 109 in the header, the rest in the DIFAT chain.
HRESULT CompoundFileReader::Impl::readFatSectorList()
{
    const std::uint32_t fatCount = u32(44);
    const std::uint32_t perSector = sectorSize / 4;
    fatSectors.reserve(fatCount);
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(fatCount, HeaderDifatEntries); ++i)
        fatSectors.push_back(u32(76 + 4 * i));
    std::vector<unsigned char> buffer(sectorSize);
    visited.beginWalk();
    for (std::uint32_t s = u32(68); fatSectors.size() < fatCount;) {
        if (s >= sectorCount || !visited.visit(s) || !readSector(s, buffer.data()))
            return STG_E_DOCFILECORRUPT;
        for (std::uint32_t i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(le32(buffer.data() + 4 * i));
        s = le32(buffer.data() + 4 * (perSector - 1));
    }
    return S_OK;
}

// The FAT itself, only as far as the file has sectors: a link beyond them leads out of the file.
HRESULT CompoundFileReader::Impl::readFat()
{
    const std::uint32_t perSector = sectorSize / 4;
    fat.assign(
        std::size_t(std::min<std::uint64_t>(std::uint64_t(fatSectors.size()) * perSector, sectorCount)),
        FreeSect);
    std::vector<unsigned char> buffer(sectorSize);
    visited.beginWalk();
    for (std::size_t k = 0; k < fatSectors.size(); ++k) {
        const std::uint32_t s = fatSectors[k];
        if (s >= sectorCount || !visited.visit(s))
            return STG_E_DOCFILECORRUPT;
        const std::uint64_t firstEntry = std::uint64_t(k) * perSector;
        if (firstEntry >= fat.size())
            continue;
        if (!readSector(s, buffer.data()))
            return STG_E_DOCFILECORRUPT;
        const std::size_t n = std::size_t(std::min<std::uint64_t>(perSector, fat.size() - firstEntry));
        for (std::size_t i = 0; i < n; ++i)
            fat[std::size_t(firstEntry + i)] = le32(buffer.data() + 4 * i);
    }
    fatSectors = {};
    return S_OK;
}

// The directory chain, and a copy of its sectors that are in the file. A directory that goes on beyond
// the end of the file is a file cut short: its entries there are missing.
HRESULT CompoundFileReader::Impl::readDirectory()
{
    bool cut = false;
    if (Failed(walk(fat, sectorCount, visited, u32(48), 0, true, dirChain, cut)))
        return STG_E_DOCFILECORRUPT;
    // A partial last sector is as missing as one beyond the end.
    while (!dirChain.empty() && !wholeSector(dirChain.back())) {
        dirChain.pop_back();
        cut = true;
    }
    if (std::find_if(dirChain.begin(), dirChain.end(), [this](std::uint32_t s) { return !wholeSector(s); }) !=
        dirChain.end())
        return STG_E_DOCFILECORRUPT;
    dirCut = cut;
    if (dirChain.empty())
        return STG_E_DOCFILECORRUPT;
    const std::uint64_t entries = std::uint64_t(dirChain.size()) * (sectorSize / DirEntrySize);
    if (entries >= NoStream)
        return STG_E_DOCFILECORRUPT;
    entryCount = std::uint32_t(entries);
    // Not zeroed first: every byte is read over.
    directory.reset(new unsigned char[std::size_t(entries) * DirEntrySize]);
    // Runs of consecutive sectors in one read each.
    for (std::size_t i = 0; i < dirChain.size();) {
        std::size_t j = i + 1;
        while (j < dirChain.size() && dirChain[j] == dirChain[j - 1] + 1 && j - i < 2048)
            ++j;
        if (!source->read(sectorOffset(dirChain[i]), directory.get() + i * sectorSize, (j - i) * sectorSize))
            return STG_E_READFAULT;
        i = j;
    }
    if (entry(0)[66] != RootType)
        return STG_E_DOCFILECORRUPT;
    return S_OK;
}

// The root entry's mini stream: where the small streams live.
HRESULT CompoundFileReader::Impl::readMiniStreamChain()
{
    const unsigned char *root = entry(0);
    const std::uint64_t miniSize = entrySize(root);
    // No chain can be longer than the FAT can describe.
    if (divUp(miniSize, sectorSize) > std::uint64_t(u32(44)) * (sectorSize / 4))
        return STG_E_DOCFILECORRUPT;
    bool cut = false;
    if (Failed(walk(fat, sectorCount, visited, le32(root + 116), divUp(miniSize, sectorSize), false,
                    miniChain, cut)))
        return STG_E_DOCFILECORRUPT;
    return S_OK;
}

HRESULT CompoundFileReader::Impl::readMiniFat()
{
    const std::uint32_t perSector = sectorSize / 4;
    std::vector<std::uint32_t> sectors;
    bool cut = false;
    if (Failed(walk(fat, sectorCount, visited, u32(60), u32(64), false, sectors, cut)))
        return STG_E_DOCFILECORRUPT;
    miniFat.reserve(std::size_t(sectors.size()) * perSector);
    std::vector<unsigned char> buffer(sectorSize);
    for (std::uint32_t s : sectors) {
        if (!readSector(s, buffer.data())) {
            // The rest of the mini FAT lies beyond the end: the small streams it describes are missing.
            break;
        }
        for (std::uint32_t i = 0; i < perSector; ++i)
            miniFat.push_back(le32(buffer.data() + 4 * i));
    }
    miniLimit = std::min<std::uint64_t>(miniFat.size(), entrySize(entry(0)) / MiniSectorSize);
    miniVisited.resize(std::size_t(miniLimit));
    return S_OK;
}

// The tree, without recursion: each entry reached once, every link checked. A link into the part of the
// directory beyond the end of the file is a missing element, not damage to what is there.
HRESULT CompoundFileReader::Impl::indexTree()
{
    const unsigned char *root = entry(0);
    parentOf.assign(entryCount, NoStream);
    std::vector<bool> reached(entryCount, false);
    reached[0] = true;
    std::vector<Child> walked; // in the order of the walk
    walked.reserve(entryCount);
    struct Todo
    {
        std::uint32_t id, parent;
    };
    std::vector<Todo> todo{{le32(root + 76), 0}};
    while (!todo.empty()) {
        const Todo t = todo.back();
        todo.pop_back();
        if (t.id == NoStream)
            continue;
        if (t.id >= entryCount && dirCut && t.id <= MaxRegSect)
            continue;
        if (t.id >= entryCount || reached[t.id])
            return STG_E_DOCFILECORRUPT;
        reached[t.id] = true;
        const unsigned char *e = entry(t.id);
        const std::uint8_t type = e[66];
        const std::uint16_t nameBytes = qFromLittleEndian<std::uint16_t>(e + 64);
        if ((type != StorageType && type != StreamType) || nameBytes > 64 || nameBytes % 2 != 0)
            return STG_E_DOCFILECORRUPT;
        char16_t name[32];
        const qsizetype length = entryName(e, name);
        parentOf[t.id] = t.parent;
        walked.push_back({nameKey(t.parent, name, length), t.id});
        todo.push_back({le32(e + 68), t.parent});
        todo.push_back({le32(e + 72), t.parent});
        if (type == StorageType)
            todo.push_back({le32(e + 76), t.id});
    }
    // Grouped by parent, stably, then each group sorted by key: the first match of a look-up is the first
    // of its name in the walk, as it always was.
    childStart.assign(std::size_t(entryCount) + 1, 0);
    for (const Child &c : walked)
        ++childStart[parentOf[c.id] + 1];
    for (std::size_t p = 0; p < entryCount; ++p)
        childStart[p + 1] += childStart[p];
    children.resize(walked.size());
    std::vector<std::uint32_t> next(childStart.begin(), childStart.end() - 1);
    for (const Child &c : walked)
        children[next[parentOf[c.id]]++] = c;
    for (std::size_t p = 0; p < entryCount; ++p) {
        if (childStart[p + 1] - childStart[p] > 1)
            std::stable_sort(children.begin() + childStart[p], children.begin() + childStart[p + 1],
                             [](const Child &a, const Child &b) { return a.key < b.key; });
    }
    // Keys include the parent, so equal neighbours anywhere are two entries of one storage.
    keysUnique = std::adjacent_find(children.begin(), children.end(), [](const Child &a, const Child &b) {
                     return a.key == b.key;
                 }) == children.end();
    return S_OK;
}

namespace {

class ReaderStream final : public CompoundStream
{
public:
    ReaderStream(std::shared_ptr<CompoundFileReader::Impl> file, std::vector<std::uint32_t> units, bool mini,
                 std::uint64_t size)
        : m_file(std::move(file))
        , m_units(std::move(units))
        , m_mini(mini)
        , m_size(size)
    {}

    HRESULT read(void *buffer, std::uint32_t length, std::uint32_t &done) override
    {
        done = 0;
        if (!m_file->open)
            return STG_E_REVERTED;
        if (length > 0 && !buffer)
            return STG_E_INVALIDPOINTER;
        auto *out = static_cast<unsigned char *>(buffer);
        const std::uint64_t want = std::min<std::uint64_t>(length, m_size - m_position);
        while (done < want) {
            if (m_position < m_cacheStart || m_position >= m_cacheStart + m_cacheLength) {
                if (!fill())
                    return STG_E_READFAULT; // the file ends inside the stream, or could not be read
            }
            const std::uint64_t inCache = m_position - m_cacheStart;
            const auto n = std::uint32_t(std::min<std::uint64_t>(m_cacheLength - inCache, want - done));
            std::memcpy(out + done, m_cache + inCache, n);
            done += n;
            m_position += n;
        }
        return done == length ? S_OK : S_FALSE;
    }
    HRESULT write(const void *, std::uint32_t, std::uint32_t &done) override
    {
        done = 0;
        return m_file->open ? STG_E_ACCESSDENIED : STG_E_REVERTED;
    }
    std::uint64_t size() const override { return m_size; }
    std::uint64_t position() const override { return m_position; }

private:
    static constexpr std::uint64_t Window = 16 * 1024;
    // A notebook's streams are mostly this small: they are read into the stream object itself.
    static constexpr std::uint64_t Inline = 512;

    // The file offset of the stream's byte at position, and how many bytes from there are contiguous
    // within its unit; false beyond what the chain reaches.
    bool locate(std::uint64_t position, std::uint64_t &offset, std::uint64_t &run) const
    {
        const CompoundFileReader::Impl &f = *m_file;
        const std::uint32_t unit = m_mini ? MiniSectorSize : f.sectorSize;
        const std::uint64_t index = position / unit;
        const std::uint64_t within = position % unit;
        if (index >= m_units.size())
            return false;
        if (m_mini) {
            const std::uint64_t inMini = std::uint64_t(m_units[std::size_t(index)]) * MiniSectorSize + within;
            const std::uint64_t sector = inMini / f.sectorSize;
            if (sector >= f.miniChain.size())
                return false;
            offset = f.sectorOffset(f.miniChain[std::size_t(sector)]) + inMini % f.sectorSize;
        } else {
            offset = f.sectorOffset(m_units[std::size_t(index)]) + within;
        }
        run = unit - within;
        return true;
    }

    // Loads the bytes from the current position: a small stream whole, a large one a window at a time,
    // adjacent units in one read. False when not even the first byte could be read.
    bool fill()
    {
        // No more than the chain reaches: a stream that claims more than the file holds costs nothing.
        const std::uint64_t unit = m_mini ? MiniSectorSize : m_file->sectorSize;
        const std::uint64_t reachable = std::min<std::uint64_t>(m_size, m_units.size() * unit);
        if (m_position >= reachable)
            return false;
        const std::uint64_t total = std::min(reachable - m_position, Window);
        if (total <= Inline) {
            m_cache = m_inline;
        } else {
            if (!m_window)
                m_window = std::make_unique<unsigned char[]>(Window);
            m_cache = m_window.get();
        }
        m_cacheLength = 0;
        m_cacheStart = m_position;
        std::uint64_t got = 0;
        while (got < total) {
            std::uint64_t offset = 0, run = 0;
            if (!locate(m_position + got, offset, run))
                break;
            run = std::min(run, total - got);
            // Extend over units that follow each other in the file.
            for (;;) {
                std::uint64_t nextOffset = 0, nextRun = 0;
                if (got + run >= total || !locate(m_position + got + run, nextOffset, nextRun) ||
                    nextOffset != offset + run)
                    break;
                run += std::min(nextRun, total - got - run);
            }
            if (!m_file->source->read(offset, m_cache + got, std::size_t(run)))
                break;
            got += run;
        }
        m_cacheLength = got;
        return got > 0;
    }

    std::shared_ptr<CompoundFileReader::Impl> m_file;
    std::vector<std::uint32_t> m_units;
    bool m_mini;
    std::uint64_t m_size;
    std::uint64_t m_position = 0;
    unsigned char *m_cache = nullptr; // m_inline or m_window
    std::uint64_t m_cacheLength = 0;
    std::uint64_t m_cacheStart = 0;
    std::unique_ptr<unsigned char[]> m_window;
    unsigned char m_inline[Inline];
};

class ReaderStorage final : public CompoundStorage
{
public:
    ReaderStorage(std::shared_ptr<CompoundFileReader::Impl> file, std::uint32_t id)
        : m_file(std::move(file))
        , m_id(id)
    {}

    HRESULT createStorage(QStringView, std::uint32_t, StorageRef &out) override
    {
        out.reset();
        return m_file->open ? STG_E_ACCESSDENIED : STG_E_REVERTED;
    }
    HRESULT createStream(QStringView, std::uint32_t, StreamRef &out) override
    {
        out.reset();
        return m_file->open ? STG_E_ACCESSDENIED : STG_E_REVERTED;
    }
    HRESULT openStorage(QStringView name, std::uint32_t mode, StorageRef &out) override
    {
        out.reset();
        std::uint32_t id = 0;
        if (const HRESULT hr = find(name, mode, StorageType, id); Failed(hr))
            return hr;
        out = std::make_shared<ReaderStorage>(m_file, id);
        return S_OK;
    }
    HRESULT openStream(QStringView name, std::uint32_t mode, StreamRef &out) override
    {
        out.reset();
        std::uint32_t id = 0;
        if (const HRESULT hr = find(name, mode, StreamType, id); Failed(hr))
            return hr;
        CompoundFileReader::Impl &f = *m_file;
        const unsigned char *e = f.entry(id);
        const std::uint64_t size = f.entrySize(e);
        const std::uint32_t start = le32(e + 116);
        const bool mini = size < MiniStreamCutoff;
        const std::uint64_t needed = divUp(size, mini ? MiniSectorSize : f.sectorSize);
        // No chain is longer than its table can describe.
        const std::uint64_t capacity = mini ? std::uint64_t(f.u32(64)) * (f.sectorSize / 4)
                                            : std::uint64_t(f.u32(44)) * (f.sectorSize / 4);
        if (needed > capacity)
            return STG_E_DOCFILECORRUPT;
        std::vector<std::uint32_t> units;
        bool cut = false;
        const HRESULT hr =
            mini ? f.walk(f.miniFat, f.miniLimit, f.miniVisited, start, needed, false, units, cut)
                 : f.walk(f.fat, f.sectorCount, f.visited, start, needed, false, units, cut);
        if (Failed(hr))
            return hr;
        // A stream cut short by the end of the file opens; its reads stop where the file does.
        out = std::make_shared<ReaderStream>(m_file, std::move(units), mini, size);
        return S_OK;
    }
    HRESULT elements(std::vector<CompoundElement> &out) const override
    {
        out.clear();
        const CompoundFileReader::Impl &f = *m_file;
        if (!f.open)
            return STG_E_REVERTED;
        // In-order walk of the sibling tree; the open already proved it free of cycles. Links into the
        // missing part of a cut directory lead nowhere.
        const auto link = [&f](std::uint32_t id, int offset) {
            const std::uint32_t next = le32(f.entry(id) + offset);
            return next < f.entryCount ? next : NoStream;
        };
        std::vector<std::uint32_t> stack;
        std::uint32_t node = link(m_id, 76);
        while (node != NoStream || !stack.empty()) {
            while (node != NoStream) {
                stack.push_back(node);
                node = link(node, 68);
            }
            node = stack.back();
            stack.pop_back();
            const unsigned char *e = f.entry(node);
            char16_t name[32];
            const qsizetype length = CompoundFileReader::Impl::entryName(e, name);
            const bool storage = e[66] == StorageType;
            out.push_back({QString(reinterpret_cast<const QChar *>(name), length), storage,
                           storage ? 0 : f.entrySize(e)});
            node = link(node, 72);
        }
        return S_OK;
    }

private:
    HRESULT find(QStringView name, std::uint32_t mode, EntryType type, std::uint32_t &id) const
    {
        if (!m_file->open)
            return STG_E_REVERTED;
        if ((mode & 3) != STGM_READ)
            return STG_E_ACCESSDENIED;
        if (const HRESULT hr = checkName(name); Failed(hr))
            return hr;
        id = m_file->find(m_id, name);
        if (id == NoStream || m_file->entry(id)[66] != type)
            return STG_E_FILENOTFOUND;
        return S_OK;
    }

    std::shared_ptr<CompoundFileReader::Impl> m_file;
    std::uint32_t m_id;
};

// The code for a path that could not be opened: a missing folder is a missing path.
HRESULT openFailure(const QString &path, int error, QString &errorText)
{
    errorText = QString::fromLocal8Bit(std::strerror(error));
    if (error == ENOENT && !QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return STG_E_PATHNOTFOUND;
    return resultFromErrno(error, STG_E_READFAULT);
}

// Opens path read-only as a regular file.
HRESULT openRegular(const QString &path, int &fd, std::uint64_t &size, QString &errorText)
{
    if (path.isEmpty())
        return STG_E_INVALIDNAME;
    const QByteArray native = QFile::encodeName(path);
    fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return openFailure(path, errno, errorText);
    struct stat st = {};
    const bool statted = ::fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        // Folders, devices and pipes are not files to read a notebook from.
        const int error = !statted ? errno : S_ISDIR(st.st_mode) ? EISDIR : EACCES;
        ::close(fd);
        fd = -1;
        return openFailure(path, error, errorText);
    }
    size = std::uint64_t(st.st_size);
    return S_OK;
}

// Whether path still names the file open at fd (a save renames a new file over it).
bool sameFile(int fd, const QByteArray &native)
{
    struct stat a = {}, b = {};
    return ::fstat(fd, &a) == 0 && ::stat(native.constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Locks the file at path for reading. A writer holds its lock for the length of a save, which ends by
// renaming the new file over this one: wait a little for that, then read the file that is there then.
// When the save takes longer, the old file is read without the lock; it is whole, since saves never
// write into it. S_FALSE when the file is read unlocked.
HRESULT lockForReading(const QString &path, int lock, int &fd, std::uint64_t &size, QString &errorText)
{
    const QByteArray native = QFile::encodeName(path);
    QElapsedTimer timer;
    timer.start();
    int pause = 2;
    for (;;) {
        if (::flock(fd, lock | LOCK_NB) == 0) {
            if (sameFile(fd, native))
                return S_OK;
            // Replaced while we waited: read the new file instead.
            ::close(fd);
            fd = -1;
            if (const HRESULT hr = openRegular(path, fd, size, errorText); Failed(hr))
                return hr;
            continue;
        }
        const int error = errno;
        if (error != EWOULDBLOCK)
            return openFailure(path, error, errorText);
        if (!sameFile(fd, native)) {
            // The save is done. Its file is whole from the moment it has the name, so it is read even
            // when the next save has locked it already.
            ::close(fd);
            fd = -1;
            if (const HRESULT hr = openRegular(path, fd, size, errorText); Failed(hr))
                return hr;
            return ::flock(fd, lock | LOCK_NB) == 0 ? S_OK : S_FALSE;
        }
        if (timer.elapsed() >= CompoundFileReader::SaveWaitMilliseconds)
            return S_FALSE;
        QThread::msleep(std::uint32_t(pause));
        pause = std::min(pause * 2, 20);
    }
}

} // namespace

CompoundFileReader::CompoundFileReader()
    : d(std::make_shared<Impl>())
{}

CompoundFileReader::~CompoundFileReader()
{
    close();
}

HRESULT CompoundFileReader::test(const QString &path, QString &errorText)
{
    errorText.clear();
    int fd = -1;
    std::uint64_t size = 0;
    if (const HRESULT hr = openRegular(path, fd, size, errorText); Failed(hr))
        return hr;
    unsigned char head[8] = {};
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    const int error = errno;
    ::close(fd);
    if (n < 0)
        return openFailure(path, error, errorText);
    return n == 8 && std::memcmp(head, Signature, 8) == 0 ? S_OK : S_FALSE;
}

HRESULT CompoundFileReader::open(const QString &path, std::uint32_t mode,
                                 std::unique_ptr<CompoundFileReader> &out, QString &errorText)
{
    out.reset();
    errorText.clear();
    if ((mode & 3) != STGM_READ)
        return STG_E_INVALIDFLAG;
    int fd = -1;
    std::uint64_t size = 0;
    if (const HRESULT hr = openRegular(path, fd, size, errorText); Failed(hr))
        return hr;

    // Writers lock exclusively; sharing readers lock shared, so they exclude writers but not each other.
    const std::uint32_t share = mode & 0x70;
    const int lock = (share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_READ) ? LOCK_EX : LOCK_SH;
    const HRESULT locked = lockForReading(path, lock, fd, size, errorText);
    if (Failed(locked)) {
        if (fd >= 0)
            ::close(fd);
        return locked;
    }
    if (share == STGM_SHARE_DENY_NONE)
        ::flock(fd, LOCK_UN);

    return fromSource(std::make_unique<FileSource>(fd, size), out, errorText);
}

HRESULT CompoundFileReader::fromBytes(const QByteArray &bytes, std::unique_ptr<CompoundFileReader> &out,
                                      QString &errorText)
{
    errorText.clear();
    return fromSource(std::make_unique<MemorySource>(bytes), out, errorText);
}

HRESULT CompoundFileReader::fromBytes(const QByteArray &bytes, std::unique_ptr<CompoundFileReader> &out)
{
    QString errorText;
    return fromBytes(bytes, out, errorText);
}

HRESULT CompoundFileReader::fromSource(std::unique_ptr<ByteSource> source,
                                       std::unique_ptr<CompoundFileReader> &out, QString &errorText)
{
    out.reset();
    std::unique_ptr<CompoundFileReader> r(new CompoundFileReader);
    Impl &d = *r->d;
    d.size = source->size();
    d.source = std::move(source);
    const HRESULT hr = d.parse();
    if (Failed(hr)) {
        errorText = hr == STG_E_FILEALREADYEXISTS ? QStringLiteral("The file is not a compound file.")
                    : hr == STG_E_READFAULT       ? QStringLiteral("The file could not be read.")
                                                  : QStringLiteral("The file's structure is damaged.");
        return hr;
    }
    out = std::move(r);
    return S_OK;
}

StorageRef CompoundFileReader::root() const
{
    if (!d->open)
        return {};
    return std::make_shared<ReaderStorage>(d, 0);
}

void CompoundFileReader::close()
{
    d->close();
}

int CompoundFileReader::majorVersion() const
{
    return d->major;
}
