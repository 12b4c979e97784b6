// FileCommands: Open, Re-Open, Save, Save As and the question about unsaved changes, with their dialogs.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class MRUManager;
class NotebookDocument;
struct NodeRecordReadResult;
class QWidget;

class FileCommands : public QObject
{
    Q_OBJECT
public:
    // Dialogs and messages are shown over window; recent files go to recent.
    FileCommands(NotebookDocument *document, MRUManager *recent, QWidget *window);
    Q_DISABLE_COPY_MOVE(FileCommands)

    // "Save changes to ...?" when the notebook has unsaved changes; true when what asked may go on
    // (saved, or not wanted). A cancelled or failed save answers false.
    bool checkSaveChanges();
    // Asks for a notebook and opens it.
    void open();
    // Opens path as a chosen file (from the open dialog or the command line): it joins the recent
    // list and the dialogs start with its name.
    void openChosen(const QString &path);
    // Opens an entry of the recent list; an entry whose file has gone stays in the list.
    void reopen(const QString &path);
    // Save writes the current file, or asks where (Save As) when there is none. True when the
    // notebook was written, or there was nothing to write.
    bool save();
    bool saveAs();
    // What the status bar says of a notebook whose record (dates, tags, icons) could not be read, or
    // was left out in part; empty when it was read whole or there is none.
    static QString recordNote(const NodeRecordReadResult &record);
    // Hands recordNote(record) to the window (recordNoted) when there is something to say.
    void noteRecord(const NodeRecordReadResult &record);

    // The name the open and save dialogs start with (a recovered notebook's old file, say).
    void setDialogFileName(const QString &path) { m_dialogFileName = path; }

    // Asked before every write of the notebook to path (Save, Save As, the prompt's Yes): an answer
    // stops the write and is the save's result; none lets it go on.
    using SaveGuard = std::function<std::optional<bool>(const QString &path)>;
    void setSaveGuard(SaveGuard guard) { m_saveGuard = std::move(guard); }

Q_SIGNALS:
    // A notebook was asked for by its path (the command line, the open dialog), before it is read.
    void openRequested(const QString &path);
    // The notebook at path is about to be read (any open, a reload included).
    void aboutToRead(const QString &path);
    // The tree is now a file's: the window shows its first model.
    void opened();
    // A save to path went through (an empty tree writes nothing).
    void saved(const QString &path);
    // A notebook opened without (all of) its record: note says so, for the status bar.
    void recordNoted(const QString &note);

private:
    bool load(const QString &path);
    bool write(const QString &path);

    NotebookDocument *m_document;
    MRUManager *m_recent;
    QWidget *m_window;
    // The open dialog's file name, which both file dialogs start with.
    QString m_dialogFileName;
    SaveGuard m_saveGuard;
};
