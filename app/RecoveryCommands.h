// RecoveryCommands: the window's side of recovery files, backups and files changed by another program.
#pragma once

#include "BackupStore.h"
#include "RecoveryStore.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class ExternalChangeWatcher;
class FileCommands;
class MergeCommands;
class NotebookDocument;
class QStatusBar;
class QWidget;
class RecoveryWriter;

// Follows the document (its path, changed mark, opens and saves) with a recovery writer and a watcher
// of its file, backs the file up before each save, and asks the questions these lead to.
class RecoveryCommands : public QObject
{
    Q_OBJECT
public:
    // Questions are shown over window, notes in status.
    RecoveryCommands(NotebookDocument *document, FileCommands *files, QStatusBar *status, QWidget *window);
    ~RecoveryCommands() override;
    Q_DISABLE_COPY_MOVE(RecoveryCommands)

    RecoveryWriter *writer() const { return m_writer; }
    ExternalChangeWatcher *watcher() const { return m_watcher; }
    // File › Merge..., conflict copies, and the Merge answer to a file changed by another program.
    MergeCommands *merges() const { return m_merges; }

    // At start: offers the recovery files left by windows that did not close, one question each: those
    // of the notebook the start named (opening it offered them already; here when it could not be
    // opened), or, at a plain start, every one.
    void offerAllOrphans();
    // Recover Unsaved Changes: offers every recovery file no window holds, those answered Not Now
    // included; says so when there is none.
    void recoverUnsaved();
    // Restore Backup: lists the open notebook's backups; the chosen one becomes the notebook, unsaved,
    // under the notebook's path.
    void restoreBackup();
    // The window closes in order: the recovery file goes.
    void windowClosed();

Q_SIGNALS:
    // The tree was replaced by a recovered or restored one: the window shows its first model.
    void opened();
    // Around the question whether to reload a notebook another program changed (and the reload, when
    // the answer was Yes): the window keeps its selection and its focus across it.
    void reloadAsked();
    void reloadAnswered();

private:
    enum class Answer { Recover, Discard, NotNow };
    // askedFor: by the menu entry, so those answered Not Now are asked again.
    void offer(std::vector<RecoveryClaim> claims, bool askedFor = false);
    Answer askRecovery(const RecoveryInfo &info, RecoveredFile file);
    void recover(RecoveryClaim claim, RecoveredFile file);
    // Shows a read tree as the unsaved notebook at path (empty: without a file, named shown in the
    // caption); false when nothing could be read.
    bool showUnsaved(NotebookLoadResult loaded, const QString &path, const QString &shown,
                     const QString &readFrom);
    void inform(const QString &text);

    void notebookOpened();
    std::optional<bool> beforeSave(const QString &path);
    void notebookSaved(const QString &path);
    void changedOnDisk(const QString &path);

    NotebookDocument *m_document;
    FileCommands *m_files;
    QStatusBar *m_status;
    QWidget *m_window;
    RecoveryWriter *m_writer;
    ExternalChangeWatcher *m_watcher;
    BackupStore m_backups;
    MergeCommands *m_merges;
    QSet<QString> m_postponed; // answered Not Now: asked again at the next start, not in this one
    QString m_named;           // the notebook this window was last asked to open by its path
    QString m_readPath;        // the notebook last read, and its file's stat before the read
    FileIdentity m_beforeRead;
    bool m_asking = false; // a question of ours is open: the watcher's news waits for the save's check
};
