// Tests of SmartFolderModel: the folders after the find filter's rows, their matches kept current
// through edits, inserts, removals, undo and another tree, with the model tester watching every change.
#include "NotebookDocument.h"
#include "NotebookFilterModel.h"
#include "SmartFolderModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

namespace {

constexpr qint64 Day = 24 * 3600 * 1000LL;

struct Item
{
    QString title;
    QStringList tags;
    qint64 addedAgo = -1;  // days; -1: unknown
    qint64 openedAgo = -1; // days; -1: never
    bool dead = false;
};

NodeRecord recordOf(const Item &item)
{
    const qint64 now = recordNow();
    NodeRecord record;
    record.tags = item.tags;
    record.added = item.addedAgo < 0 ? 0 : now - item.addedAgo * Day;
    record.opened = item.openedAgo < 0 ? 0 : now - item.openedAgo * Day;
    if (item.dead)
        record.check = {now, CheckHistory::Outcome::Failed, 0, 404, now - 3 * Day, 3};
    return record;
}

QStringList titles(const SmartFolderModel &model, int folder)
{
    QStringList shown;
    const QModelIndex parent = model.folderIndex(folder);
    for (int row = 0; row < model.rowCount(parent); ++row)
        shown << model.index(row, 0, parent).data().toString();
    return shown;
}

} // namespace

class SmartFolderModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void foldersFollowTheSourceRows();
    void builtInFoldersListTheirItems();
    void matchesFollowEdits();
    void matchesFollowInsertsAndRemovals();
    void savedFoldersChangeWithTheDocument();
    void anotherTreeListsAgain();
    void withoutSourceOnlyTheFolders();
    void listsFollowTheNotebookGivenLater();

private:
    QModelIndex add(const Item &item, const QModelIndex &parent = {});
    void showFolders();

    std::unique_ptr<NotebookDocument> m_doc;
    std::unique_ptr<NotebookFilterModel> m_filter;
    std::unique_ptr<SmartFolderModel> m_folders;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    QPersistentModelIndex m_model;
};

void SmartFolderModelTest::init()
{
    m_doc = std::make_unique<NotebookDocument>();
    m_model = m_doc->addModel(QStringLiteral("Links"));
    m_filter = std::make_unique<NotebookFilterModel>();
    m_filter->setRecursiveFilteringEnabled(true);
    m_filter->setDynamicSortFilter(false);
    m_filter->setSourceModel(m_doc->model());
    add({QStringLiteral("Rust book"), {QStringLiteral("rust")}, 2, 1});
    add({QStringLiteral("old rust forum"), {QStringLiteral("rust")}, 400, 100, true});
    add({QStringLiteral("Gone page"), {}, -1, -1, true});
    add({QStringLiteral("news"), {}, 10, 3});
    m_folders = std::make_unique<SmartFolderModel>();
    m_folders->setSourceModel(m_filter.get());
    m_folders->setNotebook(m_doc->model());
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_folders.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void SmartFolderModelTest::cleanup()
{
    m_tester.reset();
    m_folders.reset();
    m_filter.reset();
    m_doc.reset();
}

QModelIndex SmartFolderModelTest::add(const Item &item, const QModelIndex &parent)
{
    const QModelIndex under = parent.isValid() ? parent : QModelIndex(m_model);
    const QModelIndex index =
        m_doc->addItemNode(item.title, under,
                           QStringList{item.title, QStringLiteral("https://example.org/") + item.title,
                                       QStringLiteral("https")});
    m_doc->model()->setNodeRecord(index, std::make_shared<const NodeRecord>(recordOf(item)));
    return index;
}

void SmartFolderModelTest::showFolders()
{
    m_folders->setBuiltInNames(
        {QStringLiteral("Recently Added"), QStringLiteral("Recently Opened"), QStringLiteral("Dead Links")});
    m_folders->setSavedFolders({{QStringLiteral("Rust"), QStringLiteral("rust")}});
}

void SmartFolderModelTest::foldersFollowTheSourceRows()
{
    showFolders();
    QCOMPARE(m_folders->rowCount(), 1 + 4);
    QCOMPARE(m_folders->index(0, 0).data().toString(), QStringLiteral("Links"));
    QCOMPARE(m_folders->folderIndex(0).row(), 1);
    QCOMPARE(m_folders->folderIndex(3).data().toString(), QStringLiteral("Rust"));
    QCOMPARE(m_folders->folderIndex(3).data(SmartFolderModel::SmartFolderRole).toInt(), 0);
    QCOMPARE(m_folders->folderIndex(0).data(SmartFolderModel::SmartFolderRole).toInt(), -1);
    QVERIFY(!m_folders->index(0, 0).data(SmartFolderModel::SmartFolderRole).isValid());
    QVERIFY(!(m_folders->flags(m_folders->folderIndex(3)) & Qt::ItemIsEditable));

    // A model added before them pushes them down; one taken away pulls them up.
    const QModelIndex second = m_doc->addModel(QStringLiteral("More"));
    QCOMPARE(m_folders->rowCount(), 2 + 4);
    QCOMPARE(m_folders->folderIndex(0).row(), 2);
    QCOMPARE(m_folders->folderIndex(0).data().toString(), QStringLiteral("Recently Added"));
    m_doc->deleteNode(second);
    QCOMPARE(m_folders->rowCount(), 1 + 4);

    // The find filter narrows the tree, never the folders.
    m_filter->setFindText(QStringLiteral("news"));
    QCOMPARE(m_folders->rowCount(m_folders->index(0, 0)), 1);
    QCOMPARE(titles(*m_folders, 3), (QStringList{"old rust forum", "Rust book"}));
    m_filter->setFindText(QStringLiteral("nothing like it"));
    QCOMPARE(m_folders->rowCount(), 4);
    QCOMPARE(m_folders->folderIndex(0).row(), 0);
    m_filter->setFindText(QString());
    QCOMPARE(m_folders->rowCount(), 5);

    // A passed-through row and a match both lead to the notebook's node.
    const QModelIndex item = m_folders->index(0, 0, m_folders->index(0, 0));
    QCOMPARE(m_folders->notebookIndex(item), m_doc->model()->index(0, 0, m_model));
    const QModelIndex match = m_folders->index(1, 0, m_folders->folderIndex(3));
    QVERIFY(m_folders->isMatch(match));
    QCOMPARE(m_folders->notebookIndex(match), m_doc->model()->index(0, 0, m_model));
    QVERIFY(!m_folders->notebookIndex(m_folders->folderIndex(3)).isValid());
    QVERIFY(!m_folders->mapToSource(match).isValid());
    QCOMPARE(match.data(NotebookModel::DetailListRole).toStringList().value(LineAddress),
             QStringLiteral("https://example.org/Rust book"));
}

void SmartFolderModelTest::builtInFoldersListTheirItems()
{
    showFolders();
    QCOMPARE(titles(*m_folders, 0), (QStringList{"Rust book", "news"}));           // newest first
    QCOMPARE(titles(*m_folders, 1), (QStringList{"Rust book", "news"}));           // 30 days
    QCOMPARE(titles(*m_folders, 2), (QStringList{"Gone page", "old rust forum"})); // by title
    QCOMPARE(titles(*m_folders, 3), (QStringList{"old rust forum", "Rust book"})); // case ignored
    // An empty name leaves a built-in folder out.
    m_folders->setBuiltInNames({QString(), QString(), QStringLiteral("Dead")});
    QCOMPARE(m_folders->folderCount(), 2);
    QCOMPARE(m_folders->folderKind(0), SmartFolderModel::Kind::DeadLinks);
}

void SmartFolderModelTest::matchesFollowEdits()
{
    showFolders();
    const QModelIndex news = m_doc->model()->index(3, 0, m_model);
    // Tagged: it joins the saved folder (words match the tags too), in its place.
    m_doc->tagNodes({news}, QStringLiteral("rust"));
    QCOMPARE(titles(*m_folders, 3), (QStringList{"news", "old rust forum", "Rust book"}));
    // Renamed: it moves within the folder.
    QStringList list = news.data(NotebookModel::DetailListRole).toStringList();
    list[LineTitle] = QStringLiteral("zz news");
    m_doc->editItem(news, list);
    QCOMPARE(titles(*m_folders, 3), (QStringList{"old rust forum", "Rust book", "zz news"}));
    QCOMPARE(titles(*m_folders, 0), (QStringList{"Rust book", "zz news"}));
    // Opened now: first among the recently opened.
    m_doc->noteOpened(news);
    QCOMPARE(titles(*m_folders, 1), (QStringList{"zz news", "Rust book"}));
    m_doc->history()->undo();
    m_doc->history()->undo();
    QCOMPARE(titles(*m_folders, 3), (QStringList{"old rust forum", "Rust book"}));
    m_doc->history()->redo();
    QCOMPARE(titles(*m_folders, 3), (QStringList{"news", "old rust forum", "Rust book"}));
    // A rename of the tag drops them from a folder that asks for the word.
    m_doc->renameTag(QStringLiteral("rust"), QStringLiteral("oxide"));
    QCOMPARE(titles(*m_folders, 3), (QStringList{"old rust forum", "Rust book"}));
}

void SmartFolderModelTest::matchesFollowInsertsAndRemovals()
{
    showFolders();
    // A few added one by one, many at once (a paste, an import).
    add({QStringLiteral("rust again"), {}, 0});
    QCOMPARE(titles(*m_folders, 3), (QStringList{"old rust forum", "rust again", "Rust book"}));
    QCOMPARE(titles(*m_folders, 0).first(), QStringLiteral("rust again"));
    std::vector<std::unique_ptr<NotebookNode>> nodes;
    auto folder = std::make_unique<NotebookNode>(QStringLiteral("Imported"), QStringList{"Imported"});
    for (int i = 0; i < 200; ++i) {
        auto node = std::make_unique<NotebookNode>(
            QStringLiteral("crate %1").arg(i, 3, 10, QLatin1Char('0')),
            QStringList{QStringLiteral("crate"), QStringLiteral("https://crates.io/%1").arg(i)});
        NodeRecord record;
        record.tags = {QStringLiteral("rust")};
        node->setRecord(record);
        folder->appendChild(std::move(node));
    }
    nodes.push_back(std::move(folder));
    const QModelIndexList pasted = m_doc->pasteNodes(m_model, std::move(nodes));
    QCOMPARE(m_folders->rowCount(m_folders->folderIndex(3)), 203);
    QCOMPARE(titles(*m_folders, 3).first(), QStringLiteral("crate 000"));
    // Deleting the folder takes its items out of every smart folder.
    m_doc->deleteNode(pasted.value(0));
    QCOMPARE(m_folders->rowCount(m_folders->folderIndex(3)), 3);
    m_doc->history()->undo();
    QCOMPARE(m_folders->rowCount(m_folders->folderIndex(3)), 203);
    m_doc->deleteNode(m_doc->model()->index(1, 0, m_model)); // "old rust forum"
    QCOMPARE(titles(*m_folders, 2), QStringList{"Gone page"});
    QCOMPARE(m_folders->rowCount(m_folders->folderIndex(3)), 202);
}

void SmartFolderModelTest::savedFoldersChangeWithTheDocument()
{
    showFolders();
    m_doc->addSmartFolder({QStringLiteral("Pages"), QStringLiteral("page")});
    m_folders->setSavedFolders(m_doc->smartFolders());
    QCOMPARE(m_folders->folderCount(), 4);
    QCOMPARE(titles(*m_folders, 3), QStringList{"Gone page"});
    QCOMPARE(m_folders->folderIndex(3).data(SmartFolderModel::SmartFolderQueryRole).toString(),
             QStringLiteral("page"));
    // A folder whose query does not parse, or is blank, lists nothing and keeps its row.
    m_folders->setSavedFolders(
        {{QStringLiteral("Blank"), QString()}, {QStringLiteral("Bad"), QStringLiteral("\"open")}});
    QCOMPARE(m_folders->folderCount(), 5);
    QCOMPARE(m_folders->rowCount(m_folders->folderIndex(3)), 0);
    QVERIFY(!m_folders->hasChildren(m_folders->folderIndex(3)));
}

void SmartFolderModelTest::anotherTreeListsAgain()
{
    showFolders();
    QSignalSpy reset(m_folders.get(), &QAbstractItemModel::modelReset);
    auto root = std::make_unique<NotebookNode>();
    NotebookNode *model = root->appendChild(
        std::make_unique<NotebookNode>(QStringLiteral("Other"), std::nullopt, ImageGlobe, ImageGlobe));
    auto item =
        std::make_unique<NotebookNode>(QStringLiteral("rusty"), QStringList{"rusty", "https://r.example"});
    item->setRecord(recordOf({QStringLiteral("rusty"), {}, 1}));
    model->appendChild(std::move(item));
    m_doc->adoptTree(std::move(root), QString(), QString());
    QCOMPARE(reset.count(), 1);
    QCOMPARE(m_folders->rowCount(), 1 + 4);
    QCOMPARE(titles(*m_folders, 0), QStringList{"rusty"});
    QCOMPARE(titles(*m_folders, 2), QStringList{});
    QCOMPARE(titles(*m_folders, 3), QStringList{"rusty"});
}

void SmartFolderModelTest::withoutSourceOnlyTheFolders()
{
    SmartFolderModel alone;
    QAbstractItemModelTester tester(&alone, QAbstractItemModelTester::FailureReportingMode::QtTest);
    alone.setNotebook(m_doc->model());
    alone.setBuiltInNames({QString(), QString(), QStringLiteral("Dead Links")});
    QCOMPARE(alone.rowCount(), 1);
    QCOMPARE(titles(alone, 0), (QStringList{"Gone page", "old rust forum"}));
    m_doc->deleteNode(m_doc->model()->index(2, 0, m_model));
    QCOMPARE(titles(alone, 0), QStringList{"old rust forum"});
    m_doc->clear();
    QCOMPARE(alone.rowCount(), 1);
    QCOMPARE(alone.rowCount(alone.folderIndex(0)), 0);
}

void SmartFolderModelTest::listsFollowTheNotebookGivenLater()
{
    // The window gives the notebook only while the panel is shown: lists made without one are not
    // kept for it, and taking it away empties them.
    SmartFolderModel later;
    QAbstractItemModelTester tester(&later, QAbstractItemModelTester::FailureReportingMode::QtTest);
    later.setBuiltInNames({QString(), QString(), QStringLiteral("Dead Links")});
    later.setSavedFolders({{QStringLiteral("Rust"), QStringLiteral("rust")}});
    QCOMPARE(titles(later, 0), QStringList{});
    later.setNotebook(m_doc->model());
    QCOMPARE(titles(later, 0), (QStringList{"Gone page", "old rust forum"}));
    QCOMPARE(titles(later, 1).size(), 2);
    later.setNotebook(nullptr);
    QCOMPARE(titles(later, 1), QStringList{});
}

QTEST_GUILESS_MAIN(SmartFolderModelTest)
#include "tst_smartfoldermodel.moc"
