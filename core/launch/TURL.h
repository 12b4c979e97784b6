// TURL: joins a scheme prefix and an address into one open request for the desktop's opener.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The schemes the launcher knows; the ordinals are fixed.
enum TURLType : quint8 {
    utFile = 0,
    utFtp = 1,
    utGopher = 2,
    utHttp = 3,
    utHttps = 4,
    utMailto = 5,
    utNews = 6,
    utTelnet = 7,
    utWais = 8,
};

// The prefix put in front of the address for a scheme ("http://", "mailto:", ...).
QString urlTypePrefix(TURLType type);

// Show command handed to the opener: the started program's window is shown without being activated.
constexpr int SW_SHOWNOACTIVATE = 4;

// Results of ShellOpen. Above 32 means the request was accepted.
constexpr int ShellOpenAccepted = 42;
constexpr int ShellOpenNotFound = 2;       // no opener on PATH, or it could not be started
constexpr int ShellOpenNoAssociation = 31; // the opener ran but found no program for the target

// Receives the final result of an open request once it is known (above 32: accepted).
using ShellOpenDone = std::function<void(int result)>;

// Opens a target and answers at once; the result is final. Arguments: file (the whole target text),
// parameters, directory, show command.
using ShellOpener = std::function<int(const QString &, const QString &, const QString &, int)>;
// Opens a target and answers at once whether it started; when that answer is above 32 it calls done
// exactly once, later, with the final result.
using AsyncShellOpener =
    std::function<int(const QString &, const QString &, const QString &, int, ShellOpenDone)>;

// Hands file to the current opener and returns at once what is known then: 32 or less when the
// opener could not be started (done is never called), above 32 when it was. In that case done, when
// given, is called exactly once from the event loop with the final result: above 32 when the opener
// exited with 0 or is still running after the settle time, ShellOpenNoAssociation when it exited
// otherwise, ShellOpenNotFound when it could not be run after all.
// The default opener starts `xdg-open` found on PATH with file as its one argument (never through a
// shell) and a working directory of directory when one is given; parameters and the show command have
// no meaning for it. The opener runs detached from this process, so it outlives the program.
int ShellOpen(const QString &file, const QString &parameters, const QString &directory, int showCommand,
              ShellOpenDone done = {});
// Replaces the opener used by ShellOpen (tests record the text instead of launching); an empty
// function restores the default. A synchronous opener's result above 32 also reaches done, later.
void setShellOpener(ShellOpener opener);
void setAsyncShellOpener(AsyncShellOpener opener);
// The default opener described at ShellOpen. Without an event loop in the calling thread it waits
// for the final result and returns that instead (done is then never called).
int defaultShellOpen(const QString &file, const QString &parameters, const QString &directory,
                     int showCommand, ShellOpenDone done = {});
// How long a still-running opener is waited for before it counts as accepted (2000 ms at first).
void setShellOpenSettleTime(int milliseconds);

class TURL : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString URL READ URL WRITE setURL)
    Q_PROPERTY(TURLType URLType READ URLType WRITE setURLType)
public:
    explicit TURL(QObject *owner = nullptr);
    Q_DISABLE_COPY_MOVE(TURL)

    // The address without its scheme; empty at first.
    QString URL() const { return FURL; }
    void setURL(const QString &url);
    // The scheme whose prefix goes in front of the address; utHttp at first.
    TURLType URLType() const { return FURLType; }
    void setURLType(TURLType type);

    // Hands the prefix of URLType followed by URL, exactly as held, to ShellOpen. False at once,
    // without any request, when URL is empty, and false when the opener could not be started; true
    // when it was, and the final outcome follows as launchFinished.
    bool Execute();
    // Hands target as it stands to ShellOpen, with Execute's results and launchFinished.
    bool openTarget(const QString &target);
    // The text last handed to the opener (empty when there was nothing to hand over) and what
    // ShellOpen answered for it, the final outcome once launchFinished has been sent; 0 before any.
    QString lastTarget() const { return m_lastTarget; }
    int lastResult() const { return m_lastResult; }

Q_SIGNALS:
    // The final outcome of a request that Execute or openTarget reported as started.
    void launchFinished(const QString &target, bool accepted);

private:
    QString FURL;
    TURLType FURLType = utHttp;
    QString m_lastTarget;
    int m_lastResult = 0;
};
