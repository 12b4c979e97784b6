// BookmarkReading: a bookmark source read whole, with the same failures for every format; the
// attribute cap and the control characters every reader shares.
#include "BookmarkReading.h"

#include <QFileInfo>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes asked for per read, so a cancel is looked at at least once for each mebibyte read.
constexpr qint64 Chunk = qint64(1) << 20;

// errno has to be passed straight after the failing call, since a later library call may overwrite
// it.
QString systemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Why a file of this mode is not read; None for a regular file.
BookmarkReason notAFile(mode_t mode)
{
    if (S_ISREG(mode))
        return BookmarkReason::None;
    if (S_ISFIFO(mode))
        return BookmarkReason::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return BookmarkReason::Device;
    if (S_ISSOCK(mode))
        return BookmarkReason::Socket;
    return BookmarkReason::NotRegularFile;
}

// Returns false so that a caller can set the error and leave in one statement. It leaves fileName
// alone, so the error keeps naming the source unless the caller changed it first.
bool refuse(BookmarkError &error, BookmarkErrorKind kind, const QString &reason = QString())
{
    error.kind = kind;
    error.reason = reason;
    return false;
}

// For a source refused because of what it is: the kind is fixed to Unreadable, why carries the
// detail and reason stays empty.
bool refuse(BookmarkError &error, BookmarkReason why)
{
    error.kind = BookmarkErrorKind::Unreadable;
    error.why = why;
    return false;
}

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Bytes of a name; those of a character beyond ASCII too, so a name in UTF-8 stays whole.
bool isNameByte(char c)
{
    // The cast to uchar matters: std::isalnum is undefined for a negative char, which a UTF-8 byte
    // would be where char is signed.
    return std::isalnum(uchar(c)) || c == '_' || c == ':' || c == '.' || c == '-' || uchar(c) >= 0x80;
}

bool startsName(char c)
{
    return std::isalpha(uchar(c)) || c == '_' || c == ':' || c == '.' || uchar(c) >= 0x80;
}

// Closing tags, <!DOCTYPE and <?xml fail this test, so limitAttributes steps over them uncut.
bool startsTag(char c)
{
    return std::isalpha(uchar(c)) || c == '_' || c == ':';
}

} // namespace

bool openBookmarkSource(const QString &path, QFile &file, BookmarkError &error)
{
    // Starts from a clean error of kind None. A reader that later returns false on a cancel leaves
    // it so, which is how its caller tells a cancel from a failure.
    error = BookmarkError(BookmarkErrorKind::None, path);
    const QByteArray name = QFile::encodeName(path);
    struct stat before;
    // The check comes before the open because opening a device or a pipe can itself block or have
    // effects. stat follows symbolic links, so a link to a regular file passes.
    if (::stat(name.constData(), &before) != 0)
        return refuse(error, BookmarkErrorKind::Unreadable, systemReason(errno));
    if (S_ISDIR(before.st_mode))
        return refuse(error, BookmarkErrorKind::IsFolder);
    if (!S_ISREG(before.st_mode))
        return refuse(error, notAFile(before.st_mode));
    // O_NONBLOCK: should the path have become a pipe since, opening it does not wait for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refuse(error, BookmarkErrorKind::Unreadable, systemReason(errno));
    struct stat opened;
    // The path may name something else by now, so the type is checked again on the descriptor,
    // which cannot change under us.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        const bool folder = S_ISDIR(opened.st_mode);
        const BookmarkReason why = notAFile(opened.st_mode);
        ::close(fd);
        return folder ? refuse(error, BookmarkErrorKind::IsFolder)
                      : refuse(error, why == BookmarkReason::None ? BookmarkReason::NotRegularFile : why);
    }
    // O_NONBLOCK was needed for the open alone; the reads that follow use an ordinary blocking
    // descriptor.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // With AutoCloseHandle the QFile owns the descriptor once open succeeds. If open fails it is
    // still ours, hence the explicit close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(error, BookmarkErrorKind::Unreadable, file.errorString());
    }
    return true;
}

bool readBookmarkSource(const QString &path, QByteArray &data, BookmarkError &error, qint64 maxSize,
                        const BookmarkCancel *cancel)
{
    if (maxSize < 0)
        maxSize = BookmarkFile::MaxFileSize;
    QFile file;
    if (!openBookmarkSource(path, file, error))
        return false;
    // Refuses a file already too large before reserving memory for it; the loop below catches one
    // that grows later.
    if (file.size() > maxSize)
        return refuse(error, BookmarkErrorKind::TooLarge);
    try {
        data.clear();
        data.reserve(qsizetype(file.size()) + 1);
        // In pieces, against a file that grows while it is read, and to see a cancel.
        while (data.size() <= maxSize) {
            // Leaves error at kind None, and data may hold the part read so far.
            if (isCancelled(cancel))
                return false;
            const qsizetype at = data.size();
            // Asks for at most one byte beyond maxSize, enough to prove the file too large. With
            // maxSize 10 the first read wants 11: a file of 10 bytes gives 10, then 0 and is
            // accepted; one of 11 gives 11, ends the loop and is refused below.
            const qint64 want = std::min(Chunk, maxSize + 1 - at);
            data.resize(at + qsizetype(want));
            const qint64 got = file.read(data.data() + at, want);
            if (got < 0) {
                data.clear();
                return refuse(error, BookmarkErrorKind::Unreadable, file.errorString());
            }
            // A read may give less than asked, so the unfilled tail is cut off before the next
            // piece is appended at the new end.
            data.resize(at + qsizetype(got));
            if (got == 0)
                break;
        }
    } catch (const std::bad_alloc &) {
        data = QByteArray();
        return refuse(error, BookmarkErrorKind::OutOfMemory);
    }
    if (data.size() > maxSize) {
        data = QByteArray();
        return refuse(error, BookmarkErrorKind::TooLarge);
    }
    return true;
}

bool copyBookmarkSource(const QString &path, const QString &copy, BookmarkError &error, qint64 maxSize,
                        const BookmarkCancel *cancel)
{
    if (maxSize < 0)
        maxSize = BookmarkFile::MaxFileSize;
    QFile file;
    if (!openBookmarkSource(path, file, error))
        return false;
    if (file.size() > maxSize)
        return refuse(error, BookmarkErrorKind::TooLarge);
    QFile out(copy);
    // NewOnly makes the open fail when copy already exists, so an existing file is not
    // overwritten.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // From here on a failure may concern either file; a failed write names the copy, a failed
        // read keeps the source.
        error.fileName = copy;
        return refuse(error, BookmarkErrorKind::WriteFailed, out.errorString());
    }
    QByteArray buffer;
    try {
        buffer.resize(qsizetype(Chunk));
    } catch (const std::bad_alloc &) {
        return refuse(error, BookmarkErrorKind::OutOfMemory);
    }
    qint64 copied = 0;
    for (;;) {
        if (isCancelled(cancel))
            return false;
        const qint64 got = file.read(buffer.data(), buffer.size());
        if (got < 0)
            return refuse(error, BookmarkErrorKind::Unreadable, file.errorString());
        if (got == 0)
            break;
        // Counted as it is read, since the size seen at the start does not bound a file that is
        // still growing.
        copied += got;
        if (copied > maxSize)
            return refuse(error, BookmarkErrorKind::TooLarge);
        if (out.write(buffer.constData(), got) != got) {
            error.fileName = copy;
            return refuse(error, BookmarkErrorKind::WriteFailed, out.errorString());
        }
    }
    // QFile buffers what it writes, so a full disk may show only here; success must not be
    // reported before this.
    if (!out.flush()) {
        error.fileName = copy;
        return refuse(error, BookmarkErrorKind::WriteFailed, out.errorString());
    }
    return true;
}

// Walks the markup once with i. Inside a tag, p runs over the attributes, and those to drop are
// left out by copying the stretches between them into out. Precondition: read has at most MaxRead
// names, one slot of seen for each.
QByteArray limitAttributes(QByteArray data, std::initializer_list<QByteArrayView> read)
{
    constexpr int MaxRead = 16;
    Q_ASSERT(read.size() <= MaxRead);
    const char *d = data.constData();
    const qsizetype n = data.size();
    QByteArray out;
    qsizetype copied = 0; // data before this is in out, once anything was dropped
    bool dropped = false;
    qsizetype i = 0;
    // An unclosed comment or CDATA section runs to the end of the data, so nothing after it is
    // cut.
    const auto skipTo = [&](qsizetype from, const char *close, qsizetype closeSize) {
        const qsizetype at = data.indexOf(close, from);
        return at < 0 ? n : at + closeSize;
    };
    while (i < n) {
        if (d[i] != '<') {
            ++i;
            continue;
        }
        if (i + 3 < n && d[i + 1] == '!' && d[i + 2] == '-' && d[i + 3] == '-') {
            i = skipTo(i + 4, "-->", 3);
            continue;
        }
        if (i + 8 < n && std::memcmp(d + i + 1, "![CDATA[", 8) == 0) {
            i = skipTo(i + 9, "]]>", 3);
            continue;
        }
        if (i + 1 >= n || !startsTag(d[i + 1])) {
            ++i;
            continue;
        }
        qsizetype p = i + 1;
        while (p < n && !isBlankByte(d[p]) && d[p] != '>' && d[p] != '/')
            ++p;
        int count = 0;
        bool seen[MaxRead] = {};
        for (;;) {
            while (p < n && isBlankByte(d[p]))
                ++p;
            // Stops at the tag's end without consuming it. A slash not followed by > does not end
            // the tag and is handled as an attribute below.
            if (p >= n || d[p] == '>' || (d[p] == '/' && p + 1 < n && d[p + 1] == '>'))
                break;
            const qsizetype start = p;
            qsizetype nameEnd = p;
            if (startsName(d[p])) {
                while (nameEnd < n && isNameByte(d[nameEnd]))
                    ++nameEnd;
                qsizetype q = nameEnd;
                while (q < n && isBlankByte(d[q]))
                    ++q;
                // Without an equals sign the attribute ends at its name; q only looked ahead, so
                // the blanks and the next attribute are still to be read.
                p = nameEnd;
                if (q < n && d[q] == '=') {
                    ++q;
                    while (q < n && isBlankByte(d[q]))
                        ++q;
                    if (q < n && (d[q] == '"' || d[q] == '\'')) {
                        // Searching for the same quote lets a quoted value hold blanks and >. An
                        // unclosed one takes the rest of the data.
                        const qsizetype close = data.indexOf(d[q], q + 1);
                        q = close < 0 ? n : close + 1;
                    } else {
                        // A slash belongs to an unquoted value: in href=a/> the value is a/.
                        while (q < n && !isBlankByte(d[q]) && d[q] != '>')
                            ++q;
                    }
                    p = q;
                }
            } else {
                // Anything that cannot start a name is taken as one attribute up to the next blank
                // or the tag's end. Its name is empty, but it counts towards the limit. At least
                // one byte is consumed, so the loop cannot stall.
                while (p < n && !isBlankByte(d[p]) && d[p] != '>' &&
                       !(d[p] == '/' && p + 1 < n && d[p + 1] == '>'))
                    ++p;
            }
            int wanted = -1;
            const QByteArrayView name(d + start, nameEnd - start);
            int k = 0;
            for (const QByteArrayView &readName : read) {
                // Only the first attribute of each name in read is protected; a repeat counts as
                // an ordinary one.
                if (!seen[k] && name.compare(readName, Qt::CaseInsensitive) == 0)
                    wanted = k;
                ++k;
            }
            if (wanted >= 0)
                seen[wanted] = true;
            // Protected attributes count too, but are not dropped. With a limit of 32, a tag of 40
            // attributes whose 35th is the first HREF loses the 33rd, 34th and 36th to 40th.
            if (++count > BookmarkReading::MaxAttributes && wanted < 0) {
                if (!dropped)
                    out.reserve(n);
                dropped = true;
                // Copies up to the dropped attribute, including the blank before it, and resumes
                // after its value, so the neighbours stay apart.
                out.append(d + copied, start - copied);
                copied = p;
            }
        }
        i = p;
    }
    // The usual case: nothing was dropped, out was never filled, and the input goes back without a
    // copy.
    if (!dropped)
        return data;
    out.append(d + copied, n - copied);
    return out;
}

bool isUnwantedCharacter(char32_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f') || (c >= 0x7F && c <= 0x9F) ||
           c == 0xFFFE || c == 0xFFFF;
}

QString replaceControls(QString text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    const QChar *p = text.constData();
    // Reads through const data first, so a clean text is returned without detaching from its
    // shared buffer. Going by UTF-16 unit is enough: surrogates are never unwanted, so pairs stay
    // whole.
    while (i < n && !isUnwantedCharacter(p[i].unicode()))
        ++i;
    if (i == n)
        return text;
    QChar *w = text.data();
    for (; i < n; ++i)
        if (isUnwantedCharacter(w[i].unicode()))
            w[i] = QChar::ReplacementCharacter;
    return text;
}
