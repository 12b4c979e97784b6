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
char16_t upperUnit(char16_t c);

// The format's sibling order: the shorter name first, then the upper-cased units compared.
int compareNames(const char16_t *a, qsizetype aLength, const char16_t *b, qsizetype bLength);
bool sameName(const char16_t *a, qsizetype aLength, const char16_t *b, qsizetype bLength);

// A hash of (parent entry, upper-cased name), for look-ups that ignore case as the format does.
std::uint64_t nameKey(std::uint32_t parent, const char16_t *name, qsizetype length);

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
    // The children in the format's order.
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
