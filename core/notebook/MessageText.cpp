// MessageText: control characters, line and paragraph separators and the invisible marks that
// reorder text are written as escapes.
#include "MessageText.h"

#include <QDir>
#include <QTextBoundaryFinder>

namespace {

// The ranges are Unicode's: the C0 and C1 controls with DEL, the direction marks, the line and
// paragraph separators with the embeddings and overrides after them, the isolates, and the byte
// order mark.
bool needsEscape(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

} // namespace

QString escapeControls(const QString &text)
{
    qsizetype first = 0;
    while (first < text.size() && !needsEscape(text.at(first).unicode()))
        ++first;
    if (first == text.size())
        return text;
    QString out = text.left(first);
    out.reserve(text.size() + 16);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (!needsEscape(c)) {
            out += QChar(c);
            continue;
        }
        switch (c) {
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            // U+0007 becomes \x07: the fixed width keeps a digit that follows in the text apart
            // from the code.
            out += c <= 0xFF ? QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'))
                             : QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

QString quotedPath(const QString &path)
{
    return escapeControls(QDir::toNativeSeparators(path));
}

QString unbrokenText(const QString &text)
{
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    QString out;
    out.reserve(text.size() + 8);
    qsizetype done = 0;
    // toNextBoundary() gives -1 when it is done. The boundary at the very end of the text gets no
    // joiner, so the message may still break after it.
    for (qsizetype at = lines.toNextBoundary(); at > 0 && at < text.size(); at = lines.toNextBoundary()) {
        out += QStringView(text).mid(done, at - done);
        out += QChar(0x2060);
        done = at;
    }
    out += QStringView(text).mid(done);
    return out;
}

QString reasonClause(QString text)
{
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // "The" becomes "the", but two capitals at the start, as in "HTTP error", are taken for an
    // abbreviation and kept.
    if (text.size() >= 2 && text.at(0).isUpper() && !text.at(1).isUpper())
        text[0] = text.at(0).toLower();
    return text;
}

QString reasonSentence(QString text)
{
    // Without this test the access to the first character below would be out of range.
    if (text.isEmpty())
        return text;
    text[0] = text.at(0).toUpper();
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}
