// NotebookExport: Markdown and CSV written here, JSON by NotebookJson; the choice of format by name.
#include "NotebookExport.h"

#include "BookmarkSchemes.h"
#include "NotebookJson.h"
#include "NotebookWalk.h"
#include "Xbel.h"

#include <QRegularExpression>

namespace {

// Counted as the bookmark file counts them: a model, a node with children or one without lines is a
// folder; a node with lines below a model is a link (a folder's own link too).
void count(const NotebookNode &node, BookmarkExport &counts)
{
    const bool hasList = node.hasDetailList() && !node.detailList()->isEmpty();
    if (!node.hasParent() || node.childCount() > 0 || !hasList)
        ++counts.folders;
    if (hasList && node.hasParent())
        ++counts.links;
}

BookmarkExport countAll(const NotebookNode &root)
{
    BookmarkExport counts;
    // The walk starts below root: the models come at level 1 and root itself is not counted.
    walkNotebook(root, [&counts](const NotebookNode &node, int) { count(node, counts); });
    counts.ok = true;
    return counts;
}

// The comment lines of an item; none for the single blank the editor leaves.
QStringList commentsOf(const NotebookNode &node)
{
    if (!node.hasDetailList())
        return {};
    // The first lines of the list are title, address and kind, so a list that ends there gives no
    // comments.
    QStringList comments = node.detailList()->mid(LineFirstComment);
    if (comments == QStringList{QStringLiteral(" ")})
        return {};
    return comments;
}

// An entity reference Markdown would decode ("&amp;", "&#38;", "&#x26;") starting at the ampersand.
bool startsEntity(const QString &text, qsizetype at)
{
    static const QRegularExpression entity(
        QStringLiteral("&(?:#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});"));
    // Anchored, the pattern must match at the ampersand itself. In "A & B &amp;" a free search
    // from index 2 would find the entity at 6 and have the first ampersand escaped too.
    return entity
        .match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
        .hasMatch();
}

// Line breaks and other control characters as blanks: a text is one line of the list.
QString oneLine(const QString &text)
{
    QString line = text;
    // One blank replaces one character and inner runs are kept: "a\r\nb" becomes "a", two blanks,
    // "b".
    for (QChar &c : line) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    }
    return line.trimmed();
}

QString linkTitle(const QString &title)
{
    const QString line = oneLine(title);
    QString out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // Inside the quoted title a quote would end it and a backslash would join the next
        // character: say "hi" is written as say \"hi\".
        if (c == u'"' || c == u'\\' || (c == u'&' && startsEntity(line, i)))
            out += u'\\';
        out += c;
    }
    return out;
}

// One node as an entry of the list at level (1 at the left margin).
void appendEntry(QString &out, const NotebookNode &node, int level, BookmarkExport &counts)
{
    // Level 1 has no indent and level 3 has four blanks. Comment lines go two blanks further,
    // under the text after "- ", which keeps them in the same entry.
    const QString indent((level - 1) * 2, u' ');
    out += indent;
    out += QLatin1String("- ");
    const QString address = node.line(LineAddress);
    if (node.hasDetailList() && !address.trimmed().isEmpty()) {
        const BookmarkHref href = BookmarkSchemes::hrefFor(node.line(LineType), address);
        if (!href.knownKind)
            ++counts.otherKinds;
        // The text follows a bracket, not the start of a line, so the marks that would begin a
        // block need no escape here; an entry without an address does need them.
        out += u'[' + NotebookExport::markdownText(node.text(), false) + QLatin1String("](") +
               NotebookExport::markdownAddress(href.href);
        // Both texts are compared as one line, so a title that differs from the tree's text just
        // in its line breaks is not repeated.
        const QString title = oneLine(node.line(LineTitle));
        if (!title.isEmpty() && title != oneLine(node.text()))
            out += QLatin1String(" \"") + linkTitle(title) + u'"';
        out += u')';
    } else {
        out += NotebookExport::markdownText(node.text(), true);
    }
    QStringList comments = commentsOf(node);
    // Blank comments at the end are dropped, or the entry would close with a hard break that has
    // no line after it.
    while (!comments.isEmpty() && comments.constLast().trimmed().isEmpty())
        comments.removeLast();
    // The entry's lines are one paragraph, a hard break (a backslash at the end) after each but the last.
    for (const QString &comment : std::as_const(comments)) {
        out += QLatin1String("\\\n") + indent + QLatin1String("  ") +
               NotebookExport::markdownText(comment, true);
    }
    out += u'\n';
}

QString csvCell(QString text)
{
    // The apostrophe comes before the quoting so that it lands inside the quotes: =A1,"x" becomes
    // '=A1,"x" and then "'=A1,""x""". The empty test must stay first, since front() needs a
    // character.
    if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front()))
        text.prepend(u'\'');
    if (text.contains(u'"') || text.contains(u',') || text.contains(u'\n') || text.contains(u'\r')) {
        text.replace(QLatin1String("\""), QLatin1String("\"\""));
        return u'"' + text + u'"';
    }
    return text;
}

QString csvTime(qint64 ms)
{
    // 0 stands for a time that is not known and gives an empty cell.
    return ms ? jsonTime(ms) : QString();
}

} // namespace

std::optional<ExportFormat> NotebookExport::formatForSuffix(const QString &suffix)
{
    const QString s = suffix.toLower();
    if (s == QLatin1String("html") || s == QLatin1String("htm"))
        return ExportFormat::BookmarkFile;
    if (s == QLatin1String("xbel"))
        return ExportFormat::Xbel;
    if (s == QLatin1String("md") || s == QLatin1String("markdown"))
        return ExportFormat::Markdown;
    if (s == QLatin1String("csv"))
        return ExportFormat::Csv;
    if (s == QLatin1String("json"))
        return ExportFormat::Json;
    return std::nullopt;
}

ExportFormat NotebookExport::formatForName(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // This covers a name without a dot, a dot in a folder's name and a dot that begins the name.
    // In "/a.b/notes" the slash is at 4 and the dot at 2; in "/a/.csv" they are at 2 and 3; both
    // give a bookmark file. "x.csv" has -1 and 1 and goes on to its suffix.
    if (dot <= slash + 1)
        return ExportFormat::BookmarkFile;
    return formatForSuffix(path.mid(dot + 1)).value_or(ExportFormat::BookmarkFile);
}

QString NotebookExport::suffixOf(ExportFormat format)
{
    // The switch has no default, so a compiler's switch warning can point out a format added to
    // the enum but not here.
    switch (format) {
    case ExportFormat::BookmarkFile:
        break;
    case ExportFormat::Xbel:
        return QStringLiteral("xbel");
    case ExportFormat::Markdown:
        return QStringLiteral("md");
    case ExportFormat::Csv:
        return QStringLiteral("csv");
    case ExportFormat::Json:
        return QStringLiteral("json");
    }
    return QStringLiteral("html");
}

QString NotebookExport::markdownText(const QString &text, bool atLineStart)
{
    const QString line = oneLine(text);
    QString out;
    out.reserve(line.size() + 8);
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        const char16_t u = c.unicode();
        // An exclamation mark counts just before a bracket, where it would begin an image: "wow!"
        // stays as it is and "![x]" becomes "\!\[x\]".
        const bool mark = u == u'\\' || u == u'`' || u == u'*' || u == u'_' || u == u'[' || u == u']' ||
                          u == u'<' || u == u'>' || u == u'~' || u == u'|' ||
                          (u == u'!' && i + 1 < line.size() && line.at(i + 1) == u'[') ||
                          (u == u'&' && startsEntity(line, i));
        if (mark)
            out += u'\\';
        out += c;
    }
    if (!atLineStart || out.isEmpty())
        return out;
    // What would begin a heading, a list, a rule or a quote where a line begins.
    if (QStringLiteral("#-+=").contains(out.front()))
        return u'\\' + out;
    // The backslash goes between number and mark, because Markdown escapes punctuation but not
    // digits: "1. May" becomes "1\. May". The lookahead leaves the mark out of the match, so
    // capturedEnd() is the place to insert. Ten digits or more do not begin a list.
    static const QRegularExpression ordered(QStringLiteral("^[0-9]{1,9}(?=[.)])"));
    const QRegularExpressionMatch number = ordered.match(out);
    if (number.hasMatch())
        out.insert(number.capturedEnd(), u'\\');
    return out;
}

QString NotebookExport::markdownAddress(const QString &href)
{
    QString out;
    out.reserve(href.size() + 8);
    for (qsizetype i = 0; i < href.size(); ++i) {
        const QChar c = href.at(i);
        const char16_t u = c.unicode();
        // Padding to two digits matters for codes below 0x10: a tab becomes %09 and a blank %20. A
        // percent sign already in the address passes unchanged, so encoded parts are not encoded
        // twice.
        if (u <= 0x20 || u == 0x7f) {
            out += u'%' + QString::number(u, 16).rightJustified(2, u'0').toUpper();
            continue;
        }
        if (u == u'(' || u == u')' || u == u'<' || u == u'>' || u == u'\\' ||
            (u == u'&' && startsEntity(href, i)))
            out += u'\\';
        out += c;
    }
    return out;
}

QByteArray NotebookExport::markdown(const NotebookNode &root, const QString &title, BookmarkExport *stats)
{
    BookmarkExport counts;
    QString out;
    QString heading = markdownText(title, true);
    // A heading's closing marks are not part of it: a last mark not escaped yet is.
    if (heading.endsWith(u'#')) {
        // An odd number of backslashes means the last one escapes the mark; an even number means
        // they are pairs that stand for backslashes. "C #" has none and becomes "C \#"; "#" alone
        // arrives as "\#" and is left as it is.
        qsizetype slashes = 0;
        while (slashes + 1 < heading.size() && heading.at(heading.size() - 2 - slashes) == u'\\')
            ++slashes;
        if (slashes % 2 == 0)
            heading.insert(heading.size() - 1, u'\\');
    }
    if (!heading.isEmpty())
        out += QLatin1String("# ") + heading + QLatin1String("\n\n");
    walkNotebook(root, [&](const NotebookNode &node, int level) {
        count(node, counts);
        appendEntry(out, node, level, counts);
    });
    counts.ok = true;
    if (stats)
        *stats = counts;
    return out.toUtf8();
}

QByteArray NotebookExport::markdownOf(const NotebookNode &top)
{
    BookmarkExport counts;
    QString out;
    appendEntry(out, top, 1, counts);
    // top stands at level 1, so the nodes the walk reports from level 1 on move one level deeper.
    // The counts are needed by appendEntry and dropped here.
    walkNotebook(top,
                 [&](const NotebookNode &node, int level) { appendEntry(out, node, level + 1, counts); });
    return out.toUtf8();
}

QByteArray NotebookExport::csv(const NotebookNode &root, BookmarkExport *stats)
{
    BookmarkExport counts;
    QString out = QStringLiteral("path,title,address,kind,comments,tags,added,changed\r\n");
    QStringList above; // the texts of the nodes above the one visited
    walkNotebook(root, [&](const NotebookNode &node, int level) {
        count(node, counts);
        // This cuts the path back to the nodes above the current one and relies on parents being
        // visited before their children. After A, B and C at levels 1, 2 and 3, a node at level 2
        // leaves just A. The node's own text is appended after its row, for the nodes below it.
        above.resize(level - 1);
        const NodeRecord &record = node.record();
        // The order of the cells must stay that of the header row above.
        const QString cells[] = {above.join(QLatin1String(" / ")),
                                 node.text(),
                                 node.line(LineAddress),
                                 node.line(LineType),
                                 commentsOf(node).join(u'\n'),
                                 record.tags.join(QLatin1String(", ")),
                                 csvTime(record.added),
                                 csvTime(record.modified)};
        for (const QString &cell : cells) {
            // Comparing addresses finds the first cell of the array, the one without a comma
            // before it.
            if (&cell != cells)
                out += u',';
            out += csvCell(cell);
        }
        out += QLatin1String("\r\n");
        above.append(node.text());
    });
    counts.ok = true;
    if (stats)
        *stats = counts;
    return out.toUtf8();
}

QByteArray NotebookExport::json(const NotebookNode &root, BookmarkExport *stats)
{
    QByteArray out = notebookToJson(root, JsonIds::Always);
    // The JSON writer does not count, so the counts take a second walk, made just when they are
    // asked for.
    if (stats)
        *stats = countAll(root);
    return out;
}

BookmarkExport NotebookExport::exportFile(const NotebookNode &root, const QString &path, ExportFormat format,
                                          const QString &title)
{
    switch (format) {
    case ExportFormat::BookmarkFile:
        break;
    case ExportFormat::Xbel:
        return Xbel::exportFile(root, path, title);
    case ExportFormat::Markdown:
        // The formats made in this class are passed as functions that build the bytes and fill the
        // counts when called. The bookmark file and XBEL have export functions of their own.
        return BookmarkFile::writeExport(path,
                                         [&](BookmarkExport *stats) { return markdown(root, title, stats); });
    case ExportFormat::Csv:
        return BookmarkFile::writeExport(path, [&](BookmarkExport *stats) { return csv(root, stats); });
    case ExportFormat::Json:
        return BookmarkFile::writeExport(path, [&](BookmarkExport *stats) { return json(root, stats); });
    }
    return BookmarkFile::exportFile(root, path, title);
}
