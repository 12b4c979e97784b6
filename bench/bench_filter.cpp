// bench_filter: times the find filter on the wide 100k notebook, one keystroke at a time, against a plain
// linear scan of the same strings; prints ROW and TARGET lines for the table.
#include "BenchNotebooks.h"
#include "DuplicateIndex.h"
#include "NotebookFilterModel.h"
#include "NotebookModel.h"
#include "NotebookQuery.h"
#include "TMainForm.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>

using namespace bench;

namespace {

constexpr int Items = 100'000;
constexpr int Rounds = 3;

// What a user types: prefixes of a word taken from the notebook, then a second word that narrows
// it, a word with an accent, and one that matches nothing.
// A node about half way through the tree in tree order, whatever the shape.
const NotebookNode *sampleNode(const NotebookNode *root)
{
    std::vector<const NotebookNode *> pending{root};
    for (int seen = 0; !pending.empty();) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        if (node->hasParent() && ++seen == Items / 2)
            return node;
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
    return root->child(0)->child(0);
}

QStringList keystrokes(const NotebookNode *root)
{
    const NotebookNode *sample = sampleNode(root);
    const QString first =
        sample->text().section(u' ', 0, 0).toLower().remove(QRegularExpression(QStringLiteral("\\W")));
    const QString second = sample->line(LineFirstComment).section(u' ', 1, 1);
    QStringList typed;
    for (const QString &query : {first + u' ' + second, QStringLiteral("café"), QStringLiteral("zzqx")}) {
        for (int i = 1; i <= query.size(); ++i)
            if (query.at(i - 1) != u' ')
                typed << query.left(i);
        typed << QString();
    }
    return typed;
}

// The simplest search that could work: every string of every node, case-insensitive, no folding.
int linearScan(const NotebookNode *root, const QString &text)
{
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return 0;
    auto holds = [&words](const QString &s) {
        for (const QString &w : words)
            if (!s.contains(w, Qt::CaseInsensitive))
                return false;
        return true;
    };
    int count = 0;
    std::vector<const NotebookNode *> pending{root};
    while (!pending.empty()) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        for (int i = 0; i < node->childCount(); ++i) {
            const NotebookNode *child = node->child(i);
            bool match = holds(child->text());
            if (!match && child->detailList())
                match = std::any_of(child->detailList()->begin(), child->detailList()->end(), holds);
            count += match;
            pending.push_back(child);
        }
    }
    return count;
}

// Every row the filter keeps, mapped as a view that expanded all of them would map it.
int keptRows(const QAbstractItemModel &model, const QModelIndex &parent = {})
{
    int n = model.rowCount(parent);
    for (int i = 0, rows = n; i < rows; ++i)
        n += keptRows(model, model.index(i, 0, parent));
    return n;
}

double maxOf(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Some models open, as a user leaves them: every tenth of the wide shape, the one of the flat shape,
// two of the deep shape.
void openSomeModels(QTreeView *view)
{
    const int models = view->model()->rowCount();
    const int step = models >= 100 ? 10 : models >= 10 ? 5 : 1;
    for (int m = 0; m < models; m += step)
        view->expand(view->model()->index(m, 0));
    QCoreApplication::processEvents();
}

// Keystrokes in two kinds: the first after an empty field (the filter starts) and the further ones.
struct Keystrokes
{
    std::vector<double> first, further, clear;
    double veryFirst = -1; // the first of all: every text is folded then
    void add(const QString &previous, const QString &text, double ms)
    {
        if (veryFirst < 0 && !text.isEmpty())
            veryFirst = ms;
        (text.isEmpty() ? clear : previous.isEmpty() ? first : further).push_back(ms);
    }
    void report(const QString &key, const QString &what) const
    {
        row(key + QStringLiteral(".veryfirst"), veryFirst, "ms",
            what + QStringLiteral(": the very first keystroke (every text folded), one"));
        row(key + QStringLiteral(".first"), median(first), "ms",
            what + QStringLiteral(": first keystroke, median"));
        row(key + QStringLiteral(".further"), median(further), "ms",
            what + QStringLiteral(": further keystrokes, median"));
        row(key + QStringLiteral(".furthermax"), maxOf(further), "ms",
            what + QStringLiteral(": further keystrokes, slowest"));
        row(key + QStringLiteral(".clear"), median(clear), "ms",
            what + QStringLiteral(": clearing the field, expansion given back"));
    }
};

// The window as it stands: field, timer, filter, expansion of the matches, count, painted tree.
void benchWindow(Shape shape)
{
    const QString name = QLatin1String(shapeName(shape));
    TMainForm form;
    form.notebook()->resetRoot(generate(shape, Items));
    const QStringList typed = keystrokes(form.notebook()->root());
    form.show();
    auto *field = form.findChild<QLineEdit *>(QStringLiteral("FindEdit"));
    auto *timer = form.findChild<QTimer *>(QStringLiteral("FindTimer"));
    auto *filter = qobject_cast<NotebookFilterModel *>(form.treeView()->model());
    if (!field || !timer || !filter) {
        std::fprintf(stderr, "the window has no find field\n");
        return;
    }
    timer->setInterval(0); // the typing pause is a choice, not work
    openSomeModels(form.treeView());
    Keystrokes k;
    QString previous;
    for (int round = 0; round < Rounds; ++round) {
        for (const QString &text : typed) {
            const double start = nowMs();
            field->setText(text);
            while (filter->findText() != text)
                QCoreApplication::processEvents();
            form.treeView()->viewport()->repaint();
            k.add(previous, text, nowMs() - start);
            previous = text;
        }
    }
    k.report(QStringLiteral("find.window.%1").arg(name),
             QStringLiteral("find %1 100k, the window as it stands").arg(name));
    std::printf("TARGET\tfind %s 100k, window: first keystroke, median ms\t%.3f\t<=\t100\n", qPrintable(name),
                median(k.first));
    std::printf("TARGET\tfind %s 100k, window: further keystrokes, slowest ms\t%.3f\t<=\t50\n",
                qPrintable(name), maxOf(k.further));
}

// The window's find steps over the core alone, the expansion saved from the indexes the view holds
// (NotebookFilterModel::heldIndexes) instead of asking the view about every inner node.
void benchFindSequence(Shape shape)
{
    const QString name = QLatin1String(shapeName(shape));
    NotebookModel notebook;
    notebook.resetRoot(generate(shape, Items));
    const QStringList typed = keystrokes(notebook.root());
    NotebookFilterModel filter;
    filter.setRecursiveFilteringEnabled(true);
    filter.setDynamicSortFilter(false);
    filter.setSourceModel(&notebook);
    QTreeView view;
    view.setHeaderHidden(true);
    view.setUniformRowHeights(true);
    view.setModel(&filter);
    view.resize(800, 600);
    view.show();
    openSomeModels(&view);

    std::vector<QPersistentModelIndex> saved;
    QLabel count;
    auto apply = [&](const QString &text) {
        const bool filtering = !NotebookFilterModel::foldWords(text).isEmpty();
        if (!filtering) {
            if (filter.isFiltering()) {
                view.collapseAll();
                filter.setFindText(QString());
                for (const QPersistentModelIndex &i : saved)
                    if (i.isValid())
                        view.expand(filter.mapFromSource(i));
                saved.clear();
            }
            return;
        }
        if (!filter.isFiltering()) {
            for (const QModelIndex &i : filter.heldIndexes())
                if (i.column() == 0 && view.isExpanded(i))
                    saved.push_back(filter.mapToSource(i));
        }
        filter.setFindText(text);
        // Expansion of the matches in tree order, up to a few screens of rows, as the window does.
        int rows = filter.rowCount();
        std::vector<QModelIndex> pending;
        for (int r = filter.rowCount() - 1; r >= 0; --r)
            pending.push_back(filter.index(r, 0));
        while (!pending.empty() && rows < 2000) {
            const QModelIndex index = pending.back();
            pending.pop_back();
            const int children = filter.rowCount(index);
            if (children == 0)
                continue;
            view.expand(index);
            rows += children;
            for (int r = children - 1; r >= 0; --r)
                pending.push_back(filter.index(r, 0, index));
        }
        count.setText(QStringLiteral("%1 of %2").arg(filter.matchCount()).arg(notebook.nodeCount()));
    };
    // BENCH_TRACE=1: every keystroke's time on stderr.
    const bool trace = qEnvironmentVariableIsSet("BENCH_TRACE");
    Keystrokes k;
    QString previous;
    for (int round = 0; round < Rounds; ++round) {
        for (const QString &text : typed) {
            const double start = nowMs();
            apply(text);
            QCoreApplication::processEvents();
            view.viewport()->repaint();
            const double ms = nowMs() - start;
            k.add(previous, text, ms);
            if (trace)
                std::fprintf(stderr, "%s round %d [%s] %.1f ms\n", qPrintable(name), round, qPrintable(text),
                             ms);
            previous = text;
        }
    }
    const QString key = QStringLiteral("find.core.%1").arg(name);
    k.report(key, QStringLiteral("find %1 100k, the find steps over the core").arg(name));
    std::printf("TARGET\tfind %s 100k: the very first keystroke, ms\t%.3f\t<=\t100\n", qPrintable(name),
                k.veryFirst);
    std::printf("TARGET\tfind %s 100k: first keystroke, median ms\t%.3f\t<=\t100\n", qPrintable(name),
                median(k.first));
    std::printf("TARGET\tfind %s 100k: further keystrokes, slowest ms\t%.3f\t<=\t50\n", qPrintable(name),
                maxOf(k.further));
}

// Records on every item, so that dates, tags and link health have something to find: added every
// 20 minutes from 2020 on, every third opened, tags from a short list, every seventh checked (every
// eleventh of those dead, every thirteenth moved), and every fiftieth address filed again elsewhere.
void addQueryRecords(NotebookNode &root)
{
    const QStringList tags{"news", "rust", "video", "docs", "shop", "work", "home", "music", "read", "later"};
    constexpr qint64 Start = 1'577'836'800'000; // 2020-01-01
    constexpr qint64 Day = 86'400'000;
    qint64 n = 0;
    std::vector<NotebookNode *> pending{&root};
    std::vector<NotebookNode *> items;
    while (!pending.empty()) {
        NotebookNode *node = pending.back();
        pending.pop_back();
        for (int i = 0; i < node->childCount(); ++i)
            pending.push_back(node->child(i));
        if (!node->hasParent())
            continue;
        items.push_back(node);
        NodeRecord r;
        r.added = Start + n * 20 * 60'000;
        r.modified = r.added + (n % 3) * Day;
        if (n % 3 == 0)
            r.opened = r.added + (n % 30) * Day;
        r.tags = {tags[int(n % tags.size())]};
        if (n % 7 == 0) {
            r.check.lastChecked = r.added + 40 * Day;
            r.check.outcome = n % 11 == 0   ? CheckHistory::Outcome::Failed
                              : n % 13 == 0 ? CheckHistory::Outcome::Moved
                                            : CheckHistory::Outcome::Ok;
            if (r.check.outcome == CheckHistory::Outcome::Failed) {
                r.check.firstFailure = r.added;
                r.check.failuresInRow = 3;
            }
        }
        node->setRecord(r);
        ++n;
    }
    for (size_t i = 50; i < items.size(); i += 50) {
        auto lines = items[i]->detailList();
        (*lines)[LineAddress] = items[i - 25]->line(LineAddress);
        items[i]->setDetailList(std::move(lines));
    }
}

// Every term form of the find field's language over the core, as benchFindSequence takes plain words:
// each query pasted whole into an empty field (a first keystroke), then typed a character at a time
// (a first keystroke, then further ones; a prefix that is not a query leaves the result as it was).
void benchTermForms(Shape shape)
{
    const QString name = QLatin1String(shapeName(shape));
    auto root = generate(shape, Items);
    addQueryRecords(*root);
    NotebookModel notebook;
    notebook.resetRoot(std::move(root));
    const NotebookNode *sample = sampleNode(notebook.root());
    const QString first =
        sample->text().section(u' ', 0, 0).toLower().remove(QRegularExpression(QStringLiteral("\\W")));
    const QString second = sample->line(LineFirstComment).section(u' ', 1, 1);
    const QString host = addressHost(sample->line(LineAddress));
    const QString phrase = sample->line(LineFirstComment).section(u' ', 0, 1);
    const std::vector<std::pair<QString, QString>> forms = {
        {QStringLiteral("words"), first + u' ' + second},
        {QStringLiteral("title"), QStringLiteral("title:") + first},
        {QStringLiteral("address"), QStringLiteral("address:") + host.section(u'.', 1, 1)},
        {QStringLiteral("url"), QStringLiteral("url:") + host},
        {QStringLiteral("host"), QStringLiteral("host:") + host.section(u'.', 1)},
        {QStringLiteral("kind"), QStringLiteral("kind:ftp")},
        {QStringLiteral("note"), QStringLiteral("note:") + second},
        {QStringLiteral("tag"), QStringLiteral("#rust")},
        {QStringLiteral("keyword"), QStringLiteral("keyword:") + first},
        {QStringLiteral("phrase"), u'"' + phrase + u'"'},
        {QStringLiteral("not"), u'-' + first},
        {QStringLiteral("notterm"), first + QStringLiteral(" -kind:http")},
        {QStringLiteral("or"), first + QStringLiteral(" OR ") + second},
        {QStringLiteral("group"), u'(' + first + QStringLiteral(" OR zzqx) -kind:ftp")},
        {QStringLiteral("regex"), u'/' + first + QStringLiteral(".*html/")},
        {QStringLiteral("runaway"), QStringLiteral("/(a+)+$/")},
        {QStringLiteral("addedafter"), QStringLiteral("added:>2022-01-01")},
        {QStringLiteral("addedage"), QStringLiteral("added:<30d")},
        {QStringLiteral("opened"), QStringLiteral("opened:>2021-06")},
        {QStringLiteral("changed"), QStringLiteral("changed:2021")},
        {QStringLiteral("dead"), QStringLiteral("status:dead")},
        {QStringLiteral("unchecked"), QStringLiteral("status:unchecked")},
        {QStringLiteral("duplicate"), QStringLiteral("is:duplicate")},
    };

    DuplicateIndex duplicates(&notebook);
    NotebookFilterModel filter;
    filter.setRecursiveFilteringEnabled(true);
    filter.setDynamicSortFilter(false);
    filter.setSourceModel(&notebook);
    filter.setDuplicateIndex(&duplicates);
    QTreeView view;
    view.setHeaderHidden(true);
    view.setUniformRowHeights(true);
    view.setModel(&filter);
    view.resize(800, 600);
    view.show();
    openSomeModels(&view);
    QLabel count;
    // As the window's find field: parse; a fault keeps what is shown; a query filters, the matches
    // are expanded up to a few screens, the count is written.
    auto apply = [&](const QString &text) {
        NotebookQuery query = NotebookQuery::parse(text);
        if (!query.isValid())
            return;
        if (query.isEmpty()) {
            if (filter.isFiltering()) {
                view.collapseAll();
                filter.setFindText(QString());
                openSomeModels(&view);
            }
            return;
        }
        filter.setQuery(std::move(query));
        int rows = filter.rowCount();
        std::vector<QModelIndex> pending;
        for (int r = filter.rowCount() - 1; r >= 0; --r)
            pending.push_back(filter.index(r, 0));
        while (!pending.empty() && rows < 2000) {
            const QModelIndex index = pending.back();
            pending.pop_back();
            const int children = filter.rowCount(index);
            if (children == 0)
                continue;
            view.expand(index);
            rows += children;
            for (int r = children - 1; r >= 0; --r)
                pending.push_back(filter.index(r, 0, index));
        }
        count.setText(QStringLiteral("%1 of %2").arg(filter.matchCount()).arg(notebook.nodeCount()));
    };
    auto timed = [&](const QString &text) {
        const double start = nowMs();
        apply(text);
        QCoreApplication::processEvents();
        view.viewport()->repaint();
        return nowMs() - start;
    };
    // The duplicate index is made at the first question, once per notebook: a row of its own.
    const double index = medianMs(1, [&] { duplicates.groupCount(); });
    row(QStringLiteral("find.terms.%1.duplicateindex").arg(name), index, "ms",
        QStringLiteral("find %1 100k: the duplicate index made for a first is:duplicate").arg(name));

    const bool trace = qEnvironmentVariableIsSet("BENCH_TRACE");
    double slowestFirst = 0, slowestFurther = 0;
    QString slowestFirstForm, slowestFurtherForm;
    for (const auto &[form, text] : forms) {
        std::vector<double> pasted, further;
        double typedFirst = 0;
        for (int round = 0; round < 2; ++round) {
            pasted.push_back(timed(text));
            timed(QString());
            for (int i = 1; i <= text.size(); ++i) {
                const double ms = timed(text.left(i));
                if (i == 1)
                    typedFirst = std::max(typedFirst, ms);
                else
                    further.push_back(ms);
                if (trace)
                    std::fprintf(stderr, "%s [%s] %.1f ms\n", qPrintable(name), qPrintable(text.left(i)), ms);
            }
            timed(QString());
        }
        const double firstMs = std::max(median(pasted), typedFirst);
        const double furtherMs = maxOf(further);
        const QString key = QStringLiteral("find.terms.%1.%2").arg(name, form);
        row(key + QStringLiteral(".first"), firstMs, "ms",
            QStringLiteral("find %1 100k, %2: first keystroke (query pasted whole, median; or its first "
                           "letter)")
                .arg(name, text));
        row(key + QStringLiteral(".furthermax"), furtherMs, "ms",
            QStringLiteral("find %1 100k, %2: further keystrokes, slowest").arg(name, text));
        if (firstMs > slowestFirst) {
            slowestFirst = firstMs;
            slowestFirstForm = form;
        }
        if (furtherMs > slowestFurther) {
            slowestFurther = furtherMs;
            slowestFurtherForm = form;
        }
    }
    std::printf(
        "TARGET\tfind %s 100k, every term form: first keystroke, slowest form (%s) ms\t%.3f\t<=\t100\n",
        qPrintable(name), qPrintable(slowestFirstForm), slowestFirst);
    std::printf(
        "TARGET\tfind %s 100k, every term form: further keystrokes, slowest form (%s) ms\t%.3f\t<=\t50\n",
        qPrintable(name), qPrintable(slowestFurtherForm), slowestFurther);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);

    std::unique_ptr<NotebookNode> generated = generate(Shape::Wide, Items);
    const QStringList typed = keystrokes(generated.get());

    // The proxy alone.
    NotebookModel notebook;
    notebook.resetRoot(std::move(generated));
    const NotebookNode *root = notebook.root();
    NotebookFilterModel proxy;
    proxy.setDynamicSortFilter(false);
    proxy.setSourceModel(&notebook);

    double start = nowMs();
    proxy.setFindText(typed.first());
    proxy.matchCount();
    const double cold = nowMs() - start;

    std::vector<double> proxyTimes, scanTimes;
    long checksum = 0;
    for (int round = 0; round < Rounds; ++round) {
        for (const QString &text : typed) {
            if (text.isEmpty()) {
                proxy.setFindText(text);
                continue;
            }
            start = nowMs();
            proxy.setFindText(text);
            checksum += proxy.matchCount() + keptRows(proxy);
            proxyTimes.push_back(nowMs() - start);

            start = nowMs();
            checksum += linearScan(root, text);
            scanTimes.push_back(nowMs() - start);
        }
    }

    const double proxyMs = median(proxyTimes);
    const double scanMs = median(scanTimes);
    row(QStringLiteral("find.cold.wide.100000"), cold, "ms",
        QStringLiteral("find wide 100k: first keystroke, texts folded"));
    row(QStringLiteral("find.proxy.wide.100000"), proxyMs, "ms",
        QStringLiteral("find wide 100k: filter per keystroke (count, every kept row)"));
    row(QStringLiteral("find.scan.wide.100000"), scanMs, "ms",
        QStringLiteral("find wide 100k: plain linear scan of the same strings"));
    row(QStringLiteral("find.ratio.wide.100000"), scanMs > 0 ? proxyMs / scanMs : 0, "x",
        QStringLiteral("find wide 100k: filter / plain linear scan"));
    std::printf("TARGET\tfind wide 100k: filter per keystroke, median ms\t%.3f\t<=\t100\n", proxyMs);
    // The cached folding should keep the filter, with every kept row mapped, near one naive pass.
    std::printf("TARGET\tfind wide 100k: filter / plain linear scan\t%.3f\t<=\t2\n",
                scanMs > 0 ? proxyMs / scanMs : 0);
    // BENCH_FIND_SHAPES=flat,deep50 runs only those (for profiling one of them).
    const QString only = qEnvironmentVariable("BENCH_FIND_SHAPES");
    for (Shape shape : {Shape::Wide, Shape::Flat, Shape::Deep50}) {
        if (!only.isEmpty() && !only.split(u',').contains(QLatin1String(shapeName(shape))))
            continue;
        if (!qEnvironmentVariableIsSet("BENCH_TERMS_ONLY")) {
            benchWindow(shape);
            benchFindSequence(shape);
        }
        benchTermForms(shape);
    }
    std::printf("keystrokes: %lld per round, %d rounds; checksum %ld\n", qlonglong(typed.size()), Rounds,
                checksum);
    return 0;
}
