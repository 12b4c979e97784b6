// MergeCommands: File › Merge..., the merge of the file another program changed, the conflict copies a
// syncing tool leaves beside the notebook, and the base copy each of them is merged against.
#pragma once

#include "BaseCopy.h"
#include "ConflictCopy.h"
#include "FileIdentity.h"
#include "MergeWindow.h"
#include "NotebookMerge.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <vector>

class ExternalChangeWatcher;
class FileCommands;
class NotebookDocument;
class QLabel;
class QPushButton;
class QStatusBar;
class QUndoCommand;
class QWidget;

class MergeCommands : public QObject
{
    Q_OBJECT
public:
    // backupsFolder holds each notebook's base copy beside its backups; questions are shown over
    // window, notes and the conflict-copy offer in status.
    MergeCommands(NotebookDocument *document, FileCommands *files, ExternalChangeWatcher *watcher,
                  const QString &backupsFolder, QStatusBar *status, QWidget *window);
    Q_DISABLE_COPY_MOVE(MergeCommands)

    const BaseCopy &baseCopy() const { return m_base; }

    // File › Merge...: asks for a notebook and merges it into the open one.
    void mergeFile();
    // Merges the notebook at path into the open one as one undo step (nothing is written); its
    // conflicts are listed in the merge window. False when nothing was merged (it could not be read).
    bool mergeFrom(const QString &path);
    // The open notebook's own file, changed by another program: merged in, and the file as read
    // becomes the one the edits are made on, so Save writes without asking again.
    bool mergeFromDisk();
    // The conflict copies beside the open notebook that are offered now.
    QStringList offeredCopies() const { return m_offered; }
    // Merges the first conflict copy offered, then asks whether to move it to the trash.
    void mergeConflictCopy();
    // Looks at the notebook's folder for conflict copies now (also done on every change of the folder).
    void lookForConflictCopies();

    MergeWindow *mergeWindow() const { return m_mergeWindow; }

Q_SIGNALS:
    // A merge went into the tree: the window lists what clashed (conflicts may be 0).
    void merged(int conflicts);

private:
    void notebookRead(const QString &path);
    void notebookOpened();
    void notebookSaved(const QString &path);
    void keepBase(const QString &path, const FileIdentity &known);
    void watchFolder();
    void showConflicts(const QString &summary);
    void choose(int row, MergeChoice choice);
    void showNode(int row);
    void historyMoved(int index);
    QString summary(const MergeResult &result, const QString &path) const;

    NotebookDocument *m_document;
    FileCommands *m_files;
    ExternalChangeWatcher *m_watcher;
    QStatusBar *m_status;
    QWidget *m_window;
    BaseCopy m_base;
    QString m_readPath; // the notebook being read, and its file's stat before the read
    FileIdentity m_beforeRead;

    QFileSystemWatcher m_folderWatch;
    QTimer m_settle;
    QStringList m_offered;
    QSet<QString> m_merged; // conflict copies merged already: not offered again while they stay
    QWidget *m_offer = nullptr;
    QLabel *m_offerText = nullptr;
    QPushButton *m_offerButton = nullptr;

    // The last merge's conflicts, and for each the choices made, with the history's index after each.
    std::vector<MergeConflict> m_conflicts;
    struct Chosen
    {
        int index;                   // the history's index after it
        const QUndoCommand *command; // its step, or nullptr when it changed nothing
        MergeChoice choice;
    };
    std::vector<std::vector<Chosen>> m_chosen;
    int m_mergeIndex = 0; // the merge's own step, which the choices build on
    const QUndoCommand *m_mergeStep = nullptr;
    QPointer<MergeWindow> m_mergeWindow;
};
