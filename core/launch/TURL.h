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

// Opens a target; returns a result as ShellOpen does. Arguments: file (the whole target text),
// parameters, directory, show command.
using ShellOpener = std::function<int(const QString &, const QString &, const QString &, int)>;

// Hands file to the current opener and returns its result unchanged. The default opener starts
// `xdg-open` found on PATH with file as its one argument (never through a shell) and a working
// directory of directory when one is given; parameters and the show command have no meaning for it.
// It waits at most about two seconds: an opener still running then counts as accepted and is left
// to run on its own, reaped by the system.
int ShellOpen(const QString &file, const QString &parameters, const QString &directory, int showCommand);
// Replaces the opener used by ShellOpen (tests record the text instead of launching); an empty
// function restores the default.
void setShellOpener(ShellOpener opener);
// The default opener described at ShellOpen.
int defaultShellOpen(const QString &file, const QString &parameters, const QString &directory,
                     int showCommand);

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
    // without any request, when URL is empty; otherwise true when the opener's result is above 32.
    bool Execute();

private:
    QString FURL;
    TURLType FURLType = utHttp;
};
