// ExternalChangeWatcher: tells the window when another program changes or removes the open notebook.
#pragma once

#include "FileIdentity.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <future>

class ExternalChangeWatcher : public QObject
{
    Q_OBJECT
public:
    explicit ExternalChangeWatcher(QObject *parent = nullptr);
    ~ExternalChangeWatcher() override;
    Q_DISABLE_COPY_MOVE(ExternalChangeWatcher)

    // After an open: starts watching path (and its folder, so a file replaced by a rename is followed).
    // The file as it is now is the known one: its stat is taken here, its content hashed on a worker
    // thread. An empty path stops watching.
    void watch(const QString &path);
    // The same with an identity the caller has taken.
    void watch(const QString &path, const FileIdentity &known);
    void stop() { watch(QString(), FileIdentity()); }
    // After our own save, before returning to the event loop: the file now at the path is the known
    // one (stat here, hash on a worker), so the save itself is never reported.
    void fileSaved();
    void setKnownIdentity(const FileIdentity &known);

    QString path() const { return m_path; }
    // Waits for the hash when it is still being made.
    const FileIdentity &knownIdentity();
    // The check before a save. Reads the file only when its stat differs from the known one.
    FileIdentity::State check();

    // How long a burst of file-system events is left to settle before the file is looked at (ms).
    void setSettleInterval(int ms) { m_settle.setInterval(ms); }

Q_SIGNALS:
    // Another content is at path than the known one. Sent once for each new content.
    void changedExternally(const QString &path);
    // The file is no longer at path. Sent once until a file is there again.
    void removedExternally(const QString &path);

private:
    void takeKnown();
    void rearm();
    void evaluate();

    QFileSystemWatcher *m_watcher;
    QTimer m_settle;
    QString m_path;
    QString m_folder;
    FileIdentity m_known;
    std::future<QByteArray> m_knownHash; // the known file's hash while it is being made
    FileIdentity m_reported;             // the last content reported as changed, so it is reported once
    bool m_reportedGone = false;
};
