// TURL: the launcher's properties, the prefix table and the default opener (xdg-open, no shell).
#include "TURL.h"

#include "OpenFileLimit.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Openers
{
    ShellOpener sync;
    AsyncShellOpener async;
};

Openers &currentOpeners()
{
    static Openers openers;
    return openers;
}

int &settleMilliseconds()
{
    static int ms = 2000;
    return ms;
}

// What the intermediate process that watches the opener writes to its pipe before it exits.
constexpr char WatchAccepted = 'a';
constexpr char WatchNotStarted = 'n';
constexpr char WatchRefused = 'r';
constexpr long WatchTickNanoseconds = 10'000'000;

int resultOfWatch(char outcome)
{
    switch (outcome) {
    case WatchAccepted:
        return ShellOpenAccepted;
    case WatchRefused:
        return ShellOpenNoAssociation;
    default:
        return ShellOpenNotFound;
    }
}

// Reads the watcher's one byte; an end of file without it means the watcher died.
char readWatch(int fd)
{
    char outcome = WatchNotStarted;
    for (;;) {
        const ssize_t n = ::read(fd, &outcome, 1);
        if (n >= 0 || errno != EINTR)
            return n == 1 ? outcome : WatchNotStarted;
    }
}

// The watcher exits right after its byte, so waiting for it here takes no time.
void reap(pid_t watcher)
{
    while (::waitpid(watcher, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Waits in the event loop for one watcher's byte, hands the result on and goes away.
class OpenerWatch : public QObject
{
public:
    OpenerWatch(pid_t watcher, int fd, ShellOpenDone done)
        : QObject(QCoreApplication::instance())
        , m_watcher(watcher)
        , m_fd(fd)
        , m_notifier(fd, QSocketNotifier::Read, this)
        , m_done(std::move(done))
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &OpenerWatch::finish);
    }
    ~OpenerWatch() override
    {
        // Gone before the outcome (the program is ending): the watcher ends on its own.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Q_DISABLE_COPY_MOVE(OpenerWatch)

private:
    void finish()
    {
        m_notifier.setEnabled(false);
        const char outcome = readWatch(m_fd);
        ::close(m_fd);
        m_fd = -1;
        reap(m_watcher);
        if (m_done)
            m_done(resultOfWatch(outcome));
        deleteLater();
    }

    pid_t m_watcher;
    int m_fd;
    QSocketNotifier m_notifier;
    ShellOpenDone m_done;
};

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
    currentOpeners() = {std::move(opener), {}};
}

void setAsyncShellOpener(AsyncShellOpener opener)
{
    currentOpeners() = {{}, std::move(opener)};
}

void setShellOpenSettleTime(int milliseconds)
{
    settleMilliseconds() = std::max(0, milliseconds);
}

int ShellOpen(const QString &file, const QString &parameters, const QString &directory, int showCommand,
              ShellOpenDone done)
{
    const Openers &openers = currentOpeners();
    if (openers.async)
        return openers.async(file, parameters, directory, showCommand, std::move(done));
    if (openers.sync) {
        const int result = openers.sync(file, parameters, directory, showCommand);
        if (result > 32 && done)
            QTimer::singleShot(0, [done = std::move(done), result] { done(result); });
        return result;
    }
    return defaultShellOpen(file, parameters, directory, showCommand, std::move(done));
}

int defaultShellOpen(const QString &file, const QString &, const QString &directory, int, ShellOpenDone done)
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
    const int ticks = settleMilliseconds() / 10;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return ShellOpenNotFound;
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    // The opener runs as a grandchild in its own session: the intermediate child writes how it
    // ended, or that it is still running after the settle time, and exits; the opener then belongs
    // to the system, never our zombie, and lives on when the program ends.
    const pid_t watcher = ::fork();
    if (watcher < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (devNull >= 0)
            ::close(devNull);
        return ShellOpenNotFound;
    }
    if (watcher == 0) {
        auto report = [&](char outcome) {
            while (::write(pipeFds[1], &outcome, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        };
        ::setsid();
        const pid_t opener = ::fork();
        if (opener < 0)
            report(WatchNotStarted);
        if (opener == 0) {
            if (devNull >= 0)
                ::dup2(devNull, STDIN_FILENO);
            if (!workingDirectory.isEmpty() && ::chdir(workingDirectory.constData()) != 0)
                ::_exit(127);
            // The browser starts with the limit on open files this program was started with.
            restoreStartingOpenFileLimit();
            ::execv(argv[0], argv);
            ::_exit(127);
        }
        for (int tick = 0; tick < ticks; ++tick) {
            int status = 0;
            const pid_t ended = ::waitpid(opener, &status, WNOHANG);
            if (ended == opener) {
                if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    report(WatchAccepted);
                if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
                    report(WatchNotStarted);
                report(WatchRefused);
            }
            if (ended < 0 && errno != EINTR)
                report(WatchRefused);
            const timespec pause{0, WatchTickNanoseconds};
            ::nanosleep(&pause, nullptr);
        }
        report(WatchAccepted);
    }

    ::close(pipeFds[1]);
    if (devNull >= 0)
        ::close(devNull);
    if (!QAbstractEventDispatcher::instance() || !QCoreApplication::instance()) {
        const char outcome = readWatch(pipeFds[0]);
        ::close(pipeFds[0]);
        reap(watcher);
        return resultOfWatch(outcome);
    }
    new OpenerWatch(watcher, pipeFds[0], std::move(done));
    return ShellOpenAccepted;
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
    if (FURL.isEmpty()) {
        m_lastTarget.clear();
        m_lastResult = 0;
        return false;
    }
    return openTarget(urlTypePrefix(FURLType) + FURL);
}

bool TURL::openTarget(const QString &target)
{
    m_lastTarget = target;
    m_lastResult = 0;
    if (target.isEmpty())
        return false;
    const QPointer<TURL> self(this);
    const int result =
        ShellOpen(target, QString(), QString(), SW_SHOWNOACTIVATE, [self, target](int outcome) {
            if (!self)
                return;
            self->m_lastResult = outcome;
            Q_EMIT self->launchFinished(target, outcome > 32);
        });
    // An answer that came at once, during the call, is already kept.
    if (m_lastResult == 0)
        m_lastResult = result;
    return result > 32;
}
