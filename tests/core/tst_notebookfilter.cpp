// Tests of the find filter: which nodes stay, folding, highlight ranges, and the proxy while the notebook
// changes.
#include "NotebookFilterModel.h"
#include "NotebookModel.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using Ranges = QList<std::pair<int, int>>;

// Checks NotebookFilterModel by laying it over a NotebookModel, setting search words and comparing
// what the proxy shows with an expected tree. fill() builds the small notebook with mixed content,
// shown() flattens a model into text paths, and find() looks nodes up in the source model, whose
// indexes nodeMatches() takes. Tests that need a model create it before the proxy, both as locals,
// so the proxy is destroyed before its source. A slot ending in _data fills the table for the slot
// it is named after, which Qt Test runs once per row. filled() holds the one shared notebook, and
// it only supplies an expected listing.
class TestNotebookFilter : public QObject
{
    Q_OBJECT
private:
    // Lays out a detail list in a fixed order: title, address, kind, then one entry per comment
    // line. The filter looks for its words within single entries, so where a word is put here
    // decides which searches find it. The default comment is one blank: a call without comments
    // gives four entries and no comment text to find, which later tests use to take a word away
    // from a node.
    static QStringList item(const QString &title, const QString &address, const QString &kind,
                            const QStringList &comments = {QStringLiteral(" ")})
    {
        return QStringList{title, address, kind} + comments;
    }

    // Web
    //   Café Central        cafecentral.at   Http   "Vienna coffee house"
    //   Python docs         docs.python.org  Http   "Reference manual" / "Tutorial"
    //                       tags "Snake", "Språk"; keyword "pydoc"
    //     Library           docs.python.org/3/library  Http  "Standard modules"
    //   Mail                jo@example.org   Email  "Ask about the ZEBRA project"
    // Tools
    //   Compilers           gcc.gnu.org      Http   "GNU"
    static void fill(NotebookModel &m)
    {
        const QModelIndex web = m.addModel(QStringLiteral("Web"));
        m.addItemNode(QStringLiteral("Café Central"), web,
                      item(QStringLiteral("Café Central"), QStringLiteral("cafecentral.at"),
                           QStringLiteral("Http"), {QStringLiteral("Vienna coffee house")}));
        const QModelIndex python = m.addItemNode(
            QStringLiteral("Python docs"), web,
            item(QStringLiteral("Python docs"), QStringLiteral("docs.python.org"), QStringLiteral("Http"),
                 {QStringLiteral("Reference manual"), QStringLiteral("Tutorial")}));
        // Tags and keyword reach the node through a record, apart from its detail list. The record
        // is copied into a shared const object, so changing this local afterwards would not reach
        // the model; a change takes a new record.
        NodeRecord record;
        record.tags = QStringList{QStringLiteral("Snake"), QStringLiteral("Språk")};
        record.keyword = QStringLiteral("pydoc");
        m.setNodeRecord(python, std::make_shared<const NodeRecord>(record));
        // This address repeats "docs" and "python" from the parent's title. Searches for those
        // words therefore match both nodes, and several listings and counts below depend on it.
        m.addItemNode(QStringLiteral("Library"), python,
                      item(QStringLiteral("Library"), QStringLiteral("docs.python.org/3/library"),
                           QStringLiteral("Http"), {QStringLiteral("Standard modules")}));
        m.addItemNode(QStringLiteral("Mail"), web,
                      item(QStringLiteral("Mail"), QStringLiteral("jo@example.org"), QStringLiteral("Email"),
                           {QStringLiteral("Ask about the ZEBRA project")}));
        const QModelIndex tools = m.addModel(QStringLiteral("Tools"));
        m.addItemNode(QStringLiteral("Compilers"), tools,
                      item(QStringLiteral("Compilers"), QStringLiteral("gcc.gnu.org"), QStringLiteral("Http"),
                           {QStringLiteral("GNU")}));
    }

    // Every node the proxy shows, as "path/of/texts", in tree order.
    static QStringList shown(const QAbstractItemModel &model, const QModelIndex &parent = {},
                             const QString &prefix = {})
    {
        QStringList out;
        for (int i = 0; i < model.rowCount(parent); ++i) {
            const QModelIndex child = model.index(i, 0, parent);
            const QString path = prefix + child.data().toString();
            // A node is written before its children, which gives tree order. The recursion hands
            // down the path with a slash added, so Library comes out as "Web/Python docs/Library".
            out << path;
            out << shown(model, child, path + u'/');
        }
        return out;
    }

    // Searches depth first for the first node whose whole text equals the argument, and returns an
    // invalid index when there is none. It walks the source model, so a node hidden by the filter
    // is still found; the result needs mapFromSource() before it is used with the proxy.
    static QModelIndex find(const NotebookModel &m, const QString &text, const QModelIndex &parent = {})
    {
        for (int i = 0; i < m.rowCount(parent); ++i) {
            const QModelIndex child = m.index(i, 0, parent);
            if (child.data().toString() == text)
                return child;
            if (const QModelIndex deeper = find(m, text, child); deeper.isValid())
                return deeper;
        }
        return {};
    }

private Q_SLOTS:
    // The expected lists are in tree order and include ancestors that are shown only because
    // something below them matches. A change to the texts in fill() can alter several rows at
    // once.
    void filtering_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QStringList>("visible");
        QTest::newRow("empty shows all")
            << QString()
            << QStringList{
                   "Web",   "Web/Café Central", "Web/Python docs", "Web/Python docs/Library", "Web/Mail",
                   "Tools", "Tools/Compilers"};
        // The expected value is read from an unfiltered source model and not from a proxy, so the
        // row states that blanks alone hide nothing.
        QTest::newRow("blank shows all") << QStringLiteral("  \t ") << shown(filled(), {});
        // Only Library holds the word. Web and Python docs are listed because they lead to it,
        // while their other children are left out.
        QTest::newRow("title, ancestors kept")
            << QStringLiteral("library") << QStringList{"Web", "Web/Python docs", "Web/Python docs/Library"};
        // Python docs matches by its title and Library by its address, docs.python.org/3/library,
        // where the two words stand in the opposite order to the search.
        QTest::newRow("words in any order")
            << QStringLiteral("docs python")
            << QStringList{"Web", "Web/Python docs", "Web/Python docs/Library"};
        QTest::newRow("accent ignored") << QStringLiteral("cafe") << QStringList{"Web", "Web/Café Central"};
        QTest::newRow("accent typed") << QStringLiteral("CAFÉ") << QStringList{"Web", "Web/Café Central"};
        QTest::newRow("case ignored in comment") << QStringLiteral("zebra") << QStringList{"Web", "Web/Mail"};
        QTest::newRow("second comment line")
            << QStringLiteral("tutorial") << QStringList{"Web", "Web/Python docs"};
        QTest::newRow("kind") << QStringLiteral("email") << QStringList{"Web", "Web/Mail"};
        QTest::newRow("address") << QStringLiteral("gnu.org") << QStringList{"Tools", "Tools/Compilers"};
        // A matching parent does not bring its children along: Compilers holds no "tools", so the
        // heading stands alone.
        QTest::newRow("model heading") << QStringLiteral("tools") << QStringList{"Tools"};
        // "Vienna" is in the comment of Café Central and "Central" in its title and address. No
        // single line has both, so nothing is shown.
        QTest::newRow("words on different lines") << QStringLiteral("vienna central") << QStringList{};
        QTest::newRow("no match") << QStringLiteral("nowhere") << QStringList{};
        QTest::newRow("tag") << QStringLiteral("snake") << QStringList{"Web", "Web/Python docs"};
        // The two words come from two different tags, "Språk" and "Snake", so the tags of a node
        // have to be searched together as one line.
        QTest::newRow("tags together, accent ignored")
            << QStringLiteral("sprak snake") << QStringList{"Web", "Web/Python docs"};
        QTest::newRow("keyword") << QStringLiteral("PYDOC") << QStringList{"Web", "Web/Python docs"};
        // The joined tags are still a line apart from the title: "snake" is found only in the tags
        // and "python" only in the title and address.
        QTest::newRow("tag and title on different lines") << QStringLiteral("snake python") << QStringList{};
    }
    // Builds a new notebook and proxy for each row, so no folded text or earlier words carry over
    // from one row to the next.
    void filtering()
    {
        QFETCH(QString, words);
        QFETCH(QStringList, visible);
        NotebookModel m;
        fill(m);
        NotebookFilterModel proxy;
        proxy.setSourceModel(&m);
        proxy.setFindText(words);
        QCOMPARE(shown(proxy), visible);
    }

    // Folding lowers case and drops accents, whether the accent is part of the letter or a
    // separate combining mark. The result can differ in length from the input: "Cafe" with a
    // combining acute shrinks from 5 units to 4, and the ligature word grows from 3 to 4.
    void fold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("ascii") << QStringLiteral("MiXeD Case") << QStringLiteral("mixed case");
        QTest::newRow("precomposed") << QStringLiteral("Café Übersee") << QStringLiteral("cafe ubersee");
        QTest::newRow("decomposed") << QStringLiteral("Cafe\u0301") << QStringLiteral("cafe");
        QTest::newRow("ligature") << QStringLiteral("\uFB01le") << QStringLiteral("file");
        QTest::newRow("greek") << QStringLiteral("Ωμέγα") << QStringLiteral("ωμεγα");
        // The emoji takes two UTF-16 units, a surrogate pair. Both must come through unchanged
        // while the letters around them are still folded, so the B after it becomes b.
        QTest::newRow("beyond the BMP kept")
            << QStringLiteral("a\U0001F600B") << QStringLiteral("a\U0001F600b");
    }
    void fold()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(NotebookFilterModel::fold(text), folded);
    }

    // Each range is a start and a length, counted in UTF-16 units of the original text and not of
    // the folded one. Because folding can change the length, positions found in folded text have
    // to be mapped back before they are used for highlighting.
    void matchRanges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("words");
        QTest::addColumn<Ranges>("ranges");
        QTest::newRow("accent") << QStringLiteral("Le Café") << QStringLiteral("cafe") << Ranges{{3, 4}};
        // The folded match is 4 units long, but the range is 5 so that it takes in the combining
        // mark after the e. The exclamation mark at position 5 stays outside.
        QTest::newRow("decomposed keeps its mark")
            << QStringLiteral("Cafe\u0301!") << QStringLiteral("cafe") << Ranges{{0, 5}};
        QTest::newRow("every occurrence")
            << QStringLiteral("abcabc") << QStringLiteral("bc") << Ranges{{1, 2}, {4, 2}};
        // "pyt" covers positions 0 to 2 and "thon" 2 to 5. They share the t, so one range of
        // length 6 is expected in place of two that overlap.
        QTest::newRow("overlapping words merged")
            << QStringLiteral("python") << QStringLiteral("pyt thon") << Ranges{{0, 6}};
        // The ligature is one unit that folds to "fi", so the four letters of "file" map back to
        // three units starting at position 1.
        QTest::newRow("ligature") << QStringLiteral("x\uFB01le") << QStringLiteral("file") << Ranges{{1, 3}};
        QTest::newRow("none") << QStringLiteral("abc") << QStringLiteral("z") << Ranges{};
    }
    // The words go through foldWords() first, so matchRanges() is given them already split and
    // folded, while the text is passed as it is displayed.
    void matchRanges()
    {
        QFETCH(QString, text);
        QFETCH(QString, words);
        QFETCH(Ranges, ranges);
        QCOMPARE(NotebookFilterModel::matchRanges(text, NotebookFilterModel::foldWords(words)), ranges);
    }

    // One line holds every word: the longest may come first in lines without the others.
    void everyWordOnOneLine()
    {
        NotebookModel m;
        fill(m);
        NotebookFilterModel proxy;
        proxy.setSourceModel(&m);
        const QModelIndex docs = find(m, QStringLiteral("Python docs"));
        proxy.setFindText(QStringLiteral("org python")); // "python" in the text and the title first
        QVERIFY(proxy.nodeMatches(docs));
        // The title has "python" and the second comment has "Tutorial", but no line has both, so
        // the node must not match although each word occurs in it.
        proxy.setFindText(QStringLiteral("python tutorial"));
        QVERIFY(!proxy.nodeMatches(docs));
    }

    void matchCountCountsOwnMatchesOnly()
    {
        NotebookModel m;
        fill(m);
        NotebookFilterModel proxy;
        proxy.setSourceModel(&m);
        // Without search words the count is 0, even though the whole tree is shown. A caller
        // cannot take 0 to mean that the view is empty.
        QCOMPARE(proxy.matchCount(), 0);
        proxy.setFindText(QStringLiteral("docs"));
        QCOMPARE(proxy.matchCount(), 2); // Python docs and Library; Web is only an ancestor
        QVERIFY(!proxy.nodeMatches(find(m, QStringLiteral("Web"))));
        QVERIFY(proxy.nodeMatches(find(m, QStringLiteral("Library"))));
        // The words are not set again after the removal, so the count has to follow changes in the
        // source by itself.
        m.removeNode(find(m, QStringLiteral("Library")));
        QCOMPARE(proxy.matchCount(), 1);
    }

    void changedTextIsFoldedAgain()
    {
        NotebookModel m;
        fill(m);
        NotebookFilterModel proxy;
        proxy.setSourceModel(&m);
        // Searching before the edit makes the filter read the old text of Compilers first. Without
        // this step the later searches could pass even if outdated folded text were kept.
        proxy.setFindText(QStringLiteral("gnu"));
        QCOMPARE(proxy.matchCount(), 1);
        const QModelIndex compilers = find(m, QStringLiteral("Compilers"));
        m.setDetailList(compilers, item(QStringLiteral("Compilers"), QStringLiteral("llvm.org"),
                                        QStringLiteral("Http"), {QStringLiteral("Clang")}));
        proxy.setFindText(QStringLiteral("clang"));
        QCOMPARE(shown(proxy), (QStringList{"Tools", "Tools/Compilers"}));
        m.setNodeText(compilers, QStringLiteral("Toolchains"));
        proxy.setFindText(QStringLiteral("toolchains"));
        QCOMPARE(shown(proxy), (QStringList{"Tools", "Tools/Toolchains"}));
        // New tags are found as soon as the record changes.
        proxy.setFindText(QStringLiteral("linker"));
        QCOMPARE(shown(proxy), QStringList{});
        NodeRecord tagged;
        tagged.tags = QStringList{QStringLiteral("Linker")};
        m.setNodeRecord(compilers, std::make_shared<const NodeRecord>(tagged));
        proxy.setFindText(QStringLiteral("linker"));
        QCOMPARE(shown(proxy), (QStringList{"Tools", "Tools/Toolchains"}));
        // A removed node's cache entry must not serve a new node that takes its place.
        for (int round = 0; round < 20; ++round) {
            // In the first round the removed node still has the comment "Clang", while its
            // replacement has the same text but a blank comment. A hit for "clang" could therefore
            // only come from what was kept for the old node.
            m.removeNode(find(m, QStringLiteral("Toolchains")));
            m.addItemNode(
                QStringLiteral("Toolchains"), find(m, QStringLiteral("Tools")),
                item(QStringLiteral("Toolchains"), QStringLiteral("x.org"), QStringLiteral("Http")));
            proxy.setFindText(QStringLiteral("clang"));
            QCOMPARE(shown(proxy), QStringList{});
            // Leaves the new node matched and in view, so the next round removes a node that the
            // filter has just dealt with.
            proxy.setFindText(QStringLiteral("toolchains"));
        }
        // Clearing happens with a filter in force. The search after it must find the new heading
        // alone, since Item holds no "fresh" in any of its lines.
        m.clear();
        const QModelIndex model = m.addModel(QStringLiteral("Fresh"));
        m.addItemNode(QStringLiteral("Item"), model,
                      item(QStringLiteral("Item"), QStringLiteral("a"), QStringLiteral("Http")));
        proxy.setFindText(QStringLiteral("fresh"));
        QCOMPARE(shown(proxy), QStringList{"Fresh"});
    }

    void manyEditsKeepTheCacheRight()
    {
        NotebookModel m;
        fill(m);
        NotebookFilterModel proxy;
        proxy.setSourceModel(&m);
        const QModelIndex mail = find(m, QStringLiteral("Mail"));
        // Every change leaves a stale entry behind; enough of them make the cache start again.
        for (int i = 0; i < 3000; ++i) {
            m.setDetailList(mail, item(QStringLiteral("Mail"), QStringLiteral("jo@example.org"),
                                       QStringLiteral("Email"), {QStringLiteral("round %1").arg(i)}));
            // Only Mail ever holds the word "round", so the count is 1 in each pass if the newest
            // comment is used, and 0 if an earlier one is.
            proxy.setFindText(QStringLiteral("round %1").arg(i));
            QCOMPARE(proxy.matchCount(), 1);
        }
        proxy.setFindText(QStringLiteral("round 2999"));
        QCOMPARE(shown(proxy), (QStringList{"Web", "Web/Mail"}));
        // The last comment is "round 2999", which does not contain 17. A match here would mean
        // that text from an earlier pass had survived.
        proxy.setFindText(QStringLiteral("round 17"));
        QCOMPARE(proxy.matchCount(), 0);
    }

    // Large enough to be folded on several threads; two filters over one notebook take turns with
    // the slot each node keeps for them.
    void aLargeNotebookIsFoldedOnceAndAlike()
    {
        NotebookModel m;
        constexpr int Items = 60'000;
        for (int g = 0; g < 3; ++g) {
            const QModelIndex model = m.addModel(QStringLiteral("Group %1").arg(g));
            // Stepping by 3 deals the items out in turn, so item i lands in group i % 3 at row i /
            // 3. Item 7, for example, is row 2 of group 1. The index lookups further down rely on
            // this layout.
            for (int i = g; i < Items; i += 3) {
                const QString title = QStringLiteral("Item %1").arg(i);
                QStringList comments{QStringLiteral("plain")};
                if (i % 7 == 0)
                    comments << QStringLiteral("Marked Café");
                m.addItemNode(
                    title, model,
                    item(title, QStringLiteral("host%1.org").arg(i), QStringLiteral("Http"), comments));
            }
        }
        NotebookFilterModel first, second;
        first.setSourceModel(&m);
        second.setSourceModel(&m);
        // Counts the multiples of 7 from 0 up to Items - 1, rounding up because item 0 is one of
        // them: 60006 / 7 gives 8572.
        const int marked = (Items + 6) / 7;
        first.setFindText(QStringLiteral("cafe marked"));
        second.setFindText(QStringLiteral("item 4"));
        QCOMPARE(first.matchCount(), marked);
        // "item 4": every title holding a 4.
        int expectedFours = 0;
        // The address of an item holds the same digits but not the word "item", so only titles can
        // match both words, and counting the numbers with a 4 gives the expected total.
        for (int i = 0; i < Items; ++i)
            expectedFours += QString::number(i).contains(u'4');
        QCOMPARE(second.matchCount(), expectedFours);
        // The picks cover the combinations: 0 and 7 match only the first filter, 40001 only the
        // second, 14 both, and 8 neither. 59997 is the last multiple of 7 and 59999 the last item.
        for (int i : {0, 7, 8, 14, 40'001, 59'997, 59'999}) {
            const QModelIndex node = m.index(i / 3, 0, m.index(i % 3, 0));
            // Confirms that the computed row really holds item i. If the model ordered its nodes
            // differently, the two checks after this one would look at the wrong node.
            QCOMPARE(node.data().toString(), QStringLiteral("Item %1").arg(i));
            QCOMPARE(first.nodeMatches(node), i % 7 == 0);
            QCOMPARE(second.nodeMatches(node), QString::number(i).contains(u'4'));
        }
        // In group 0 the item at row r is 3 * r, which is a multiple of 7 only when r is. That
        // leaves every seventh of 20000 rows, counted from row 0: 20006 / 7 gives 2858.
        QCOMPARE(first.rowCount(first.mapFromSource(m.index(0, 0))), (Items / 3 + 6) / 7);
        // An edit and a removal reach both.
        const QModelIndex seven = m.index(7 / 3, 0, m.index(7 % 3, 0));
        // The new detail list leaves the comments at their blank default, so Item 7 loses its
        // "Marked Café" line.
        m.setDetailList(seven,
                        item(QStringLiteral("Item 7"), QStringLiteral("x.org"), QStringLiteral("Http")));
        // Removes Item 0, the first row of the first group, which was marked as well. Together
        // with the edit of Item 7 this explains the 2 taken off the count.
        m.removeNode(m.index(0, 0, m.index(0, 0)));
        first.setFindText(QStringLiteral("marked"));
        QCOMPARE(first.matchCount(), marked - 2);
        // Neither 0 nor 7 contains a 4, so the second filter keeps its total, and its words are
        // not set again before the check.
        QCOMPARE(second.matchCount(), expectedFours);
    }

    void nodesAddedOrEditedUnderAFilterStayUntilTheWordsChange()
    {
        NotebookModel m;
        fill(m);
        NotebookFilterModel proxy;
        proxy.setSourceModel(&m);
        // With dynamic filtering off, the proxy does not drop rows when their data changes. The
        // rest of the test depends on this, since a renamed node must not vanish from view while
        // its new text fails the filter.
        proxy.setDynamicSortFilter(false);
        proxy.setFindText(QStringLiteral("python"));
        const QModelIndex python = find(m, QStringLiteral("Python docs"));
        m.addItemNode(QStringLiteral("Unrelated"), python,
                      item(QStringLiteral("Unrelated"), QStringLiteral("u.org"), QStringLiteral("Http")));
        // None of the new node's lines contains "python", yet it has to be visible right after it
        // is added.
        QVERIFY(shown(proxy).contains("Web/Python docs/Unrelated"));
        // Edit: the title changes and the group sorts; the node stays in view.
        m.setNodeText(python, QStringLiteral("Snakes"));
        m.setDetailList(python,
                        item(QStringLiteral("Snakes"), QStringLiteral("s.org"), QStringLiteral("Http")));
        QVERIFY(shown(proxy).contains("Web/Snakes"));
        QCOMPARE(proxy.matchCount(), 1); // only Library still holds the word
        // The trailing blank gives a different text with the same word in it, and the filter is
        // applied afresh. Unrelated now disappears, while Snakes remains because Library below it
        // still matches.
        proxy.setFindText(QStringLiteral("python "));
        QCOMPARE(shown(proxy), (QStringList{"Web", "Web/Snakes", "Web/Snakes/Library"}));
    }

    // Deep chains: a match far down keeps every node on the way to it, and nothing else; narrowing
    // the words, widening them again and moving the match keep that true.
    void deepChainsKeepTheWayToAMatch()
    {
        NotebookModel m;
        const QModelIndex top = m.addModel(QStringLiteral("Top"));
        // Two chains of 60 nodes hang side by side under Top. Only the a chain has the needle, at
        // depth 55, so the b chain and the nodes a56 to a59 below the match must stay hidden.
        QModelIndex a = top, b = top;
        for (int depth = 0; depth < 60; ++depth) {
            const QString ta = depth == 55 ? QStringLiteral("needle here") : QStringLiteral("a%1").arg(depth);
            a = m.addItemNode(ta, a, item(ta, QStringLiteral("a.org"), QStringLiteral("Http")));
            const QString tb = QStringLiteral("b%1").arg(depth);
            b = m.addItemNode(tb, b, item(tb, QStringLiteral("b.org"), QStringLiteral("Http")));
        }
        NotebookFilterModel proxy;
        proxy.setSourceModel(&m);
        proxy.setRecursiveFilteringEnabled(true); // as a window sets it: the filter keeps its own rule
        proxy.setDynamicSortFilter(false);
        // Builds the expected listing: Top plus the nodes at depths 0 to 55, which makes 57 paths,
        // each one step longer than the one before.
        QStringList path{QStringLiteral("Top")};
        QString at = QStringLiteral("Top");
        for (int depth = 0; depth <= 55; ++depth) {
            at += u'/' + (depth == 55 ? QStringLiteral("needle here") : QStringLiteral("a%1").arg(depth));
            path << at;
        }
        // The words grow narrower up to "needle he", and the final "nee" widens them again. Even
        // "n" matches just one node, because no other title, address or kind here contains that
        // letter.
        for (const char *words : {"n", "nee", "needle", "needle he", "nee"}) {
            proxy.setFindText(QLatin1String(words));
            QCOMPARE(shown(proxy), path);
            QCOMPARE(proxy.matchCount(), 1);
        }
        proxy.setFindText(QStringLiteral("b59"));
        // The match moves to the end of the other chain: Top plus b0 to b59 makes 61 nodes, and
        // nothing of the first chain may be left over.
        QCOMPARE(shown(proxy).size(), 61);
        proxy.setFindText(QStringLiteral("zzz"));
        QVERIFY(shown(proxy).isEmpty());
    }

    // What a view holds on to is enough to save its expansion without visiting every inner node.
    void heldIndexesHoldTheExpansion()
    {
        NotebookModel m;
        fill(m);
        NotebookFilterModel proxy;
        proxy.setSourceModel(&m);
        // The persistent indexes are what makes the proxy hold these two nodes, so both variables
        // must still be alive when heldIndexes() is called.
        QPersistentModelIndex web = proxy.mapFromSource(find(m, QStringLiteral("Web")));
        QPersistentModelIndex python = proxy.mapFromSource(find(m, QStringLiteral("Python docs")));
        const QModelIndexList held = proxy.heldIndexes();
        QVERIFY(held.contains(web));
        QVERIFY(held.contains(python));
        // The exact size matters as much as the contents: Tools, Library and the other nodes have
        // no persistent index and must not be reported.
        QCOMPARE(held.size(), 2);
    }

    void noDragAndDropWhileFiltering()
    {
        NotebookModel m;
        fill(m);
        NotebookFilterModel proxy;
        proxy.setSourceModel(&m);
        const QModelIndex first = proxy.index(0, 0);
        QVERIFY(proxy.flags(first).testFlag(Qt::ItemIsDragEnabled));
        // The invalid index stands for the top level, where a drop would land between the
        // headings, so its flags are checked separately from those of a node.
        QVERIFY(proxy.flags({}).testFlag(Qt::ItemIsDropEnabled));
        proxy.setFindText(QStringLiteral("web"));
        // The index is fetched again after each change of the words, because a plain model index
        // should not be kept across a change in the proxy's rows. Editing stays possible under a
        // filter; only dragging and dropping are switched off.
        QVERIFY(!proxy.flags(proxy.index(0, 0)).testFlag(Qt::ItemIsDragEnabled));
        QVERIFY(!proxy.flags(proxy.index(0, 0)).testFlag(Qt::ItemIsDropEnabled));
        QVERIFY(!proxy.flags({}).testFlag(Qt::ItemIsDropEnabled));
        QVERIFY(proxy.flags(proxy.index(0, 0)).testFlag(Qt::ItemIsEditable));
        proxy.setFindText(QString());
        QVERIFY(proxy.flags(proxy.index(0, 0)).testFlag(Qt::ItemIsDragEnabled));
    }

    // Runs the same sequence of changes with dynamic filtering on and off, since the proxy handles
    // changed rows differently in the two modes.
    void proxyStaysConsistentWhileTheNotebookChanges_data()
    {
        QTest::addColumn<bool>("dynamic");
        QTest::newRow("dynamic") << true;
        QTest::newRow("static") << false;
    }
    void proxyStaysConsistentWhileTheNotebookChanges()
    {
        QFETCH(bool, dynamic);
        NotebookModel m;
        fill(m);
        NotebookFilterModel proxy;
        proxy.setDynamicSortFilter(dynamic);
        proxy.setSourceModel(&m);
        // The tester listens to the proxy's signals and checks its structure at every change,
        // reporting trouble as a test failure. Most of this test's checking happens there and not
        // in the lines below, so the tester has to exist before the changes start.
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const char *words : {"docs", "a", "", "http", "zebra ask", "o"}) {
            // The mail edit of the first round removes the ZEBRA comment for good. By the time
            // "zebra ask" is set, no node matches it, so that round changes the notebook under an
            // empty proxy.
            proxy.setFindText(QLatin1String(words));
            const QModelIndex web = find(m, QStringLiteral("Web"));
            const QModelIndex added =
                m.addItemNode(QStringLiteral("New"), web,
                              item(QStringLiteral("New"), QStringLiteral("n.org"), QStringLiteral("Http")));
            // Renaming changes whether the node matches "docs", so the proxy may have to show or
            // hide a row for an edit and not only for an insertion.
            m.setNodeText(added, QStringLiteral("Aardvark docs"));
            // Library goes to another heading and then back under Python docs. Returning it, and
            // removing the added node later, gives the next round the same tree to work on.
            QVERIFY(m.moveNode(find(m, QStringLiteral("Library")), find(m, QStringLiteral("Tools")),
                               NotebookModel::AttachMode::AddChild));
            QVERIFY(m.moveNode(find(m, QStringLiteral("Library")), find(m, QStringLiteral("Python docs")),
                               NotebookModel::AttachMode::AddChild));
            m.setDetailList(find(m, QStringLiteral("Mail")),
                            item(QStringLiteral("Mail"), QStringLiteral("o@o.org"), QStringLiteral("Email")));
            m.removeNode(find(m, QStringLiteral("Aardvark docs")));
            m.sortChildren({}, true);
        }
        // The whole notebook is emptied and refilled while "o" is still the filter. The last
        // listing then shows that the proxy follows the new nodes.
        m.clear();
        fill(m);
        proxy.setFindText(QStringLiteral("library"));
        QCOMPARE(shown(proxy), (QStringList{"Web", "Web/Python docs", "Web/Python docs/Library"}));
    }

private:
    // The fixture's full listing, for the "blank" row.
    static NotebookModel &filled()
    {
        // Static, so the notebook is built on first use and kept for the rest of the run. It must
        // stay unchanged, because it is filled only while it has no rows.
        static NotebookModel m;
        if (m.rowCount() == 0)
            fill(m);
        return m;
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc file included below is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestNotebookFilter)
#include "tst_notebookfilter.moc"
