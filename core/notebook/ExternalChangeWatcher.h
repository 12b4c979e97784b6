// ExternalChangeWatcher: tells the window when another program changes or removes the open notebook.
#pragma once

#include "FileIdentity.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

class ExternalChangeWatcher : public QObject
{
    Q_OBJECT
public:
    explicit ExternalChangeWatcher(QObject *parent = nullptr);
    ~ExternalChangeWatcher() override;
    Q_DISABLE_COPY_MOVE(ExternalChangeWatcher)

    // Starts watching path (and its folder, so a file replaced by a rename is followed), with the
    // identity taken when it was opened or saved. An empty path stops watching.
    void watch(const QString &path, const FileIdentity &known);
    void stop() { watch(QString(), FileIdentity()); }
    // After our own save, before returning to the event loop: the new file is the known one, so the
    // save itself is never reported.
    void setKnownIdentity(const FileIdentity &known);

    QString path() const { return m_path; }
    const FileIdentity &knownIdentity() const { return m_known; }
    // The check before a save; reads the file only when its stat differs from the known one.
    FileIdentity::State check() const { return m_known.compare(m_path); }

    // How long a burst of file-system events is left to settle before the file is looked at (ms).
    void setSettleInterval(int ms) { m_settle.setInterval(ms); }

Q_SIGNALS:
    // Another content is at path than the known one. Sent once for each new content.
    void changedExternally(const QString &path);
    // The file is no longer at path. Sent once until a file is there again.
    void removedExternally(const QString &path);

private:
    void rearm();
    void evaluate();

    QFileSystemWatcher *m_watcher;
    QTimer m_settle;
    QString m_path;
    QString m_folder;
    FileIdentity m_known;
    FileIdentity m_reported; // the last content reported as changed, so it is reported once
    bool m_reportedGone = false;
};
