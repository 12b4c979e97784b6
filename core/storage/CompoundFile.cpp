// CompoundFile: name rules, name order and error mapping shared by the compound-file reader and writer.
#include "CompoundFile.h"

#include <QChar>

#include <array>
#include <cerrno>

// Folds UTF-16 names to upper case one unit at a time, and both ordering and hashing build on that
// fold. Names that sameName() accepts therefore get equal keys under one parent, so a look-up by
// nameKey() finds every candidate. Different names may still share a key, so a hit must be
// confirmed with sameName().
CompoundStorage::~CompoundStorage() = default;
CompoundStream::~CompoundStream() = default;

namespace cfb {

namespace {

// Upper case of every BMP code unit, made once: name comparison runs for every sibling pair sorted.
const std::array<char16_t, 65536> &upperTable()
{
    static const std::array<char16_t, 65536> table = [] {
        std::array<char16_t, 65536> t{};
        for (char32_t c = 0; c < 65536; ++c) {
            const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
            // Surrogate halves are not characters by themselves, so they map to themselves.
            const char32_t u = surrogate ? c : QChar::toUpper(c);
            t[c] = char16_t(u <= 0xFFFF ? u : c);
        }
        return t;
    }();
    return table;
}

} // namespace

HRESULT checkName(QStringView name)
{
    // With its terminator, a 31-unit name fills the entry's 64 name bytes.
    if (name.isEmpty() || name.size() > MaxNameLength)
        return STG_E_INVALIDNAME;
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!')
            return STG_E_INVALIDNAME;
    }
    return S_OK;
}

char16_t upperNonAscii(char16_t c)
{
    return upperTable()[c];
}

int compareNames(const char16_t *a, qsizetype aLength, const char16_t *b, qsizetype bLength)
{
    // Length decides before any letter does: "Z" sorts before "AA".
    if (aLength != bLength)
        return aLength < bLength ? -1 : 1;
    for (qsizetype i = 0; i < aLength; ++i) {
        const char16_t x = upperUnit(a[i]);
        const char16_t y = upperUnit(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool sameName(const char16_t *a, qsizetype aLength, const char16_t *b, qsizetype bLength)
{
    return compareNames(a, aLength, b, bLength) == 0;
}

std::uint64_t nameKey(std::uint32_t parent, const char16_t *name, qsizetype length)
{
    // Seeding with the parent gives the same name different keys in different storages.
    std::uint64_t h = 0xCBF29CE484222325ull ^ (std::uint64_t(parent) * 0x9E3779B97F4A7C15ull);
    for (qsizetype i = 0; i < length; ++i) {
        h ^= upperUnit(name[i]);
        h *= 0x100000001B3ull;
    }
    // Mixes high bits into the low ones, which NameIndex masks to pick a slot.
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return h;
}

HRESULT resultFromErrno(int error, HRESULT fallback)
{
    switch (error) {
    case ENOENT:
        return STG_E_FILENOTFOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return STG_E_ACCESSDENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return STG_E_MEDIUMFULL;
    case EWOULDBLOCK:
        return STG_E_SHAREVIOLATION;
    case ENOMEM:
        return STG_E_INSUFFICIENTMEMORY;
    default:
        // The caller knows which operation failed; the reader passes STG_E_READFAULT.
        return fallback;
    }
}

} // namespace cfb
