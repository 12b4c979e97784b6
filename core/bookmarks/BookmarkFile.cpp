// BookmarkFile: the bookmark file read through libxml2's HTML parser (SAX, no tree) and written as
// browsers write it.
#include "BookmarkFile.h"

#include "AtomicFile.h"
#include "BookmarkReading.h"
#include "BookmarkRecord.h"
#include "BookmarkSchemes.h"
#include "NotebookIO.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Marks the link that an exported folder holds first as the folder's own address.
constexpr char FolderLinkAttribute[] = "linquary_folder_link";
// The item's kind, where the link's address alone would bring it back as another.
constexpr char KindAttribute[] = "linquary_kind";
// The address named no scheme: "http://" was put in front of it.
constexpr char GuessedSchemeAttribute[] = "linquary_guessed_scheme";
// The item's own title (line 0), where it is not the text the tree shows.
constexpr char TitleAttribute[] = "linquary_title";
// What browsers keep beside a link, kept in the node's record: times in seconds since 1970, the icon
// as a data: address, tags separated by commas, the keyword.
constexpr char AddDateAttribute[] = "add_date";
constexpr char LastModifiedAttribute[] = "last_modified";
constexpr char LastVisitAttribute[] = "last_visit";
constexpr char IconAttribute[] = "icon";
constexpr char TagsAttribute[] = "tags";
constexpr char ShortcutAttribute[] = "shortcuturl";
// Stands for a <BR> in the text of a description until it is split into lines.
constexpr char16_t LineBreakMark = u'\uE000';

// The parser's UTF-8 as it stands. QString::fromUtf8 drops a U+FEFF at the start, and the parser hands
// a long text over in pieces of about a thousand bytes, so one of them could begin with it.
// An attribute without a value ("<A HREF>") has none: null.
QString fromParser(const xmlChar *text, qsizetype length = -1)
{
    if (!text)
        return QString();
    const char *bytes = reinterpret_cast<const char *>(text);
    // ConvertInitialBom keeps a leading U+FEFF as a character. Stateless means that a sequence cut
    // off at the end counts as an error instead of being held back for another call.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // A negative length stands for NUL-terminated text, as attribute values are; the text callback
    // passes its length.
    return utf8.decode(QByteArrayView(bytes, length < 0 ? qsizetype(std::strlen(bytes)) : length));
}

bool isAsciiSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Also escapes the double quote, so the result fits both into text and into an attribute value in
// double quotes. The single quote is left as it is, so values must not be put between single
// quotes.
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
    // A null name equals nothing; case is ignored, as HTML does for tag and attribute names.
    return name && xmlStrcasecmp(name, reinterpret_cast<const xmlChar *>(wanted)) == 0;
}

// The state of one import while the parser reports the file's elements and text.
class Importer
{
public:
    explicit Importer(BookmarkImport &result)
        : m_result(result)
    {
        // The tree belongs to the result, and the importer keeps plain pointers into it, so the
        // result must outlive the importer and keep its model while the parse runs.
        m_result.model = std::make_unique<NotebookNode>(QString(), std::nullopt, ImageGlobe, ImageGlobe);
        // The model is the bottom of the folder stack and end() does not pop it, so
        // m_folders.back() is valid throughout.
        m_folders.push_back(m_result.model.get());
    }

    bool looksLikeBookmarks() const { return m_sawDoctype || (m_sawList && m_sawEntry); }
    int badIcons() const { return m_records.badIcons(); }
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
            m_recordedKind.reset();
            m_folderLink = false;
            m_guessedScheme = false;
            m_recordedTitle.reset();
            m_record = NodeRecord();
            for (int i = 0; attributes && attributes[i]; i += 2) {
                const auto value = [&] {
                    return fromParser(attributes[i + 1]);
                };
                if (readRecord(attributes[i], attributes[i + 1]))
                    continue;
                if (sameName(attributes[i], "href"))
                    m_href = value();
                else if (sameName(attributes[i], FolderLinkAttribute))
                    m_folderLink = true;
                else if (sameName(attributes[i], KindAttribute))
                    m_recordedKind = value();
                else if (sameName(attributes[i], GuessedSchemeAttribute))
                    m_guessedScheme = true;
                else if (sameName(attributes[i], TitleAttribute))
                    m_recordedTitle = value();
            }
        } else if (h3) {
            finishText();
            m_collect = Collect::Folder;
            m_text.clear();
            m_lastLink = nullptr;
            m_record = NodeRecord();
            for (int i = 0; attributes && attributes[i]; i += 2)
                if (sameName(attributes[i], AddDateAttribute) ||
                    sameName(attributes[i], LastModifiedAttribute))
                    readRecord(attributes[i], attributes[i + 1]);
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
            // An end tag without a start leaves the depth at zero; a negative depth would count as
            // ignoring and lose the rest of the file.
            if (m_ignoredDepth)
                --m_ignoredDepth;
            return;
        }
        if (m_ignoredDepth)
            return;
        // An end tag counts when it fits the text being read, so a stray one does not cut another
        // title short.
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
            // Surplus end tags do no harm to the stacks: with no list open nothing is popped, and
            // the size test keeps the model in place.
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
        // The parser may deliver one text in several pieces, so they are joined here and used once
        // the element ends.
        m_text += fromParser(characters, length);
    }

    // For input that ends with a link, title or description still open. Call it after the last
    // callback and before asking for the heading or looksLikeBookmarks().
    void finish()
    {
        finishText();
        finishDescription();
    }

private:
    enum class Collect { None, Heading, Folder, Link, Description };

    // Takes an attribute the record keeps into m_record; false for any other.
    bool readRecord(const xmlChar *name, const xmlChar *value)
    {
        if (sameName(name, AddDateAttribute))
            m_record.added = BookmarkRecord::fromSeconds(fromParser(value));
        else if (sameName(name, LastModifiedAttribute))
            m_record.modified = BookmarkRecord::fromSeconds(fromParser(value));
        else if (sameName(name, LastVisitAttribute))
            m_record.opened = BookmarkRecord::fromSeconds(fromParser(value));
        else if (sameName(name, IconAttribute))
            m_record.icon = m_records.iconFromDataUri(fromParser(value));
        else if (sameName(name, TagsAttribute))
            m_record.tags = BookmarkRecord::splitTags(fromParser(value));
        else if (sameName(name, ShortcutAttribute))
            m_record.keyword = fromParser(value);
        else
            return false;
        return true;
    }

    // A title as the tree shows it: text spread over several lines becomes one line.
    static QString title(const QString &text)
    {
        // Spaces are collapsed just when the text has a line break or tab: "a\n  b" becomes "a b",
        // while the two spaces in a one-line "a  b" stay.
        for (QChar c : text)
            if (c == u'\n' || c == u'\r' || c == u'\t')
                return text.simplified();
        return text;
    }

    // Ends the heading, folder title or link text being read.
    void finishText()
    {
        // Does nothing when no text or a description is being read, so callers need not check
        // first. A description is ended by finishDescription().
        switch (m_collect) {
        case Collect::Heading:
            m_heading = m_text.simplified();
            // Set for an empty heading too, so a later H1 does not replace it.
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
        m_records.give(*m_pendingFolder, std::exchange(m_record, NodeRecord()));
        ++m_result.folders;
    }

    void addLink(const QString &text)
    {
        m_sawEntry = true;
        m_lastLink = nullptr;
        BookmarkLink link =
            BookmarkSchemes::linkFor(m_href.value_or(QString()), m_recordedKind, m_guessedScheme);
        if (!link.kept) {
            ++m_result.skipped[link.scheme];
            return;
        }
        QStringList list{m_recordedTitle.value_or(text), std::move(link.address), std::move(link.kind),
                         QStringLiteral(" ")};
        ++m_result.links;
        NotebookNode *folder = m_folders.back();
        // An exported item with an address and children comes back as one node.
        if (m_folderLink && m_folders.size() > 1 && folder->childCount() == 0 && !folder->hasDetailList()) {
            folder->setDetailList(std::move(list));
            m_records.merge(*folder, std::exchange(m_record, NodeRecord()));
            m_lastLink = folder;
            return;
        }
        m_lastLink = folder->appendChild(
            std::make_unique<NotebookNode>(text, std::move(list), ImageClosedFolder, ImageOpenFolder));
        m_records.give(*m_lastLink, std::exchange(m_record, NodeRecord()));
    }

    // Ends a description: its lines become the comment lines of the link before it.
    void finishDescription()
    {
        if (m_collect != Collect::Description)
            return;
        // The state and the buffer are reset before any of the returns below, so text that is
        // dropped does not leak into the next element.
        m_collect = Collect::None;
        QString text = std::exchange(m_text, QString());
        // The pair goes first; otherwise "\r\n" would become two line feeds and add an empty line.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(u'\r', u'\n');
        // The file's own line breaks around the text are layout, not part of it.
        for (qsizetype last = text.lastIndexOf(u'\n'); last >= 0; last = text.lastIndexOf(u'\n')) {
            bool blank = true;
            for (qsizetype i = last + 1; i < text.size() && blank; ++i)
                blank = isAsciiSpace(text.at(i));
            if (!blank)
                break;
            // Cuts one blank line at a time from the end. The break mark is not a space, so an
            // exported empty comment line survives: "a", the mark and a line feed lose just the
            // line feed and later split into "a" and "".
            text.truncate(last);
        }
        for (qsizetype first = text.indexOf(u'\n'); first >= 0; first = text.indexOf(u'\n')) {
            bool blank = true;
            for (qsizetype i = 0; i < first && blank; ++i)
                blank = isAsciiSpace(text.at(i));
            if (!blank)
                break;
            // Removes whole blank lines from the front. Spaces that begin the first line with text
            // are kept.
            text.remove(0, first + 1);
        }
        // The link was left out, or there was none before this description.
        if (!m_lastLink || !m_lastLink->hasDetailList())
            return;
        // Only after the trimming: as line feeds, the breaks at either end would have been removed
        // as layout.
        text.replace(QChar(LineBreakMark), u'\n');
        if (text.isEmpty())
            return;
        QStringList list = *m_lastLink->detailList();
        // The lone space is just a placeholder and gives way to the first description; a second
        // description for the same link is added after it. A list of title, address, kind and " "
        // with the text "x", break, "y" ends as title, address, kind, "x", "y".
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
    std::optional<QString> m_recordedKind;
    bool m_folderLink = false;
    bool m_guessedScheme = false;
    std::optional<QString> m_recordedTitle;
    NodeRecord m_record; // of the folder or link being read
    ImportRecords m_records;
    int m_ignoredDepth = 0;
    QString m_heading;
    bool m_sawHeading = false;
    bool m_sawDoctype = false;
    bool m_sawList = false;
    bool m_sawEntry = false;
};

// The parser's side of one import: the importer, and what went wrong on the way. Every callback
// and message handler is given this as its context.
struct ParseState
{
    Importer *importer = nullptr;
    htmlParserCtxtPtr parser = nullptr;
    bool outOfMemory = false;
    const BookmarkCancel *cancel = nullptr;
    bool cancelled = false;
    // libxml2's first message and its line, for a file it could not read to its end.
    QString firstError;
    int firstErrorLine = 0;
};

// Runs one callback; running out of memory there stops the parser instead of unwinding through it.
template<typename Step> void guarded(void *context, Step &&step)
{
    auto *state = static_cast<ParseState *>(context);
    if (state->outOfMemory || state->cancelled)
        return;
    if (isCancelled(state->cancel)) {
        state->cancelled = true;
        if (state->parser)
            xmlStopParser(state->parser);
        return;
    }
    try {
        step(*state->importer);
    } catch (const std::bad_alloc &) {
        state->outOfMemory = true;
        if (state->parser)
            xmlStopParser(state->parser);
    }
}

// libxml2's messages come here, never to standard error.
void collectError(void *context, xmlErrorPtr error)
{
    if (!context || !error)
        return;
    auto *state = static_cast<ParseState *>(context);
    // Tested before the first-message rule, since a lack of memory matters even when another
    // message came earlier.
    if (error->code == XML_ERR_NO_MEMORY) {
        state->outOfMemory = true;
        return;
    }
    // The first message is kept because importData() shows it when the parser stops early; later
    // ones are often just its consequences.
    if (!state->firstError.isEmpty() || !error->message)
        return;
    // libxml2 calls this handler from C code, so an exception must not leave it.
    try {
        state->firstError = QString::fromUtf8(error->message).trimmed();
        state->firstErrorLine = error->line;
    } catch (const std::bad_alloc &) {
        state->outOfMemory = true;
    }
}

// Puts the messages of libxml2 that name no parser (buffers, encodings, memory) through
// collectError for as long as one import runs.
class ErrorRoute
{
public:
    explicit ErrorRoute(ParseState *state)
        : m_function(xmlStructuredError)
        , m_context(xmlStructuredErrorContext)
    {
        // The previous handler, saved above, comes back in the destructor, so other users of
        // libxml2 keep theirs. The state has to outlive this object.
        xmlSetStructuredErrorFunc(state, collectError);
    }
    ~ErrorRoute() { xmlSetStructuredErrorFunc(m_context, m_function); }
    Q_DISABLE_COPY_MOVE(ErrorRoute)

private:
    xmlStructuredErrorFunc m_function;
    void *m_context;
};

struct ContextDeleter
{
    void operator()(htmlParserCtxtPtr context) const
    {
        // Freeing a parser context does not free its document, so that is done first, while the
        // context still points to it.
        if (context->myDoc)
            xmlFreeDoc(context->myDoc);
        htmlFreeParserCtxt(context);
    }
};

// The charset a bookmark file declares in its <META> ("" when none), from the file's head.
QByteArray declaredCharset(const QByteArray &data)
{
    const QByteArrayView head = QByteArrayView(data).first(std::min<qsizetype>(data.size(), 64 * 1024));
    // The search leaves out the first letter, and the test below folds its case, so both "charset"
    // and "Charset" are found.
    for (qsizetype at = 0; (at = head.indexOf("harset", at)) > 0; at += 6) {
        if ((head[at - 1] | 0x20) != 'c')
            continue;
        // Accepts blanks around the equals sign and a quote before the name, so charset="utf-8"
        // and text/html; charset=utf-8 both give utf-8. A word that is not followed by an equals
        // sign is passed over and the search goes on.
        qsizetype i = at + 6;
        while (i < head.size() && (head[i] == ' ' || head[i] == '\t'))
            ++i;
        if (i >= head.size() || head[i] != '=')
            continue;
        ++i;
        while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '"' || head[i] == '\''))
            ++i;
        qsizetype end = i;
        while (end < head.size() && (std::isalnum(uchar(head[end])) || head[end] == '-' || head[end] == '_' ||
                                     head[end] == '.' || head[end] == ':'))
            ++end;
        // The name is returned in lower case, as the labels in parserInput() are written. An empty
        // name does not end the search.
        if (end > i)
            return head.sliced(i, end - i).toByteArray().toLower();
    }
    return QByteArray();
}

// A character the parser must not see: it would stop at a NUL, and no document holds the others.
bool isUnwanted(char32_t c)
{
    return isUnwantedCharacter(c);
}

// Whether UTF-8 bytes hold a character the parser must not see.
bool hasUnwanted(QByteArrayView bytes)
{
    // Works on the bytes so that ordinary files need no decoding, and relies on the caller having
    // found them to be valid UTF-8. In UTF-8, U+0080 to U+009F are C2 followed by 80 to 9F, and
    // U+FFFE and U+FFFF are EF BF BE and EF BF BF.
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    for (; p < end; ++p) {
        const uchar c = uchar(*p);
        if (c < 0x20 ? isUnwanted(c) : c == 0x7F)
            return true;
        if (c == 0xC2 && p + 1 < end && uchar(p[1]) >= 0x80 && uchar(p[1]) <= 0x9F)
            return true;
        if (c == 0xEF && p + 2 < end && uchar(p[1]) == 0xBF && (uchar(p[2]) == 0xBE || uchar(p[2]) == 0xBF))
            return true;
    }
    return false;
}

// The file as UTF-8 for the parser. Text that is valid UTF-8 is taken as UTF-8 whatever it
// declares (browsers write UTF-8); else a byte order mark, then the declared charset, else
// Windows-1252 (the old tools' code page). Bytes the charset does not define and characters the
// parser would stop at become U+FFFD, so no entry after them is lost.
QByteArray parserInput(const QByteArray &data)
{
    std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(data);
    // A byte order mark of UTF-16 or UTF-32 rules UTF-8 out. In any other case the bytes
    // themselves decide, before the declared charset is looked at.
    const bool validUtf8 =
        (!encoding || encoding == QStringConverter::Utf8) && QByteArrayView(data).isValidUtf8();
    if (validUtf8)
        encoding = QStringConverter::Utf8;
    if (!encoding) // UTF-16 or UTF-32 without a byte order mark, told by the first "<"
        encoding = QStringConverter::encodingForData(data, u'<');
    // The usual case: the data goes on unchanged, without being decoded and encoded again.
    if (validUtf8 && !hasUnwanted(data))
        return data;
    QStringDecoder decoder;
    if (encoding) {
        decoder = QStringDecoder(*encoding);
    } else {
        QByteArray name = declaredCharset(data);
        // As browsers read them: these labels name Windows-1252.
        static const char *const latin[] = {"iso-8859-1", "iso8859-1",   "latin1",     "l1",
                                            "us-ascii",   "ascii",       "iso_8859-1", "cp819",
                                            "ibm819",     "csisolatin1", "iso-ir-100"};
        for (const char *label : latin)
            if (name == label)
                name = "windows-1252";
        if (!name.isEmpty())
            decoder = QStringDecoder(name.constData());
        // The declaration was read byte by byte as ASCII, which would not work in UTF-16 or
        // UTF-32, so such a name cannot be true here. It is treated like an unknown charset.
        if (!decoder.isValid() || name.startsWith("utf-16") || name.startsWith("utf-32"))
            decoder = QStringDecoder("windows-1252");
    }
    QString text = decoder.decode(data);
    // Looks at single UTF-16 units. Halves of a surrogate pair are not among the unwanted values,
    // so characters above U+FFFF come through whole.
    for (QChar &c : text)
        if (isUnwanted(c.unicode())) // ICU puts U+001A for a byte its charset does not define
            c = QChar::ReplacementCharacter;
    return text.toUtf8();
}

} // namespace

int BookmarkImport::skippedLinks() const
{
    int total = 0;
    for (int count : skipped)
        total += count;
    return total;
}

BookmarkImport BookmarkFile::importFile(const QString &path, const BookmarkCancel *cancel)
{
    BookmarkImport result;
    QByteArray data;
    if (!readBookmarkSource(path, data, result.error, MaxFileSize, cancel)) {
        result.cancelled = !result.error.isError();
        return result;
    }
    return importData(data, path, cancel);
}

BookmarkImport BookmarkFile::importData(const QByteArray &data, const QString &fileName,
                                        const BookmarkCancel *cancel)
{
    BookmarkImport result;
    if (data.size() > MaxFileSize) {
        result.error = {BookmarkErrorKind::TooLarge, fileName};
        return result;
    }
    // Running out of memory goes up as std::bad_alloc to the command that started the import.
    Importer importer(result);
    ParseState state;
    state.importer = &importer;
    state.cancel = cancel;
    bool stoppedEarly = false;
    xmlInitParser();
    const ErrorRoute route(&state);
    const QByteArray input =
        data.isEmpty()
            ? QByteArray()
            : limitAttributes(parserInput(data),
                              {"href", FolderLinkAttribute, KindAttribute, GuessedSchemeAttribute,
                               TitleAttribute, AddDateAttribute, LastModifiedAttribute, LastVisitAttribute,
                               IconAttribute, TagsAttribute, ShortcutAttribute});
    std::unique_ptr<htmlParserCtxt, ContextDeleter> context(
        input.isEmpty() ? nullptr : htmlCreateMemoryParserCtxt(input.constData(), int(input.size())));
    if (!input.isEmpty() && !context)
        throw std::bad_alloc();
    if (context) {
        state.parser = context.get();
        // The input is UTF-8 by now, whatever the file declares.
        xmlSwitchEncoding(context.get(), XML_CHAR_ENCODING_UTF8);
        htmlCtxtUseOptions(context.get(), HTML_PARSE_NONET | HTML_PARSE_RECOVER | HTML_PARSE_NOIMPLIED |
                                              HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                              HTML_PARSE_IGNORE_ENC);
        // Only these callbacks: no document tree is built, nothing is loaded or run.
        std::memset(context->sax, 0, sizeof(*context->sax));
        context->sax->initialized = XML_SAX2_MAGIC;
        context->sax->internalSubset = [](void *ctx, const xmlChar *name, const xmlChar *, const xmlChar *) {
            guarded(ctx, [&](Importer &to) { to.doctype(name); });
        };
        context->sax->startElement = [](void *ctx, const xmlChar *name, const xmlChar **attributes) {
            guarded(ctx, [&](Importer &to) { to.start(name, attributes); });
        };
        context->sax->endElement = [](void *ctx, const xmlChar *name) {
            guarded(ctx, [&](Importer &to) { to.end(name); });
        };
        context->sax->characters = [](void *ctx, const xmlChar *text, int length) {
            guarded(ctx, [&](Importer &to) { to.text(text, length); });
        };
        context->sax->ignorableWhitespace = context->sax->characters;
        context->sax->serror = collectError;
        context->userData = &state;
        htmlParseDocument(context.get());
        const xmlParserInputPtr in = context->input;
        stoppedEarly = in && in->cur && in->end && in->cur < in->end;
    }
    if (state.outOfMemory)
        throw std::bad_alloc();
    if (state.cancelled || isCancelled(cancel)) {
        result = BookmarkImport();
        result.cancelled = true;
        return result;
    }
    importer.finish();

    if (!importer.looksLikeBookmarks()) {
        result = BookmarkImport();
        result.error = {BookmarkErrorKind::NotBookmarkFile, fileName};
        return result;
    }
    if (stoppedEarly) {
        result = BookmarkImport();
        result.error = BookmarkError(BookmarkErrorKind::Incomplete, fileName, BookmarkReason::HtmlError);
        result.error.line = state.firstErrorLine;
        result.error.reason = state.firstError;
        return result;
    }
    const QString heading = importer.heading();
    result.model->setText(heading.isEmpty() ? defaultModelTitle() : heading);
    result.badIcons = importer.badIcons();
    result.ok = true;
    return result;
}

QString BookmarkFile::kindForScheme(const QString &scheme)
{
    return BookmarkSchemes::kindForScheme(scheme);
}

std::optional<QStringList> BookmarkFile::itemForHref(const QString &title, const QString &href,
                                                     QString *skippedScheme)
{
    const BookmarkLink link = BookmarkSchemes::linkFor(href);
    if (!link.kept) {
        // Written just when the link is refused; for a kept one the caller's string stays as it
        // was.
        if (skippedScheme)
            *skippedScheme = link.scheme;
        return std::nullopt;
    }
    return QStringList{title, link.address, link.kind, QStringLiteral(" ")};
}

QString BookmarkFile::hrefFor(const QString &kind, const QString &address, bool *knownKind)
{
    const BookmarkHref href = BookmarkSchemes::hrefFor(kind, address);
    if (knownKind)
        *knownKind = href.knownKind;
    return href.href;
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
    auto attribute = [&out](const char *name, const QString &value) {
        if (!value.isEmpty())
            out +=
                u' ' + QString::fromLatin1(name).toUpper() + QLatin1String("=\"") + escapeHtml(value) + u'"';
    };
    // The record's dates (a folder's two, a link's three), then a link's icon, keyword and tags.
    auto writeRecord = [&](const NotebookNode *node, bool link) {
        const NodeRecord &record = node->record();
        attribute(AddDateAttribute, BookmarkRecord::toSeconds(record.added));
        attribute(LastModifiedAttribute, BookmarkRecord::toSeconds(record.modified));
        if (!link)
            return;
        attribute(LastVisitAttribute, BookmarkRecord::toSeconds(record.opened));
        attribute(IconAttribute, BookmarkRecord::iconDataUri(record.icon));
        attribute(ShortcutAttribute, record.keyword);
        attribute(TagsAttribute, record.tags.join(u','));
    };
    auto writeLink = [&](const NotebookNode *node, const QString &text, qsizetype level, bool folderLink) {
        const QStringList &list = *node->detailList();
        const BookmarkHref href = BookmarkSchemes::hrefFor(node->line(LineType), node->line(LineAddress));
        if (!href.knownKind)
            ++counts.otherKinds;
        ++counts.links;
        indent(level);
        out += QLatin1String("<DT><A HREF=\"") + escapeHtml(href.href) + u'"';
        writeRecord(node, true);
        if (folderLink)
            out += u' ' + QString::fromLatin1(FolderLinkAttribute).toUpper() + QLatin1String("=\"1\"");
        if (href.kind)
            out += u' ' + QString::fromLatin1(KindAttribute).toUpper() + QLatin1String("=\"") +
                   escapeHtml(*href.kind) + u'"';
        if (href.guessedScheme)
            out += u' ' + QString::fromLatin1(GuessedSchemeAttribute).toUpper() + QLatin1String("=\"1\"");
        if (node->line(LineTitle) != text)
            out += u' ' + QString::fromLatin1(TitleAttribute).toUpper() + QLatin1String("=\"") +
                   escapeHtml(node->line(LineTitle)) + u'"';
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
        out += QLatin1String("<DT><H3");
        writeRecord(node, false);
        out += u'>' + escapeHtml(node->text()) + QLatin1String("</H3>\n");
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
    // The text is built inside writeExport(), so running out of memory while building it is
    // handled there too.
    return writeExport(path, [&](BookmarkExport *stats) { return exportData(root, title, stats); });
}

BookmarkExport BookmarkFile::writeExport(const QString &path,
                                         const std::function<QByteArray(BookmarkExport *)> &make)
{
    BookmarkExport result;
    AtomicFile file;
    try {
        const QByteArray data = make(&result);
        result.ok = false;
        if (file.open(path) && file.write(data.constData(), data.size()) && file.commit()) {
            result.ok = true;
            return result;
        }
    } catch (const std::bad_alloc &) {
        file.discard();
        result = BookmarkExport();
        result.error = {BookmarkErrorKind::OutOfMemory, path};
        return result;
    }
    result.error = {BookmarkErrorKind::WriteFailed, path, file.errorString()};
    return result;
}
