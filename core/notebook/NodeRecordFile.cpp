// NodeRecordFile: a hostile record costs at most its own size: no count in it reserves memory, strings
// and icons are bounded, and nesting is skipped to a small depth only.
#include "NodeRecordFile.h"

#include <QCborStreamReader>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <limits>
#include <vector>

qint64 recordNow()
{
    return QDateTime::currentMSecsSinceEpoch();
}

NodeRecord addedNow()
{
    NodeRecord record;
    record.added = record.modified = recordNow();
    return record;
}

NodeRecordRef changedNow(const NodeRecord &record)
{
    auto changed = std::make_shared<NodeRecord>(record);
    changed->modified = recordNow();
    return changed;
}

quint64 newNodeId()
{
    // One generator per thread, seeded from the system's: a load of a million nodes makes a million.
    thread_local QRandomGenerator64 generator = [] {
        quint32 seed[8];
        QRandomGenerator::system()->fillRange(seed);
        return QRandomGenerator64(seed, seed + 8);
    }();
    quint64 id = 0;
    while (id == 0)
        id = generator.generate64();
    return id;
}

namespace {

enum HeaderKey : quint64 {
    HeaderVersion = 0,
    HeaderNodes = 1,
    HeaderTags = 2,
    HeaderIcons = 3,
    HeaderEntries = 4
};
enum EntryKey : quint64 {
    KeyPlace = 0, // the place in tree order, as the step from the entry before (minus one)
    KeyFingerprint = 1,
    KeyId = 2,
    KeyAdded = 3,
    KeyModified = 4, // as the time after the added one
    KeyOpened = 5,
    KeyTags = 6, // indexes into the header's tags
    KeyKeyword = 7,
    KeyBrowserId = 8,
    KeyIcon = 9, // an index into the header's icons
};
constexpr quint64 RecordVersion = 1;
constexpr int SkipDepth = 32;

// FNV-1a over the UTF-16 code units: stable across versions and machines, unlike qHash.
quint32 fnv(quint32 h, QStringView text)
{
    for (const QChar c : text) {
        h = (h ^ c.unicode()) * 16777619u;
    }
    return h;
}

} // namespace

quint32 nodeFingerprint(const NotebookNode &node)
{
    quint32 h = fnv(2166136261u, node.text());
    h = (h ^ 0xffffu) * 16777619u;
    if (node.hasDetailList() && node.detailList()->size() > LineAddress)
        h = fnv(h, node.detailList()->at(LineAddress));
    return h;
}

NodeRecordWriter::NodeRecordWriter()
    : m_device(&m_entries)
    , m_writer(&m_device)
{
    m_device.open(QIODevice::WriteOnly);
}

int NodeRecordWriter::tagIndex(const QString &tag)
{
    if (const auto it = m_tagIndexes.constFind(tag); it != m_tagIndexes.cend())
        return *it;
    m_tagIndexes.insert(tag, int(m_tags.size()));
    m_tags.append(tag);
    return int(m_tags.size()) - 1;
}

int NodeRecordWriter::iconIndex(const QByteArray &icon)
{
    // Nodes that share one picture share its bytes: most look-ups end at the pointer.
    if (const auto it = m_iconByData.constFind(icon.constData()); it != m_iconByData.cend())
        return *it;
    auto it = m_iconIndexes.constFind(icon);
    if (it == m_iconIndexes.cend()) {
        it = m_iconIndexes.insert(icon, int(m_icons.size()));
        m_icons.append(icon);
    }
    m_iconByData.insert(icon.constData(), *it);
    return *it;
}

void NodeRecordWriter::add(const NotebookNode &node, qint64 position)
{
    const NodeRecord &r = node.record();
    if (r.laterFieldCount > 0) {
        m_writer.startMap(); // of unknown length: the later fields go in as they were read
    } else {
        const int fields = 3 + (r.added != 0) + (r.modified != 0) + (r.opened != 0) + !r.tags.isEmpty() +
                           !r.keyword.isEmpty() + !r.browserId.isEmpty() + !r.icon.isEmpty();
        m_writer.startMap(quint64(fields));
    }
    m_writer.append(quint64(KeyPlace));
    m_writer.append(qint64(position - m_lastPosition - 1));
    m_lastPosition = position;
    m_writer.append(quint64(KeyFingerprint));
    m_writer.append(quint64(nodeFingerprint(node)));
    m_writer.append(quint64(KeyId));
    m_writer.append(quint64(node.id()));
    if (r.added != 0) {
        m_writer.append(quint64(KeyAdded));
        m_writer.append(qint64(r.added));
    }
    if (r.modified != 0) {
        m_writer.append(quint64(KeyModified));
        m_writer.append(qint64(r.modified - r.added));
    }
    if (r.opened != 0) {
        m_writer.append(quint64(KeyOpened));
        m_writer.append(qint64(r.opened));
    }
    if (!r.tags.isEmpty()) {
        m_writer.append(quint64(KeyTags));
        m_writer.startArray(quint64(r.tags.size()));
        for (const QString &tag : r.tags)
            m_writer.append(quint64(tagIndex(tag)));
        m_writer.endArray();
    }
    if (!r.keyword.isEmpty()) {
        m_writer.append(quint64(KeyKeyword));
        m_writer.append(r.keyword);
    }
    if (!r.browserId.isEmpty()) {
        m_writer.append(quint64(KeyBrowserId));
        m_writer.append(r.browserId);
    }
    if (!r.icon.isEmpty()) {
        m_writer.append(quint64(KeyIcon));
        m_writer.append(quint64(iconIndex(r.icon)));
    }
    if (r.laterFieldCount > 0)
        m_device.write(r.laterFields);
    m_writer.endMap();
    ++m_entryCount;
}

QByteArray NodeRecordWriter::finish(qint64 nodeCount)
{
    m_device.close();
    QByteArray content;
    QBuffer device(&content);
    device.open(QIODevice::WriteOnly);
    QCborStreamWriter header(&device);
    header.startArray(); // of unknown length: the entries, written already, follow the header
    header.startMap(5);
    header.append(quint64(HeaderVersion));
    header.append(RecordVersion);
    header.append(quint64(HeaderNodes));
    header.append(quint64(nodeCount));
    header.append(quint64(HeaderTags));
    header.startArray(quint64(m_tags.size()));
    for (const QString &tag : std::as_const(m_tags))
        header.append(tag);
    header.endArray();
    header.append(quint64(HeaderIcons));
    header.startArray(quint64(m_icons.size()));
    for (const QByteArray &icon : std::as_const(m_icons))
        header.append(icon);
    header.endArray();
    header.append(quint64(HeaderEntries));
    header.append(quint64(m_entryCount));
    header.endMap();
    device.write(m_entries);
    header.endArray();
    return content;
}

namespace {

struct Entry
{
    qint64 position = 0;
    quint32 fingerprint = 0;
    quint64 id = 0;
    NodeRecordRef record;
};

// Reads a record; any fault in it makes it unreadable as a whole (ok false).
class RecordReader
{
public:
    explicit RecordReader(const QByteArray &content)
        : m_content(content)
        , m_reader(content)
    {}

    bool read(std::vector<Entry> &entries)
    {
        // One array: the header, then the entries.
        if (!m_reader.isArray() || !m_reader.enterContainer() || !m_reader.hasNext() || !readHeader())
            return false;
        qint64 position = -1;
        while (m_reader.hasNext()) {
            Entry entry;
            if (!readEntry(position, entry))
                return false;
            entries.push_back(std::move(entry));
        }
        return m_reader.lastError() == QCborError::NoError && m_reader.leaveContainer() &&
               qint64(entries.size()) == m_entryCount;
    }

private:
    bool readUnsigned(quint64 &value)
    {
        if (!m_reader.isUnsignedInteger())
            return false;
        value = m_reader.toUnsignedInteger();
        return m_reader.next();
    }
    bool readInteger(qint64 &value)
    {
        if (!m_reader.isInteger())
            return false;
        const QCborStreamReader::Type type = m_reader.type();
        if (type == QCborStreamReader::UnsignedInteger) {
            const quint64 v = m_reader.toUnsignedInteger();
            if (v > quint64(std::numeric_limits<qint64>::max()))
                return false;
            value = qint64(v);
        } else {
            const QCborNegativeInteger v = m_reader.toNegativeInteger();
            if (quint64(v) > quint64(std::numeric_limits<qint64>::max()))
                return false;
            value = -qint64(quint64(v));
        }
        return m_reader.next();
    }
    bool readString(QString &text)
    {
        if (!m_reader.isString())
            return false;
        text.clear();
        for (;;) {
            const auto chunk = m_reader.readString();
            if (chunk.status == QCborStreamReader::Error)
                return false;
            if (chunk.status == QCborStreamReader::EndOfString)
                return true;
            text += chunk.data;
            if (text.size() > NodeRecordLimits::TextBytes)
                return false;
        }
    }
    bool readBytes(QByteArray &bytes)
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
            if (bytes.size() > NodeRecordLimits::IconBytes)
                return false;
        }
    }
    // Skips one data item, with the tags in front of it (the reader sees each tag as an item).
    bool skip()
    {
        while (m_reader.isTag())
            if (!m_reader.next())
                return false;
        return m_reader.next(SkipDepth);
    }

    bool readHeader()
    {
        if (!m_reader.isMap() || !m_reader.enterContainer())
            return false;
        bool sawEntries = false;
        while (m_reader.hasNext()) {
            quint64 key = 0;
            if (!m_reader.isUnsignedInteger()) {
                if (!skip() || !skip())
                    return false;
                continue;
            }
            if (!readUnsigned(key))
                return false;
            bool ok = true;
            quint64 value = 0;
            switch (key) {
            case HeaderVersion:
            case HeaderNodes:
                ok = readUnsigned(value);
                break;
            case HeaderTags:
                ok = readTable(m_tags);
                break;
            case HeaderIcons:
                ok = readIcons();
                break;
            case HeaderEntries:
                ok = readUnsigned(value) && value <= quint64(std::numeric_limits<qint64>::max());
                m_entryCount = qint64(value);
                sawEntries = true;
                break;
            default:
                ok = skip();
            }
            if (!ok)
                return false;
        }
        return sawEntries && m_reader.leaveContainer();
    }
    bool readTable(QStringList &texts)
    {
        if (!m_reader.isArray() || !m_reader.enterContainer())
            return false;
        while (m_reader.hasNext()) {
            QString text;
            if (!readString(text))
                return false;
            texts.append(text);
        }
        return m_reader.leaveContainer();
    }
    bool readIcons()
    {
        if (!m_reader.isArray() || !m_reader.enterContainer())
            return false;
        while (m_reader.hasNext()) {
            QByteArray icon;
            if (!readBytes(icon))
                return false;
            m_icons.append(icon);
        }
        return m_reader.leaveContainer();
    }

    bool readEntry(qint64 &position, Entry &entry)
    {
        if (!m_reader.isMap() || !m_reader.enterContainer())
            return false;
        NodeRecord record;
        bool sawPlace = false, sawFingerprint = false, sawId = false;
        qint64 modifiedAfterAdded = 0;
        bool sawModified = false;
        while (m_reader.hasNext()) {
            const qint64 start = m_reader.currentOffset();
            quint64 key = 0;
            if (!m_reader.isUnsignedInteger() || m_reader.toUnsignedInteger() > KeyIcon) {
                // A later Linquary's field: kept as it is.
                if (!skip() || !skip())
                    return false;
                record.laterFields += m_content.mid(start, m_reader.currentOffset() - start);
                ++record.laterFieldCount;
                continue;
            }
            if (!readUnsigned(key))
                return false;
            bool ok = true;
            quint64 value = 0;
            switch (EntryKey(key)) {
            case KeyPlace: {
                qint64 step = 0;
                ok = readInteger(step) && step > std::numeric_limits<qint64>::min() / 2 &&
                     step < std::numeric_limits<qint64>::max() / 2;
                if (ok) {
                    position += step + 1;
                    ok = position >= 0;
                }
                sawPlace = true;
                break;
            }
            case KeyFingerprint:
                ok = readUnsigned(value) && value <= std::numeric_limits<quint32>::max();
                entry.fingerprint = quint32(value);
                sawFingerprint = true;
                break;
            case KeyId:
                ok = readUnsigned(value) && value != 0;
                entry.id = value;
                sawId = true;
                break;
            case KeyAdded:
                ok = readInteger(record.added);
                break;
            case KeyModified:
                ok = readInteger(modifiedAfterAdded);
                sawModified = true;
                break;
            case KeyOpened:
                ok = readInteger(record.opened);
                break;
            case KeyTags:
                ok = readTags(record.tags);
                break;
            case KeyKeyword:
                ok = readString(record.keyword);
                break;
            case KeyBrowserId:
                ok = readString(record.browserId);
                break;
            case KeyIcon:
                ok = readUnsigned(value) && value < quint64(m_icons.size());
                if (ok)
                    record.icon = m_icons.at(qsizetype(value));
                break;
            }
            if (!ok)
                return false;
        }
        if (!sawPlace || !sawFingerprint || !sawId || !m_reader.leaveContainer())
            return false;
        if (sawModified && __builtin_add_overflow(record.added, modifiedAfterAdded, &record.modified))
            return false;
        entry.position = position;
        if (!record.isEmpty())
            entry.record = std::make_shared<const NodeRecord>(std::move(record));
        return true;
    }
    bool readTags(QStringList &tags)
    {
        if (!m_reader.isArray() || !m_reader.enterContainer())
            return false;
        while (m_reader.hasNext()) {
            quint64 index = 0;
            if (!readUnsigned(index) || index >= quint64(m_tags.size()) ||
                tags.size() >= NodeRecordLimits::TagsPerNode)
                return false;
            tags.append(m_tags.at(qsizetype(index)));
        }
        return m_reader.leaveContainer();
    }

    const QByteArray &m_content;
    QCborStreamReader m_reader;
    QStringList m_tags;
    QList<QByteArray> m_icons;
    qint64 m_entryCount = 0;
};

// How far from its place an entry is looked for when its place holds another node.
constexpr qint64 Neighbours = 16;

} // namespace

NodeRecordReadResult applyNodeRecord(const QByteArray &content, NotebookNode &root)
{
    NodeRecordReadResult result;
    std::vector<Entry> entries;
    if (!RecordReader(content).read(entries)) {
        result.status = NodeRecordReadResult::Status::Damaged;
        return result;
    }
    result.status = NodeRecordReadResult::Status::Read;
    result.entries = qint64(entries.size());

    std::vector<NotebookNode *> order;
    std::vector<NotebookNode *> pending;
    for (int i = root.childCount() - 1; i >= 0; --i)
        pending.push_back(root.child(i));
    while (!pending.empty()) {
        NotebookNode *node = pending.back();
        pending.pop_back();
        order.push_back(node);
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
    const qint64 count = qint64(order.size());
    std::vector<quint32> fingerprints(order.size());
    std::vector<char> known(order.size(), 0), taken(order.size(), 0);
    const auto fingerprintAt = [&](qint64 i) {
        if (!known[size_t(i)]) {
            fingerprints[size_t(i)] = nodeFingerprint(*order[size_t(i)]);
            known[size_t(i)] = 1;
        }
        return fingerprints[size_t(i)];
    };
    const auto matches = [&](qint64 i, quint32 fingerprint) {
        return i >= 0 && i < count && !taken[size_t(i)] && fingerprintAt(i) == fingerprint;
    };

    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.position < b.position; });
    QSet<quint64> ids;
    qint64 shift = 0; // how far the tree moved the nodes so far, from where the record put them
    for (Entry &entry : entries) {
        qint64 found = -1;
        for (qint64 d = 0; d <= Neighbours && found < 0; ++d) {
            for (const qint64 at : {entry.position + shift + d, entry.position + shift - d,
                                    entry.position + d, entry.position - d}) {
                if (matches(at, entry.fingerprint)) {
                    found = at;
                    break;
                }
            }
        }
        if (found < 0) {
            ++result.dropped;
            continue;
        }
        taken[size_t(found)] = 1;
        shift = found - entry.position;
        NotebookNode *node = order[size_t(found)];
        // A duplicated identity (a hand edit, a copied entry) stays with the first node only.
        if (!ids.contains(entry.id)) {
            ids.insert(entry.id);
            node->setId(entry.id);
        }
        node->setRecord(std::move(entry.record));
    }
    return result;
}
