// TURL: the launcher's properties, the prefix table and the default opener (xdg-open, no shell).
#include "TURL.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

ShellOpener &currentOpener()
{
    static ShellOpener opener;
    return opener;
}

// Exit codes of the intermediate process that watches the opener.
constexpr int WatchAccepted = 0;
constexpr int WatchNotStarted = 1;
constexpr int WatchRefused = 2;
// How long the opener may take to answer before it counts as running on its own.
constexpr int WatchTicks = 200;
constexpr long WatchTickNanoseconds = 10'000'000;

} // namespace

QString urlTypePrefix(TURLType type)
{
    switch (type) {
    case utFile:
        return QStringLiteral("file://");
    case utFtp:
        return QStringLiteral("ftp://");
    case utGopher:
        return QStringLiteral("gopher://");
    case utHttp:
        return QStringLiteral("http://");
    case utHttps:
        return QStringLiteral("https://");
    case utMailto:
        return QStringLiteral("mailto:");
    case utNews:
        return QStringLiteral("news:");
    case utTelnet:
        return QStringLiteral("telnet:");
    case utWais:
        return QStringLiteral("wais:");
    }
    return QString();
}

void setShellOpener(ShellOpener opener)
{
    currentOpener() = std::move(opener);
}

int ShellOpen(const QString &file, const QString &parameters, const QString &directory, int showCommand)
{
    if (const ShellOpener &opener = currentOpener())
        return opener(file, parameters, directory, showCommand);
    return defaultShellOpen(file, parameters, directory, showCommand);
}

int defaultShellOpen(const QString &file, const QString &, const QString &directory, int)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // An argument cannot hold a NUL; cutting the target there would open something else.
    if (program.isEmpty() || file.contains(QChar(u'\0')))
        return ShellOpenNotFound;

    // Everything the children need is prepared here: after fork they may only make
    // async-signal-safe calls.
    QByteArray programPath = QFile::encodeName(program);
    QByteArray target = file.toLocal8Bit();
    const QByteArray workingDirectory = QFile::encodeName(directory);
    char *argv[] = {programPath.data(), target.data(), nullptr};
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    // The opener runs as a grandchild: the intermediate child reports how it ended, or that it is
    // still running after the wait, and then exits, so the opener is never left as our zombie.
    const pid_t watcher = ::fork();
    if (watcher < 0) {
        if (devNull >= 0)
            ::close(devNull);
        return ShellOpenNotFound;
    }
    if (watcher == 0) {
        ::setsid();
        const pid_t opener = ::fork();
        if (opener < 0)
            ::_exit(WatchNotStarted);
        if (opener == 0) {
            if (devNull >= 0)
                ::dup2(devNull, STDIN_FILENO);
            if (!workingDirectory.isEmpty() && ::chdir(workingDirectory.constData()) != 0)
                ::_exit(127);
            ::execv(argv[0], argv);
            ::_exit(127);
        }
        for (int tick = 0; tick < WatchTicks; ++tick) {
            int status = 0;
            const pid_t done = ::waitpid(opener, &status, WNOHANG);
            if (done == opener) {
                if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    ::_exit(WatchAccepted);
                if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
                    ::_exit(WatchNotStarted);
                ::_exit(WatchRefused);
            }
            if (done < 0 && errno != EINTR)
                ::_exit(WatchRefused);
            const timespec pause{0, WatchTickNanoseconds};
            ::nanosleep(&pause, nullptr);
        }
        ::_exit(WatchAccepted);
    }

    if (devNull >= 0)
        ::close(devNull);
    int status = 0;
    while (::waitpid(watcher, &status, 0) < 0) {
        if (errno != EINTR)
            return ShellOpenNotFound;
    }
    if (!WIFEXITED(status))
        return ShellOpenNotFound;
    switch (WEXITSTATUS(status)) {
    case WatchAccepted:
        return ShellOpenAccepted;
    case WatchRefused:
        return ShellOpenNoAssociation;
    default:
        return ShellOpenNotFound;
    }
}

TURL::TURL(QObject *owner)
    : QObject(owner)
{
    setURLType(utHttp);
    setURL(QString());
}

void TURL::setURL(const QString &url)
{
    if (url != FURL)
        FURL = url;
}

void TURL::setURLType(TURLType type)
{
    if (type != FURLType)
        FURLType = type;
}

bool TURL::Execute()
{
    if (FURL.isEmpty())
        return false;
    const QString target = urlTypePrefix(FURLType) + FURL;
    return ShellOpen(target, QString(), QString(), SW_SHOWNOACTIVATE) > 32;
}
