// OtherUser: a file given to another user (nobody) and group (users), for the tests of saves that
// keep owner and group. Only root can give a file away.
#pragma once

#include <QFile>
#include <QString>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace otheruser {

// Why a file cannot be given away here, or nullptr when it can.
inline const char *unavailable()
{
    if (::geteuid() != 0)
        return "only root can give a file to another user";
    if (!::getpwnam("nobody") || !::getgrnam("users"))
        return "no user nobody or group users here";
    return nullptr;
}

// Gives path to nobody:users with mode 0600; false when the system refuses.
inline bool giveAway(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    return ::chown(native.constData(), ::getpwnam("nobody")->pw_uid, ::getgrnam("users")->gr_gid) == 0 &&
           ::chmod(native.constData(), 0600) == 0;
}

} // namespace otheruser
