// CompoundFileWriter: keeps every element and its bytes compactly until commit, then lays out the header,
// FAT, DIFAT and mini FAT, then each directory sector (balanced red-black trees) with its streams' data.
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

// This has to agree with the sector shift of 9 in writeHeader, since 2^9 = 512. The FAT, directory
// and padding arithmetic below is all based on it.
constexpr std::uint32_t SectorSize = 512;
constexpr std::uint32_t EntriesPerSector = SectorSize / 4;
// The last of a DIFAT sector's 128 slots links to the next DIFAT sector, which leaves 127 for FAT
// sector numbers.
constexpr std::uint32_t DifatPerSector = EntriesPerSector - 1;
constexpr std::uint32_t NoChunk = 0xFFFFFFFFu;
// Stream bytes are held in blocks of 1 MiB, so growing the arena adds a block and does not move
// bytes already stored.
constexpr std::size_t BlockSize = std::size_t(1) << 20;
// The format's version-3 limit for one stream.
constexpr std::uint64_t MaxStreamSize = 0x7FFFFFFFull;

// One storage or stream. Its index in Impl::entries is its id, which handles keep, so a replaced
// entry is flagged as removed and stays in the vector. A parent is created before its children and
// therefore has the lower index; several single forward passes depend on that.
struct Entry
{
    std::uint64_t size = 0;
    std::uint32_t nameOffset = 0;
    std::uint32_t parent = NoStream;
    std::uint32_t firstChunk = NoChunk;
    std::uint32_t lastChunk = NoChunk;
    // At most 31 may arrive here: writeEntry pads the name to 64 bytes and counts two more for the
    // terminator.
    std::uint8_t nameLength = 0;
    std::uint8_t type = Unallocated;
    bool removed = false;
    // Set by add when the first child arrives and not cleared again. It lets removeSubtree skip
    // its scan for streams and for storages that never had children.
    bool hasChildren = false;
};

// A run of one stream's bytes in the arena; a stream written in one go is a single chunk.
struct Chunk
{
    // A position in the arena as a whole: the block is offset / BlockSize and the place in it
    // offset % BlockSize. A chunk may run across several blocks.
    std::uint64_t offset;
    std::uint32_t length;
    std::uint32_t next;
};

// Rounds up without forming a + b - 1, which could overflow. divUp(513, 512) is 2, divUp(512, 512)
// is 1 and divUp(0, 512) is 0.
std::uint64_t divUp(std::uint64_t a, std::uint64_t b)
{
    return a / b + (a % b != 0);
}

} // namespace

// The state shared by the writer and the handles it gives out. Handles hold it by shared_ptr, so
// it can outlive the writer; close() then leaves it empty with open false, and alive() turns later
// calls away.
struct CompoundFileWriter::Impl
{
    QString path;
    std::unique_ptr<AtomicFile> file;
    // Holds the lock on the file being replaced; -1 when there is none, as for a new file.
    int lockFd = -1;
    bool open = false;

    std::vector<Entry> entries;
    // The names end to end, without terminators. Each is found by its entry's nameOffset and
    // nameLength.
    std::vector<char16_t> names;
    NameIndex lookup;
    std::vector<Chunk> chunks;
    std::vector<std::unique_ptr<char[]>> blocks;
    // Where the next byte goes. It only grows while the writer is open: the bytes of a replaced
    // stream keep their place in the arena but are not written out.
    std::uint64_t arenaEnd = 0;

    ~Impl() { close(); }

    // Can run more than once, as it does when commit is followed by the destructor. The file is
    // dropped before the lock is released, so the lock still covers the end of an abandoned save.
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
        // Assigning {} would select the initializer_list overload, which needs copyable elements,
        // and unique_ptr is not copyable. Swapping with an empty temporary frees the blocks.
        decltype(blocks)().swap(blocks);
        arenaEnd = 0;
    }

    // The result is not null-terminated and is valid only until the next add, which may reallocate
    // names.
    const char16_t *nameOf(const Entry &e) const { return names.data() + e.nameOffset; }

    // The check handles make before touching their entry. It fails after close() and also when the
    // element, or a storage above it, has been replaced by a new one of the same name.
    bool alive(std::uint32_t id) const { return open && id < entries.size() && !entries[id].removed; }

    std::uint32_t find(std::uint32_t parent, QStringView name) const
    {
        const auto *n = reinterpret_cast<const char16_t *>(name.utf16());
        // Different names can share a key, so the key only selects candidates and the predicate
        // compares parent and name. The parent test also keeps the children of a replaced storage
        // from showing up under its successor, which has a new id.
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
        // One forward pass is enough because a parent's flag is settled before its children are
        // reached. If storage 2 is replaced and holds 5, which holds 7, then 5 is flagged at i = 5
        // and that flag catches 7 at i = 7.
        for (std::size_t i = id + 1; i < entries.size(); ++i) {
            Entry &e = entries[i];
            if (!e.removed && entries[e.parent].removed)
                e.removed = true;
        }
    }

    // Adds an element below a live parent, whose id the caller must have checked with alive(), and
    // replaces an element of the same name whatever its type.
    HRESULT add(std::uint32_t parent, QStringView name, EntryType type, std::uint32_t &id)
    {
        // Replaced entries count towards this limit too, as they keep their ids.
        if (entries.size() >= std::size_t(MaxRegSect) / 2)
            return STG_E_MEDIUMFULL;
        const auto *n = reinterpret_cast<const char16_t *>(name.utf16());
        const std::uint64_t key = nameKey(parent, n, name.size());
        // Looked up before the new entry goes in, so that it can only be the element being
        // replaced.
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
            // The new entry is already in the vector, but the scan leaves it alone: its parent is
            // not part of the old element's subtree.
            removeSubtree(old);
            lookup.replace(key, old, id);
            return S_OK;
        }
        lookup.insert(key, id);
        return S_OK;
    }

    // Copies the data to the end of the arena and records where it went. On failure done tells how
    // many bytes were kept, and the entry's size counts just those.
    HRESULT append(std::uint32_t id, const char *data, std::uint32_t length, std::uint32_t &done)
    {
        done = 0;
        Entry &e = entries[id];
        // The sum is 64-bit and cannot wrap. A write that would pass the limit is refused whole,
        // with done still 0.
        if (e.size + length > MaxStreamSize)
            return STG_E_MEDIUMFULL;
        while (done < length) {
            // Each pass fills at most the rest of one block. Writing 1.5 MiB into an empty arena
            // copies 1 MiB into block 0, then 0.5 MiB into a new block 1; both passes end up in
            // the same chunk because the offsets are continuous.
            const std::size_t inBlock = std::size_t(arenaEnd % BlockSize);
            if (inBlock == 0 && arenaEnd / BlockSize == blocks.size())
                blocks.push_back(std::make_unique<char[]>(BlockSize));
            const std::uint32_t n = std::uint32_t(std::min<std::size_t>(length - done, BlockSize - inBlock));
            std::memcpy(blocks[std::size_t(arenaEnd / BlockSize)].get() + inBlock, data + done, n);
            // The last chunk can grow only if it ends exactly at the arena's end, meaning no other
            // stream has written since. Writes in the order A, B, A give A two chunks. The length
            // test keeps the 32-bit chunk length from wrapping.
            if (e.lastChunk != NoChunk &&
                chunks[e.lastChunk].offset + chunks[e.lastChunk].length == arenaEnd &&
                chunks[e.lastChunk].length <= 0xFFFFFFFFu - n) {
                chunks[e.lastChunk].length += n;
            } else {
                // NoChunk marks the end of a list, so it must not become a real index. The bytes
                // just copied are not counted on this return, as arenaEnd has not moved, and the
                // next write goes over them.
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

    HRESULT commit(QString &errorText, QString &warningText);
};

namespace {

// A handle is just the shared state and an entry id. It keeps that state alive but not open, so
// its methods start by asking alive().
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

// A stream that can only be appended to, hence a position that always equals its size. Reads are
// refused even while the writer is open.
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
        // A null buffer is accepted with a length of 0, which appends nothing.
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

// Element has to be the handle class that fits type, as nothing here checks the pair. out is
// emptied first, so a failure leaves no old handle in it.
template<typename Element, typename Ref>
HRESULT WriterStorage::create(QStringView name, EntryType type, Ref &out)
{
    out.reset();
    if (!m_file->alive(m_id))
        return STG_E_REVERTED;
    // Must come before add, which narrows the name's length to 8 bits.
    if (const HRESULT hr = checkName(name); Failed(hr))
        return hr;
    std::uint32_t id = 0;
    if (const HRESULT hr = m_file->add(m_id, name, type, id); Failed(hr))
        return hr;
    out = std::make_shared<Element>(m_file, id);
    return S_OK;
}

// The mode is ignored here and in the three methods like it; access was decided when the writer
// was created.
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
    // An element of the right name but the other type also counts as not found. id is then set to
    // that element or to NoStream, so callers may use it only on success.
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
    // A missing stream is still reported as STG_E_FILENOTFOUND; only one that exists gets the
    // access error.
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
    // Children have higher ids than their parent, so the scan can begin just after it. It still
    // passes over every later entry in the file, not only this storage's own.
    for (std::size_t i = m_id + 1; i < m_file->entries.size(); ++i) {
        const Entry &e = m_file->entries[i];
        if (!e.removed && e.parent == m_id)
            ids.push_back(std::uint32_t(i));
    }
    const auto &f = *m_file;
    // The same comparison orders the siblings in buildSiblingTrees, so the list comes out in the
    // order of the directory tree written at commit.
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

    // Splits the data at the buffer's limit and flushes each time it is full. After a failed write
    // it drops further data, so the writing stages need not check for errors and run() can ask
    // once at the end.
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
    // put() calls this when the buffer is full, so the last partial buffer needs an explicit call.
    void flush()
    {
        if (m_error != 0 || m_buffer.empty())
            return;
        if (!m_file.write(m_buffer.data(), qint64(m_buffer.size())))
            m_error = m_file.error();
        // put() relies on a full buffer being emptied here: with no room left it would copy 0
        // bytes per pass and not finish.
        m_buffer.clear();
    }
    int error() const { return m_error; }

private:
    static constexpr std::size_t BufferSize = std::size_t(1) << 20;
    AtomicFile &m_file;
    std::vector<char> m_buffer;
    int m_error = 0;
};

// The commit, stage by stage. Directory ids go storage by storage: the children of a storage get
// consecutive ids, and the subtree of each child storage follows, in the tree's order. The file then
// holds the FAT, DIFAT and mini FAT first, and after them each directory sector followed by the data of
// the streams it describes, so a file cut short keeps every element whose bytes lie before the cut.
class Committer
{
public:
    explicit Committer(CompoundFileWriter::Impl &writer)
        : w(writer)
    {}

    // Everything is placed before the first byte is written, because the header and FAT come first
    // and hold the final sector numbers. The write calls must follow the order in which
    // placeSectors numbers the sectors. The counters are added to, not reset, so a Committer
    // serves for one run.
    HRESULT run(QString &errorText)
    {
        assignIds();
        buildSiblingTrees();
        if (const HRESULT hr = placeStreams(); Failed(hr))
            return hr;
        if (const HRESULT hr = sizeFat(); Failed(hr))
            return hr;
        placeSectors();
        Output out(*w.file);
        writeHeader(out);
        writeFat(out);
        writeDifat(out);
        writeMiniFat(out);
        writeBody(out);
        // Must come before the error check, since the last buffered bytes may be the ones that
        // fail.
        out.flush();
        if (out.error() != 0) {
            errorText = w.file->errorString();
            return resultFromErrno(out.error(), STG_E_WRITEFAULT);
        }
        return S_OK;
    }

private:
    enum PieceKind : std::uint8_t { DirPiece, MiniPiece, BigPiece };
    // One step of the file's body. A DirPiece or MiniPiece is one sector; a BigPiece stands for a
    // whole large stream, however many sectors that takes.
    struct Piece
    {
        PieceKind kind;
        std::uint32_t index; // directory sector, mini-stream sector, or the id of a large stream
    };
    // writeEntry puts out 128 bytes per entry, so a sector holds four.
    static constexpr std::uint32_t EntriesPerDirSector = SectorSize / DirEntrySize;

    // Takes a directory id, not an index into w.entries; the two differ as soon as an entry is
    // replaced or storages are filled in turns.
    const Entry &entryOf(std::uint32_t id) const { return w.entries[order[id]]; }
    // Empty streams are neither mini nor big, as they own no sectors. A stream of exactly the
    // cutoff size is big.
    bool isMini(const Entry &e) const
    {
        return e.type == StreamType && e.size > 0 && e.size < MiniStreamCutoff;
    }
    bool isBig(const Entry &e) const { return e.type == StreamType && e.size >= MiniStreamCutoff; }

    // Live entries (not replaced, nor below a replaced storage), numbered storage by storage.
    void assignIds()
    {
        const auto n = std::uint32_t(w.entries.size());
        std::vector<bool> live(n, false);
        std::vector<std::uint32_t> first(std::size_t(n) + 1, 0);
        live[0] = true;
        // live[e.parent] is already final here because parents come first. Each live child is
        // counted one slot beyond its parent's index, ready for the running sum below.
        for (std::uint32_t i = 1; i < n; ++i) {
            const Entry &e = w.entries[i];
            live[i] = !e.removed && live[e.parent];
            if (live[i])
                ++first[e.parent + 1];
        }
        // Afterwards the children of p are kids[first[p]] up to, but not including, kids[first[p +
        // 1]]. With entries 1 and 3 below the root and 2 below 1, first becomes 0, 2, 3, 3, 3 and
        // kids becomes 1, 3, 2.
        for (std::uint32_t p = 0; p < n; ++p)
            first[p + 1] += first[p];
        std::vector<std::uint32_t> kids(first[n]);
        {
            std::vector<std::uint32_t> cursor(first.begin(), first.end() - 1);
            for (std::uint32_t i = 1; i < n; ++i)
                if (live[i])
                    kids[cursor[w.entries[i].parent]++] = i;
        }
        live = {};
        order.reserve(std::size_t(first[n]) + 1);
        order.push_back(0);
        std::vector<std::uint32_t> idOf(n, NoStream);
        idOf[0] = 0;
        firstKid.assign(std::size_t(first[n]) + 1, 0);
        kidCount.assign(std::size_t(first[n]) + 1, 0);
        std::vector<std::uint32_t> todo{0};
        // Numbers a storage's children in one go, then descends. In the example above order
        // becomes 0, 1, 3, 2: the root's children get ids 1 and 2, and entry 2 below storage 1
        // gets id 3.
        while (!todo.empty()) {
            const std::uint32_t p = todo.back();
            todo.pop_back();
            const std::uint32_t id = idOf[p];
            firstKid[id] = std::uint32_t(order.size());
            kidCount[id] = first[p + 1] - first[p];
            for (std::uint32_t k = first[p]; k < first[p + 1]; ++k) {
                idOf[kids[k]] = std::uint32_t(order.size());
                order.push_back(kids[k]);
            }
            for (std::uint32_t k = first[p + 1]; k > first[p]; --k)
                if (w.entries[kids[k - 1]].type == StorageType && first[kids[k - 1] + 1] > first[kids[k - 1]])
                    todo.push_back(kids[k - 1]);
        }
        live_ = std::uint32_t(order.size());
    }

    // Each sibling group sorted in the format's order and hung as a perfectly balanced tree: all levels
    // full but the deepest, whose nodes are red, so every path has the same number of black nodes.
    void buildSiblingTrees()
    {
        // These arrays are indexed by directory id, the form in which the links are written to the
        // file.
        left.assign(live_, NoStream);
        right.assign(live_, NoStream);
        child.assign(live_, NoStream);
        color.assign(live_, Black);
        const auto less = [this](std::uint32_t a, std::uint32_t b) {
            const Entry &x = entryOf(a);
            const Entry &y = entryOf(b);
            return compareNames(w.nameOf(x), x.nameLength, w.nameOf(y), y.nameLength) < 0;
        };
        struct Range
        {
            // lo is included and hi is not. A parent of NoStream marks the top of the group, which
            // is hung from the storage's child link.
            std::uint32_t lo, hi, depth, parent;
            bool isLeft;
        };
        std::vector<Range> todo;
        std::vector<std::uint32_t> group;
        for (std::uint32_t p = 0; p < live_; ++p) {
            if (kidCount[p] == 0)
                continue;
            group.resize(kidCount[p]);
            for (std::uint32_t k = 0; k < kidCount[p]; ++k)
                group[k] = firstKid[p] + k;
            // Notebooks create their children in the format's order already ("NODE9" before "NODE10"):
            // one linear check then saves the n log n sort.
            if (!std::is_sorted(group.begin(), group.end(), less))
                std::sort(group.begin(), group.end(), less);
            // Finds the deepest level of the tree, the whole part of log2 of the group's size: 0
            // for one element, 1 for two or three, 2 for four to seven.
            std::uint32_t redDepth = 0;
            while ((std::uint64_t(2) << redDepth) <= group.size())
                ++redDepth;
            todo.push_back({0, std::uint32_t(group.size()), 0, NoStream, false});
            while (!todo.empty()) {
                const Range r = todo.back();
                todo.pop_back();
                // Taking the middle keeps the halves within one element of each other. For five
                // siblings, 2 is the top, 1 and 4 are black at depth 1, and 0 and 3 are red at
                // depth 2.
                const std::uint32_t mid = r.lo + (r.hi - r.lo) / 2;
                const std::uint32_t node = group[mid];
                // The depth test keeps an only child black, as the top of a tree has to be.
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
        firstKid = {};
        kidCount = {};
    }

    // Small streams get their place in the mini stream, in id order; large ones are counted.
    HRESULT placeStreams()
    {
        // What start holds depends on the element: a mini sector number for a small stream,
        // EndOfChain for an empty one, 0 for a storage. For a large stream it stays 0 until
        // placeSectors knows the sector.
        start.assign(live_, 0);
        for (std::uint32_t k = 1; k < live_; ++k) {
            const Entry &e = entryOf(k);
            if (e.type != StreamType)
                continue;
            if (e.size == 0) {
                start[k] = EndOfChain;
            } else if (isMini(e)) {
                // Streams follow each other without gaps. A 100-byte stream at mini sector 0 takes
                // two of 64 bytes, so the next one starts at 2.
                start[k] = std::uint32_t(miniSectors);
                miniSectors += divUp(e.size, MiniSectorSize);
            } else {
                bigSectors += divUp(e.size, SectorSize);
            }
            // Checked on each pass so that miniSectors still fits in 32 bits when the next
            // stream's start is taken from it.
            if (miniSectors >= MaxRegSect || bigSectors >= MaxRegSect)
                return STG_E_MEDIUMFULL;
        }
        miniStreamBytes = miniSectors * MiniSectorSize;
        miniStreamSectors = divUp(miniStreamBytes, SectorSize);
        miniFatSectors = divUp(miniSectors, EntriesPerSector);
        // At least 1, since the root always takes an entry.
        dirSectors = divUp(live_, EntriesPerDirSector);
        return S_OK;
    }

    // FAT and DIFAT sectors for everything, themselves included.
    HRESULT sizeFat()
    {
        const std::uint64_t other = dirSectors + miniFatSectors + miniStreamSectors + bigSectors;
        fatSectors = 1;
        difatSectors = 0;
        // The FAT also has to describe its own sectors and those of the DIFAT, so the counts are
        // raised until they agree. With 128 other sectors, one FAT sector would have to cover 129,
        // so f becomes 2; two then cover 130 and the loop ends.
        for (;;) {
            const std::uint64_t f = divUp(fatSectors + difatSectors + other, EntriesPerSector);
            const std::uint64_t x =
                f > HeaderDifatEntries ? divUp(f - HeaderDifatEntries, DifatPerSector) : 0;
            if (f == fatSectors && x == difatSectors)
                break;
            // The counts only ever go up, so the loop cannot swing between two values.
            fatSectors = std::max(f, fatSectors);
            difatSectors = std::max(x, difatSectors);
        }
        if (fatSectors + difatSectors + other >= MaxRegSect)
            return STG_E_MEDIUMFULL;
        return S_OK;
    }

    // Sector numbers in file order, and the FAT that chains them.
    void placeSectors()
    {
        // Starts out all free, so the slots past the last sector in use need no further work.
        fat.assign(std::size_t(fatSectors * EntriesPerSector), FreeSect);
        std::uint32_t next = 0;
        // The FAT takes sectors 0 to fatSectors - 1. writeHeader and writeDifat depend on this
        // when they write a FAT sector's index as its sector number.
        for (std::uint64_t i = 0; i < fatSectors; ++i)
            fat[next++] = FatSect;
        difatStart = next;
        for (std::uint64_t i = 0; i < difatSectors; ++i)
            fat[next++] = DifSect;
        miniFatStart = next;
        for (std::uint64_t i = 0; i < miniFatSectors; ++i, ++next)
            fat[next] = i + 1 < miniFatSectors ? next + 1 : EndOfChain;

        // Directory and mini-stream sectors lie scattered among the large streams, so their
        // numbers are collected here and chained at the end.
        std::vector<std::uint32_t> dirAt(static_cast<std::size_t>(dirSectors));
        std::vector<std::uint32_t> miniAt(static_cast<std::size_t>(miniStreamSectors));
        std::uint64_t miniPlaced = 0;
        // Gives numbers to mini-stream sectors until upTo of them are placed; a smaller or equal
        // value does nothing.
        const auto placeMini = [&](std::uint64_t upTo) {
            for (; miniPlaced < upTo; ++miniPlaced) {
                miniAt[std::size_t(miniPlaced)] = next++;
                body.push_back({MiniPiece, std::uint32_t(miniPlaced)});
            }
        };
        body.reserve(std::size_t(dirSectors + miniStreamSectors + bigSectors));
        for (std::uint32_t j = 0; j < dirSectors; ++j) {
            dirAt[j] = next++;
            body.push_back({DirPiece, j});
            // The last directory sector may be only partly used, so the loop stops at live_.
            const std::uint32_t end = std::min<std::uint32_t>((j + 1) * EntriesPerDirSector, live_);
            for (std::uint32_t k = j * EntriesPerDirSector; k < end; ++k) {
                const Entry &e = entryOf(k);
                // A stream that starts at mini sector 6 and needs 5 ends at 11, or byte 704. That
                // completes one 512-byte sector, which is placed now; the remaining 192 bytes wait
                // for later streams to fill their sector.
                if (isMini(e)) {
                    // Whole mini-stream sectors once their bytes are all known; the last one at the end.
                    placeMini((std::uint64_t(start[k]) + divUp(e.size, MiniSectorSize)) * MiniSectorSize /
                              SectorSize);
                } else if (isBig(e)) {
                    const std::uint64_t count = divUp(e.size, SectorSize);
                    // Replaces the provisional 0 with the real first sector. The stream's sectors
                    // are consecutive, so each FAT slot simply names the next one.
                    start[k] = next;
                    for (std::uint64_t i = 0; i < count; ++i, ++next)
                        fat[next] = i + 1 < count ? next + 1 : EndOfChain;
                    body.push_back({BigPiece, k});
                }
            }
        }
        // Places the last mini-stream sector if the streams did not fill it.
        placeMini(miniStreamSectors);
        const auto chain = [this](const std::vector<std::uint32_t> &sectors) {
            for (std::size_t i = 0; i < sectors.size(); ++i)
                fat[sectors[i]] = i + 1 < sectors.size() ? sectors[i + 1] : EndOfChain;
        };
        chain(dirAt);
        chain(miniAt);
        dirStart = dirAt.empty() ? EndOfChain : dirAt.front();
        miniStreamStart = miniAt.empty() ? EndOfChain : miniAt.front();
    }

    void writeHeader(Output &out) const
    {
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
        // With its 109 slots this list fills the header to exactly 512 bytes, so sector 0 follows
        // directly. FAT sectors beyond those listed here are named by writeDifat.
        for (std::uint32_t i = 0; i < HeaderDifatEntries; ++i)
            out.putU32(i < fatSectors ? i : FreeSect);
    }

    // fat holds a whole number of sectors, so no padding is needed. It is emptied afterwards,
    // which means no later stage can consult it.
    void writeFat(Output &out)
    {
        for (std::uint32_t v : fat)
            out.putU32(v);
        fat = {};
    }

    void writeDifat(Output &out) const
    {
        for (std::uint32_t j = 0; j < difatSectors; ++j) {
            for (std::uint32_t i = 0; i < DifatPerSector; ++i) {
                // Continues where the header's list stops. The first slot of the second DIFAT
                // sector is 109 + 127 = 236.
                const std::uint64_t f = HeaderDifatEntries + std::uint64_t(j) * DifatPerSector + i;
                out.putU32(f < fatSectors ? std::uint32_t(f) : FreeSect);
            }
            out.putU32(j + 1 < difatSectors ? difatStart + j + 1 : EndOfChain);
        }
    }

    void writeMiniFat(Output &out) const
    {
        // Slots are written in the order placeStreams handed out the mini sectors, so their
        // position in the output is their number. A stream of three mini sectors starting at 4
        // writes 5, 6 and EndOfChain. Changing either loop alone would break the chains.
        for (std::uint32_t k = 1; k < live_; ++k) {
            const Entry &e = entryOf(k);
            if (isMini(e)) {
                const std::uint64_t count = divUp(e.size, MiniSectorSize);
                for (std::uint64_t i = 0; i + 1 < count; ++i)
                    out.putU32(std::uint32_t(start[k] + i + 1));
                out.putU32(EndOfChain);
            }
        }
        for (std::uint64_t i = miniSectors; i < miniFatSectors * EntriesPerSector; ++i)
            out.putU32(FreeSect);
    }

    void writeEntry(Output &out, std::uint32_t k) const
    {
        // Unused slots at the end of the last directory sector are zero except for the three
        // links, which have to say that there is no element.
        if (k >= live_) {
            out.zeros(66);
            out.zeros(2);
            out.putU32(NoStream);
            out.putU32(NoStream);
            out.putU32(NoStream);
            out.zeros(DirEntrySize - 80);
            return;
        }
        const Entry &e = entryOf(k);
        const char16_t *name = w.nameOf(e);
        static const char16_t rootName[] = u"Root Entry";
        // The root's entry in memory has no name, so the fixed one is put in its place.
        qsizetype length = e.nameLength;
        if (k == 0) {
            name = rootName;
            length = 10;
        }
        for (qsizetype i = 0; i < length; ++i)
            out.putU16(name[i]);
        // The zeros fill the 64-byte field and include the terminator counted in the next value.
        // "Root Entry" has 10 characters: 20 bytes, then 44 zeros, and a stored length of 22.
        out.zeros(std::size_t(64 - 2 * length));
        out.putU16(std::uint16_t(2 * (length + 1)));
        const std::uint8_t typeColor[2] = {k == 0 ? std::uint8_t(RootType) : e.type, color[k]};
        out.put(typeColor, 2);
        out.putU32(left[k]);
        out.putU32(right[k]);
        out.putU32(child[k]);
        out.zeros(16 + 4 + 8 + 8); // class id, state bits, creation and modification times
        // The root's start and size describe the mini stream, which has no directory entry of its
        // own.
        if (k == 0) {
            out.putU32(miniSectors > 0 ? miniStreamStart : EndOfChain);
            out.putU32(std::uint32_t(miniStreamBytes));
        } else {
            out.putU32(e.type == StreamType ? start[k] : 0);
            out.putU32(std::uint32_t(e.size));
        }
        // The upper half of the size. append keeps streams within MaxStreamSize, so their size
        // fits in the lower half.
        out.putU32(0);
    }

    // The stream's bytes from the arena, then zeros up to a whole unit.
    void writeData(Output &out, const Entry &e, std::uint32_t unit) const
    {
        for (std::uint32_t c = e.firstChunk; c != NoChunk; c = w.chunks[c].next)
            writeArena(out, w.chunks[c].offset, w.chunks[c].length);
        // The outer remainder turns a full unit of padding into none. A stream of 5000 bytes
        // leaves 392 in its last sector and gets 120 zeros; one of 5120 gets none.
        out.zeros(std::size_t((unit - e.size % unit) % unit));
    }
    void writeArena(Output &out, std::uint64_t offset, std::uint64_t length) const
    {
        // Cuts the range at block boundaries, since blocks are separate allocations.
        while (length > 0) {
            const std::size_t inBlock = std::size_t(offset % BlockSize);
            const std::size_t count = std::size_t(std::min<std::uint64_t>(length, BlockSize - inBlock));
            out.put(w.blocks[std::size_t(offset / BlockSize)].get() + inBlock, count);
            offset += count;
            length -= count;
        }
    }

    // Directory sectors, mini-stream sectors and large streams in the order placeSectors chose. The mini
    // stream is one flow of the small streams in id order, each padded to whole mini sectors, handed out
    // a sector at a time.
    void writeBody(Output &out)
    {
        // Starts with nothing to write, so the first put() goes looking for a stream. Id 0 is the
        // root and is skipped.
        MiniFlow flow{this, 1, NoChunk, 0, 0, 0};
        for (const Piece &p : body) {
            switch (p.kind) {
            case DirPiece:
                // Runs through the whole sector, past live_ in the last one; writeEntry fills
                // those slots as unused.
                for (std::uint32_t k = p.index * EntriesPerDirSector; k < (p.index + 1) * EntriesPerDirSector;
                     ++k)
                    writeEntry(out, k);
                break;
            case MiniPiece:
                flow.put(out, SectorSize);
                break;
            case BigPiece:
                writeData(out, entryOf(p.index), SectorSize);
                break;
            }
        }
        body = {};
    }

    // Keeps its place between calls, because the mini stream's sectors are written between
    // directory sectors and large streams and a small stream may continue from one to the next.
    struct MiniFlow
    {
        const Committer *c;
        std::uint32_t nextId;  // the next entry to look at for a small stream
        std::uint32_t chunk;   // the chunk being written, NoChunk between streams
        std::uint64_t offset;  // where in the arena
        std::uint64_t left;    // bytes of the chunk still to write
        std::uint64_t padding; // zeros still owed to the stream before

        void put(Output &out, std::uint64_t length)
        {
            // Padding comes first as it belongs to the stream just finished. With streams of 100
            // and 700 bytes, the first sector gets 100 bytes, 28 zeros and the first 384 bytes of
            // the second stream.
            while (length > 0) {
                if (padding > 0) {
                    const std::uint64_t n = std::min(padding, length);
                    out.zeros(std::size_t(n));
                    padding -= n;
                    length -= n;
                } else if (left > 0) {
                    const std::uint64_t n = std::min(left, length);
                    c->writeArena(out, offset, n);
                    offset += n;
                    left -= n;
                    length -= n;
                    if (left == 0)
                        nextChunk();
                } else if (!nextStream()) {
                    // No streams are left, so the rest of the last sector is zeros.
                    out.zeros(std::size_t(length));
                    return;
                }
            }
        }
        const Entry *current = nullptr;
        void nextChunk()
        {
            chunk = c->w.chunks[chunk].next;
            if (chunk != NoChunk) {
                offset = c->w.chunks[chunk].offset;
                left = c->w.chunks[chunk].length;
            } else {
                // The next stream was given a start on a mini sector boundary, so this one is
                // filled up to it. 100 bytes leave 36 in the second mini sector and need 28 zeros.
                padding = (MiniSectorSize - current->size % MiniSectorSize) % MiniSectorSize;
            }
        }
        bool nextStream()
        {
            for (; nextId < c->live_; ++nextId) {
                const Entry &e = c->entryOf(nextId);
                if (!c->isMini(e))
                    continue;
                // The return skips the loop's own increment; without this step the same stream
                // would be found again.
                ++nextId;
                current = &e;
                // A small stream has at least one byte and therefore a first chunk, so the index
                // is not NoChunk.
                chunk = e.firstChunk;
                offset = c->w.chunks[chunk].offset;
                left = c->w.chunks[chunk].length;
                return true;
            }
            return false;
        }
    };

    CompoundFileWriter::Impl &w;
    std::uint32_t live_ = 0;
    std::vector<std::uint32_t> order; // the entry behind each directory id
    std::vector<std::uint32_t> firstKid, kidCount;
    std::vector<std::uint32_t> left, right, child;
    std::vector<std::uint8_t> color;
    std::vector<std::uint32_t> start; // first mini sector or sector of each stream
    std::uint64_t miniSectors = 0, bigSectors = 0, miniStreamBytes = 0, miniStreamSectors = 0;
    std::uint64_t miniFatSectors = 0, dirSectors = 0, fatSectors = 0, difatSectors = 0;
    std::uint32_t difatStart = 0, miniFatStart = 0, dirStart = EndOfChain, miniStreamStart = EndOfChain;
    std::vector<std::uint32_t> fat;
    std::vector<Piece> body;
};

} // namespace

// The new file takes effect only at file->commit(), after every byte has been written without
// error. A failure before that leaves it uncommitted, for close() to drop.
HRESULT CompoundFileWriter::Impl::commit(QString &errorText, QString &warningText)
{
    if (const HRESULT hr = Committer(*this).run(errorText); Failed(hr))
        return hr;
    if (!file->commit()) {
        errorText = file->errorString();
        return resultFromErrno(file->error(), STG_E_WRITEFAULT);
    }
    warningText = file->warningString();
    return S_OK;
}

CompoundFileWriter::CompoundFileWriter()
    : d(std::make_shared<Impl>())
{}

CompoundFileWriter::~CompoundFileWriter()
{
    // Storage and stream handles may still share the state, so it is closed explicitly; otherwise
    // the lock and the unfinished file would last as long as the last handle.
    discard();
}

HRESULT CompoundFileWriter::create(const QString &path, std::uint32_t mode,
                                   std::unique_ptr<CompoundFileWriter> &out, QString &errorText)
{
    out.reset();
    errorText.clear();
    if (path.isEmpty())
        return STG_E_INVALIDNAME;
    // The two lowest bits of the mode hold the access, and a writer needs write or read-write.
    if ((mode & 3) != STGM_WRITE && (mode & 3) != STGM_READWRITE)
        return STG_E_INVALIDFLAG;

    const QByteArray native = QFile::encodeName(path);
    // Takes the error as an argument so that callers can save errno before another call changes
    // it.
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
        // Renaming a new file over an old one needs rights on the directory only, so a
        // write-protected file has to be turned away here.
        if (::access(native.constData(), W_OK) != 0)
            return fail(errno, STG_E_ACCESSDENIED);
    } else {
        const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
        struct stat ds = {};
        if (::stat(dir.constData(), &ds) != 0) {
            const int error = errno;
            const HRESULT hr = fail(error, STG_E_PATHNOTFOUND);
            // A missing directory is reported as a missing path whatever the general errno mapping
            // gives.
            return error == ENOENT ? STG_E_PATHNOTFOUND : hr;
        }
        if (!S_ISDIR(ds.st_mode))
            return fail(ENOTDIR, STG_E_PATHNOTFOUND);
    }

    // From here on an early return destroys w, and its destructor releases the lock and the
    // unfinished file.
    std::unique_ptr<CompoundFileWriter> w(new CompoundFileWriter);
    Impl &d = *w->d;
    d.path = path;
    if (exists) {
        // Readers and writers of the old file take the same lock; it holds until the commit.
        int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        // flock works on a descriptor opened either way, so a file that may be written but not
        // read can still be locked.
        if (fd < 0 && errno == EACCES)
            fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            // Does not wait: a lock held elsewhere is reported at once as a sharing violation.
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
    // The root must be entry 0: root() hands out that id, and assignIds starts from it. Its parent
    // stays NoStream.
    d.entries.push_back(Entry{});
    d.entries[0].type = RootType;
    // Set only once the file and the root are ready, since this is what lets alive() succeed.
    d.open = true;
    out = std::move(w);
    return S_OK;
}

StorageRef CompoundFileWriter::root() const
{
    // After a commit or discard the caller gets an empty reference, not a handle.
    if (!d->open)
        return {};
    return std::make_shared<WriterStorage>(d, 0);
}

HRESULT CompoundFileWriter::commit(QString &errorText, QString &warningText)
{
    errorText.clear();
    warningText.clear();
    if (!d->open)
        return STG_E_REVERTED;
    const HRESULT hr = d->commit(errorText, warningText);
    // Closes after a failure as well, so a commit cannot be retried on the same writer and
    // existing handles answer STG_E_REVERTED. The lock is held until the new file is in place.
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
