// NodeRecordFile: a hostile record costs at most its own size: no count in it reserves memory before
// the bytes behind it are there, columns must hold exactly one value per entry, strings and icons are
// bounded, and unknown keys are skipped to a small depth only.
#include "NodeRecordFile.h"

#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>

qint64 recordNow()
{
    return QDateTime::currentMSecsSinceEpoch();
}

NodeRecord addedNow()
{
    NodeRecord record;
    // One reading of the clock for both times: finish() takes a modified time equal to added as no
    // change and can then leave out that column, which two readings a millisecond apart would
    // prevent.
    record.added = record.modified = recordNow();
    return record;
}

quint64 newNodeId()
{
    // One generator per thread, seeded from the system's: a load of a million nodes makes a million.
    thread_local QRandomGenerator64 generator = [] {
        quint32 seed[8];
        QRandomGenerator::system()->fillRange(seed);
        return QRandomGenerator64(seed, seed + 8);
    }();
    // 0 is kept free because finish() takes a last entry with identity 0 for an unused slot and
    // entriesOf() refuses one.
    quint64 id = 0;
    while (id == 0)
        id = generator.generate64();
    return id;
}

namespace {

// These numbers are the keys of the map in the file, so an existing one cannot be given another
// meaning. A new column takes a new number, which a reader that does not know it skips.
enum Key : quint64 {
    KeyVersion = 0,
    KeyCount = 1,        // the number of entries
    KeyTagTable = 2,     // array of the distinct tags
    KeyIconTable = 3,    // array of the distinct icons
    KeyFingerprints = 4, // bytes: 4 an entry, little-endian
    KeyIds = 5,          // bytes: 8 an entry, little-endian
    KeyAdded = 6,        // numbers: the added time, zigzag
    KeyModified = 7,     // numbers: the changed time after the added one, zigzag
    KeyOpened = 8,       // numbers: the opened time, zigzag
    KeyTags = 9,         // numbers: for each entry its count of tags, then their indexes in the table
    KeyIcons = 10,       // numbers: the icon's index in the table plus one, 0 for none
    KeyKeywords = 11,    // array: entry index, text, entry index, text, ...
    KeyBrowserIds = 12,  // the same
    // numbers: for each entry 0 when it was never checked, else its outcome plus one, then the last
    // check's time (zigzag), status, code, the time since the first failure of the run, the failures
    KeyChecks = 13,
};
constexpr quint64 RecordVersion = 1;
constexpr int SkipDepth = 32;

// Odd, so multiplying by it modulo 2^64 never maps two values to one. Changing it would change the
// fingerprints, and entries already in files would no longer match their nodes.
constexpr quint64 Mix = 0x9E3779B97F4A7C15ull;

// Four UTF-16 code units at a time, in an order that does not depend on the machine; fixed here, unlike
// qHash, so that every version reads the fingerprints of every other.
quint64 mixText(quint64 h, QStringView text)
{
    const char16_t *p = text.utf16();
    qsizetype n = text.size();
    const auto step = [&h](quint64 w) {
        h = (h ^ w) * Mix;
        h ^= h >> 29;
    };
    for (; n >= 4; n -= 4, p += 4)
        step(quint64(p[0]) | quint64(p[1]) << 16 | quint64(p[2]) << 32 | quint64(p[3]) << 48);
    // The top two bits take the count of units left over (0 to 3) and the units themselves fill at
    // most bits 0 to 47, so the two never overlap. The count makes "ab" go in differently from
    // "ab" followed by U+0000.
    quint64 last = quint64(n) << 62;
    for (qsizetype i = 0; i < n; ++i)
        last |= quint64(p[i]) << (16 * i);
    step(last);
    return h;
}

// LEB128: seven bits a byte, lowest first, with the top bit set on each byte but the last. 300
// becomes 0xAC 0x02; a value below 128 takes one byte.
void putVarint(QByteArray &out, quint64 v)
{
    while (v >= 0x80) {
        out.append(char(v | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

// Puts the sign in the lowest bit so that small negative numbers stay short as varints: 0, -1, 1,
// -2 become 0, 1, 2, 3. v >> 63 is all ones for a negative v and flips the other bits.
quint64 zigzag(qint64 v)
{
    return (quint64(v) << 1) ^ quint64(v >> 63);
}

// Undoes zigzag(): 3 gives 1 ^ -1, which is -2.
qint64 unzigzag(quint64 v)
{
    return qint64(v >> 1) ^ -qint64(v & 1);
}

// Reads LEB128 numbers from a column.
class Numbers
{
public:
    // Keeps pointers into bytes and no copy, so the column must outlive this object and stay
    // unchanged.
    explicit Numbers(const QByteArray &bytes)
        : m_p(reinterpret_cast<const uchar *>(bytes.constData()))
        , m_end(m_p + bytes.size())
    {}
    // False when the column ends before the number does, or when the number needs more than 64
    // bits; v then holds only a part and must not be used.
    bool next(quint64 &v)
    {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_p == m_end)
                return false;
            const uchar b = *m_p++;
            v |= quint64(b & 0x7f) << shift;
            // The tenth byte comes at shift 63, where one bit of v is left, so it may only be 0 or
            // 1. A tenth byte that announces an eleventh ends the loop and fails.
            if (!(b & 0x80))
                return shift < 63 || b <= 1;
        }
        return false;
    }
    bool atEnd() const { return m_p == m_end; }

private:
    const uchar *m_p;
    const uchar *m_end;
};

template<typename T> void putFixed(QByteArray &out, T v)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

// Reads value i of a fixed-width column, lowest byte first as putFixed() wrote it. It does not
// check bounds: entriesOf() compares the column sizes with the count before the first call.
template<typename T> T fixedAt(const QByteArray &bytes, qsizetype i)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + i * qsizetype(sizeof(T));
    T v = 0;
    for (size_t k = 0; k < sizeof(T); ++k)
        v |= T(p[k]) << (8 * k);
    return v;
}

} // namespace

// Made from the node's text and, when it has that line, its address, so changing either makes the
// stored entry miss. Different nodes can share the 32 bits, and equal nodes do, which is why
// applyNodeRecord() also goes by place.
quint32 nodeFingerprint(const NotebookNode &node)
{
    quint64 h = mixText(0x243F6A8885A308D3ull, node.text());
    if (node.hasDetailList() && node.detailList()->size() > LineAddress)
        h = mixText(h * Mix, node.detailList()->at(LineAddress));
    return quint32(h ^ (h >> 32));
}

// Calls may come in any order of position, and a second one for a position replaces the first. The
// positions must leave no gap before finish(): a slot in the middle keeps identity 0, and
// entriesOf() refuses the whole record for it.
void NodeRecordWriter::add(const NotebookNode &node, qint64 position)
{
    if (position < 0)
        return;
    if (size_t(position) >= m_entries.size())
        m_entries.resize(std::max(size_t(position) + 1, m_entries.size() * 2));
    m_entries[size_t(position)] = {nodeFingerprint(node), node.id(), node.recordRef()};
}

QByteArray NodeRecordWriter::finish()
{
    // Slots past the last node added (the vector grows ahead) hold nothing.
    while (!m_entries.empty() && m_entries.back().id == 0)
        m_entries.pop_back();
    const qsizetype n = qsizetype(m_entries.size());
    QByteArray fingerprints, ids, added, modified, opened, tags, icons, checks;
    fingerprints.reserve(n * 4);
    ids.reserve(n * 8);
    bool anyAdded = false, anyModified = false, anyOpened = false, anyTags = false, anyIcon = false,
         anyCheck = false;
    QHash<QString, int> tagIndexes;
    QStringList tagTable;
    // Nodes that share an icon have the same data pointer, so a repeat is found here without
    // hashing the picture; iconIndexes then catches equal icons in separate memory. The pointers
    // stay valid because m_entries holds the records throughout.
    QHash<const char *, int> iconByData; // icons met already, by their shared bytes
    QHash<QByteArray, int> iconIndexes;
    QList<QByteArray> iconTable;
    std::vector<std::pair<qint64, QString>> keywords, browserIds;
    static const NodeRecord none;
    for (qsizetype i = 0; i < n; ++i) {
        const Entry &e = m_entries[size_t(i)];
        const NodeRecord &r = e.record ? *e.record : none;
        putFixed(fingerprints, e.fingerprint);
        putFixed(ids, e.id);
        // An entry writes to each column of numbers, even a 0, because the reader tells entries
        // apart by counting; whether a column is kept is known only after the last entry. Added
        // 1000 and modified 1500 are written as 2000 and 1000.
        putVarint(added, zigzag(r.added));
        // Wrapping: any two times, however far apart, come back exactly.
        putVarint(modified, zigzag(qint64(quint64(r.modified) - quint64(r.added))));
        putVarint(opened, zigzag(r.opened));
        anyAdded = anyAdded || r.added != 0;
        // Compared with added and not with 0, since the reader sets modified to added when the
        // column is absent.
        anyModified = anyModified || r.modified != r.added;
        anyOpened = anyOpened || r.opened != 0;
        // The reader refuses the whole record for one empty or too long text, so such a tag,
        // keyword or browser id is left out here. Both sides measure the limit with
        // QString::size().
        const auto fits = [](const QString &t) {
            return !t.isEmpty() && t.size() <= NodeRecordLimits::TextBytes;
        };
        // The count stands before the indexes, so it is worked out first, with the same test as
        // the loop below. Tags beyond TagsPerNode are dropped, as the reader refuses a larger
        // count.
        const qsizetype tagCount = std::min<qsizetype>(std::count_if(r.tags.cbegin(), r.tags.cend(), fits),
                                                       NodeRecordLimits::TagsPerNode);
        putVarint(tags, quint64(tagCount));
        qsizetype written = 0;
        for (const QString &tag : r.tags) {
            if (!fits(tag) || written == tagCount)
                continue;
            ++written;
            // The first use of a tag gives it the next index. For one node tagged a and b and a
            // second tagged b, the table is a, b and the column reads 2 0 1, 1 1.
            auto it = tagIndexes.constFind(tag);
            if (it == tagIndexes.cend()) {
                it = tagIndexes.insert(tag, int(tagTable.size()));
                tagTable.append(tag);
            }
            putVarint(tags, quint64(*it));
            anyTags = true;
        }
        int icon = 0;
        if (!r.icon.isEmpty() && r.icon.size() <= NodeRecordLimits::IconBytes) {
            auto it = iconByData.constFind(r.icon.constData());
            if (it == iconByData.cend()) {
                auto known = iconIndexes.constFind(r.icon);
                if (known == iconIndexes.cend()) {
                    known = iconIndexes.insert(r.icon, int(iconTable.size()));
                    iconTable.append(r.icon);
                }
                it = iconByData.insert(r.icon.constData(), *known);
            }
            icon = *it + 1;
            anyIcon = true;
        }
        putVarint(icons, quint64(icon));
        // One byte for a node never checked. A history with some field set is written in full,
        // even with outcome None, which gets marker 1.
        if (r.check == CheckHistory{}) {
            putVarint(checks, 0);
        } else {
            const CheckHistory &h = r.check;
            putVarint(checks, quint64(h.outcome) + 1);
            putVarint(checks, zigzag(h.lastChecked));
            putVarint(checks, h.status);
            putVarint(checks, h.code);
            // Stored as a distance back from the last check: lastChecked 5000 and firstFailure
            // 2000 give 3000. A firstFailure of 0 gives the whole of lastChecked and comes back as
            // 0.
            putVarint(checks, zigzag(qint64(quint64(h.lastChecked) - quint64(h.firstFailure))));
            putVarint(checks, h.failuresInRow);
            anyCheck = true;
        }
        if (fits(r.keyword))
            keywords.emplace_back(i, r.keyword);
        if (fits(r.browserId))
            browserIds.emplace_back(i, r.browserId);
    }

    QByteArray content;
    QCborStreamWriter w(&content);
    // The map's length goes out before its content, so this sum must equal the number of keys
    // written below. Version, count, fingerprints and ids are the fixed four. Tags and icons count
    // twice, for table and column: a record with tags alone has 4 + 1 + 1 = 6.
    const int keys = 4 + anyAdded + anyModified + anyOpened + anyTags + anyIcon + !keywords.empty() +
                     !browserIds.empty() + (anyTags ? 1 : 0) + (anyIcon ? 1 : 0) + anyCheck;
    w.startMap(quint64(keys));
    w.append(quint64(KeyVersion));
    w.append(RecordVersion);
    w.append(quint64(KeyCount));
    w.append(quint64(n));
    if (anyTags) {
        w.append(quint64(KeyTagTable));
        w.startArray(quint64(tagTable.size()));
        for (const QString &tag : std::as_const(tagTable))
            w.append(tag);
        w.endArray();
    }
    if (anyIcon) {
        w.append(quint64(KeyIconTable));
        w.startArray(quint64(iconTable.size()));
        for (const QByteArray &icon : std::as_const(iconTable))
            w.append(icon);
        w.endArray();
    }
    w.append(quint64(KeyFingerprints));
    w.append(fingerprints);
    w.append(quint64(KeyIds));
    w.append(ids);
    const auto column = [&w](Key key, bool present, const QByteArray &bytes) {
        if (!present)
            return;
        w.append(quint64(key));
        w.append(bytes);
    };
    column(KeyAdded, anyAdded, added);
    column(KeyModified, anyModified, modified);
    column(KeyOpened, anyOpened, opened);
    column(KeyTags, anyTags, tags);
    column(KeyIcons, anyIcon, icons);
    column(KeyChecks, anyCheck, checks);
    const auto pairs = [&w](Key key, const std::vector<std::pair<qint64, QString>> &list) {
        if (list.empty())
            return;
        w.append(quint64(key));
        w.startArray(quint64(list.size() * 2));
        for (const auto &[index, text] : list) {
            w.append(quint64(index));
            w.append(text);
        }
        w.endArray();
    };
    pairs(KeyKeywords, keywords);
    pairs(KeyBrowserIds, browserIds);
    w.endMap();
    return content;
}

namespace {

// The record's columns as read, checked against each other.
struct Columns
{
    qint64 count = -1;
    QStringList tagTable;
    QList<QByteArray> iconTable;
    QByteArray fingerprints, ids, added, modified, opened, tags, icons, checks;
    std::vector<std::pair<qint64, QString>> keywords, browserIds;
};

class RecordReader
{
public:
    // The content's own size bounds the count, the pair indexes and the byte columns. A valid
    // count stays far below it, as an entry takes 12 bytes in fingerprints and ids alone.
    explicit RecordReader(const QByteArray &content)
        : m_reader(content)
        , m_limit(content.size())
    {}

    bool read(Columns &c)
    {
        if (!m_reader.isMap() || !m_reader.enterContainer())
            return false;
        while (m_reader.hasNext()) {
            // A key of another type is skipped together with its value, hence the two calls.
            if (!m_reader.isUnsignedInteger()) {
                if (!skip() || !skip())
                    return false;
                continue;
            }
            const quint64 key = m_reader.toUnsignedInteger();
            if (!m_reader.next())
                return false;
            bool ok = false;
            quint64 value = 0;
            switch (key) {
            case KeyVersion:
                // Must be a number, but its value is not compared: a record with another version
                // is read for the keys known here.
                ok = readUnsigned(value);
                break;
            case KeyCount:
                ok = readUnsigned(value) && value <= quint64(m_limit);
                c.count = qint64(value);
                break;
            case KeyTagTable:
                ok = readTexts(c.tagTable);
                break;
            case KeyIconTable:
                ok = readIcons(c.iconTable);
                break;
            case KeyFingerprints:
                ok = readBytes(c.fingerprints, m_limit);
                break;
            case KeyIds:
                ok = readBytes(c.ids, m_limit);
                break;
            case KeyAdded:
                ok = readBytes(c.added, m_limit);
                break;
            case KeyModified:
                ok = readBytes(c.modified, m_limit);
                break;
            case KeyOpened:
                ok = readBytes(c.opened, m_limit);
                break;
            case KeyTags:
                ok = readBytes(c.tags, m_limit);
                break;
            case KeyIcons:
                ok = readBytes(c.icons, m_limit);
                break;
            case KeyChecks:
                ok = readBytes(c.checks, m_limit);
                break;
            case KeyKeywords:
                ok = readPairs(c.keywords);
                break;
            case KeyBrowserIds:
                ok = readPairs(c.browserIds);
                break;
            default:
                ok = skip(); // a later Linquary's column
            }
            if (!ok)
                return false;
        }
        return m_reader.leaveContainer() && m_reader.lastError() == QCborError::NoError;
    }

private:
    bool readUnsigned(quint64 &value)
    {
        if (!m_reader.isUnsignedInteger())
            return false;
        value = m_reader.toUnsignedInteger();
        return m_reader.next();
    }
    // CBOR may split a text into chunks; the limit is tested after each, so that many small ones
    // cannot add up past it. An empty text counts as damage, in step with fits() in the writer.
    bool readText(QString &text)
    {
        if (!m_reader.isString())
            return false;
        text.clear();
        for (;;) {
            const auto chunk = m_reader.readString();
            if (chunk.status == QCborStreamReader::Error)
                return false;
            if (chunk.status == QCborStreamReader::EndOfString)
                return !text.isEmpty();
            text += chunk.data;
            if (text.size() > NodeRecordLimits::TextBytes)
                return false;
        }
    }
    // Unlike readText() this accepts an empty result: entriesOf() treats an empty column as an
    // absent one.
    bool readBytes(QByteArray &bytes, qsizetype limit)
    {
        if (!m_reader.isByteArray())
            return false;
        bytes.clear();
        for (;;) {
            const auto chunk = m_reader.readByteArray();
            if (chunk.status == QCborStreamReader::Error)
                return false;
            if (chunk.status == QCborStreamReader::EndOfString)
                return true;
            bytes += chunk.data;
            if (bytes.size() > limit)
                return false;
        }
    }
    bool readTexts(QStringList &texts)
    {
        if (!m_reader.isArray() || !m_reader.enterContainer())
            return false;
        while (m_reader.hasNext()) {
            QString text;
            if (!readText(text))
                return false;
            texts.append(text);
        }
        return m_reader.leaveContainer();
    }
    bool readIcons(QList<QByteArray> &icons)
    {
        if (!m_reader.isArray() || !m_reader.enterContainer())
            return false;
        while (m_reader.hasNext()) {
            QByteArray icon;
            if (!readBytes(icon, NodeRecordLimits::IconBytes) || icon.isEmpty())
                return false;
            icons.append(icon);
        }
        return m_reader.leaveContainer();
    }
    bool readPairs(std::vector<std::pair<qint64, QString>> &pairs)
    {
        if (!m_reader.isArray() || !m_reader.enterContainer())
            return false;
        while (m_reader.hasNext()) {
            quint64 index = 0;
            QString text;
            // hasNext() between index and text refuses an array with an odd number of items. The
            // index is only bounded enough for the cast here; entriesOf() holds it against the
            // count.
            if (!readUnsigned(index) || index > quint64(m_limit) || !m_reader.hasNext() || !readText(text))
                return false;
            pairs.emplace_back(qint64(index), std::move(text));
        }
        return m_reader.leaveContainer();
    }
    // Skips one data item, with the tags in front of it (the reader sees each tag as an item).
    bool skip()
    {
        while (m_reader.isTag())
            if (!m_reader.next())
                return false;
        return m_reader.next(SkipDepth);
    }

    QCborStreamReader m_reader;
    qsizetype m_limit;
};

struct Entry
{
    quint32 fingerprint = 0;
    quint64 id = 0;
    NodeRecordRef record;
};

// One entry of the checks column; false for a value its field cannot hold.
bool readCheck(Numbers &checks, CheckHistory &h)
{
    quint64 marker = 0, last = 0, status = 0, code = 0, sinceFirst = 0, failures = 0;
    // Marker 0 leaves h as constructed; 1 to 4 are the outcomes None to Failed plus one.
    if (!checks.next(marker) || marker > quint64(CheckHistory::Outcome::Failed) + 1)
        return false;
    if (marker == 0)
        return true;
    // The limits are tested before the narrowing casts below, which would cut a value silently: a
    // status of 256 would become 0.
    if (!checks.next(last) || !checks.next(status) || !checks.next(code) || !checks.next(sinceFirst) ||
        !checks.next(failures) || status > 0xff || code > 0xffff || failures > 0xffffffffull)
        return false;
    h.outcome = CheckHistory::Outcome(marker - 1);
    h.lastChecked = unzigzag(last);
    h.status = quint8(status);
    h.code = quint16(code);
    h.firstFailure = qint64(quint64(h.lastChecked) - quint64(unzigzag(sinceFirst)));
    h.failuresInRow = quint32(failures);
    return true;
}

// The entries the columns describe; false when they disagree with each other.
bool entriesOf(Columns &c, std::vector<Entry> &entries)
{
    // Keeps fixedAt() within its columns and the reserve() below in proportion to bytes really
    // present. A count still at -1 means the record had none.
    if (c.count < 0 || c.fingerprints.size() != c.count * 4 || c.ids.size() != c.count * 8)
        return false;
    const qsizetype n = qsizetype(c.count);
    // A column of numbers must hold one for each entry (the tags column its groups) and no more.
    Numbers added(c.added), modified(c.modified), opened(c.opened), tags(c.tags), icons(c.icons),
        checks(c.checks);
    const bool hasAdded = !c.added.isEmpty(), hasModified = !c.modified.isEmpty(),
               hasOpened = !c.opened.isEmpty(), hasTags = !c.tags.isEmpty(), hasIcons = !c.icons.isEmpty(),
               hasChecks = !c.checks.isEmpty();
    // Sorted by index, each list can be walked once alongside the entries. Pairs with the same
    // index are then ordered by text, and the last of them wins.
    std::sort(c.keywords.begin(), c.keywords.end());
    std::sort(c.browserIds.begin(), c.browserIds.end());
    auto keyword = c.keywords.cbegin(), browserId = c.browserIds.cbegin();
    // Lists of one tag are shared between the nodes that have that tag.
    std::vector<QStringList> single(size_t(c.tagTable.size()));
    entries.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        Entry e;
        e.fingerprint = fixedAt<quint32>(c.fingerprints, i);
        e.id = fixedAt<quint64>(c.ids, i);
        if (e.id == 0)
            return false;
        NodeRecord r;
        quint64 v = 0;
        if (hasAdded) {
            if (!added.next(v))
                return false;
            r.added = unzigzag(v);
        }
        if (hasModified) {
            if (!modified.next(v))
                return false;
            r.modified = qint64(quint64(r.added) + quint64(unzigzag(v)));
        } else {
            r.modified = r.added;
        }
        if (hasOpened) {
            if (!opened.next(v))
                return false;
            r.opened = unzigzag(v);
        }
        if (hasTags) {
            quint64 count = 0;
            if (!tags.next(count) || count > quint64(NodeRecordLimits::TagsPerNode))
                return false;
            for (quint64 k = 0; k < count; ++k) {
                if (!tags.next(v) || v >= quint64(c.tagTable.size()))
                    return false;
                if (count == 1) {
                    // The first node with this tag builds the list; later ones share its data
                    // through Qt's implicit sharing.
                    QStringList &list = single[size_t(v)];
                    if (list.isEmpty())
                        list = QStringList{c.tagTable.at(qsizetype(v))};
                    r.tags = list;
                } else {
                    r.tags.append(c.tagTable.at(qsizetype(v)));
                }
            }
        }
        if (hasIcons) {
            if (!icons.next(v) || v > quint64(c.iconTable.size()))
                return false;
            // The copy shares the table's bytes, so nodes with one icon hold one block, and
            // iconByData can find it by pointer at the next finish().
            if (v > 0)
                r.icon = c.iconTable.at(qsizetype(v - 1));
        }
        if (hasChecks && !readCheck(checks, r.check))
            return false;
        // Takes the pairs of this entry. An index at or past the count is never reached, so the
        // walk stops short of the end and the return below refuses the record.
        for (; keyword != c.keywords.cend() && keyword->first <= i; ++keyword)
            if (keyword->first == i)
                r.keyword = keyword->second;
        for (; browserId != c.browserIds.cend() && browserId->first <= i; ++browserId)
            if (browserId->first == i)
                r.browserId = browserId->second;
        if (!r.isEmpty())
            e.record = std::make_shared<const NodeRecord>(std::move(r));
        entries.push_back(std::move(e));
    }
    // Numbers left over mean that a column does not fit the count. An absent column is at its end
    // from the start.
    return added.atEnd() && modified.atEnd() && opened.atEnd() && tags.atEnd() && icons.atEnd() &&
           checks.atEnd() && keyword == c.keywords.cend() && browserId == c.browserIds.cend();
}

// How far from its place an entry is looked for when its place holds another node.
constexpr qint64 Neighbours = 16;

} // namespace

// Lists the tree with each parent before its children and without the root, then hands over to the
// overload below. An entry's place is used as an index into this order, so the positions given to
// NodeRecordWriter::add() must be counted the same way.
NodeRecordReadResult applyNodeRecord(const QByteArray &content, NotebookNode &root)
{
    std::vector<NotebookNode *> order;
    std::vector<NotebookNode *> pending;
    // Pushed last to first, so that the first child comes off first. An explicit stack instead of
    // recursion keeps a very deep tree from exhausting the call stack.
    for (int i = root.childCount() - 1; i >= 0; --i)
        pending.push_back(root.child(i));
    while (!pending.empty()) {
        NotebookNode *node = pending.back();
        pending.pop_back();
        order.push_back(node);
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
    std::vector<quint32> fingerprints;
    fingerprints.reserve(order.size());
    for (const NotebookNode *node : order)
        fingerprints.push_back(nodeFingerprint(*node));
    return applyNodeRecord(content, order, fingerprints);
}

// The record is read whole before a node is touched, so a damaged one leaves the tree as it was.
// Then each entry seeks a free node with its fingerprint near its place and hands it identity and
// record. fingerprints[i] must belong to order[i].
NodeRecordReadResult applyNodeRecord(const QByteArray &content, const std::vector<NotebookNode *> &order,
                                     const std::vector<quint32> &fingerprints)
{
    NodeRecordReadResult result;
    std::vector<Entry> entries;
    {
        Columns columns;
        if (!RecordReader(content).read(columns) || !entriesOf(columns, entries)) {
            result.status = NodeRecordReadResult::Status::Damaged;
            return result;
        }
    }
    result.status = NodeRecordReadResult::Status::Read;
    result.entries = qint64(entries.size());

    const qint64 count = qint64(std::min(order.size(), fingerprints.size()));
    // A node takes one entry only, so nodes with equal text and address do not all draw on the
    // same one.
    std::vector<char> taken(size_t(count), 0);
    const auto matches = [&](qint64 i, quint32 fingerprint) {
        return i >= 0 && i < count && !taken[size_t(i)] && fingerprints[size_t(i)] == fingerprint;
    };

    // The identities given so far, in a table open to linear probing (identities are random, so their
    // low bits spread them): a repeated one (a hand edit, a copied entry) stays with the first node that
    // got it, and the others keep a fresh one.
    size_t tableSize = 16;
    // A power of two, so that a mask gives the slot, and at least twice the entries, so that a
    // probe meets a free slot and ends. 20 entries give 64.
    while (tableSize < entries.size() * 2)
        tableSize *= 2;
    std::vector<quint64> seen(tableSize, 0);
    // True the first time an id comes, which is then noted. 0 can mark a free slot because
    // entriesOf() has refused that identity.
    const auto firstTime = [&seen, mask = tableSize - 1](quint64 id) {
        for (size_t i = size_t(id) & mask;; i = (i + 1) & mask) {
            if (seen[i] == id)
                return false;
            if (seen[i] == 0) {
                seen[i] = id;
                return true;
            }
        }
    };
    qint64 shift = 0; // how far the tree moved the nodes so far, from where the record put them
    for (qint64 place = 0; place < qint64(entries.size()); ++place) {
        Entry &entry = entries[size_t(place)];
        qint64 found = -1;
        // Looks at distance 0 first, then further out, around both the place moved by shift and
        // the recorded one. With two new nodes inserted before entry 5, it is found at 7 and shift
        // becomes 2; entry 6 is then found at 8 on the first try.
        for (qint64 d = 0; d <= Neighbours && found < 0; ++d) {
            for (const qint64 at : {place + shift + d, place + shift - d, place + d, place - d}) {
                if (matches(at, entry.fingerprint)) {
                    found = at;
                    break;
                }
            }
        }
        // No free node nearby matches, as when the node was deleted or its text changed. The entry
        // is only counted, and shift stays as it was for the next one.
        if (found < 0) {
            ++result.dropped;
            continue;
        }
        taken[size_t(found)] = 1;
        shift = found - place;
        NotebookNode *node = order[size_t(found)];
        // A repeated identity skips only this step; the node still gets the record.
        if (firstTime(entry.id))
            node->setId(entry.id);
        node->setRecord(std::move(entry.record));
    }
    return result;
}
