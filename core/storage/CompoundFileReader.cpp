// CompoundFileReader: maps the file, checks the header against its size, loads the FAT through the DIFAT,
// walks the directory once without recursion into a case-insensitive hash, and opens streams on demand.
#include "CompoundFileReader.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace cfb;

namespace {

std::uint64_t divUp(std::uint64_t a, std::uint64_t b)
{
    return a / b + (a % b != 0);
}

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

} // namespace

struct CompoundFileReader::Impl
{
    int fd = -1;
    void *mapping = nullptr;
    std::size_t mappingLength = 0;
    QByteArray bytes;
    const unsigned char *data = nullptr;
    std::uint64_t size = 0;
    bool open = false;

    int major = 3;
    std::uint32_t sectorSize = 512;
    std::uint64_t sectorCount = 0;
    std::vector<std::uint32_t> fat;
    std::vector<std::uint32_t> miniFat;
    std::vector<std::uint32_t> dirChain;
    std::vector<std::uint32_t> miniChain;
    std::uint64_t miniLimit = 0; // mini sectors that both the mini FAT and the mini stream cover
    std::uint32_t entryCount = 0;
    std::vector<std::uint32_t> parentOf; // NoStream for entries outside the tree
    NameIndex lookup;
    VisitedSet visited;
    VisitedSet miniVisited;

    ~Impl() { close(); }

    void close()
    {
        open = false;
        if (mapping)
            ::munmap(mapping, mappingLength);
        mapping = nullptr;
        data = nullptr;
        bytes = {};
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        fat = {};
        miniFat = {};
        dirChain = {};
        miniChain = {};
        parentOf = {};
        lookup.clear();
        visited = {};
        miniVisited = {};
    }

    std::uint32_t u32(std::uint64_t offset) const { return qFromLittleEndian<std::uint32_t>(data + offset); }
    std::uint16_t u16(std::uint64_t offset) const { return qFromLittleEndian<std::uint16_t>(data + offset); }
    std::uint64_t sectorOffset(std::uint32_t s) const { return (std::uint64_t(s) + 1) * sectorSize; }
    bool wholeSector(std::uint32_t s) const
    {
        return s < sectorCount && sectorOffset(s) + sectorSize <= size;
    }

    // Follows a chain of table from start. With needed set, exactly that many links are taken; else up
    // to the end-of-chain mark, which must then be there. Sectors are checked against limit and cycles.
    HRESULT walk(const std::vector<std::uint32_t> &table, std::uint64_t limit, VisitedSet &seen,
                 std::uint32_t start, std::uint64_t needed, bool toEnd, std::vector<std::uint32_t> &out)
    {
        out.clear();
        limit = std::min<std::uint64_t>(limit, table.size());
        seen.beginWalk();
        std::uint32_t s = start;
        while (toEnd ? s != EndOfChain : out.size() < needed) {
            if (s >= limit || !seen.visit(s))
                return STG_E_DOCFILECORRUPT;
            out.push_back(s);
            s = table[s];
        }
        return S_OK;
    }

    const unsigned char *entry(std::uint32_t id) const
    {
        const std::uint32_t per = sectorSize / DirEntrySize;
        return data + sectorOffset(dirChain[id / per]) + std::uint64_t(id % per) * DirEntrySize;
    }
    static qsizetype entryName(const unsigned char *e, char16_t (&name)[32])
    {
        const std::uint16_t bytes = qFromLittleEndian<std::uint16_t>(e + 64);
        const qsizetype length = bytes >= 2 ? bytes / 2 - 1 : 0;
        for (qsizetype i = 0; i < length; ++i)
            name[i] = qFromLittleEndian<char16_t>(e + 2 * i);
        return length;
    }
    std::uint64_t entrySize(const unsigned char *e) const
    {
        // Version 3 sizes are 32 bits; older writers left garbage in the high half.
        return major == 3 ? qFromLittleEndian<std::uint32_t>(e + 120)
                          : qFromLittleEndian<std::uint64_t>(e + 120);
    }

    std::uint32_t find(std::uint32_t parent, QStringView name) const
    {
        const auto *n = reinterpret_cast<const char16_t *>(name.utf16());
        return lookup.find(nameKey(parent, n, name.size()), [&](std::uint32_t id) {
            if (parentOf[id] != parent)
                return false;
            char16_t buffer[32];
            const qsizetype length = entryName(entry(id), buffer);
            return sameName(buffer, length, n, name.size());
        });
    }

    HRESULT parse();
};

HRESULT CompoundFileReader::Impl::parse()
{
    if (size < 8 || std::memcmp(data, Signature, 8) != 0)
        return STG_E_FILEALREADYEXISTS;
    if (size < HeaderSize)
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
    const std::uint32_t perSector = sectorSize / 4;

    // Counts first: nothing is allocated for more than the file can hold.
    const std::uint32_t fatCount = u32(44);
    const std::uint32_t firstDir = u32(48);
    const std::uint32_t firstMiniFat = u32(60);
    const std::uint32_t miniFatCount = u32(64);
    const std::uint32_t firstDifat = u32(68);
    if (fatCount == 0 || fatCount > sectorCount || miniFatCount > sectorCount || u32(72) > sectorCount)
        return STG_E_DOCFILECORRUPT;
    visited.resize(std::size_t(sectorCount));

    // FAT sector numbers: 109 in the header, the rest in the DIFAT chain.
    std::vector<std::uint32_t> fatSectors;
    fatSectors.reserve(fatCount);
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(fatCount, HeaderDifatEntries); ++i)
        fatSectors.push_back(u32(76 + 4 * i));
    visited.beginWalk();
    for (std::uint32_t s = firstDifat; fatSectors.size() < fatCount;) {
        if (!wholeSector(s) || !visited.visit(s))
            return STG_E_DOCFILECORRUPT;
        const std::uint64_t base = sectorOffset(s);
        for (std::uint32_t i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(base + 4 * i));
        s = u32(base + 4 * (perSector - 1));
    }

    // The FAT itself, only as far as the file has sectors.
    fat.assign(std::size_t(std::min<std::uint64_t>(std::uint64_t(fatCount) * perSector, sectorCount)),
               FreeSect);
    visited.beginWalk();
    for (std::size_t k = 0; k < fatSectors.size(); ++k) {
        const std::uint32_t s = fatSectors[k];
        if (!wholeSector(s) || !visited.visit(s))
            return STG_E_DOCFILECORRUPT;
        const std::uint64_t firstEntry = std::uint64_t(k) * perSector;
        if (firstEntry >= fat.size())
            continue;
        const std::size_t n = std::size_t(std::min<std::uint64_t>(perSector, fat.size() - firstEntry));
        const std::uint64_t base = sectorOffset(s);
        for (std::size_t i = 0; i < n; ++i)
            fat[std::size_t(firstEntry + i)] = u32(base + 4 * i);
    }

    // Directory chain.
    if (Failed(walk(fat, sectorCount, visited, firstDir, 0, true, dirChain)) || dirChain.empty())
        return STG_E_DOCFILECORRUPT;
    for (std::uint32_t s : dirChain) {
        if (!wholeSector(s))
            return STG_E_DOCFILECORRUPT;
    }
    const std::uint64_t entries = std::uint64_t(dirChain.size()) * (sectorSize / DirEntrySize);
    if (entries >= NoStream)
        return STG_E_DOCFILECORRUPT;
    entryCount = std::uint32_t(entries);

    // Root entry and the mini stream it holds.
    const unsigned char *root = entry(0);
    if (root[66] != RootType)
        return STG_E_DOCFILECORRUPT;
    const std::uint64_t miniSize = entrySize(root);
    if (miniSize > sectorCount * sectorSize)
        return STG_E_DOCFILECORRUPT;
    if (Failed(walk(fat, sectorCount, visited, qFromLittleEndian<std::uint32_t>(root + 116),
                    divUp(miniSize, sectorSize), false, miniChain)))
        return STG_E_DOCFILECORRUPT;

    // Mini FAT.
    std::vector<std::uint32_t> miniFatSectors;
    if (Failed(walk(fat, sectorCount, visited, firstMiniFat, miniFatCount, false, miniFatSectors)))
        return STG_E_DOCFILECORRUPT;
    miniFat.reserve(std::size_t(miniFatSectors.size()) * perSector);
    for (std::uint32_t s : miniFatSectors) {
        if (!wholeSector(s))
            return STG_E_DOCFILECORRUPT;
        for (std::uint32_t i = 0; i < perSector; ++i)
            miniFat.push_back(u32(sectorOffset(s) + 4 * i));
    }
    miniLimit = std::min<std::uint64_t>(miniFat.size(), miniSize / MiniSectorSize);
    miniVisited.resize(std::size_t(miniLimit));

    // The tree, without recursion: each entry reached once, every link checked.
    parentOf.assign(entryCount, NoStream);
    std::vector<bool> reached(entryCount, false);
    reached[0] = true;
    lookup.reserve(entryCount);
    struct Todo
    {
        std::uint32_t id, parent;
    };
    std::vector<Todo> todo{{qFromLittleEndian<std::uint32_t>(root + 76), 0}};
    while (!todo.empty()) {
        const Todo t = todo.back();
        todo.pop_back();
        if (t.id == NoStream)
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
        lookup.insert(nameKey(t.parent, name, length), t.id);
        todo.push_back({qFromLittleEndian<std::uint32_t>(e + 68), t.parent});
        todo.push_back({qFromLittleEndian<std::uint32_t>(e + 72), t.parent});
        if (type == StorageType)
            todo.push_back({qFromLittleEndian<std::uint32_t>(e + 76), t.id});
    }
    open = true;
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
        const CompoundFileReader::Impl &f = *m_file;
        if (!f.open)
            return STG_E_REVERTED;
        if (length > 0 && !buffer)
            return STG_E_INVALIDPOINTER;
        auto *out = static_cast<unsigned char *>(buffer);
        const std::uint32_t unit = m_mini ? MiniSectorSize : f.sectorSize;
        const std::uint64_t want = std::min<std::uint64_t>(length, m_size - m_position);
        while (done < want) {
            const std::uint64_t index = m_position / unit;
            const std::uint32_t within = std::uint32_t(m_position % unit);
            std::uint64_t offset;
            if (m_mini) {
                const std::uint64_t inMini =
                    std::uint64_t(m_units[std::size_t(index)]) * MiniSectorSize + within;
                offset =
                    f.sectorOffset(f.miniChain[std::size_t(inMini / f.sectorSize)]) + inMini % f.sectorSize;
            } else {
                offset = f.sectorOffset(m_units[std::size_t(index)]) + within;
            }
            const std::uint32_t n = std::uint32_t(std::min<std::uint64_t>(unit - within, want - done));
            if (offset + n > f.size)
                return STG_E_READFAULT; // the file ends inside the stream's last sector
            std::memcpy(out + done, f.data + offset, n);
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
    std::shared_ptr<CompoundFileReader::Impl> m_file;
    std::vector<std::uint32_t> m_units;
    bool m_mini;
    std::uint64_t m_size;
    std::uint64_t m_position = 0;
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
        const std::uint32_t start = qFromLittleEndian<std::uint32_t>(e + 116);
        const bool mini = size < MiniStreamCutoff;
        const std::uint64_t needed = divUp(size, mini ? MiniSectorSize : f.sectorSize);
        std::vector<std::uint32_t> units;
        if (needed > (mini ? f.miniLimit : f.sectorCount))
            return STG_E_DOCFILECORRUPT;
        const HRESULT hr = mini ? f.walk(f.miniFat, f.miniLimit, f.miniVisited, start, needed, false, units)
                                : f.walk(f.fat, f.sectorCount, f.visited, start, needed, false, units);
        if (Failed(hr))
            return hr;
        out = std::make_shared<ReaderStream>(m_file, std::move(units), mini, size);
        return S_OK;
    }
    HRESULT elements(std::vector<CompoundElement> &out) const override
    {
        out.clear();
        const CompoundFileReader::Impl &f = *m_file;
        if (!f.open)
            return STG_E_REVERTED;
        // In-order walk of the sibling tree; the open already proved it free of cycles.
        std::vector<std::uint32_t> stack;
        std::uint32_t node = qFromLittleEndian<std::uint32_t>(f.entry(m_id) + 76);
        while (node != NoStream || !stack.empty()) {
            while (node != NoStream) {
                stack.push_back(node);
                node = qFromLittleEndian<std::uint32_t>(f.entry(node) + 68);
            }
            node = stack.back();
            stack.pop_back();
            const unsigned char *e = f.entry(node);
            char16_t name[32];
            const qsizetype length = CompoundFileReader::Impl::entryName(e, name);
            const bool storage = e[66] == StorageType;
            out.push_back({QString(reinterpret_cast<const QChar *>(name), length), storage,
                           storage ? 0 : f.entrySize(e)});
            node = qFromLittleEndian<std::uint32_t>(e + 72);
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
    std::unique_ptr<CompoundFileReader> r(new CompoundFileReader);
    Impl &d = *r->d;
    if (const HRESULT hr = openRegular(path, d.fd, d.size, errorText); Failed(hr))
        return hr;

    // Writers lock exclusively; sharing readers lock shared, so they exclude writers but not each other.
    const std::uint32_t share = mode & 0x70;
    const int lock = (share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_READ) ? LOCK_EX : LOCK_SH;
    if (::flock(d.fd, lock | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            errorText = QStringLiteral("The file is in use by another program.");
            return STG_E_SHAREVIOLATION;
        }
        return openFailure(path, error, errorText);
    }
    if (share == STGM_SHARE_DENY_NONE)
        ::flock(d.fd, LOCK_UN);

    if (d.size > 0) {
        if (d.size > std::uint64_t(std::numeric_limits<std::size_t>::max()))
            return STG_E_INSUFFICIENTMEMORY;
        d.mappingLength = std::size_t(d.size);
        d.mapping = ::mmap(nullptr, d.mappingLength, PROT_READ, MAP_PRIVATE, d.fd, 0);
        if (d.mapping == MAP_FAILED) {
            d.mapping = nullptr;
            // Some file systems cannot map; read the file instead.
            QFile file;
            if (!file.open(d.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
                return openFailure(path, EIO, errorText);
            d.bytes = file.readAll();
            if (std::uint64_t(d.bytes.size()) != d.size) {
                errorText = file.errorString();
                return STG_E_READFAULT;
            }
            d.data = reinterpret_cast<const unsigned char *>(d.bytes.constData());
        } else {
            d.data = static_cast<const unsigned char *>(d.mapping);
        }
    }
    const HRESULT hr = d.parse();
    if (Failed(hr)) {
        errorText = hr == STG_E_FILEALREADYEXISTS ? QStringLiteral("The file is not a compound file.")
                                                  : QStringLiteral("The file's structure is damaged.");
        return hr;
    }
    out = std::move(r);
    return S_OK;
}

HRESULT CompoundFileReader::fromBytes(const QByteArray &bytes, std::unique_ptr<CompoundFileReader> &out)
{
    out.reset();
    std::unique_ptr<CompoundFileReader> r(new CompoundFileReader);
    Impl &d = *r->d;
    d.bytes = bytes;
    d.data = reinterpret_cast<const unsigned char *>(d.bytes.constData());
    d.size = std::uint64_t(d.bytes.size());
    const HRESULT hr = d.parse();
    if (Failed(hr))
        return hr;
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
