// ImportTree: builds an import's model the same way for every source: folders down to the depth
// limit (deeper ones flattened into the folder above), links kept or left out by the scheme rules.
#pragma once

#include "BookmarkFile.h"
#include "BookmarkRecord.h"

// What an export wrote beside a link so that it comes back as the item it was: its kind, its own title
// (line 0, where the tree showed another text) and whether "http://" was put in front of it.
struct RecordedLink
{
    std::optional<QString> kind;
    std::optional<QString> title;
    bool guessedScheme = false;
};

// A folder of the model being built and its level (0 for the model itself).
struct ImportPlace
{
    NotebookNode *node = nullptr;
    int depth = 0;
};

class ImportTree
{
public:
    // Starts result's model, titled title.
    ImportTree(BookmarkImport &result, const QString &title);

    ImportPlace model() const { return {m_result.model.get(), 0}; }

    // A new folder at the end of parent, with record (bounded) as its record; parent itself, counted
    // as flattened, when the folder would stand deeper than BookmarkFile::MaxDepth.
    ImportPlace addFolder(ImportPlace parent, const QString &title, const NodeRecord &record = {});
    // A new link at the end of parent, with comments as its comment lines; nullptr (counted in
    // skipped) when the scheme rules leave the address out.
    NotebookNode *addLink(ImportPlace parent, const QString &title, const QString &href,
                          const QStringList &comments = {}, const RecordedLink &recorded = {},
                          const NodeRecord &record = {});
    // Gives a folder of its own making the link's detail list instead, when it is still empty; the
    // link's record goes over the folder's.
    bool setFolderLink(ImportPlace folder, const QString &title, const QString &href,
                       const QStringList &comments = {}, const RecordedLink &recorded = {},
                       const NodeRecord &record = {});

    // Where the icons are decoded and shared; the import's count of bad ones is taken from it.
    ImportRecords &records() { return m_records; }
    // Ends the import: the counts the records kept go into the result.
    void finish() { m_result.badIcons = m_records.badIcons(); }

    // A title as the tree shows it: text spread over several lines becomes one line. Here and in
    // addresses and comments, control characters become U+FFFD (replaceControls).
    static QString title(const QString &text);

private:
    std::optional<QStringList> item(const QString &title, const QString &href, const QStringList &comments,
                                    const RecordedLink &recorded);

    BookmarkImport &m_result;
    ImportRecords m_records;
};
