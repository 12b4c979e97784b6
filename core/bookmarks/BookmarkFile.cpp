// BookmarkFile: the bookmark file read through libxml2's HTML parser (SAX, no tree) and written as
// browsers write it.
#include "BookmarkFile.h"

#include "NotebookIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <cstring>
#include <vector>

namespace {

struct SchemeKind
{
    QLatin1String scheme;
    QLatin1String kind;
    QLatin1String prefix; // what Connect puts in front of the address for this kind
};
constexpr SchemeKind SchemeKinds[] = {
    {QLatin1String("http"), QLatin1String("Http"), QLatin1String("http://")},
    {QLatin1String("https"), QLatin1String("Https"), QLatin1String("https://")},
    {QLatin1String("ftp"), QLatin1String("Ftp"), QLatin1String("ftp://")},
    {QLatin1String("mailto"), QLatin1String("Email"), QLatin1String("mailto:")},
    {QLatin1String("gopher"), QLatin1String("Gopher"), QLatin1String("gopher://")},
    {QLatin1String("telnet"), QLatin1String("Telnet"), QLatin1String("telnet:")},
};

// Marks the link that an exported folder holds first as the folder's own address.
constexpr char FolderLinkAttribute[] = "linquary_folder_link";
// Stands for a <BR> in the text of a description until it is split into lines.
constexpr char16_t LineBreakMark = u'\uE000';

bool isAsciiSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The scheme of an address in lower case ("" when it has none), as RFC 3986 spells schemes.
QString schemeOf(const QString &href, qsizetype *schemeStart = nullptr)
{
    qsizetype start = 0;
    while (start < href.size() && isAsciiSpace(href.at(start)))
        ++start;
    if (schemeStart)
        *schemeStart = start;
    for (qsizetype i = start; i < href.size(); ++i) {
        const char16_t c = href.at(i).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (c == u':')
            return i > start ? href.mid(start, i - start).toLower() : QString();
        if (!letter && (i == start || !((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.')))
            return QString();
    }
    return QString();
}

const SchemeKind *findScheme(const QString &scheme)
{
    for (const SchemeKind &known : SchemeKinds)
        if (scheme == known.scheme)
            return &known;
    return nullptr;
}

QString escapeHtml(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool sameName(const xmlChar *name, const char *wanted)
{
    return name && xmlStrcasecmp(name, reinterpret_cast<const xmlChar *>(wanted)) == 0;
}

// The state of one import while the parser reports the file's elements and text.
class Importer
{
public:
    explicit Importer(BookmarkImport &result)
        : m_result(result)
    {
        m_result.model = std::make_unique<NotebookNode>(QString(), std::nullopt, ImageGlobe, ImageGlobe);
        m_folders.push_back(m_result.model.get());
    }

    bool looksLikeBookmarks() const { return m_sawDoctype || (m_sawList && m_sawEntry); }
    QString heading() const { return m_heading; }

    void doctype(const xmlChar *name)
    {
        if (sameName(name, "NETSCAPE-Bookmark-file-1"))
            m_sawDoctype = true;
    }

    void start(const xmlChar *name, const xmlChar **attributes)
    {
        if (sameName(name, "script") || sameName(name, "style")) {
            ++m_ignoredDepth;
            return;
        }
        if (m_ignoredDepth)
            return;
        if (sameName(name, "br")) {
            if (m_collect == Collect::Description)
                m_text += QChar(LineBreakMark);
            else if (m_collect != Collect::None)
                m_text += u' ';
            return;
        }
        const bool a = sameName(name, "a");
        const bool h3 = sameName(name, "h3");
        const bool dl = sameName(name, "dl");
        const bool dt = sameName(name, "dt");
        const bool dd = sameName(name, "dd");
        if (a || h3 || dl || dt || dd)
            finishDescription();
        if (a) {
            finishText();
            m_collect = Collect::Link;
            m_text.clear();
            m_href.reset();
            m_folderLink = false;
            for (int i = 0; attributes && attributes[i]; i += 2) {
                if (sameName(attributes[i], "href"))
                    m_href = QString::fromUtf8(reinterpret_cast<const char *>(attributes[i + 1]));
                else if (sameName(attributes[i], FolderLinkAttribute))
                    m_folderLink = true;
            }
        } else if (h3) {
            finishText();
            m_collect = Collect::Folder;
            m_text.clear();
            m_lastLink = nullptr;
        } else if (sameName(name, "h1") && !m_sawHeading && m_collect == Collect::None) {
            m_collect = Collect::Heading;
            m_text.clear();
        } else if (dl) {
            finishText();
            m_sawList = true;
            m_lastLink = nullptr;
            // A list right after a folder's heading holds that folder's entries.
            const bool opens = m_pendingFolder != nullptr;
            if (opens)
                m_folders.push_back(m_pendingFolder);
            m_listOpensFolder.push_back(opens);
            m_pendingFolder = nullptr;
        } else if (dt) {
            finishText();
            m_sawEntry = true;
            m_pendingFolder = nullptr;
        } else if (dd) {
            finishText();
            m_collect = Collect::Description;
            m_text.clear();
        }
    }

    void end(const xmlChar *name)
    {
        if (sameName(name, "script") || sameName(name, "style")) {
            if (m_ignoredDepth)
                --m_ignoredDepth;
            return;
        }
        if (m_ignoredDepth)
            return;
        if ((sameName(name, "a") && m_collect == Collect::Link) ||
            (sameName(name, "h3") && m_collect == Collect::Folder) ||
            (sameName(name, "h1") && m_collect == Collect::Heading)) {
            finishText();
        } else if (sameName(name, "dd")) {
            finishDescription();
        } else if (sameName(name, "dl")) {
            finishText();
            finishDescription();
            m_lastLink = nullptr;
            m_pendingFolder = nullptr;
            if (!m_listOpensFolder.empty()) {
                if (m_listOpensFolder.back() && m_folders.size() > 1)
                    m_folders.pop_back();
                m_listOpensFolder.pop_back();
            }
        }
    }

    void text(const xmlChar *characters, int length)
    {
        if (m_ignoredDepth || m_collect == Collect::None || length <= 0)
            return;
        m_text += QString::fromUtf8(reinterpret_cast<const char *>(characters), length);
    }

    void finish()
    {
        finishText();
        finishDescription();
    }

private:
    enum class Collect { None, Heading, Folder, Link, Description };

    // A title as the tree shows it: text spread over several lines becomes one line.
    static QString title(const QString &text)
    {
        for (QChar c : text)
            if (c == u'\n' || c == u'\r' || c == u'\t')
                return text.simplified();
        return text;
    }

    // Ends the heading, folder title or link text being read.
    void finishText()
    {
        switch (m_collect) {
        case Collect::Heading:
            m_heading = m_text.simplified();
            m_sawHeading = true;
            break;
        case Collect::Folder:
            addFolder(title(m_text));
            break;
        case Collect::Link:
            addLink(title(m_text));
            break;
        case Collect::None:
        case Collect::Description:
            return;
        }
        m_collect = Collect::None;
        m_text.clear();
    }

    void addFolder(const QString &text)
    {
        m_sawEntry = true;
        // Too deep: the folder is left out and its entries stay in the folder above it.
        if (int(m_folders.size()) > BookmarkFile::MaxDepth) {
            ++m_result.flattened;
            return;
        }
        m_pendingFolder = m_folders.back()->appendChild(
            std::make_unique<NotebookNode>(text, std::nullopt, ImageClosedFolder, ImageOpenFolder));
        ++m_result.folders;
    }

    void addLink(const QString &text)
    {
        m_sawEntry = true;
        m_lastLink = nullptr;
        qsizetype schemeStart = 0;
        const QString href = m_href.value_or(QString());
        const QString scheme = schemeOf(href, &schemeStart);
        const SchemeKind *known = findScheme(scheme);
        if (!known) {
            ++m_result.skipped[scheme];
            return;
        }
        // The address is kept as the notebook keeps addresses: without "scheme:" and "//".
        qsizetype cut = scheme.size() + 1;
        if (QStringView(href).mid(schemeStart + cut, 2) == u"//")
            cut += 2;
        QStringList list{text, href.mid(schemeStart + cut), QString(known->kind), QStringLiteral(" ")};
        ++m_result.links;
        NotebookNode *folder = m_folders.back();
        // An exported item with an address and children comes back as one node.
        if (m_folderLink && m_folders.size() > 1 && folder->childCount() == 0 && !folder->hasDetailList()) {
            folder->setDetailList(std::move(list));
            m_lastLink = folder;
            return;
        }
        m_lastLink = folder->appendChild(
            std::make_unique<NotebookNode>(text, std::move(list), ImageClosedFolder, ImageOpenFolder));
    }

    // Ends a description: its lines become the comment lines of the link before it.
    void finishDescription()
    {
        if (m_collect != Collect::Description)
            return;
        m_collect = Collect::None;
        QString text = std::exchange(m_text, QString());
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(u'\r', u'\n');
        // The file's own line breaks around the text are layout, not part of it.
        for (qsizetype last = text.lastIndexOf(u'\n'); last >= 0; last = text.lastIndexOf(u'\n')) {
            bool blank = true;
            for (qsizetype i = last + 1; i < text.size() && blank; ++i)
                blank = isAsciiSpace(text.at(i));
            if (!blank)
                break;
            text.truncate(last);
        }
        for (qsizetype first = text.indexOf(u'\n'); first >= 0; first = text.indexOf(u'\n')) {
            bool blank = true;
            for (qsizetype i = 0; i < first && blank; ++i)
                blank = isAsciiSpace(text.at(i));
            if (!blank)
                break;
            text.remove(0, first + 1);
        }
        if (!m_lastLink || !m_lastLink->hasDetailList())
            return;
        text.replace(QChar(LineBreakMark), u'\n');
        if (text.isEmpty())
            return;
        QStringList list = *m_lastLink->detailList();
        if (list.size() == LineFirstComment + 1 && list.at(LineFirstComment) == QLatin1String(" "))
            list.removeLast();
        list += text.split(u'\n');
        m_lastLink->setDetailList(std::move(list));
    }

    BookmarkImport &m_result;
    std::vector<NotebookNode *> m_folders;   // the open folders, the model first
    std::vector<bool> m_listOpensFolder;     // per open list: whether it opened a folder
    NotebookNode *m_pendingFolder = nullptr; // a folder whose list may follow
    NotebookNode *m_lastLink = nullptr;      // where a description goes
    Collect m_collect = Collect::None;
    QString m_text;
    std::optional<QString> m_href;
    bool m_folderLink = false;
    int m_ignoredDepth = 0;
    QString m_heading;
    bool m_sawHeading = false;
    bool m_sawDoctype = false;
    bool m_sawList = false;
    bool m_sawEntry = false;
};

Importer *importerOf(void *context)
{
    return static_cast<Importer *>(static_cast<htmlParserCtxtPtr>(context)->_private);
}

void ignoreMessage(void *, const char *, ...) {}

QString plural(int count, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

} // namespace

int BookmarkImport::skippedLinks() const
{
    int total = 0;
    for (int count : skipped)
        total += count;
    return total;
}

QString BookmarkImport::summary(const QString &fileName) const
{
    QString text = QStringLiteral("Imported %1 and %2 from \"%3\".")
                       .arg(plural(links, "link", "links"), plural(folders, "folder", "folders"),
                            QDir::toNativeSeparators(fileName));
    if (const int total = skippedLinks()) {
        QStringList parts;
        for (auto it = skipped.cbegin(); it != skipped.cend(); ++it)
            parts << (it.key().isEmpty() ? QStringLiteral("without a scheme: %1").arg(it.value())
                                         : QStringLiteral("%1: %2").arg(it.key()).arg(it.value()));
        text += QStringLiteral("\nNot imported: %1 (%2).")
                    .arg(plural(total, "link of another kind", "links of other kinds"),
                         parts.join(QLatin1String(", ")));
    }
    if (flattened)
        text += QStringLiteral("\n%1 nested more than %2 levels deep: their entries were put one level up.")
                    .arg(plural(flattened, "folder was", "folders were"))
                    .arg(BookmarkFile::MaxDepth);
    return text;
}

BookmarkImport BookmarkFile::importFile(const QString &path)
{
    BookmarkImport result;
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    QFile file(path);
    if (info.isDir()) {
        result.error = QStringLiteral("Cannot read file %1:\nit is a folder.").arg(shown);
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Cannot read file %1:\n%2.").arg(shown, file.errorString());
        return result;
    }
    if (file.size() > MaxFileSize) {
        result.error = QStringLiteral("Cannot read file %1:\nit is larger than %2 MB.")
                           .arg(shown, QString::number(MaxFileSize >> 20));
        return result;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("Cannot read file %1:\n%2.").arg(shown, file.errorString());
        return result;
    }
    return importData(data, path);
}

BookmarkImport BookmarkFile::importData(const QByteArray &data, const QString &fileName)
{
    BookmarkImport result;
    const QString shown = QDir::toNativeSeparators(fileName);
    if (data.size() > MaxFileSize) {
        result.error = QStringLiteral("Cannot read file %1:\nit is larger than %2 MB.")
                           .arg(shown, QString::number(MaxFileSize >> 20));
        return result;
    }
    Importer importer(result);

    xmlInitParser();
    htmlParserCtxtPtr context =
        data.isEmpty() ? nullptr : htmlCreateMemoryParserCtxt(data.constData(), int(data.size()));
    if (context) {
        // Text that is valid UTF-8 is taken as UTF-8 whatever it declares; anything else follows
        // the file's declaration (browsers write UTF-8, older tools a Windows code page).
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8.decode(data);
        const bool isUtf8 = !utf8.hasError();
        if (isUtf8)
            xmlSwitchEncoding(context, XML_CHAR_ENCODING_UTF8);
        htmlCtxtUseOptions(context, HTML_PARSE_NONET | HTML_PARSE_RECOVER | HTML_PARSE_NOIMPLIED |
                                        HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                        (isUtf8 ? HTML_PARSE_IGNORE_ENC : 0));
        // Only these callbacks: no document tree is built, nothing is loaded or run.
        std::memset(context->sax, 0, sizeof(*context->sax));
        context->sax->initialized = 1;
        context->sax->internalSubset = [](void *ctx, const xmlChar *name, const xmlChar *, const xmlChar *) {
            importerOf(ctx)->doctype(name);
        };
        context->sax->startElement = [](void *ctx, const xmlChar *name, const xmlChar **attributes) {
            importerOf(ctx)->start(name, attributes);
        };
        context->sax->endElement = [](void *ctx, const xmlChar *name) {
            importerOf(ctx)->end(name);
        };
        context->sax->characters = [](void *ctx, const xmlChar *text, int length) {
            importerOf(ctx)->text(text, length);
        };
        context->sax->ignorableWhitespace = context->sax->characters;
        context->sax->warning = ignoreMessage;
        context->sax->error = ignoreMessage;
        context->sax->fatalError = ignoreMessage;
        context->_private = &importer;
        context->userData = context;
        htmlParseDocument(context);
        if (context->myDoc)
            xmlFreeDoc(context->myDoc);
        htmlFreeParserCtxt(context);
    }
    importer.finish();

    if (!importer.looksLikeBookmarks()) {
        result = BookmarkImport();
        result.error =
            QStringLiteral("The file %1 is not a bookmark file:\nit holds no list of bookmarks.").arg(shown);
        return result;
    }
    const QString heading = importer.heading();
    result.model->setText(heading.isEmpty() ? defaultModelTitle() : heading);
    result.ok = true;
    return result;
}

QString BookmarkFile::kindForScheme(const QString &scheme)
{
    const SchemeKind *known = findScheme(scheme.toLower());
    return known ? QString(known->kind) : QString();
}

std::optional<QStringList> BookmarkFile::itemForHref(const QString &title, const QString &href,
                                                     QString *skippedScheme)
{
    qsizetype schemeStart = 0;
    const QString scheme = schemeOf(href, &schemeStart);
    const SchemeKind *known = findScheme(scheme);
    if (!known) {
        if (skippedScheme)
            *skippedScheme = scheme;
        return std::nullopt;
    }
    qsizetype cut = scheme.size() + 1;
    if (QStringView(href).mid(schemeStart + cut, 2) == u"//")
        cut += 2;
    return QStringList{title, href.mid(schemeStart + cut), QString(known->kind), QStringLiteral(" ")};
}

QString BookmarkFile::hrefFor(const QString &kind, const QString &address, bool *knownKind)
{
    for (const SchemeKind &known : SchemeKinds) {
        if (kind == known.kind) {
            if (knownKind)
                *knownKind = true;
            return known.prefix + address;
        }
    }
    if (knownKind)
        *knownKind = false;
    return schemeOf(address).isEmpty() ? QStringLiteral("http://") + address : address;
}

QByteArray BookmarkFile::exportData(const NotebookNode &root, const QString &title, BookmarkExport *stats)
{
    BookmarkExport counts;
    QString out;
    out += QLatin1String("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n");
    out += QLatin1String("<TITLE>") + escapeHtml(title) + QLatin1String("</TITLE>\n<H1>") +
           escapeHtml(title) + QLatin1String("</H1>\n<DL><p>\n");

    auto hasList = [](const NotebookNode *node) {
        return node->hasDetailList() && !node->detailList()->isEmpty();
    };
    auto indent = [&out](qsizetype level) {
        out += QString(level * 4, u' ');
    };
    auto writeLink = [&](const NotebookNode *node, const QString &text, qsizetype level, bool folderLink) {
        const QStringList &list = *node->detailList();
        bool known = false;
        const QString href = hrefFor(node->line(LineType), node->line(LineAddress), &known);
        if (!known)
            ++counts.otherKinds;
        ++counts.links;
        indent(level);
        out += QLatin1String("<DT><A HREF=\"") + escapeHtml(href) + u'"';
        if (folderLink)
            out += u' ' + QString::fromLatin1(FolderLinkAttribute).toUpper() + QLatin1String("=\"1\"");
        out += u'>' + escapeHtml(text) + QLatin1String("</A>\n");
        const QStringList comments = list.mid(LineFirstComment);
        if (comments.isEmpty() || comments == QStringList{QStringLiteral(" ")})
            return;
        indent(level);
        out += QLatin1String("<DD>");
        for (qsizetype i = 0; i < comments.size(); ++i) {
            if (i)
                out += QLatin1String("<BR>");
            out += escapeHtml(comments.at(i));
        }
        out += u'\n';
    };

    // Depth first without recursion: each entry is a node and the next of its children to write.
    std::vector<std::pair<const NotebookNode *, int>> pending;
    for (int i = root.childCount() - 1; i >= 0; --i)
        pending.emplace_back(root.child(i), -1);
    std::vector<const NotebookNode *> open; // folders whose list is open
    while (!pending.empty()) {
        auto [node, next] = pending.back();
        pending.pop_back();
        if (!node) {
            open.pop_back();
            indent(qsizetype(open.size()) + 1);
            out += QLatin1String("</DL><p>\n");
            continue;
        }
        const qsizetype level = qsizetype(open.size()) + 1;
        const bool folder = !node->hasParent() || node->childCount() > 0 || !hasList(node);
        if (!folder) {
            writeLink(node, node->text(), level, false);
            continue;
        }
        ++counts.folders;
        indent(level);
        out += QLatin1String("<DT><H3>") + escapeHtml(node->text()) + QLatin1String("</H3>\n");
        indent(level);
        out += QLatin1String("<DL><p>\n");
        if (hasList(node))
            writeLink(node, node->line(LineTitle), level + 1, true);
        open.push_back(node);
        pending.emplace_back(nullptr, 0);
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.emplace_back(node->child(i), -1);
        (void)next;
    }
    out += QLatin1String("</DL><p>\n");
    counts.ok = true;
    if (stats)
        *stats = counts;
    return out.toUtf8();
}

BookmarkExport BookmarkFile::exportFile(const NotebookNode &root, const QString &path, const QString &title)
{
    BookmarkExport result;
    const QByteArray data = exportData(root, title, &result);
    result.ok = false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = QStringLiteral("Cannot write file %1:\n%2.")
                           .arg(QDir::toNativeSeparators(path), file.errorString());
        return result;
    }
    if (file.write(data) != data.size() || !file.commit()) {
        result.error = QStringLiteral("Cannot write file %1:\n%2.")
                           .arg(QDir::toNativeSeparators(path), file.errorString());
        return result;
    }
    result.ok = true;
    return result;
}

namespace {
// A message on one line, as the command line prints it.
QString oneLine(QString text)
{
    text.replace(QLatin1String(":\n"), QLatin1String(": "));
    text.replace(u'\n', u' ');
    return text;
}
} // namespace

BookmarkCommandResult BookmarkFile::importToNotebook(const QString &htmlPath, const QString &notebookPath)
{
    BookmarkCommandResult command;
    BookmarkImport imported = importFile(htmlPath);
    if (!imported.ok) {
        command.exitCode = imported.error.startsWith(QLatin1String("Cannot read")) ? 66 : 65;
        command.error = oneLine(imported.error);
        return command;
    }
    command.output = imported.summary(htmlPath) + u'\n';
    NotebookNode root;
    root.appendChild(std::move(imported.model));
    NotebookIO io;
    if (!io.WriteNotebook(root, notebookPath)) {
        command.exitCode = 73;
        command.output.clear();
        command.error = QStringLiteral("Cannot write file %1: %2")
                            .arg(QDir::toNativeSeparators(notebookPath), oneLine(io.errorString()));
    }
    return command;
}

BookmarkCommandResult BookmarkFile::exportNotebook(const QString &notebookPath, const QString &htmlPath)
{
    BookmarkCommandResult command;
    NotebookIO io;
    const NotebookLoadResult loaded = io.LoadNotebook(notebookPath);
    const QString shown = QDir::toNativeSeparators(notebookPath);
    if (loaded.status == NotebookLoadResult::Status::NotANotebook) {
        command.exitCode = 2;
        command.error = QStringLiteral("Cannot read file %1: %2").arg(shown, oneLine(loaded.reason));
        return command;
    }
    const BookmarkExport exported =
        exportFile(*loaded.root, htmlPath, QFileInfo(notebookPath).completeBaseName());
    if (!exported.ok) {
        command.exitCode = 73;
        command.error = oneLine(exported.error);
        return command;
    }
    if (loaded.status == NotebookLoadResult::Status::Damaged) {
        command.exitCode = 1;
        command.error = QStringLiteral("The notebook %1 is damaged (%2): what could be read was exported")
                            .arg(shown, oneLine(loaded.reason));
    }
    return command;
}
