// NotebookIO: the .lqy layout: "MODELS" in the root, a storage per node, a "DATA" stream in each.
#include "NotebookIO.h"

#include "Reasons.h"
#include "TextEncoding.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace {

const QString ModelsName = QStringLiteral("MODELS");
const QString DataName = QStringLiteral("DATA");

QString modelName(qint64 k)
{
    return QLatin1String("MODEL") + QString::number(k);
}
QString nodeName(qint64 i)
{
    return QLatin1String("NODE") + QString::number(i);
}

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

// A directory entry is 128 bytes, and every model needs one for its storage.
constexpr qint64 DirectoryEntrySize = 128;

} // namespace

struct NotebookIO::ReadFrame
{
    NotebookNode *node;
    StorageRef storage;
    std::int32_t count; // children the file promises
    std::int32_t next;  // index of the next child to read
};

QString NotebookIO::storageReason() const
{
    QString reason = reasonClause(describeResult(FStorage->LastResult));
    const QString detail = reasonClause(FStorage->LastErrorText);
    if (!detail.isEmpty() && !reason.contains(detail, Qt::CaseInsensitive))
        reason += QLatin1String(" (") + detail + QLatin1Char(')');
    return reason;
}

// Writer ------------------------------------------------------------------------------------------

bool NotebookIO::WriteNotebook(const NotebookNode &root, const QString &path)
{
    m_error.clear();
    m_lastResult = S_OK;
    m_lastError = NotebookError{NotebookErrorKind::None, path, {}, {}, S_OK};
    StorageScope scope(FStorage);
    TStructuredStorage &stg = *FStorage;

    auto fail = [&](const QString &what) {
        m_lastResult = stg.LastResult;
        m_error = reasonSentence(what + storageReason());
        m_lastError = {NotebookErrorKind::WriteFailed, path, what.isEmpty() ? QString() : ModelsName,
                       storageReason(), stg.LastResult};
        return false;
    };

    if (!stg.CreateStorageFile(path, ModeCreate))
        return fail(QString());

    StreamRef models;
    if (!stg.CreateStream(stg.RootStorage, ModelsName, ModeCreate, models))
        return fail(QStringLiteral("\"MODELS\" could not be written: "));
    bool ok = stg.WriteInteger(models, root.childCount());
    for (int k = 0; ok && k < root.childCount(); ++k)
        ok = stg.WriteString(models, encodeText(root.child(k)->text()));
    stg.ReleaseStream(models);
    if (!ok)
        return fail(QStringLiteral("\"MODELS\" could not be written: "));

    for (int k = 0; k < root.childCount(); ++k)
        if (!SaveModel(*root.child(k), k))
            return false;

    if (!stg.CloseStorageFile())
        return fail(QString());
    return true;
}

bool NotebookIO::SaveItemNode(StorageRef &parent, const NotebookNode &node, const QString &name, bool item,
                              StorageRef &storage, bool &streamFailed)
{
    TStructuredStorage &stg = *FStorage;
    streamFailed = false;
    if (!stg.CreateSubStorage(name, ModeCreate, parent, storage))
        return false;
    StreamRef data;
    bool ok = stg.CreateStream(storage, DataName, ModeCreate, data);
    ok = ok && stg.WriteString(data, encodeText(node.text()));
    ok = ok && stg.WriteInteger(data, node.childCount());
    // An item always carries its line count; a model only when it has lines to keep (an item
    // moved to the top level), so a model without them stays exactly the plain layout.
    const bool writeLines = item || (node.hasDetailList() && !node.detailList()->isEmpty());
    if (ok && writeLines) {
        const QStringList empty;
        const QStringList &lines = node.hasDetailList() ? *node.detailList() : empty;
        ok = stg.WriteInteger(data, std::int32_t(lines.size()));
        for (qsizetype j = 0; ok && j < lines.size(); ++j)
            ok = stg.WriteString(data, encodeText(lines.at(j)));
    }
    if (data)
        stg.ReleaseStream(data);
    if (!ok) {
        streamFailed = true;
        stg.ReleaseStorage(storage);
    }
    return ok;
}

bool NotebookIO::SaveModel(const NotebookNode &node, int k)
{
    TStructuredStorage &stg = *FStorage;
    struct Frame
    {
        const NotebookNode *node;
        StorageRef storage;
        int next;
    };
    auto fail = [&](const std::vector<Frame> &stack, const NotebookNode &failed, bool streamFailed) {
        QString element = modelName(k);
        for (size_t j = 1; j < stack.size(); ++j)
            element += QLatin1Char('/') + nodeName(stack[j].node->row());
        if (&failed != &node)
            element += QLatin1Char('/') + nodeName(failed.row());
        if (streamFailed)
            element += QLatin1Char('/') + DataName;
        const QString kind = &failed == &node ? QStringLiteral("model") : QStringLiteral("item");
        m_lastResult = stg.LastResult;
        m_error = reasonSentence(
            QStringLiteral("%1 \"%2\" (%3) could not be written: ").arg(kind, failed.text(), element) +
            storageReason());
        m_lastError = {NotebookErrorKind::WriteFailed, m_lastError.fileName, element, storageReason(),
                       stg.LastResult};
    };

    std::vector<Frame> stack;
    StorageRef modelStorage;
    bool streamFailed = false;
    if (!SaveItemNode(stg.RootStorage, node, modelName(k), false, modelStorage, streamFailed)) {
        fail(stack, node, streamFailed);
        return false;
    }
    stack.push_back({&node, std::move(modelStorage), 0});
    bool ok = true;
    while (!stack.empty()) {
        Frame &top = stack.back();
        if (!ok || top.next >= top.node->childCount()) {
            stg.ReleaseStorage(top.storage);
            stack.pop_back();
            continue;
        }
        const int i = top.next++;
        const NotebookNode &child = *top.node->child(i);
        StorageRef storage;
        if (!SaveItemNode(top.storage, child, nodeName(i), true, storage, streamFailed)) {
            fail(stack, child, streamFailed);
            ok = false;
            continue;
        }
        stack.push_back({&child, std::move(storage), 0});
    }
    return ok;
}

// Reader ------------------------------------------------------------------------------------------

namespace {

// "is missing" for an element that is not there, else why it could not be read.
QString readFailure(HRESULT code, bool opening)
{
    if (opening && code == STG_E_FILENOTFOUND)
        return QStringLiteral("is missing");
    if (Failed(code) && code != STG_E_FILENOTFOUND)
        return QStringLiteral("could not be read: ") + reasonClause(describeResult(code));
    return QStringLiteral("could not be read: the file is damaged");
}

} // namespace

NotebookLoadResult NotebookIO::LoadNotebook(const QString &path)
{
    m_error.clear();
    m_lastResult = S_OK;
    m_lastError = NotebookError{NotebookErrorKind::None, path, {}, {}, S_OK};
    NotebookLoadResult result;
    result.fileName = path;
    StorageScope scope(FStorage);
    TStructuredStorage &stg = *FStorage;

    auto finish = [&](NotebookLoadResult::Status status, const QString &reason, NotebookErrorKind kind,
                      const QString &element = QString()) {
        result.status = status;
        result.reason = reasonSentence(reason);
        result.code = stg.LastResult;
        result.error = {kind, path, element, reasonClause(reason), stg.LastResult};
        m_lastError = result.error;
        m_error = result.reason;
        m_lastResult = stg.LastResult;
        if (status == NotebookLoadResult::Status::NotANotebook)
            result.root = std::make_unique<NotebookNode>();
        return std::move(result);
    };

    if (!stg.IsStorageFile(path))
        return finish(NotebookLoadResult::Status::NotANotebook,
                      stg.LastResult == STG_E_FILENOTFOUND ? QStringLiteral("the file does not exist")
                                                           : storageReason(),
                      stg.LastResult == STG_E_FILENOTFOUND ? NotebookErrorKind::FileMissing
                                                           : NotebookErrorKind::Unreadable);
    const bool compound = stg.LastResult == S_OK;
    if (!stg.OpenStorageFile(path, ModeOpenFile)) {
        const bool corrupt = compound && stg.LastResult == STG_E_DOCFILECORRUPT;
        NotebookLoadResult failed =
            finish(NotebookLoadResult::Status::NotANotebook,
                   compound ? storageReason() : QStringLiteral("the file is not a compound file"),
                   corrupt ? NotebookErrorKind::Corrupt
                           : (compound ? NotebookErrorKind::Unreadable : NotebookErrorKind::NotCompound));
        if (corrupt)
            m_lastError.reason = failed.error.reason = reasonClause(stg.LastErrorText);
        return failed;
    }

    StreamRef models;
    if (!stg.OpenStream(stg.RootStorage, ModelsName, ModeOpenElement, models)) {
        if (stg.LastResult == STG_E_FILENOTFOUND)
            return finish(NotebookLoadResult::Status::NotANotebook,
                          QStringLiteral("the file has no \"MODELS\" stream, so it is not a notebook"),
                          NotebookErrorKind::NotANotebook, ModelsName);
        return finish(NotebookLoadResult::Status::NotANotebook,
                      QStringLiteral("the \"MODELS\" stream could not be read: ") + storageReason(),
                      NotebookErrorKind::Unreadable, ModelsName);
    }
    std::int32_t count = 0;
    const bool countRead = stg.ReadInteger(models, count);
    stg.ReleaseStream(models);
    if (!countRead)
        return finish(NotebookLoadResult::Status::Damaged,
                      QStringLiteral("the \"MODELS\" stream could not be read: the file is damaged"),
                      NotebookErrorKind::Damaged, ModelsName);

    // A hostile count must not run billions of look-ups: no file holds more models than it has
    // directory entries.
    const qint64 fileSize = QFileInfo(path).size();
    const qint64 promised = std::max<qint64>(count, 0);
    const qint64 reachable = std::min(promised, fileSize / DirectoryEntrySize);

    QString firstFailure;
    qint64 failures = 0;
    HRESULT firstCode = S_OK;
    for (qint64 k = 0; k < reachable; ++k) {
        QString failure;
        if (!LoadModel(*result.root, int(k), failure)) {
            if (failures++ == 0) {
                firstFailure = failure;
                firstCode = stg.LastResult;
            }
        }
    }
    if (failures == 0 && reachable == promised) {
        result.status = NotebookLoadResult::Status::Complete;
        return result;
    }
    QString reason = firstFailure;
    if (failures > 1)
        reason += failures == 2 ? QStringLiteral("; 1 more model could not be read")
                                : QStringLiteral("; %1 more models could not be read").arg(failures - 1);
    if (reachable < promised) {
        if (!reason.isEmpty())
            reason += QStringLiteral("; ");
        reason += QStringLiteral("the \"MODELS\" stream counts %1 models, more than the file can hold")
                      .arg(promised);
    }
    NotebookLoadResult done = finish(NotebookLoadResult::Status::Damaged, reason, NotebookErrorKind::Damaged);
    if (failures > 0) {
        done.code = firstCode;
        done.error.code = firstCode;
        m_lastResult = firstCode;
    }
    m_lastError = done.error;
    return done;
}

bool NotebookIO::LoadModel(NotebookNode &root, int k, QString &failure)
{
    TStructuredStorage &stg = *FStorage;
    const QString name = modelName(k);
    const QString what = QStringLiteral("model %1 (%2").arg(k + 1).arg(name);

    StorageRef storage;
    if (!stg.OpenSubStorage(name, ModeOpenElement, stg.RootStorage, storage)) {
        failure = what + QStringLiteral(") ") + readFailure(stg.LastResult, true);
        return false;
    }
    StreamRef data;
    if (!stg.OpenStream(storage, DataName, ModeOpenElement, data)) {
        failure = what + QStringLiteral("/DATA) ") + readFailure(stg.LastResult, true);
        stg.ReleaseStorage(storage);
        return false;
    }
    QByteArray text;
    std::int32_t childCount = 0;
    if (!stg.ReadString(data, text) || !stg.ReadInteger(data, childCount)) {
        failure = what + QStringLiteral("/DATA) ") + readFailure(stg.LastResult, false);
        stg.ReleaseStream(data);
        stg.ReleaseStorage(storage);
        return false;
    }
    // Lines after the child count belong to a top-level node that carries a detail list. They
    // are optional: when they cannot all be read, the model is read as if they were not there.
    std::optional<QStringList> lines;
    std::int32_t lineCount = 0;
    if (stg.ReadInteger(data, lineCount) && lineCount > 0) {
        QStringList read;
        QByteArray line;
        bool ok = true;
        for (std::int32_t j = 0; ok && j < lineCount; ++j) {
            ok = stg.ReadString(data, line);
            if (ok)
                read.append(decodeText(line));
        }
        if (ok)
            lines = std::move(read);
    }
    stg.ReleaseStream(data);

    NotebookNode *model = root.appendChild(
        std::make_unique<NotebookNode>(decodeText(text), std::move(lines), ImageGlobe, ImageGlobe));
    std::vector<ReadFrame> stack;
    stack.push_back({model, std::move(storage), childCount, 0});
    bool ok = true;
    while (!stack.empty()) {
        ReadFrame &top = stack.back();
        if (!ok || top.next >= top.count) {
            stg.ReleaseStorage(top.storage);
            stack.pop_back();
            continue;
        }
        ok = LoadItemNode(stack, k, failure);
    }
    return ok;
}

bool NotebookIO::LoadItemNode(std::vector<ReadFrame> &stack, int k, QString &failure)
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
    auto missing = [&](bool data, bool opening) {
        failure = QStringLiteral("item %1 of \"%2\" (%3) ")
                      .arg(QString::number(qint64(i) + 1), parent->text(), element(data)) +
                  readFailure(stg.LastResult, opening);
        return false;
    };

    StorageRef storage;
    if (!stg.OpenSubStorage(nodeName(i), ModeOpenElement, top.storage, storage))
        return missing(false, true);
    StreamRef data;
    if (!stg.OpenStream(storage, DataName, ModeOpenElement, data)) {
        missing(true, true);
        stg.ReleaseStorage(storage);
        return false;
    }
    QByteArray text;
    std::int32_t childCount = 0, lineCount = 0;
    if (!stg.ReadString(data, text) || !stg.ReadInteger(data, childCount) ||
        !stg.ReadInteger(data, lineCount)) {
        missing(true, false);
        stg.ReleaseStream(data);
        stg.ReleaseStorage(storage);
        return false;
    }
    const QString title = decodeText(text);
    std::optional<QStringList> lines;
    bool linesRead = true;
    if (lineCount > 0) {
        lines.emplace();
        // Room for the usual lines only: the count comes from the file and may be hostile.
        lines->reserve(std::min<std::int32_t>(lineCount, 16));
        QByteArray line;
        for (std::int32_t j = 0; j < lineCount; ++j) {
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
    if (!linesRead) {
        failure = QStringLiteral("the lines of item \"%1\" (%2) ").arg(node->text(), element(true)) +
                  readFailure(lineCode, false);
        stg.ReleaseStorage(storage);
        return false;
    }
    stack.push_back({node, std::move(storage), childCount, 0});
    return true;
}
