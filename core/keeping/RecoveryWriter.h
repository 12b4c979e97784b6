// RecoveryWriter: keeps a recovery file of the open notebook while it has unsaved changes.
#pragma once

#include "NotebookModel.h"
#include "RecoveryStore.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// A recovery file that could not be written: which one (empty when none could be made yet in folder)
// and why.
struct RecoveryWriteFailure
{
    QString file;
    QString folder;
    FileFailure cause;
};

// The window tells it the path and the changed mark and, when it likes, every change (the model's own
// signals are followed as well). While the notebook is changed, the tree is copied on the calling
// thread at most once per interval (2 s), at most an interval after a change, and written on a worker
// thread. A write that fails is tried again an interval later (longer after each failure in a row),
// without waiting for another change. Saving, discarding or closing the notebook removes the file; a
// process that ends without that leaves it to be offered at the next start.
class RecoveryWriter : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultInterval = 2000;
    // The longest wait before a failed write is tried again.
    static constexpr int MaxRetryDelay = 60000;

    explicit RecoveryWriter(NotebookModel *model, QObject *parent = nullptr,
                            const QString &folder = RecoveryStore::defaultFolder());
    // Waits for a write under way. The file stays when the notebook was not closed: a window destroyed
    // without notebookClosed() has not ended in order. A class that overrides writeTree() waits
    // (waitForIdle) in its own destructor.
    ~RecoveryWriter() override;
    Q_DISABLE_COPY_MOVE(RecoveryWriter)

    // The model whose tree is written (the document may replace it); nullptr writes nothing.
    void setModel(NotebookModel *model);
    NotebookModel *model() const { return m_model; }
    void setInterval(int ms) { m_interval = ms; }
    int interval() const { return m_interval; }
    QString folder() const { return m_store.folder(); }

    // Tells, when a write begins, which file the edits are made on: the notebook's file as the window
    // read or last saved it (nothing when it cannot tell). The sidecar keeps it, so that the next start
    // knows whether the file is still that one. Without a source the file counts as unknown.
    using FileIdentitySource = std::function<std::optional<FileIdentity>()>;
    void setFileIdentitySource(FileIdentitySource source) { m_identitySource = std::move(source); }

    // The recovery file of the notebook (written or about to be); empty when there is none.
    QString recoveryFile() const;
    bool isWriting() const { return m_writing; }
    // Blocks until the writes and removals asked for so far are done (tests, and the end of the program).
    void waitForIdle();

    // Takes over a recovered file: the recovered notebook is now the open one, and its file is kept and
    // rewritten until it is saved, discarded or closed. Any file of the previous notebook is removed.
    void adopt(RecoveryClaim claim);

public Q_SLOTS:
    // The notebook's path (FCurrentFile); empty for an unsaved notebook.
    void setDocumentPath(const QString &path);
    // Whether there are unsaved edits. Set: a write is due. Cleared (saved, undone to the saved state):
    // the recovery file is removed. Clear it only when the edits are really on disk: a failed save or a
    // cancelled Save As leaves them unsaved, even where the changed mark is cleared.
    void setModified(bool modified);
    // Something in the tree changed.
    void notebookChanged();
    // Saved, discarded at a prompt (No), or closed in order: the recovery file goes.
    void notebookSaved() { setModified(false); }
    void notebookDiscarded() { setModified(false); }
    void notebookClosed() { setModified(false); }
    // Writes at once (when changed), without waiting for the interval.
    void writeNow();

Q_SIGNALS:
    // The tree as it was at snapshotTime is in file.
    void recoveryWritten(const QString &file, const QDateTime &snapshotTime);
    // A recovery file could not be written. The editing goes on, and the write is tried again.
    void recoveryFailed(const RecoveryWriteFailure &failure);

protected:
    // The worker's part: writes tree with info into claim. Runs on the worker thread; tests override it
    // to hold a write under way or to make it fail.
    virtual bool writeTree(RecoveryClaim &claim, const NotebookNode &tree, const RecoveryInfo &info,
                           FileFailure *failure);

private:
    void schedule();
    void retryLater();
    void startWrite();
    // failure is None when the write went through.
    void writeFinished(const QString &file, const QDateTime &time, const FileFailure &failure);
    void removeEntry();

    QPointer<NotebookModel> m_model;
    QMetaObject::Connection m_modelConnections[6];
    RecoveryStore m_store;
    // The entry of the open notebook; shared with the job that writes it.
    std::shared_ptr<RecoveryClaim> m_claim;
    QString m_file;     // the claim's notebook file, read here while the job may be writing the claim
    QThreadPool m_pool; // one thread: writes and removals run in the order they were asked for
    QTimer m_timer;
    QString m_path;
    FileIdentitySource m_identitySource;
    int m_interval = DefaultInterval;
    int m_failures = 0;    // writes that failed in a row: the next try waits longer
    size_t m_lastSize = 0; // nodes in the last snapshot
    bool m_modified = false;
    bool m_dirty = false;   // changes not yet in the recovery file (since the last write that worked)
    bool m_writing = false; // a write job is under way
    bool m_writeNowAfter = false;
};
