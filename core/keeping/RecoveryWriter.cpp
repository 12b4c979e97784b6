// RecoveryWriter: the snapshot is taken where the tree lives (the GUI thread); the worker writes it and
// frees it, so neither the write nor the release of a large copy is felt in the window.
#include "RecoveryWriter.h"

#include "NotebookModel.h"
#include "NotebookSnapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

RecoveryWriter::RecoveryWriter(NotebookModel *model, QObject *parent, const QString &folder)
    : QObject(parent)
    , m_store(folder)
{
    m_pool.setMaxThreadCount(1);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryWriter::startWrite);
    setModel(model);
}

RecoveryWriter::~RecoveryWriter()
{
    m_timer.stop();
    m_pool.waitForDone();
}

void RecoveryWriter::setModel(NotebookModel *model)
{
    for (auto &c : m_modelConnections)
        disconnect(c);
    m_model = model;
    if (!model)
        return;
    const auto changed = [this] {
        notebookChanged();
    };
    m_modelConnections[0] = connect(model, &QAbstractItemModel::dataChanged, this, changed);
    m_modelConnections[1] = connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    m_modelConnections[2] = connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    m_modelConnections[3] = connect(model, &QAbstractItemModel::rowsMoved, this, changed);
    m_modelConnections[4] = connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    m_modelConnections[5] = connect(model, &QAbstractItemModel::modelReset, this, changed);
    notebookChanged();
}

QString RecoveryWriter::recoveryFile() const
{
    return m_file;
}

void RecoveryWriter::waitForIdle()
{
    m_pool.waitForDone();
    // Let the finished jobs report, so the state seen afterwards is settled.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void RecoveryWriter::adopt(RecoveryClaim claim)
{
    if (!claim.isValid())
        return;
    removeEntry();
    m_file = claim.notebookFile();
    m_claim = std::make_shared<RecoveryClaim>(std::move(claim));
}

void RecoveryWriter::setDocumentPath(const QString &path)
{
    const QString absolute = path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (absolute == m_path)
        return;
    m_path = absolute;
    // The sidecar must name the notebook the file belongs to now.
    if (m_claim)
        notebookChanged();
}

void RecoveryWriter::setModified(bool modified)
{
    if (modified) {
        if (!m_modified)
            m_dirty = true;
        m_modified = true;
        schedule();
        return;
    }
    m_modified = false;
    m_dirty = false;
    m_writeNowAfter = false;
    m_timer.stop();
    removeEntry();
}

void RecoveryWriter::notebookChanged()
{
    m_dirty = true;
    schedule();
}

void RecoveryWriter::writeNow()
{
    if (!m_modified)
        return;
    m_dirty = true;
    m_timer.stop();
    if (m_writing)
        m_writeNowAfter = true;
    else
        startWrite();
}

void RecoveryWriter::schedule()
{
    // Not restarted by later changes: a notebook edited without a pause is still written every interval.
    if (m_modified && m_dirty && !m_writing && !m_timer.isActive())
        m_timer.start(m_interval);
}

void RecoveryWriter::retryLater()
{
    // The edits are not on disk: they are due again, whether or not anything changes meanwhile. A
    // failure that stays (a full disk) is not retried at the pace of the edits.
    m_dirty = true;
    ++m_failures;
    m_timer.stop();
    if (m_modified)
        m_timer.start(
            int(std::min<qint64>(qint64(m_interval) << std::min(m_failures - 1, 5), MaxRetryDelay)));
}

void RecoveryWriter::startWrite()
{
    if (!m_modified || !m_model || m_writing)
        return;
    if (!m_claim) {
        FileFailure failure;
        RecoveryClaim claim = m_store.createEntry(&failure);
        if (!claim.isValid()) {
            Q_EMIT recoveryFailed({{}, m_store.folder(), failure});
            retryLater();
            return;
        }
        m_file = claim.notebookFile();
        m_claim = std::make_shared<RecoveryClaim>(std::move(claim));
    }
    RecoveryInfo info;
    info.originalPath = m_path;
    info.savedAt = QDateTime::currentDateTimeUtc();
    info.pid = QCoreApplication::applicationPid();
    if (!m_path.isEmpty() && m_identitySource)
        if (const std::optional<FileIdentity> identity = m_identitySource()) {
            info.fileKnown = true;
            info.file = *identity;
        }
    // The only part on this thread: a flat copy of the tree. Building, writing and freeing it are the
    // worker's.
    auto snapshot = std::make_shared<NotebookSnapshot>(*m_model->root(), m_lastSize);
    m_lastSize = snapshot->size();
    // Cleared here, so that a change made while the job writes makes another write due; a failed job
    // sets it again.
    m_dirty = false;
    m_writing = true;

    const QString file = m_file;
    m_pool.start([this, claim = m_claim, snapshot = std::move(snapshot), info, file]() mutable {
        const NotebookCounts counts = snapshot->counts();
        info.models = counts.models;
        info.items = counts.items;
        std::unique_ptr<NotebookNode> tree = snapshot->takeTree();
        snapshot.reset();
        FileFailure failure;
        if (!writeTree(*claim, *tree, info, &failure) && !failure.isError())
            failure.kind = FileFailureKind::NotWritten;
        tree.reset();
        QMetaObject::invokeMethod(
            this, [this, file, time = info.savedAt, failure] { writeFinished(file, time, failure); },
            Qt::QueuedConnection);
    });
}

bool RecoveryWriter::writeTree(RecoveryClaim &claim, const NotebookNode &tree, const RecoveryInfo &info,
                               FileFailure *failure)
{
    return claim.write(tree, info, failure);
}

void RecoveryWriter::writeFinished(const QString &file, const QDateTime &time, const FileFailure &failure)
{
    m_writing = false;
    const bool ok = !failure.isError();
    if (ok) {
        m_failures = 0;
        Q_EMIT recoveryWritten(file, time);
    } else {
        Q_EMIT recoveryFailed({file, m_store.folder(), failure});
    }
    if (m_writeNowAfter) {
        m_writeNowAfter = false;
        m_dirty = true;
        startWrite();
        return;
    }
    // A job for a file given up meanwhile (saved, discarded) has nothing to try again.
    if (!ok && m_modified && file == m_file) {
        retryLater();
        return;
    }
    schedule();
}

void RecoveryWriter::removeEntry()
{
    if (!m_claim)
        return;
    // After the write under way, if any: the pool runs one job at a time, in order.
    m_pool.start([claim = std::move(m_claim)] { claim->discard(); });
    m_claim.reset();
    m_file.clear();
}
