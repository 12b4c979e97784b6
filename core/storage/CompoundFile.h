// CompoundFile: the storage and stream handles of a compound file, and the format's shared rules.
#pragma once

#include "TStructuredStorage.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace cfb {

// Special sector numbers and the empty directory link.
inline constexpr std::uint32_t MaxRegSect = 0xFFFFFFFAu;
inline constexpr std::uint32_t DifSect = 0xFFFFFFFCu;
inline constexpr std::uint32_t FatSect = 0xFFFFFFFDu;
inline constexpr std::uint32_t EndOfChain = 0xFFFFFFFEu;
inline constexpr std::uint32_t FreeSect = 0xFFFFFFFFu;
inline constexpr std::uint32_t NoStream = 0xFFFFFFFFu;

inline constexpr std::uint32_t HeaderSize = 512;
inline constexpr std::uint32_t DirEntrySize = 128;
inline constexpr std::uint32_t MiniSectorSize = 64;
inline constexpr std::uint32_t MiniStreamCutoff = 4096;
inline constexpr int MaxNameLength = 31; // UTF-16 code units, without the terminator
inline constexpr int HeaderDifatEntries = 109;

inline constexpr unsigned char Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

enum EntryType : std::uint8_t { Unallocated = 0, StorageType = 1, StreamType = 2, RootType = 5 };
enum Color : std::uint8_t { Red = 0, Black = 1 };

// S_OK for a name the format accepts, STG_E_INVALIDNAME otherwise (empty, over 31 UTF-16 units,
// or holding one of / \ : !).
HRESULT checkName(QStringView name);

// The format's upper-casing of one UTF-16 code unit (simple case mapping; surrogates unchanged).
char16_t upperNonAscii(char16_t c);
inline char16_t upperUnit(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? char16_t(c - 0x20) : c;
    return upperNonAscii(c);
}

// The format's sibling order: the shorter name first, then the upper-cased units compared.
int compareNames(const char16_t *a, qsizetype aLength, const char16_t *b, qsizetype bLength);
bool sameName(const char16_t *a, qsizetype aLength, const char16_t *b, qsizetype bLength);

// A hash of (parent entry, upper-cased name), for look-ups that ignore case as the format does.
std::uint64_t nameKey(std::uint32_t parent, const char16_t *name, qsizetype length);

// Entry ids by nameKey(): open addressing in one flat table, so a look-up costs one probe or two however
// many siblings there are. Several ids may share a key; callers check the candidates' names.
class NameIndex
{
public:
    void reserve(std::size_t n)
    {
        std::size_t want = 16;
        while (want < n * 2)
            want *= 2;
        if (want > m_slots.size())
            rehash(want);
    }
    void insert(std::uint64_t key, std::uint32_t id)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            rehash(m_slots.empty() ? 16 : m_slots.size() * 2);
        std::size_t i = std::size_t(key) & (m_slots.size() - 1);
        while (m_slots[i].id != Empty)
            i = (i + 1) & (m_slots.size() - 1);
        m_slots[i] = {key, id};
        ++m_count;
    }
    // Calls f(id) for every id under key until f returns true; returns that id, or Empty.
    template<typename F> std::uint32_t find(std::uint64_t key, F &&f) const
    {
        if (m_slots.empty())
            return Empty;
        for (std::size_t i = std::size_t(key) & (m_slots.size() - 1); m_slots[i].id != Empty;
             i = (i + 1) & (m_slots.size() - 1)) {
            if (m_slots[i].key == key && f(m_slots[i].id))
                return m_slots[i].id;
        }
        return Empty;
    }
    // Puts to in the place of from under key.
    void replace(std::uint64_t key, std::uint32_t from, std::uint32_t to)
    {
        for (std::size_t i = std::size_t(key) & (m_slots.size() - 1); m_slots[i].id != Empty;
             i = (i + 1) & (m_slots.size() - 1)) {
            if (m_slots[i].key == key && m_slots[i].id == from) {
                m_slots[i].id = to;
                return;
            }
        }
    }
    void clear() { std::vector<Slot>().swap(m_slots), m_count = 0; }

    static constexpr std::uint32_t Empty = 0xFFFFFFFFu;

private:
    struct Slot
    {
        std::uint64_t key = 0;
        std::uint32_t id = Empty;
    };
    void rehash(std::size_t size)
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(size, Slot{});
        m_count = 0;
        for (const Slot &s : old) {
            if (s.id != Empty)
                insert(s.key, s.id);
        }
    }
    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

// The result code for a system error number, or fallback when the number says nothing specific.
HRESULT resultFromErrno(int error, HRESULT fallback);

} // namespace cfb

// One element as a storage lists it.
struct CompoundElement
{
    QString name;
    bool isStorage = false;
    std::uint64_t size = 0;
};

// An open storage: its children are created or opened by name. Implemented by the writer and reader.
class CompoundStorage
{
public:
    CompoundStorage() = default;
    virtual ~CompoundStorage();
    Q_DISABLE_COPY_MOVE(CompoundStorage)

    // A new child storage or stream; an existing child of that name (of either kind) is replaced.
    virtual HRESULT createStorage(QStringView name, std::uint32_t mode, StorageRef &out) = 0;
    virtual HRESULT createStream(QStringView name, std::uint32_t mode, StreamRef &out) = 0;
    // An existing child, found ignoring case as the format does; STG_E_FILENOTFOUND when there is none
    // of that kind.
    virtual HRESULT openStorage(QStringView name, std::uint32_t mode, StorageRef &out) = 0;
    virtual HRESULT openStream(QStringView name, std::uint32_t mode, StreamRef &out) = 0;
    // The children in the format's order (for tests and tools; the writer's answer scans every element).
    virtual HRESULT elements(std::vector<CompoundElement> &out) const = 0;
};

// An open stream: sequential reads or writes from the current position.
class CompoundStream
{
public:
    CompoundStream() = default;
    virtual ~CompoundStream();
    Q_DISABLE_COPY_MOVE(CompoundStream)

    // Reads up to length bytes; done says how many arrived (fewer at the end of the stream, with S_FALSE).
    virtual HRESULT read(void *buffer, std::uint32_t length, std::uint32_t &done) = 0;
    // Appends length bytes; done says how many were taken.
    virtual HRESULT write(const void *buffer, std::uint32_t length, std::uint32_t &done) = 0;
    virtual std::uint64_t size() const = 0;
    virtual std::uint64_t position() const = 0;
};
