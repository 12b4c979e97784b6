// Xbel: XBEL read with QXmlStreamReader (no DTD or entity loaded, entity expansion bounded) and
// written with QXmlStreamWriter.
#include "Xbel.h"

#include "BookmarkReading.h"
#include "BookmarkRecord.h"
#include "BookmarkSchemes.h"
#include "ImportTree.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <optional>
#include <vector>

namespace {

// Marks the bookmark that an exported folder holds first as the folder's own address.
constexpr char FolderLinkOwner[] = "linquary-folder-link";
// What else a bookmark needs to come back as the item it was (other readers skip a metadata element
// they do not own): <kind>, <title> (the item's own title) and <guessed-scheme/>, as the bookmark
// file's LINQUARY_KIND, LINQUARY_TITLE and LINQUARY_GUESSED_SCHEME.
constexpr char ItemOwner[] = "linquary";
// Where KDE and GLib keep a bookmark's icon: <bookmark:icon href="..."/> in a metadata element of this
// owner (KDE writes it without "www.", others with it), the prefix bound to DesktopBookmarks.
constexpr char IconOwner[] = "http://freedesktop.org";
constexpr char IconOwnerWww[] = "http://www.freedesktop.org";
constexpr char DesktopBookmarks[] = "http://www.freedesktop.org/standards/desktop-bookmarks";

// One open element of the file.
struct Frame
{
    // The kind of the open parent decides which child elements are recognised. Nothing is looked
    // for below Other, so whatever sits inside an unknown element becomes Other too and is skipped
    // as a whole.
    enum class Kind { Xbel, Folder, Bookmark, Info, Metadata, IconMetadata, Other };
    Kind kind = Kind::Other;
    ImportPlace place;    // the folder the element's entries go into
    bool created = false; // a folder of its own was made (not flattened)
    QString title;
    QString desc;
    QString href;
    // Set from the bookmark's <metadata>, two levels further down, and read once the bookmark's
    // end tag arrives.
    bool folderLink = false;
    RecordedLink recorded;
    NodeRecord record;
};

// The name after a prefix: "bookmark:icon" → "icon".
QStringView localName(QStringView name)
{
    // Without a colon the whole name is returned, so "icon" and "bookmark:icon" match alike
    // whatever prefix the file chose.
    const qsizetype colon = name.lastIndexOf(u':');
    return colon < 0 ? name : name.mid(colon + 1);
}

// Splits a description into comment lines. Text that is blank throughout gives no lines, while
// other text keeps its indentation and inner empty lines: "a\r\nb\rc" gives "a", "b", "c".
QStringList descLines(QString text)
{
    // The pair has to go before the lone carriage return below, or each "\r\n" would turn into two
    // line breaks and add an empty comment line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    text = text.trimmed().isEmpty() ? QString() : text;
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

// Characters XML 1.0 cannot hold are left out of what is written.
QString xmlText(const QString &text)
{
    // One forbidden character would make the whole written file malformed, so titles, addresses
    // and the other text taken from nodes pass through here. "a", U+0001, "b" comes out as "ab";
    // tab, line feed and carriage return stay.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid surrogate pair is copied whole before the test below, which drops any surrogate
        // it sees and so removes just the unpaired ones.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || c.isSurrogate() || u == 0xFFFE ||
            u == 0xFFFF)
            continue;
        out += c;
    }
    return out;
}

} // namespace

BookmarkImport Xbel::importFile(const QString &path, const BookmarkCancel *cancel)
{
    BookmarkImport result;
    QByteArray data;
    if (!readBookmarkSource(path, data, result.error, -1, cancel)) {
        // A failed read that carries no error means the user cancelled.
        result.cancelled = !result.error.isError();
        return result;
    }
    return importData(data, path, cancel);
}

// Walks the tokens with a stack of open elements. A folder is made at its start tag so its
// children have somewhere to go; a bookmark is gathered in its frame and added at its end tag. The
// paths that stop on a wrong root, a cancel or an XML error put a fresh BookmarkImport in result
// first, so no half-filled model is returned.
BookmarkImport Xbel::importData(const QByteArray &data, const QString &fileName, const BookmarkCancel *cancel)
{
    BookmarkImport result;
    // Tested here as well because callers can hand over bytes without going through importFile.
    if (data.size() > BookmarkFile::MaxFileSize) {
        result.error = {BookmarkErrorKind::TooLarge, fileName};
        return result;
    }
    ImportTree tree(result, QFileInfo(fileName).completeBaseName());
    std::vector<Frame> open;
    QString fileTitle;
    QXmlStreamReader xml;
    // The reader compares each attribute of an element with all before it: elements are cut to the
    // attribute cap (plus the attributes read) first. That needs ASCII where ASCII is, so UTF-16 and
    // UTF-32 are made UTF-8 and handed over decoded.
    const std::optional<QStringConverter::Encoding> wide = QStringConverter::encodingForData(data, u'<');
    if (wide && *wide != QStringConverter::Utf8 && *wide != QStringConverter::Latin1) {
        QStringDecoder decoder(*wide);
        // Handed over as a QString because the XML declaration may still name the old encoding,
        // which UTF-8 bytes would contradict. The names listed are the attributes read further
        // down; reading another one means adding it here and in the other branch.
        xml.addData(QString::fromUtf8(limitAttributes(QString(decoder.decode(data)).toUtf8(),
                                                      {"href", "owner", "added", "modified", "visited"})));
    } else {
        xml.addData(limitAttributes(data, {"href", "owner", "added", "modified", "visited"}));
    }
    // Must be set before the first token is read. With it off, a prefix the file never binds to a
    // namespace is no error, and the icon element is found by its local name instead.
    xml.setNamespaceProcessing(false);
    int tokens = 0;
    while (!xml.atEnd()) {
        // The mask is 4095, so the cancel flag is looked at on tokens 4096, 8192 and so on rather
        // than on each one.
        if ((++tokens & 0xFFF) == 0 && isCancelled(cancel)) {
            result = BookmarkImport();
            result.cancelled = true;
            return result;
        }
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            Frame frame;
            // Points into the vector, so it is valid only until the push_back that ends this
            // branch, which may move the frames.
            Frame *parent = open.empty() ? nullptr : &open.back();
            const auto time = [&xml](const char *attribute) {
                return BookmarkRecord::fromIso(xml.attributes().value(QLatin1String(attribute)));
            };
            if (!parent) {
                // Any root but <xbel> ends the import, and the name found is put into the error so
                // the message can show it.
                if (name != u"xbel") {
                    result = BookmarkImport();
                    result.error = BookmarkError(BookmarkErrorKind::NotBookmarkFile, fileName,
                                                 BookmarkReason::RootElement, BookmarkReadAs::Xbel);
                    result.error.element = name.toString();
                    return result;
                }
                frame.kind = Frame::Kind::Xbel;
                // Entries directly below <xbel> go into the model itself.
                frame.place = tree.model();
            } else if (parent->kind == Frame::Kind::Xbel || parent->kind == Frame::Kind::Folder) {
                if (name == u"folder") {
                    frame.kind = Frame::Kind::Folder;
                    frame.record.added = time("added");
                    frame.record.modified = time("modified");
                    // The title is a child element that has not been read yet, so the folder
                    // starts with an empty one and gets its text when <title> arrives. The times
                    // are attributes and can go in at once.
                    frame.place = tree.addFolder(parent->place, QString(), frame.record);
                    // Getting the parent's node back means the folder was flattened: its entries
                    // land in the parent, and its own title and icon are not applied to that node.
                    frame.created = frame.place.node != parent->place.node;
                } else if (name == u"bookmark") {
                    frame.kind = Frame::Kind::Bookmark;
                    // Only remembered for now. Title, description and <info> are children of the
                    // bookmark, so it cannot be added before its end tag.
                    frame.place = parent->place;
                    frame.href = xml.attributes().value(QLatin1String("href")).toString();
                    frame.record.added = time("added");
                    frame.record.modified = time("modified");
                    frame.record.opened = time("visited");
                } else if (name == u"info" && parent->kind == Frame::Kind::Folder) {
                    // An <info> directly below <xbel> does not get here and stays Other, so its
                    // metadata is ignored.
                    frame.kind = Frame::Kind::Info;
                } else if (name == u"title" || name == u"desc") {
                    // Including child elements keeps the text of any markup nested in the title or
                    // description; the default mode would raise an error there and fail the whole
                    // import.
                    const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    if (name == u"title")
                        parent->title = text;
                    else
                        parent->desc = text;
                    if (name == u"title" && parent->created)
                        parent->place.node->setText(ImportTree::title(text));
                    // Runs of white space shrink to one space, so a title broken over two lines
                    // becomes a single line. It is held back until the tree is finished.
                    if (name == u"title" && parent->kind == Frame::Kind::Xbel)
                        fileTitle = text.simplified();
                    // readElementText has already consumed the end tag. Pushing a frame here would
                    // leave one that is never popped, and later end tags would close the wrong
                    // element.
                    continue;
                }
            } else if (parent->kind == Frame::Kind::Bookmark) {
                if (name == u"title" || name == u"desc") {
                    const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    (name == u"title" ? parent->title : parent->desc) = text;
                    continue;
                }
                // Other children of a bookmark stay Other and are skipped.
                if (name == u"info")
                    frame.kind = Frame::Kind::Info;
            } else if (parent->kind == Frame::Kind::Info && name == u"metadata") {
                const QStringView owner = xml.attributes().value(QLatin1String("owner"));
                // The last frame is the <info>, so the one before it is the bookmark or folder
                // described. On a folder the flag has no effect, since it is read for bookmarks
                // alone. The element itself stays Other because its presence says everything.
                if (owner == QLatin1String(FolderLinkOwner))
                    open[open.size() - 2].folderLink = true;
                else if (owner == QLatin1String(ItemOwner))
                    frame.kind = Frame::Kind::Metadata;
                else if (owner == QLatin1String(IconOwner) || owner == QLatin1String(IconOwnerWww))
                    frame.kind = Frame::Kind::IconMetadata;
            } else if (parent->kind == Frame::Kind::IconMetadata) {
                // open: ..., the bookmark or folder, its <info>, this <metadata>.
                if (localName(xml.qualifiedName()) == u"icon") {
                    const QStringView href = xml.attributes().value(QLatin1String("href"));
                    // Only a picture the file holds: an icon named from a theme or found at an
                    // address is not looked up.
                    if (href.trimmed().startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
                        open[open.size() - 3].record.icon = tree.records().iconFromDataUri(href);
                }
            } else if (parent->kind == Frame::Kind::Metadata) {
                // open: ..., the bookmark, its <info>, this <metadata>.
                RecordedLink &recorded = open[open.size() - 3].recorded;
                // Same frame as the recorded link above: tags and keyword belong to the node's
                // record, while kind, title and guessed scheme tell how to rebuild the item.
                NodeRecord &record = open[open.size() - 3].record;
                if (name == u"kind" || name == u"title" || name == u"guessed-scheme" || name == u"tag" ||
                    name == u"keyword") {
                    // Read for <guessed-scheme/> too, though its text is unused, because this also
                    // consumes the end tag. Repeated tags add up, whereas a second kind, title or
                    // keyword replaces the first.
                    const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    if (name == u"kind")
                        recorded.kind = text;
                    else if (name == u"title")
                        recorded.title = text;
                    else if (name == u"tag")
                        record.tags << text;
                    else if (name == u"keyword")
                        record.keyword = text;
                    else
                        recorded.guessedScheme = true;
                    continue;
                }
            }
            // Each start tag not consumed above pushes exactly one frame, unknown elements
            // included, so that each end tag pops its own. The fixed offsets into the stack used
            // above rely on this.
            open.push_back(std::move(frame));
        } else if (token == QXmlStreamReader::EndElement) {
            if (open.empty())
                break;
            // Taken off the stack before use, so that the last frame left is the element around
            // this one.
            Frame frame = std::move(open.back());
            open.pop_back();
            // The icon sits in the folder's <info> and was not known when addFolder was given the
            // times, so it is added at the end tag.
            if (frame.kind == Frame::Kind::Folder && frame.created && !frame.record.icon.isEmpty())
                tree.records().merge(*frame.place.node, frame.record);
            if (frame.kind != Frame::Kind::Bookmark || open.empty())
                continue;
            // The element that held the bookmark: a folder, or <xbel> itself, whose created flag
            // is never set.
            const Frame &folder = open.back();
            const QStringList comments = descLines(frame.desc);
            // The marked bookmark becomes the folder's own address instead of a child. If the
            // folder was flattened, or setFolderLink turns the bookmark down, it is added as an
            // ordinary link below and not lost.
            if (frame.folderLink && folder.created &&
                tree.setFolderLink(folder.place, frame.title, frame.href, comments, frame.recorded,
                                   frame.record))
                continue;
            tree.addLink(frame.place, frame.title, frame.href, comments, frame.recorded, frame.record);
        }
    }
    // atEnd() also turns true on an error, so malformed input leaves the loop and is dealt with
    // here once.
    if (xml.hasError()) {
        QString reason = xml.errorString();
        if (reason.endsWith(u'.'))
            reason.chop(1);
        result = BookmarkImport();
        // An input of nothing but white space and a file cut off in the middle both end as a
        // premature end of document. Only the first is reported as empty; the second, such as a
        // bare "<xbel>", gets the reader's reason with line and column.
        const bool empty =
            xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && data.trimmed().isEmpty();
        result.error = BookmarkError(BookmarkErrorKind::NotBookmarkFile, fileName,
                                     empty ? BookmarkReason::Empty : BookmarkReason::XmlError,
                                     BookmarkReadAs::Xbel, !empty);
        if (!empty) {
            result.error.reason = reason;
            result.error.line = xml.lineNumber();
            result.error.column = xml.columnNumber();
        }
        return result;
    }
    tree.finish();
    // Set after finish() so that the file's own title has the last word over the name taken from
    // the file.
    if (!fileTitle.isEmpty())
        result.model->setText(fileTitle);
    // Last resort when neither the file's title nor the tree left the model a name.
    if (result.model->text().isEmpty())
        result.model->setText(BookmarkFile::defaultModelTitle());
    result.ok = true;
    return result;
}

// Writes the nodes below root but not root itself. The counts are gathered locally and copied to
// stats at the end, if the caller passed any.
QByteArray Xbel::exportData(const NotebookNode &root, const QString &title, BookmarkExport *stats)
{
    BookmarkExport counts;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeDTD(
        QStringLiteral("<!DOCTYPE xbel PUBLIC \"+//IDN python.org//DTD XML Bookmark Exchange "
                       "Language 1.0//EN//XML\" \"http://www.python.org/topics/xml/dtds/xbel-1.0.dtd\">"));
    xml.writeStartElement(QStringLiteral("xbel"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    // Has to follow the start of <xbel> directly, while its tag is still open. Bound once here,
    // the prefix serves the icons below; otherwise the writer would make up a prefix of its own
    // for them.
    xml.writeNamespace(QLatin1String(DesktopBookmarks), QStringLiteral("bookmark"));
    xml.writeTextElement(QStringLiteral("title"), xmlText(title));

    auto hasList = [](const NotebookNode *node) {
        return node->hasDetailList() && !node->detailList()->isEmpty();
    };
    // The record's times as attributes of the element just started: a folder's two, a bookmark's three.
    auto writeTimes = [&](const NodeRecord &record, bool bookmark) {
        // Attributes can only be written before the element's first child, so writeTimes is called
        // ahead of the title. A time with no text form is left out rather than written empty.
        const auto time = [&](const QString &name, qint64 value) {
            const QString text = BookmarkRecord::toIso(value);
            if (!text.isEmpty())
                xml.writeAttribute(name, text);
        };
        time(QStringLiteral("added"), record.added);
        time(QStringLiteral("modified"), record.modified);
        if (bookmark)
            time(QStringLiteral("visited"), record.opened);
    };
    // Expects an open <info>. The attributes after writeEmptyElement still belong to the icon,
    // which needs no end call, so the single writeEndElement closes the <metadata>.
    auto writeIcon = [&](const QByteArray &icon) {
        xml.writeStartElement(QStringLiteral("metadata"));
        xml.writeAttribute(QStringLiteral("owner"), QLatin1String(IconOwner));
        xml.writeEmptyElement(QLatin1String(DesktopBookmarks), QStringLiteral("icon"));
        xml.writeAttribute(QStringLiteral("href"), BookmarkRecord::iconDataUri(icon));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("image/png"));
        xml.writeEndElement();
    };
    // Writes one <bookmark>, either for an item or for a folder's own address. The node must have
    // a detail list that is not empty, which both callers have checked with hasList.
    auto writeLink = [&](const NotebookNode *node, const QString &text, bool folderLink) {
        const NodeRecord &record = node->record();
        const BookmarkHref href = BookmarkSchemes::hrefFor(node->line(LineType), node->line(LineAddress));
        if (!href.knownKind)
            ++counts.otherKinds;
        ++counts.links;
        xml.writeStartElement(QStringLiteral("bookmark"));
        xml.writeAttribute(QStringLiteral("href"), xmlText(href.href));
        writeTimes(record, true);
        xml.writeTextElement(QStringLiteral("title"), xmlText(text));
        const QStringList comments = node->detailList()->mid(LineFirstComment);
        // A comment that is one line holding a single space counts as none. The others are joined
        // with line feeds, which descLines splits again on import.
        if (!comments.isEmpty() && comments != QStringList{QStringLiteral(" ")})
            xml.writeTextElement(QStringLiteral("desc"), xmlText(comments.join(u'\n')));
        // Compares the title line with the title just written. An item shown as "News" whose title
        // line is "Daily" gets "News" in <title> and "Daily" in the metadata. A folder link is
        // written with its title line, so it never needs the extra field.
        const bool ownTitle = node->line(LineTitle) != text;
        const bool ownFields = href.kind || href.guessedScheme || ownTitle || !record.tags.isEmpty() ||
                               !record.keyword.isEmpty();
        // A bookmark whose href, title, times and description say it all gets no <info>.
        if (folderLink || ownFields || !record.icon.isEmpty()) {
            xml.writeStartElement(QStringLiteral("info"));
            if (folderLink) {
                xml.writeEmptyElement(QStringLiteral("metadata"));
                xml.writeAttribute(QStringLiteral("owner"), QLatin1String(FolderLinkOwner));
            }
            if (!record.icon.isEmpty())
                writeIcon(record.icon);
            if (ownFields) {
                xml.writeStartElement(QStringLiteral("metadata"));
                xml.writeAttribute(QStringLiteral("owner"), QLatin1String(ItemOwner));
                if (href.kind)
                    xml.writeTextElement(QStringLiteral("kind"), xmlText(*href.kind));
                if (ownTitle)
                    xml.writeTextElement(QStringLiteral("title"), xmlText(node->line(LineTitle)));
                if (href.guessedScheme)
                    xml.writeEmptyElement(QStringLiteral("guessed-scheme"));
                for (const QString &tag : record.tags)
                    xml.writeTextElement(QStringLiteral("tag"), xmlText(tag));
                if (!record.keyword.isEmpty())
                    xml.writeTextElement(QStringLiteral("keyword"), xmlText(record.keyword));
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    };

    // Depth first without recursion; a null entry closes the folder opened last.
    std::vector<const NotebookNode *> pending;
    // Pushed last to first, so that the first child is popped first and the order of the notebook
    // is kept.
    for (int i = root.childCount() - 1; i >= 0; --i)
        pending.push_back(root.child(i));
    while (!pending.empty()) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        if (!node) {
            xml.writeEndElement();
            continue;
        }
        // A node without a parent is a model. An item is a bookmark only if it has details and no
        // children; one with neither becomes an empty folder.
        const bool folder = !node->hasParent() || node->childCount() > 0 || !hasList(node);
        if (!folder) {
            writeLink(node, node->text(), false);
            continue;
        }
        ++counts.folders;
        xml.writeStartElement(QStringLiteral("folder"));
        writeTimes(node->record(), false);
        xml.writeTextElement(QStringLiteral("title"), xmlText(node->text()));
        // With a detail list the icon goes out with the folder's own bookmark below, so it is
        // written here only when there is no such bookmark.
        if (!hasList(node) && !node->record().icon.isEmpty()) {
            xml.writeStartElement(QStringLiteral("info"));
            writeIcon(node->record().icon);
            xml.writeEndElement();
        }
        // Written before any child is taken from the stack, so the folder's own address comes
        // first in it.
        if (hasList(node))
            writeLink(node, node->line(LineTitle), true);
        // Pushed before the children so that it surfaces after all of them. For children x and y
        // the stack is null, y, x: x and y are written with all they hold, then the null closes
        // the folder.
        pending.push_back(nullptr);
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    counts.ok = true;
    if (stats)
        *stats = counts;
    return bytes;
}

BookmarkExport Xbel::exportFile(const NotebookNode &root, const QString &path, const QString &title)
{
    return BookmarkFile::writeExport(path,
                                     [&](BookmarkExport *stats) { return exportData(root, title, stats); });
}
