// ImportTree: the model of an import, built by the readers of every bookmark source.
#include "ImportTree.h"

#include "BookmarkReading.h"
#include "BookmarkSchemes.h"

ImportTree::ImportTree(BookmarkImport &result, const QString &title)
    : m_result(result)
{
    m_result.model =
        std::make_unique<NotebookNode>(replaceControls(title), std::nullopt, ImageGlobe, ImageGlobe);
}

QString ImportTree::title(const QString &text)
{
    // simplified() also squeezes runs of blanks, so it is applied just to text with a line break
    // or a tab: "a\n  b" becomes "a b", while "a  b" keeps both blanks.
    for (QChar c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t')
            return replaceControls(text.simplified());
    return replaceControls(text);
}

ImportPlace ImportTree::addFolder(ImportPlace parent, const QString &text, const NodeRecord &record)
{
    // The caller goes on with the place returned, so the children of a folder past the limit land
    // in parent, at the depth parent already has.
    if (parent.depth >= BookmarkFile::MaxDepth) {
        ++m_result.flattened;
        return parent;
    }
    ++m_result.folders;
    NotebookNode *folder = parent.node->appendChild(
        std::make_unique<NotebookNode>(title(text), std::nullopt, ImageClosedFolder, ImageOpenFolder));
    m_records.give(*folder, record);
    return {folder, parent.depth + 1};
}

std::optional<QStringList> ImportTree::item(const QString &text, const QString &href,
                                            const QStringList &comments, const RecordedLink &recorded)
{
    const BookmarkLink link =
        BookmarkSchemes::linkFor(replaceControls(href), recorded.kind, recorded.guessedScheme);
    if (!link.kept) {
        ++m_result.skipped[link.scheme];
        return std::nullopt;
    }
    QStringList list{recorded.title ? replaceControls(*recorded.title) : text, link.address, link.kind};
    // A link without comments gets one blank comment line; commentsOf in NotebookExport.cpp takes
    // it out again.
    if (comments.isEmpty())
        list << QStringLiteral(" ");
    for (const QString &line : comments)
        list.append(replaceControls(line));
    ++m_result.links;
    return list;
}

NotebookNode *ImportTree::addLink(ImportPlace parent, const QString &text, const QString &href,
                                  const QStringList &comments, const RecordedLink &recorded,
                                  const NodeRecord &record)
{
    const QString shown = title(text);
    // item() decides before a node is made, so an address that is left out leaves nothing in the
    // tree.
    std::optional<QStringList> list = item(shown, href, comments, recorded);
    if (!list)
        return nullptr;
    NotebookNode *link = parent.node->appendChild(
        std::make_unique<NotebookNode>(shown, std::move(list), ImageClosedFolder, ImageOpenFolder));
    m_records.give(*link, record);
    return link;
}

bool ImportTree::setFolderLink(ImportPlace folder, const QString &text, const QString &href,
                               const QStringList &comments, const RecordedLink &recorded,
                               const NodeRecord &record)
{
    // Depth 0 is the model itself. For a flattened folder this place is the folder above, which
    // may already hold children or a list that must stay.
    if (folder.depth == 0 || folder.node->childCount() > 0 || folder.node->hasDetailList())
        return false;
    std::optional<QStringList> list = item(title(text), href, comments, recorded);
    if (list) {
        folder.node->setDetailList(std::move(list));
        m_records.merge(*folder.node, record);
    }
    // True also when the address was left out: item() has counted it in skipped by then, and
    // handing the link to addLink as well would count it twice.
    return true;
}
