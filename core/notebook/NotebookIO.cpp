// NotebookIO: the .lqy layout: "MODELS" in the root, a storage per node, a "DATA" stream in each.
#include "NotebookIO.h"

#include "CompoundFile.h"
#include "TextEncoding.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <limits>
#include <new>

// The reasons are whole phrases with their places marked, so that a translation can order them.
namespace {

const QString ModelsName = QStringLiteral("MODELS");
const QString DataName = QStringLiteral("DATA");
// The read buffers kept between items hold no more than this once an item is read.
constexpr qsizetype BufferKept = 64 * 1024;

QString modelName(qint64 k)
{
    return QLatin1String("MODEL") + QString::number(k);
}
QString nodeName(qint64 i)
{
    return QLatin1String("NODE") + QString::number(i);
}

// "NODE"i without an allocation, for the look-up of every item.
class NodeName
{
public:
    explicit NodeName(std::int32_t i)
    {
        char16_t digits[10];
        int n = 0;
        auto v = std::uint32_t(i);
        do {
            digits[n++] = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v > 0);
        for (char16_t c : u"NODE")
            if (c)
                m_units[m_length++] = c;
        while (n > 0)
            m_units[m_length++] = digits[--n];
    }
    QStringView view() const { return QStringView(m_units, m_length); }

private:
    char16_t m_units[14];
    qsizetype m_length = 0;
};

// Frees the storage object when the operation ends, also when an exception passes.
struct StorageScope
{
    explicit StorageScope(std::unique_ptr<TStructuredStorage> &storage)
        : m_storage(storage)
    {
        m_storage = std::make_unique<TStructuredStorage>();
    }
    ~StorageScope() { m_storage.reset(); }
    Q_DISABLE_COPY_MOVE(StorageScope)
    std::unique_ptr<TStructuredStorage> &m_storage;
};

} // namespace

struct NotebookIO::ReadFrame
{
    NotebookNode *node;
    StorageRef storage;
    std::int32_t count; // children the file promises
    std::int32_t next;  // index of the next child to read
};

// Writer ------------------------------------------------------------------------------------------

bool NotebookIO::WriteNotebook(const NotebookNode &root, const QString &path)
{
    // Also when an exception passes: the unfinished file is dropped and the old one's lock let go.
    const auto cleanup = qScopeGuard([this] {
        if (FStorage)
            endWrite();
    });
    if (!beginWrite(path))
        return false;
    m_searches = encodeSmartFolders(smartFoldersOf(root));
    // Depth first without recursion: a node is begun on the way down and ended on the way up.
    std::vector<std::pair<const NotebookNode *, int>> stack; // a node, the next child to visit
    for (int k = 0; k < root.childCount(); ++k) {
        if (!startNode(*root.child(k)))
            return false;
        stack.emplace_back(root.child(k), 0);
        while (!stack.empty()) {
            auto &[node, next] = stack.back();
            if (next < node->childCount()) {
                const NotebookNode *child = node->child(next++);
                if (!startNode(*child))
                    return false;
                stack.emplace_back(child, 0);
                continue;
            }
            if (!endNode(*node))
                return false;
            stack.pop_back();
        }
    }
    return finishWrite();
}

bool NotebookIO::writeFailed(const QString &element)
{
    m_lastError = {NotebookErrorKind::WriteFailed, m_lastError.fileName, element, FStorage->LastErrorText,
                   FStorage->LastResult};
    m_lastError.part = element == ModelsName ? NotebookPart::ModelsStream : NotebookPart::File;
    endWrite();
    return false;
}

bool NotebookIO::nodeWriteFailed(const NotebookNode &node, int row, bool item, bool stream)
{
    // The element named as the file holds it: "MODEL2/NODE0/NODE5", "/DATA" when the stream failed.
    QString element;
    for (const WriteFrame &f : m_writeStack)
        element += element.isEmpty() ? modelName(f.row) : QLatin1Char('/') + nodeName(f.row);
    element += element.isEmpty() ? modelName(row) : QLatin1Char('/') + nodeName(row);
    if (stream)
        element += QLatin1Char('/') + DataName;
    m_lastError = {NotebookErrorKind::WriteFailed, m_lastError.fileName, element, FStorage->LastErrorText,
                   FStorage->LastResult};
    m_lastError.part = item ? NotebookPart::Item : NotebookPart::Model;
    m_lastError.node = node.text();
    endWrite();
    return false;
}

void NotebookIO::endWrite()
{
    m_writeStack.clear();
    m_modelsStream.reset();
    m_modelTexts = {};
    m_modelsWritten = 0;
    m_nodesBegun = 0;
    m_records.reset();
    m_searches.clear();
    FStorage.reset(); // an uncommitted file leaves the old one as it was
}

bool NotebookIO::beginWrite(const QString &path)
{
    endWrite();
    m_warning.clear();
    m_lastError = NotebookError{NotebookErrorKind::None, path, {}, {}, S_OK};
    FStorage = std::make_unique<TStructuredStorage>();
    TStructuredStorage &stg = *FStorage;
    if (!stg.CreateStorageFile(path, ModeCreate))
        return writeFailed(QString());
    // Created first, so it keeps its place in the file; its count and texts follow once all are known.
    if (!stg.CreateStream(stg.RootStorage, ModelsName, ModeCreate, m_modelsStream))
        return writeFailed(ModelsName);
    if (m_writesRecord)
        m_records = std::make_unique<NodeRecordWriter>();
    return true;
}

bool NotebookIO::startNode(const NotebookNode &node)
{
    if (!m_modelsStream)
        return false;
    TStructuredStorage &stg = *FStorage;
    const bool item = !m_writeStack.empty();
    const int row = item ? m_writeStack.back().children++ : m_modelsWritten++;
    WriteFrame frame{{}, {}, row, m_nodesBegun++};
    StorageRef &parent = item ? m_writeStack.back().storage : stg.RootStorage;
    if (!stg.CreateSubStorage(item ? nodeName(row) : modelName(row), ModeCreate, parent, frame.storage))
        return nodeWriteFailed(node, row, item, false);
    // Created right after its storage, so the directory comes out as it always did; its bytes follow
    // at endNode, once the child count is known.
    if (!stg.CreateStream(frame.storage, DataName, ModeCreate, frame.data))
        return nodeWriteFailed(node, row, item, true);
    m_writeStack.push_back(std::move(frame));
    return true;
}

bool NotebookIO::endNode(const NotebookNode &node)
{
    if (!m_modelsStream || m_writeStack.empty())
        return false;
    TStructuredStorage &stg = *FStorage;
    WriteFrame &top = m_writeStack.back();
    const bool item = m_writeStack.size() > 1;
    bool ok = stg.WriteString(top.data, encodeText(node.text()));
    ok = ok && stg.WriteInteger(top.data, top.children);
    // An item always carries its line count; a model only when it has lines to keep (an item
    // moved to the top level), so a model without them stays exactly the plain layout.
    const bool writeLines = item || (node.hasDetailList() && !node.detailList()->isEmpty());
    if (ok && writeLines) {
        const QStringList empty;
        const QStringList &lines = node.hasDetailList() ? *node.detailList() : empty;
        ok = stg.WriteInteger(top.data, std::int32_t(lines.size()));
        for (qsizetype j = 0; ok && j < lines.size(); ++j)
            ok = stg.WriteString(top.data, encodeText(lines.at(j)));
    }
    if (!ok) {
        const int row = top.row;
        m_writeStack.pop_back();
        return nodeWriteFailed(node, row, item, true);
    }
    if (m_records)
        m_records->add(node, top.position);
    m_writeStack.pop_back();
    if (!item)
        m_modelTexts.push_back(encodeText(node.text()));
    return true;
}

bool NotebookIO::writeRecord()
{
    TStructuredStorage &stg = *FStorage;
    StorageRef recordStorage;
    StreamRef record;
    if (!stg.CreateSubStorage(NodeRecordStorageName, ModeCreate, stg.RootStorage, recordStorage) ||
        !stg.CreateStream(recordStorage, NodeRecordStreamName, ModeCreate, record) ||
        !stg.WriteString(record, m_records->finish()))
        return writeFailed(NodeRecordStorageName);
    stg.ReleaseStream(record);
    StreamRef searches;
    if (!m_searches.isEmpty() &&
        (!stg.CreateStream(recordStorage, SmartFolderStreamName, ModeCreate, searches) ||
         !stg.WriteString(searches, m_searches)))
        return writeFailed(NodeRecordStorageName + QLatin1Char('/') + SmartFolderStreamName);
    stg.ReleaseStream(searches);
    stg.ReleaseStorage(recordStorage);
    return true;
}

bool NotebookIO::finishWrite()
{
    if (!m_modelsStream || !m_writeStack.empty())
        return false;
    TStructuredStorage &stg = *FStorage;
    bool ok = stg.WriteInteger(m_modelsStream, m_modelsWritten);
    for (size_t k = 0; ok && k < m_modelTexts.size(); ++k)
        ok = stg.WriteString(m_modelsStream, m_modelTexts[k]);
    stg.ReleaseStream(m_modelsStream);
    m_modelTexts = {};
    if (!ok)
        return writeFailed(ModelsName);
    // Last, in a storage of its own: the notebook's elements stay where they always were, and the
    // record's bytes come after theirs in the file, so a file cut short loses the record first.
    if (m_records && !writeRecord())
        return false;
    if (!stg.closeStorageFile())
        return writeFailed(QString());
    m_warning = stg.LastWarningText;
    endWrite();
    return true;
}

// Reader ------------------------------------------------------------------------------------------

namespace {

// where, missing when it is not there, else unreadable for code, else cut short.
NotebookDamage failed(NotebookDamage where, HRESULT code, bool opening)
{
    if (opening && code == STG_E_FILENOTFOUND) {
        where.kind = NotebookDamageKind::Missing;
    } else if (Failed(code) && code != STG_E_FILENOTFOUND) {
        where.kind = NotebookDamageKind::Unreadable;
        where.code = code;
    } else {
        where.kind = NotebookDamageKind::Truncated;
    }
    return where;
}

NotebookDamage modelsPart(NotebookDamageKind kind)
{
    NotebookDamage part;
    part.kind = kind;
    part.part = NotebookPart::ModelsStream;
    part.element = ModelsName;
    return part;
}
NotebookDamage modelPart(qint64 k, const QString &element)
{
    NotebookDamage part;
    part.part = NotebookPart::Model;
    part.index = k + 1;
    part.element = element;
    return part;
}

std::uint64_t bytesLeft(const StreamRef &stream)
{
    return stream->size() - std::min(stream->size(), stream->position());
}

// where, with why a count read from a stream cannot be true; kind None when it can. No count is
// negative, and a count of Strings cannot promise more than the bytes left can hold, since each takes
// at least its 4-byte length.
NotebookDamage countDamage(NotebookDamage where, std::int32_t count, NotebookCount what,
                           const StreamRef &stream)
{
    where.counted = what;
    where.value = count;
    if (count < 0) {
        where.kind = NotebookDamageKind::NegativeCount;
        return where;
    }
    const std::uint64_t left = what == NotebookCount::Lines ? bytesLeft(stream) : 0;
    if (what == NotebookCount::Lines && std::uint64_t(count) > left / 4) {
        where.kind = NotebookDamageKind::CountBeyondBytes;
        where.limit = qint64(left);
    }
    return where;
}

// The k of every storage "MODEL"k in the root below count (k in decimal without leading zeros, any case, as
// the look-up finds it), ascending; and how many storages the root holds in all.
void findModels(const StorageRef &root, std::int32_t count, std::vector<std::int32_t> &models,
                qint64 &storages)
{
    models.clear();
    storages = 0;
    std::vector<CompoundElement> elements;
    if (!root || Failed(root->elements(elements)))
        return;
    for (const CompoundElement &e : elements) {
        if (!e.isStorage)
            continue;
        ++storages;
        const QStringView name(e.name);
        if (name.size() < 6 || name.size() > 15 ||
            !name.startsWith(QLatin1String("MODEL"), Qt::CaseInsensitive))
            continue;
        const QStringView digits = name.mid(5);
        if (digits.size() > 1 && digits.front() == QLatin1Char('0'))
            continue;
        bool ok = false;
        const qint64 k = digits.toLongLong(&ok);
        if (ok && k >= 0 && k < count && std::all_of(digits.begin(), digits.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            }))
            models.push_back(std::int32_t(k));
    }
    std::sort(models.begin(), models.end());
    models.erase(std::unique(models.begin(), models.end()), models.end());
}

// The lines a top-level node carried (an item moved to the top), read from the rest of its model's
// "DATA" stream: a line count and that many Strings, filling it exactly. Anything else there is bytes
// another writer left, and is ignored as a reader of the format ignores them.
std::optional<QStringList> readModelLines(TStructuredStorage &stg, StreamRef &data)
{
    std::int32_t count = 0;
    if (!stg.ReadInteger(data, count) || count <= 0 || std::uint64_t(count) > bytesLeft(data) / 4)
        return std::nullopt;
    QStringList lines;
    QByteArray line;
    for (std::int32_t j = 0; j < count; ++j) {
        if (!stg.ReadString(data, line))
            return std::nullopt;
        lines.append(decodeText(line));
    }
    if (bytesLeft(data) != 0)
        return std::nullopt;
    return lines;
}

void setOutcome(NotebookLoadResult &result, NotebookLoadResult::Status status, NotebookErrorKind kind,
                HRESULT code, const QString &reason, const NotebookDamage &damage = {})
{
    result.status = status;
    result.error = {kind, result.fileName, damage.isDamage() ? damage.element : QString(), reason,
                    code, damage};
    if (status == NotebookLoadResult::Status::NotANotebook)
        result.root = std::make_unique<NotebookNode>();
}

} // namespace

NotebookLoadResult NotebookIO::LoadNotebook(const QString &path)
{
    m_lastError = NotebookError{NotebookErrorKind::None, path, {}, {}, S_OK};
    NotebookLoadResult result;
    result.fileName = path;
    StorageScope scope(FStorage);
    TStructuredStorage &stg = *FStorage;

    if (!stg.IsStorageFile(path)) {
        const bool missing = stg.LastResult == STG_E_FILENOTFOUND;
        setOutcome(result, NotebookLoadResult::Status::NotANotebook,
                   missing ? NotebookErrorKind::FileMissing : NotebookErrorKind::Unreadable, stg.LastResult,
                   missing ? QString() : stg.LastErrorText);
        m_lastError = result.error;
        return result;
    }
    const bool compound = stg.LastResult == S_OK;
    if (!stg.OpenStorageFile(path, ModeOpenFile))
        return openFailed(result, compound);
    openRecord();
    loadModels(result);
    readRecord(result);
    readSmartFolders(result);
    return result;
}

NotebookLoadResult NotebookIO::loadNotebookBytes(const QByteArray &bytes, const QString &name)
{
    m_lastError = NotebookError{NotebookErrorKind::None, name, {}, {}, S_OK};
    NotebookLoadResult result;
    result.fileName = name;
    StorageScope scope(FStorage);
    TStructuredStorage &stg = *FStorage;
    if (!stg.openStorageBytes(bytes))
        return openFailed(result, stg.LastResult != STG_E_FILEALREADYEXISTS);
    openRecord();
    loadModels(result);
    readRecord(result);
    readSmartFolders(result);
    return result;
}

void NotebookIO::openRecord()
{
    m_record = {};
    TStructuredStorage &stg = *FStorage;
    const HRESULT kept = stg.LastResult;
    StorageRef storage;
    StreamRef stream;
    if (!stg.OpenSubStorage(NodeRecordStorageName, ModeOpenElement, stg.RootStorage, storage)) {
        if (stg.LastResult != STG_E_FILENOTFOUND)
            m_record.status = NodeRecordReadResult::Status::Damaged;
    } else if (!stg.OpenStream(storage, NodeRecordStreamName, ModeOpenElement, stream) ||
               !stg.ReadString(stream, m_record.content)) {
        m_record.status = NodeRecordReadResult::Status::Damaged;
    } else {
        // The nodes' fingerprints are taken as they are read, while their texts are at hand.
        m_record.present = true;
    }
    stg.ReleaseStream(stream);
    stg.ReleaseStorage(storage);
    stg.LastResult = kept;
}

void NotebookIO::noteRead(NotebookNode *node)
{
    if (!m_record.present)
        return;
    m_record.order.push_back(node);
    m_record.fingerprints.push_back(nodeFingerprint(*node));
}

void NotebookIO::readRecord(NotebookLoadResult &result)
{
    PendingRecord record = std::exchange(m_record, {});
    if (result.status == NotebookLoadResult::Status::NotANotebook)
        return;
    result.record.status = record.status;
    if (!record.present)
        return;
    try {
        result.record = applyNodeRecord(record.content, record.order, record.fingerprints);
    } catch (const std::bad_alloc &) {
        result.record = NodeRecordReadResult{NodeRecordReadResult::Status::Damaged, 0, 0};
    }
}

void NotebookIO::readSmartFolders(NotebookLoadResult &result)
{
    if (result.status == NotebookLoadResult::Status::NotANotebook)
        return;
    TStructuredStorage &stg = *FStorage;
    const HRESULT kept = stg.LastResult;
    StorageRef storage;
    StreamRef stream;
    QByteArray content;
    if (stg.OpenSubStorage(NodeRecordStorageName, ModeOpenElement, stg.RootStorage, storage)) {
        if (stg.OpenStream(storage, SmartFolderStreamName, ModeOpenElement, stream)) {
            try {
                result.smartFolders =
                    stg.ReadString(stream, content)
                        ? decodeSmartFolders(content)
                        : SmartFolderReadResult{SmartFolderReadResult::Status::Damaged, {}, 0};
            } catch (const std::bad_alloc &) {
                result.smartFolders = {SmartFolderReadResult::Status::Damaged, {}, 0};
            }
        } else if (stg.LastResult != STG_E_FILENOTFOUND) {
            result.smartFolders.status = SmartFolderReadResult::Status::Damaged;
        }
    }
    stg.ReleaseStream(stream);
    stg.ReleaseStorage(storage);
    stg.LastResult = kept;
    ::setSmartFolders(*result.root, result.smartFolders.folders);
}

NotebookLoadResult NotebookIO::openFailed(NotebookLoadResult &result, bool compound)
{
    TStructuredStorage &stg = *FStorage;
    // A compound file whose structure is damaged says so in the reader's own words.
    const bool corrupt = compound && stg.LastResult == STG_E_DOCFILECORRUPT;
    setOutcome(result, NotebookLoadResult::Status::NotANotebook,
               corrupt ? NotebookErrorKind::Corrupt
                       : (compound ? NotebookErrorKind::Unreadable : NotebookErrorKind::NotCompound),
               stg.LastResult, compound ? stg.LastErrorText : QString());
    m_lastError = result.error;
    return std::move(result);
}

void NotebookIO::loadModels(NotebookLoadResult &result)
{
    TStructuredStorage &stg = *FStorage;
    const auto finish = [&](NotebookLoadResult::Status status, NotebookErrorKind kind, HRESULT code,
                            const NotebookDamage &damage, const QString &reason = QString()) {
        setOutcome(result, status, kind, code, reason, damage);
        m_lastError = result.error;
    };

    StreamRef models;
    if (!stg.OpenStream(stg.RootStorage, ModelsName, ModeOpenElement, models)) {
        if (stg.LastResult == STG_E_FILENOTFOUND) {
            finish(NotebookLoadResult::Status::NotANotebook, NotebookErrorKind::NotANotebook, stg.LastResult,
                   {});
            result.error.element = ModelsName;
            m_lastError = result.error;
            return;
        }
        NotebookDamage unreadable = modelsPart(NotebookDamageKind::Unreadable);
        unreadable.code = stg.LastResult;
        return finish(NotebookLoadResult::Status::NotANotebook, NotebookErrorKind::Unreadable, stg.LastResult,
                      unreadable, stg.LastErrorText);
    }
    std::int32_t count = 0;
    const bool countRead = stg.ReadInteger(models, count);
    stg.ReleaseStream(models);
    if (!countRead)
        return finish(NotebookLoadResult::Status::Damaged, NotebookErrorKind::Damaged, stg.LastResult,
                      modelsPart(NotebookDamageKind::Truncated));
    if (count < 0)
        return finish(
            NotebookLoadResult::Status::Damaged, NotebookErrorKind::Damaged, STG_E_DOCFILECORRUPT,
            countDamage(modelsPart(NotebookDamageKind::None), count, NotebookCount::Models, models));

    try {
        // Only the models the root holds are looked up: a hostile count costs nothing, however large.
        std::vector<std::int32_t> present;
        qint64 storages = 0;
        findModels(stg.RootStorage, count, present, storages);
        qint64 loadFailures = 0;
        std::int32_t firstFailedK = -1;
        NotebookDamage firstFailure;
        HRESULT firstCode = S_OK;
        for (const std::int32_t k : present) {
            NotebookDamage failure;
            if (!LoadModel(*result.root, k, failure) && loadFailures++ == 0) {
                firstFailedK = k;
                firstFailure = failure;
                firstCode = stg.LastResult;
            }
        }

        // Models counted but not there. A count beyond what the root holds is damage of its own; below the
        // last model present, each one missing is a model lost.
        const qint64 found = qint64(present.size());
        const qint64 covered = count <= storages ? qint64(count) : (present.empty() ? 0 : present.back() + 1);
        const qint64 missing = covered - found;
        const bool countBeyond = qint64(count) > covered;
        std::int32_t firstMissing = -1;
        if (missing > 0) {
            firstMissing = std::int32_t(found);
            for (qint64 i = 0; i < found; ++i) {
                if (present[size_t(i)] != i) {
                    firstMissing = std::int32_t(i);
                    break;
                }
            }
        }
        if (loadFailures == 0 && missing == 0 && !countBeyond) {
            result.status = NotebookLoadResult::Status::Complete;
            return;
        }
        NotebookDamage damage;
        HRESULT code = STG_E_DOCFILECORRUPT;
        if (firstMissing >= 0 && (firstFailedK < 0 || firstMissing < firstFailedK)) {
            damage = modelPart(firstMissing, modelName(firstMissing));
            damage.kind = NotebookDamageKind::Missing;
            code = STG_E_FILENOTFOUND;
        } else if (firstFailedK >= 0) {
            damage = firstFailure;
            code = firstCode;
        }
        const qint64 failures = loadFailures + missing;
        if (failures > 1)
            damage.moreModels = failures - 1;
        if (countBeyond) {
            damage.modelsBeyondFile = true;
            damage.modelCount = count;
        }
        finish(NotebookLoadResult::Status::Damaged,
               code == STG_E_INSUFFICIENTMEMORY ? NotebookErrorKind::OutOfMemory : NotebookErrorKind::Damaged,
               code, damage);
    } catch (const std::bad_alloc &) {
        // A file that promises more than memory holds: keep what was read.
        NotebookDamage damage;
        damage.kind = NotebookDamageKind::OutOfMemory;
        finish(NotebookLoadResult::Status::Damaged, NotebookErrorKind::OutOfMemory, STG_E_INSUFFICIENTMEMORY,
               damage);
    }
}

bool NotebookIO::LoadModel(NotebookNode &root, int k, NotebookDamage &failure)
{
    TStructuredStorage &stg = *FStorage;
    const QString name = modelName(k);
    const QString dataElement = name + QLatin1Char('/') + DataName;
    m_countDamage = {};

    StorageRef storage;
    if (!stg.OpenSubStorage(name, ModeOpenElement, stg.RootStorage, storage)) {
        failure = failed(modelPart(k, name), stg.LastResult, true);
        return false;
    }
    StreamRef data;
    if (!stg.OpenStream(storage, DataName, ModeOpenElement, data)) {
        failure = failed(modelPart(k, dataElement), stg.LastResult, true);
        stg.ReleaseStorage(storage);
        return false;
    }
    QByteArray text;
    std::int32_t childCount = 0;
    if (!stg.ReadString(data, text) || !stg.ReadInteger(data, childCount)) {
        failure = failed(modelPart(k, dataElement), stg.LastResult, false);
        stg.ReleaseStream(data);
        stg.ReleaseStorage(storage);
        return false;
    }
    const NotebookDamage damage =
        countDamage(modelPart(k, dataElement), childCount, NotebookCount::Children, data);
    const bool damaged = damage.kind != NotebookDamageKind::None;
    // Bytes after the child count are a top-level node's detail list only when all of them are one.
    std::optional<QStringList> lines;
    if (!damaged)
        lines = readModelLines(stg, data);
    stg.ReleaseStream(data);

    NotebookNode *model = root.appendChild(
        std::make_unique<NotebookNode>(decodeText(text), std::move(lines), ImageGlobe, ImageGlobe));
    noteRead(model);
    if (damaged)
        failure = damage;
    std::vector<ReadFrame> stack;
    stack.push_back({model, std::move(storage), std::max(childCount, 0), 0});
    bool ok = true;
    while (!stack.empty()) {
        ReadFrame &top = stack.back();
        if (!ok || top.next >= top.count) {
            stg.ReleaseStorage(top.storage);
            stack.pop_back();
            continue;
        }
        NotebookDamage itemFailure;
        ok = LoadItemNode(stack, k, itemFailure);
        if (!ok && !damaged)
            failure = itemFailure;
    }
    const bool countDamaged = m_countDamage.kind != NotebookDamageKind::None;
    if (ok && !damaged && countDamaged)
        failure = m_countDamage;
    return ok && !damaged && !countDamaged;
}

bool NotebookIO::LoadItemNode(std::vector<ReadFrame> &stack, int k, NotebookDamage &failure)
{
    TStructuredStorage &stg = *FStorage;
    ReadFrame &top = stack.back();
    const std::int32_t i = top.next++;
    NotebookNode *parent = top.node;

    auto element = [&stack, i, k](bool data) {
        // Below the model's "MODELk", every frame is its parent's child next - 1. A deep path is
        // shortened in the middle, so a message stays readable.
        constexpr size_t Shown = 3;
        QString path = modelName(k);
        const size_t depth = stack.size();
        for (size_t j = 1; j < depth; ++j) {
            if (depth > 2 * Shown + 1 && j > Shown && j < depth - Shown) {
                if (j == Shown + 1)
                    path += QStringLiteral("/\u2026");
                continue;
            }
            path += QLatin1Char('/') + nodeName(stack[j - 1].next - 1);
        }
        path += QLatin1Char('/') + nodeName(i);
        if (data)
            path += QLatin1String("/DATA");
        return path;
    };
    auto which = [&](bool data) {
        NotebookDamage part;
        part.part = NotebookPart::Item;
        part.index = qint64(i) + 1;
        part.owner = parent->text();
        part.element = element(data);
        return part;
    };
    auto missing = [&](bool data, bool opening) {
        failure = failed(which(data), stg.LastResult, opening);
        return false;
    };

    StorageRef storage;
    if (!stg.OpenSubStorage(NodeName(i).view(), ModeOpenElement, top.storage, storage))
        return missing(false, true);
    StreamRef data;
    if (!stg.OpenStream(storage, DataName, ModeOpenElement, data)) {
        missing(true, true);
        stg.ReleaseStorage(storage);
        return false;
    }
    // The raw bytes go to buffers kept from item to item: one allocation for the whole load, not one a
    // string. Only the decoded texts stay.
    thread_local QByteArray text, line;
    const auto keepSmall = qScopeGuard([] {
        if (text.capacity() > BufferKept || line.capacity() > BufferKept)
            text = line = QByteArray();
    });
    std::int32_t childCount = 0, lineCount = 0;
    if (!stg.ReadString(data, text) || !stg.ReadInteger(data, childCount) ||
        !stg.ReadInteger(data, lineCount)) {
        missing(true, false);
        stg.ReleaseStream(data);
        stg.ReleaseStorage(storage);
        return false;
    }
    const QString title = decodeText(text);
    // Counts that cannot be true are damage. A negative count reads as none, and the read goes on
    // with the next sibling: only the count was wrong, and what follows it is intact. A line count
    // beyond the stream still leaves the item the lines that are there, as for a stream that ends
    // among its lines, but no more than a real item has: a hostile count in front of a stream of zeros
    // must not make millions of empty lines.
    constexpr std::int32_t SalvagedLines = 1000;
    const NotebookDamage childDamage = countDamage(which(true), childCount, NotebookCount::Children, data);
    NotebookDamage linesPart;
    linesPart.part = NotebookPart::ItemLines;
    linesPart.element = element(true);
    const NotebookDamage lineDamage = countDamage(linesPart, lineCount, NotebookCount::Lines, data);
    const bool badLineCount = lineDamage.kind != NotebookDamageKind::None;
    const bool negativeLines = lineCount < 0;
    const std::int32_t toRead = !badLineCount ? lineCount : std::min(lineCount, SalvagedLines);
    std::optional<QStringList> lines;
    bool linesRead = true;
    if (toRead > 0) {
        lines.emplace();
        // Room for the usual lines only: the count comes from the file and may be hostile.
        lines->reserve(std::min<std::int32_t>(toRead, 16));
        for (std::int32_t j = 0; j < toRead; ++j) {
            if (!stg.ReadString(data, line)) {
                linesRead = false;
                break;
            }
            // The title line usually repeats the node's text: share it rather than decode it again.
            lines->append(line == text ? title : decodeText(line));
        }
    }
    const HRESULT lineCode = stg.LastResult;
    stg.ReleaseStream(data);

    // The item stays with the lines that could be read, even when the rest is lost.
    NotebookNode *node = parent->appendChild(
        std::make_unique<NotebookNode>(title, std::move(lines), ImageClosedFolder, ImageOpenFolder));
    noteRead(node);
    linesPart.owner = node->text();
    if (badLineCount && !negativeLines) {
        failure = lineDamage;
        failure.owner = node->text();
        stg.ReleaseStorage(storage);
        return false;
    }
    if (!linesRead) {
        failure = failed(linesPart, lineCode, false);
        stg.ReleaseStorage(storage);
        return false;
    }
    if (m_countDamage.kind == NotebookDamageKind::None) {
        if (childCount < 0) {
            m_countDamage = childDamage;
        } else if (negativeLines) {
            m_countDamage = lineDamage;
            m_countDamage.owner = node->text();
        }
    }
    childCount = std::max(childCount, 0);
    stack.push_back({node, std::move(storage), childCount, 0});
    return true;
}
