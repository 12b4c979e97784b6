// LinkCheckWindow: the link check's table, filter, progress and actions.
#include "LinkCheckWindow.h"

#include "Dialogs.h"
#include "LinkCheckSettings.h"
#include "LinkReport.h"
#include "NotebookModel.h"
#include "WindowPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Checks the links of a notebook, or of one branch, and shows the results in a sorted, filtered
// table with actions for the selected rows. start hands a snapshot of the items to the checker,
// whose results the table model reads in place; m_copies runs beside them with one archive slot
// per result, so one row number serves both. View rows are reordered and hidden by the filter
// model, so the actions go through selectedResultRows to reach the results. Changes to items leave
// as signals for the receiver to carry out. This map lets existing find the window of a model.
QHash<const NotebookModel *, LinkCheckWindow *> &openWindows()
{
    static QHash<const NotebookModel *, LinkCheckWindow *> windows;
    return windows;
}

QString staleSuffix(LinkStaleness staleness)
{
    switch (staleness) {
    case LinkStaleness::Fresh:
        return {};
    case LinkStaleness::Changed:
        return LinkCheckWindow::tr(" (item changed since)");
    case LinkStaleness::Deleted:
        return LinkCheckWindow::tr(" (item deleted since)");
    }
    // Reached only with a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new enumerator lacks its text.
    return {};
}

// The network's reason below the status, in the words of the reports' labels as translated.
QString detailText(const LinkDetail &detail)
{
    // The source text itself is the translation key, looked up in the LinkDetail context while
    // running. An empty one means there is no wording for this kind, and the lookup is skipped.
    const char *source = linkDetailSource(detail.kind);
    return fillLinkDetail(*source ? QCoreApplication::translate("LinkDetail", source) : QString(),
                          detail.args);
}

// The code column: the first redirect's code beside the final one when the address was redirected.
QString codeText(const LinkCheckResult &r)
{
    if (!r.httpCode)
        return {};
    // A redirect answered with 301 that ends in 200 reads "301 → 200". Without a recorded redirect
    // code the final code stands alone, and a final code of 0 has already given an empty cell
    // above.
    if (r.redirects > 0 && r.redirectCode)
        return QStringLiteral("%1 \u2192 %2").arg(r.redirectCode).arg(r.httpCode);
    return QString::number(r.httpCode);
}

// A day as the notebook keeps it in a comment line and the results show it: 2024-05-31 (UTC).
QString dayText(qint64 ms)
{
    // UTC makes the day independent of the machine's time zone: 23:30 UTC on 31 May stays
    // 2024-05-31 for a user two hours ahead, whose own calendar already says 1 June.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).date().toString(Qt::ISODate);
}

// The archive column: the copy's day and address, or what the archive answered.
QString copyText(const ArchiveResult &copy)
{
    switch (copy.outcome) {
    case ArchiveResult::Outcome::Waiting:
        return LinkCheckWindow::tr("Asking the archive...");
    case ArchiveResult::Outcome::Found:
        // Both values go into one arg call, which fills the markers in a single pass. With two
        // chained calls, a percent sign followed by a digit inside an inserted text could be taken
        // for a marker.
        return LinkCheckWindow::tr("%1: %2").arg(dayText(copy.copiedAt), copy.copy.toString());
    case ArchiveResult::Outcome::Saved:
        // A page can be saved without an address for its copy; the general outcome text then
        // replaces a "Saved:" with nothing after it.
        return copy.copy.isEmpty() ? archiveOutcomeText(copy.outcome)
                                   : LinkCheckWindow::tr("Saved: %1").arg(copy.copy.toString());
    default:
        return archiveOutcomeText(copy.outcome);
    }
}

} // namespace

// Stores the two pointers and reads through them whenever the view asks for data, so the checker
// and the vector must stay where they are while the table is in use.
LinkCheckTableModel::LinkCheckTableModel(const LinkChecker *checker,
                                         const std::vector<std::optional<ArchiveResult>> *copies,
                                         QObject *parent)
    : QAbstractTableModel(parent)
    , m_checker(checker)
    , m_copies(copies)
{}

// Reports m_rows, the count last announced to the views, and not the checker's present size: the
// two may differ while start is replacing the results. A valid parent has no rows, as a table has
// no tree below its cells.
int LinkCheckTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int LinkCheckTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LinkCheckTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const LinkCheckResult &r = m_checker->results()[size_t(index.row())];
    // Points into the optional without copying it. The pointer is null when the row has no slot or
    // the slot is empty, meaning the archive has not been asked about this row.
    const ArchiveResult *copy = size_t(index.row()) < m_copies->size() && (*m_copies)[size_t(index.row())]
                                    ? &*(*m_copies)[size_t(index.row())]
                                    : nullptr;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ItemColumn:
            return r.target.path;
        case AddressColumn:
            return r.target.address;
        case StatusColumn:
            return linkStatusText(r.status) + staleSuffix(r.staleness);
        case HealthColumn:
            // Health is worked out from the result and the rules on each request and not stored,
            // so a row needs no more than a redraw when its result changes.
            return linkHealthText(LinkChecker::healthOf(r, m_rules));
        case CodeColumn:
            return codeText(r);
        case FinalColumn:
            return r.finalUrl;
        case ArchiveColumn:
            return copy ? copyText(*copy) : QString();
        default:
            return {};
        }
    case Qt::ToolTipRole:
        // The whole status, also where the column cuts it, and the network's reason below it.
        if (index.column() == StatusColumn) {
            const QString detail = detailText(r.detail);
            return detail.isEmpty()
                       ? linkStatusText(r.status) + staleSuffix(r.staleness)
                       : linkStatusText(r.status) + staleSuffix(r.staleness) + QLatin1Char('\n') + detail;
        }
        if (index.column() == AddressColumn && !r.target.url.isEmpty())
            return r.target.url;
        if (index.column() == HealthColumn) {
            // Prefers the history as this check leaves it; where the check adds nothing, the
            // history the target came with is used.
            const CheckHistory history = LinkChecker::historyAfter(r).value_or(r.target.history);
            // tr puts the count in place of %n and leaves %1 for the day, so three failures read
            // "Failed 3 times in a row since 2024-05-31". A single failure has its own sentence.
            if (history.outcome == CheckHistory::Outcome::Failed)
                return (history.failuresInRow == 1
                            ? tr("Failed once since %1")
                            : tr("Failed %n times in a row since %1", nullptr, int(history.failuresInRow)))
                    .arg(dayText(history.firstFailure));
            return {};
        }
        if (index.column() == ArchiveColumn && copy && !copy->detail.isEmpty())
            return copyText(*copy) + QLatin1Char('\n') + detailText(copy->detail);
        return {};
    case Qt::ForegroundRole:
        // Grey, with the italics below, marks a result whose item has changed or gone since the
        // check; changing an address and deleting skip such rows.
        if (r.staleness != LinkStaleness::Fresh)
            return QColor(Qt::gray);
        return {};
    case Qt::FontRole:
        if (r.staleness != LinkStaleness::Fresh) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    case StatusRole:
        return int(r.status);
    case StaleRole:
        return int(r.staleness);
    // Read through the filter model, this still gives the row in the checker's results, which is
    // how a sorted and filtered view row is traced back.
    case ResultRowRole:
        return index.row();
    case HealthRole:
        return int(LinkChecker::healthOf(r, m_rules));
    default:
        return {};
    }
}

QVariant LinkCheckTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ItemColumn:
        return tr("Item");
    case AddressColumn:
        return tr("Address");
    case StatusColumn:
        return tr("Status");
    case HealthColumn:
        return tr("Health");
    case CodeColumn:
        return tr("Code");
    case FinalColumn:
        return tr("Final address");
    case ArchiveColumn:
        return tr("Archived copy");
    default:
        return {};
    }
}

// Must be paired with endReload. With m_rows at 0 in between, data returns nothing and rowChanged
// stays silent, so the results can be replaced without the view reading half of them.
void LinkCheckTableModel::beginReload()
{
    beginResetModel();
    m_rows = 0;
}

// Takes the new count from the checker, so the checker's results and the window's archive slots
// have to be in place before this call.
void LinkCheckTableModel::endReload()
{
    m_rows = int(m_checker->results().size());
    endResetModel();
}

void LinkCheckTableModel::rowChanged(int row)
{
    // The signal spans the whole row because one result feeds several columns. A row reported
    // during a reload is dropped here; the end of the reset makes the view read it anyway.
    if (row < m_rows)
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void LinkCheckFilterModel::setStatusFilter(int filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    // Runs the row filter again for the rows. The early return above spares that work when the
    // same entry is set twice.
    invalidateRowsFilter();
}

bool LinkCheckFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_filter == AllStatuses)
        return true;
    // One number holds three sorts of filter. A health is stored as HealthFilter minus its number:
    // for health 2 the filter is HealthFilter - 2, and a row of health 2 gives the same value
    // here. ProblemsOnly and the plain statuses must therefore stay above HealthFilter.
    if (m_filter <= HealthFilter)
        return HealthFilter - sourceModel()
                                  ->index(sourceRow, 0, sourceParent)
                                  .data(LinkCheckTableModel::HealthRole)
                                  .toInt() ==
               m_filter;
    // Column 0 will do, as the model answers StatusRole and HealthRole alike for each column.
    const auto status = LinkStatus(
        sourceModel()->index(sourceRow, 0, sourceParent).data(LinkCheckTableModel::StatusRole).toInt());
    if (m_filter == ProblemsOnly)
        return isProblemLinkStatus(status);
    return int(status) == m_filter;
}

LinkCheckWindow::LinkCheckWindow(NotebookModel *model, const QModelIndex &root, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
    , m_root(root)
{
    setObjectName(QStringLiteral("LinkCheckWindow"));
    setModal(false);
    setWindowTitle(tr("Check Links"));
    // There is one entry per model, and a second window on the same model would take it over, so
    // ask existing before making a window.
    openWindows().insert(model, this);
    m_checker.watch(model);
    m_rules = LinkCheckSettings::healthRules();
    WebArchive::Options archive;
    archive.base = LinkCheckSettings::archiveBase();
    m_archive.setOptions(archive);
    // Has to stay between its neighbours: it passes the rules read above to the table, and it
    // creates m_table, the receiver of a connection below.
    buildWindow();
    connect(&m_archive, &WebArchive::resultChanged, this, &LinkCheckWindow::archiveAnswered);
    connect(&m_archive, &WebArchive::finished, this, &LinkCheckWindow::archiveFinished);

    connect(&m_checker, &LinkChecker::resultChanged, m_table, &LinkCheckTableModel::rowChanged);
    // Staleness also decides which actions may touch a row, so the buttons are worked out again
    // along with the redraw.
    connect(&m_checker, &LinkChecker::stalenessChanged, this, [this](int row) {
        m_table->rowChanged(row);
        updateActions();
    });
    connect(&m_checker, &LinkChecker::progressChanged, this, &LinkCheckWindow::updateProgress);
    connect(&m_checker, &LinkChecker::finished, this, &LinkCheckWindow::checkFinished);
    updateActions();
}

// The entry must go with the window; otherwise existing would hand out a pointer to a destroyed
// window.
LinkCheckWindow::~LinkCheckWindow()
{
    openWindows().remove(m_model);
}

// Gives nullptr for a model without a window, and adds no entry by asking.
LinkCheckWindow *LinkCheckWindow::existing(const NotebookModel *model)
{
    return openWindows().value(model);
}

// Works in three stages: create the widgets with their starting values, lay them out, connect
// them. Since the connections come last, setting the starting values runs none of the handlers, so
// the stored settings are not written back merely by opening the window.
void LinkCheckWindow::buildWindow()
{
    m_summary = new QLabel(tr("Press Check to check the addresses."), this);
    m_summary->setObjectName(QStringLiteral("Summary"));
    // A long summary is cut rather than widening the window past the screen.
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_statusFilter = new QComboBox(this);
    m_statusFilter->setObjectName(QStringLiteral("StatusFilter"));
    m_statusFilter->addItem(tr("All"), LinkCheckFilterModel::AllStatuses);
    m_statusFilter->addItem(tr("Problems only"), LinkCheckFilterModel::ProblemsOnly);
    // These entries hold HealthFilter minus the health's number, which keeps them apart from the
    // status entries that follow, whose data is the status number itself.
    for (const LinkHealth h :
         {LinkHealth::Dead, LinkHealth::Failing, LinkHealth::Moved, LinkHealth::Ok, LinkHealth::Unchecked})
        m_statusFilter->addItem(tr("Health: %1").arg(linkHealthText(h)),
                                LinkCheckFilterModel::HealthFilter - int(h));
    // Relies on the statuses from Ok up to LinkStatusCount having consecutive numbers; a new one
    // among them gets its entry without a change here.
    for (int s = int(LinkStatus::Ok); s < LinkStatusCount; ++s)
        m_statusFilter->addItem(linkStatusText(LinkStatus(s)), s);
    auto *show = new QLabel(tr("S&how:"), this);
    show->setBuddy(m_statusFilter);

    // The model gets the address of m_copies, so start may refill that vector but the member
    // itself must remain the one in use.
    m_table = new LinkCheckTableModel(&m_checker, &m_copies, this);
    m_table->setHealthRules(m_rules);
    m_filter = new LinkCheckFilterModel(this);
    m_filter->setSourceModel(m_table);
    // Rows compare by the text shown, codes included: "200" sorts before "301 → 200".
    m_filter->setSortRole(Qt::DisplayRole);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("Results"));
    m_view->setModel(m_filter);
    m_view->setSortingEnabled(true);
    // Column -1 means unsorted, which keeps the order of the check until a header is clicked. It
    // must follow setSortingEnabled, which sorts at once by the header's current column.
    m_view->sortByColumn(-1, Qt::AscendingOrder);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setColumnWidth(LinkCheckTableModel::ItemColumn, 220);
    m_view->setColumnWidth(LinkCheckTableModel::AddressColumn, 220);
    m_view->setColumnWidth(LinkCheckTableModel::StatusColumn, 120);
    m_view->setColumnWidth(LinkCheckTableModel::HealthColumn, 80);
    m_view->setColumnWidth(LinkCheckTableModel::CodeColumn, 50);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setFormat(tr("%v of %m"));
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));

    m_useNewAddress = new QPushButton(tr("Use &New Address"), this);
    m_useNewAddress->setObjectName(QStringLiteral("UseNewAddressButton"));
    m_useNewAddress->setToolTip(tr("Replace the address of the selected moved items by their final one"));
    m_deleteItems = new QPushButton(tr("&Delete Items"), this);
    m_deleteItems->setObjectName(QStringLiteral("DeleteItemsButton"));
    m_saveReport = new QPushButton(tr("&Save Report..."), this);
    m_saveReport->setObjectName(QStringLiteral("SaveReportButton"));
    m_checkAgain = new QPushButton(tr("&Check"), this);
    m_checkAgain->setObjectName(QStringLiteral("CheckAgainButton"));
    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    m_findCopy = new QPushButton(tr("Find &Archived Copy"), this);
    m_findCopy->setObjectName(QStringLiteral("FindArchivedCopyButton"));
    m_findCopy->setToolTip(
        tr("Ask the web archive for a copy of each selected broken link, as it was when it was added"));
    m_useCopy = new QPushButton(tr("&Use Archived Copy"), this);
    m_useCopy->setObjectName(QStringLiteral("UseArchivedCopyButton"));
    m_useCopy->setToolTip(tr("Replace the address of the selected items by their archived copy's, keeping "
                             "the old one as a comment"));
    m_openCopy = new QPushButton(tr("&Open Archived Copy"), this);
    m_openCopy->setObjectName(QStringLiteral("OpenArchivedCopyButton"));
    m_archivePage = new QPushButton(tr("Archive This &Page"), this);
    m_archivePage->setObjectName(QStringLiteral("ArchivePageButton"));
    m_archivePage->setToolTip(tr("Ask the web archive to save a copy of the selected pages now"));
    m_onlyDue = new QCheckBox(tr("Only &links not checked in the last"), this);
    m_onlyDue->setObjectName(QStringLiteral("OnlyNotCheckedLately"));
    m_onlyDue->setChecked(LinkCheckSettings::onlyNotCheckedLately());
    m_dueDays = new QSpinBox(this);
    m_dueDays->setObjectName(QStringLiteral("RecheckDays"));
    m_dueDays->setRange(1, 3650);
    m_dueDays->setValue(LinkCheckSettings::recheckDays());
    m_dueDays->setSuffix(tr(" days"));
    // QDialog gives the Return key to an autoDefault button. With that off, Return on a table row
    // reaches rowActivated without pressing a button as well.
    for (QPushButton *b : {m_cancel, m_useNewAddress, m_deleteItems, m_saveReport, m_checkAgain, close,
                           m_findCopy, m_useCopy, m_openCopy, m_archivePage})
        b->setAutoDefault(false);

    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(m_summary, 1);
    filterRow->addWidget(show);
    filterRow->addWidget(m_statusFilter);
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(m_progress, 1);
    progressRow->addWidget(m_cancel);
    progressRow->addWidget(m_onlyDue);
    progressRow->addWidget(m_dueDays);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_useNewAddress);
    buttons->addWidget(m_deleteItems);
    buttons->addWidget(m_saveReport);
    buttons->addStretch(1);
    buttons->addWidget(m_checkAgain);
    buttons->addWidget(close);
    auto *rescue = new QHBoxLayout;
    rescue->addWidget(m_findCopy);
    rescue->addWidget(m_useCopy);
    rescue->addWidget(m_openCopy);
    rescue->addWidget(m_archivePage);
    rescue->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(m_view, 1);
    layout->addLayout(progressRow);
    layout->addLayout(rescue);
    layout->addLayout(buttons);
    resize(860, 480);
    // Within the screen's available area at any scale, as the main window is.
    WindowPlacement::keepWithinAtShow(this);

    // activated is sent for a choice by the user, not for setCurrentIndex. That is how
    // m_filterChosen tells the user's pick from the switching done by start and checkFinished,
    // which stops once the user has picked.
    connect(m_statusFilter, &QComboBox::activated, this, [this] { m_filterChosen = true; });
    connect(m_statusFilter, &QComboBox::currentIndexChanged, this,
            [this] { m_filter->setStatusFilter(m_statusFilter->currentData().toInt()); });
    // A double click or Return on a row.
    connect(m_view, &QAbstractItemView::activated, this, &LinkCheckWindow::rowActivated);
    // Must come after setModel, which gives the view a new selection model; a connection to the
    // earlier one would hear nothing.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LinkCheckWindow::updateActions);
    // A selected row can gain a new address or an archived copy while it stays selected, so
    // changed data updates the buttons too.
    connect(m_filter, &QAbstractItemModel::dataChanged, this, &LinkCheckWindow::updateActions);
    connect(m_cancel, &QPushButton::clicked, this, &LinkCheckWindow::cancel);
    connect(m_checkAgain, &QPushButton::clicked, this, &LinkCheckWindow::start);
    connect(m_useNewAddress, &QPushButton::clicked, this, &LinkCheckWindow::useNewAddress);
    connect(m_deleteItems, &QPushButton::clicked, this, &LinkCheckWindow::deleteItems);
    connect(m_saveReport, &QPushButton::clicked, this, &LinkCheckWindow::saveReport);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_findCopy, &QPushButton::clicked, this, &LinkCheckWindow::findArchivedCopies);
    connect(m_useCopy, &QPushButton::clicked, this, &LinkCheckWindow::useArchivedCopies);
    connect(m_openCopy, &QPushButton::clicked, this, &LinkCheckWindow::openArchivedCopy);
    connect(m_archivePage, &QPushButton::clicked, this, &LinkCheckWindow::archivePages);
    // Shared by the tick box and the day count: either change is stored at once, and the count can
    // be edited only while the box is ticked.
    const auto keepRecheck = [this] {
        m_dueDays->setEnabled(m_onlyDue->isChecked());
        LinkCheckSettings::setRecheck(m_onlyDue->isChecked(), m_dueDays->value());
    };
    connect(m_onlyDue, &QCheckBox::toggled, this, keepRecheck);
    connect(m_dueDays, &QSpinBox::valueChanged, this, keepRecheck);
    // Set by hand because keepRecheck has not run yet at this point.
    m_dueDays->setEnabled(m_onlyDue->isChecked());
}

// Takes effect at the next start; until then the title and the table still describe the previous
// check. An invalid index stands for the whole notebook.
void LinkCheckWindow::setRoot(const QModelIndex &root)
{
    m_root = root;
}

// Serves both the first check and Check Again. The order matters: stop the running work, empty the
// table, replace the results and the archive slots, and only then let the table show rows again.
void LinkCheckWindow::start()
{
    // The title names what is checked: the node's path, or the whole notebook.
    QStringList path;
    // Walks from the node up to the root and prepends, so item C in B in A reads "A / B / C". The
    // invisible root is left out, and an invalid m_root leaves the path empty.
    for (const NotebookNode *n = m_model->nodeFromIndex(m_root); m_root.isValid() && n && !n->isRoot();
         n = n->parentNode())
        path.prepend(n->text());
    setWindowTitle(m_root.isValid() ? tr("Check Links - %1").arg(path.join(QStringLiteral(" / ")))
                                    : tr("Check Links - Whole Notebook"));
    m_checker.cancel();
    // While it runs every row shows; the problems are the default view once it is done.
    if (!m_filterChosen)
        m_statusFilter->setCurrentIndex(m_statusFilter->findData(LinkCheckFilterModel::AllStatuses));
    m_archive.cancel();
    m_table->beginReload();
    std::vector<LinkTarget> targets = LinkChecker::snapshot(*m_model, m_root);
    // The limit is now minus the days in milliseconds: 7 days are 7 × 86,400,000 = 604,800,000.
    // The qint64 is needed because an int overflows from 25 days on, while the box allows 3650.
    if (m_onlyDue->isChecked())
        targets =
            LinkChecker::notCheckedSince(std::move(targets), QDateTime::currentMSecsSinceEpoch() -
                                                                 qint64(m_dueDays->value()) * 86'400'000);
    m_checker.start(std::move(targets));
    // Sized from the new results, so it follows the checker's start, and it comes before endReload
    // lets the view read the slots. With m_archiveRows emptied next, a late archive answer fails
    // the range check in archiveAnswered and cannot land on a row of the new check.
    m_copies.assign(m_checker.results().size(), std::nullopt);
    m_archiveRows.clear();
    m_table->endReload();
    // The checker is asked and not presumed to be running, as there may be no targets, for
    // instance when nothing is due.
    m_cancel->setEnabled(m_checker.isRunning());
    m_checkAgain->setEnabled(!m_checker.isRunning());
    m_checkAgain->setText(tr("&Check Again"));
    updateProgress(m_checker.doneCount(), int(m_checker.results().size()));
    updateActions();
}

// Stops the link check alone; an archive request goes on until it finishes or start cancels it.
void LinkCheckWindow::cancel()
{
    m_checker.cancel();
}

// Escape, the Close button and the title bar all lead here, since QDialog's close event calls
// reject, so a check does not go on behind a closed window.
void LinkCheckWindow::reject()
{
    m_checker.cancel();
    QDialog::reject();
}

void LinkCheckWindow::updateProgress(int done, int total)
{
    // A progress bar with a range from 0 to 0 shows a busy animation. With nothing to check, the
    // range ends at 1 and the value is 1, a full bar.
    m_progress->setMaximum(std::max(total, 1));
    m_progress->setValue(total ? done : 1);
    // Counted as the command line's report counts: broken, and moved for good.
    int broken = 0, moved = 0;
    // Counted afresh from the results on each call, so there are no running totals to correct. The
    // cost grows with the number of results at each progress signal.
    for (const LinkCheckResult &r : m_checker.results()) {
        broken += isBrokenLinkStatus(r.status) ? 1 : 0;
        moved += r.status == LinkStatus::Moved ? 1 : 0;
    }
    const QString found = tr("%1 broken, %2 moved").arg(broken).arg(moved);
    // The English texts choose their own singular; a translation has its plural forms for each.
    const int cancelled = m_checker.cancelledCount();
    QString text;
    // The wording has three states: running, ended with items left out, and complete. Two
    // unchecked items give, for example, "Cancelled, 2 items not checked: 1 broken, 3 moved".
    if (m_checker.isRunning())
        text = (total == 1 ? tr("Checked %1 of %n item: %2", nullptr, total)
                           : tr("Checked %1 of %n items: %2", nullptr, total))
                   .arg(done)
                   .arg(found);
    else if (cancelled > 0)
        text = (cancelled == 1 ? tr("Cancelled, %n item not checked: %1", nullptr, cancelled)
                               : tr("Cancelled, %n items not checked: %1", nullptr, cancelled))
                   .arg(found);
    else
        text = (total == 1 ? tr("%n item checked: %1", nullptr, total)
                           : tr("%n items checked: %1", nullptr, total))
                   .arg(found);
    m_summary->setText(text);
    // The label may be cut to the window's width, so the tooltip carries the full sentence.
    m_summary->setToolTip(text);
}

void LinkCheckWindow::checkFinished()
{
    m_cancel->setEnabled(false);
    // The status and code columns fit their texts once they are known.
    m_view->resizeColumnToContents(LinkCheckTableModel::StatusColumn);
    m_view->resizeColumnToContents(LinkCheckTableModel::CodeColumn);
    m_checkAgain->setEnabled(true);
    if (!m_filterChosen)
        m_statusFilter->setCurrentIndex(m_statusFilter->findData(LinkCheckFilterModel::ProblemsOnly));
    // Repeated at the end because the wording depends on isRunning and the cancelled count, which
    // may have changed since the last progress signal.
    updateProgress(m_checker.doneCount(), int(m_checker.results().size()));
    updateActions();
    // What each item's check found goes into its record, once for the whole check.
    QList<LinkHistoryChange> changes;
    for (const LinkCheckResult &r : m_checker.results()) {
        // The result describes the item as it was at the snapshot. For a changed item it would
        // record a finding about something else, and the node of a deleted one must not be passed
        // on.
        if (r.staleness != LinkStaleness::Fresh)
            continue;
        if (const std::optional<CheckHistory> history = LinkChecker::historyAfter(r))
            changes.append({r.target.node, *history});
    }
    if (!changes.isEmpty())
        Q_EMIT historyRecorded(changes);
}

// Turns the view's selection into indexes for the checker's results and m_copies. Sorting them
// gives the order of the check, however the table is sorted or the rows were clicked: results 5
// and 2 come back as 2, 5. The numbers hold until the next start.
QList<int> LinkCheckWindow::selectedResultRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_view->selectionModel()->selectedRows())
        rows << index.data(LinkCheckTableModel::ResultRowRole).toInt();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void LinkCheckWindow::updateActions()
{
    bool anyMoved = false, anyFresh = false;
    // One suitable row in the selection is enough to enable an action; useNewAddress and
    // deleteItems pick out the suitable rows again themselves.
    for (int row : selectedResultRows()) {
        const LinkCheckResult &r = m_checker.results()[size_t(row)];
        if (r.staleness != LinkStaleness::Fresh)
            continue;
        anyFresh = true;
        anyMoved = anyMoved || LinkChecker::newAddressFor(r).has_value();
    }
    m_useNewAddress->setEnabled(anyMoved);
    m_deleteItems->setEnabled(anyFresh);
    bool anyCopy = false, anyPage = false;
    for (int row : selectedResultRows()) {
        const std::optional<ArchiveResult> &copy = m_copies[size_t(row)];
        anyCopy = anyCopy || (copy && copy->outcome == ArchiveResult::Outcome::Found);
        // An address that can be fetched is the sole condition, so a page that works can be
        // archived as well as a broken one.
        anyPage = anyPage || !m_checker.results()[size_t(row)].target.url.isEmpty();
    }
    // One archive job at a time: m_archiveRows maps answers to rows for the current job, and a
    // second job would overwrite that map while answers are still due.
    const bool asking = m_archive.isRunning();
    m_findCopy->setEnabled(!asking && !rescuableRows().isEmpty());
    m_useCopy->setEnabled(anyCopy);
    m_openCopy->setEnabled(anyCopy);
    m_archivePage->setEnabled(!asking && anyPage);
    // Held back during a check, when part of the results would still be unfinished.
    m_saveReport->setEnabled(!m_checker.results().empty() && !m_checker.isRunning());
}

// Collects the changes of the whole selection into one signal. Stale rows and rows without a new
// address are passed over silently, so a mixed selection works.
void LinkCheckWindow::useNewAddress()
{
    QList<LinkAddressChange> changes;
    for (int row : selectedResultRows()) {
        const LinkCheckResult &r = m_checker.results()[size_t(row)];
        if (r.staleness != LinkStaleness::Fresh)
            continue;
        if (const auto change = LinkChecker::newAddressFor(r))
            changes << *change;
    }
    if (!changes.isEmpty())
        Q_EMIT useNewAddressRequested(changes);
}

void LinkCheckWindow::deleteItems()
{
    QList<NotebookNode *> nodes;
    for (int row : selectedResultRows()) {
        const LinkCheckResult &r = m_checker.results()[size_t(row)];
        // Tested before the node is collected, since the pointer of a deleted item must not be
        // followed in the ancestor search below.
        if (r.staleness == LinkStaleness::Fresh)
            nodes << r.target.node;
    }
    // An item below another one goes with it.
    QList<NotebookNode *> tops;
    // With a folder and an item inside it both selected, the folder alone is kept; deleting it
    // first would leave the item's pointer dangling. This relies on a node not counting as its own
    // ancestor, or nothing would remain. The nodes are compared in pairs, so the work grows with
    // the square of the selection.
    for (NotebookNode *node : nodes) {
        const bool below = std::any_of(nodes.begin(), nodes.end(), [node](const NotebookNode *other) {
            return other->isAncestorOf(node);
        });
        if (!below)
            tops << node;
    }
    if (!tops.isEmpty())
        Q_EMIT deleteItemsRequested(tops);
}

// Writes the checker's full results, whatever the filter hides or the selection holds.
void LinkCheckWindow::saveReport()
{
    Dialogs::FileRequest request;
    request.save = true;
    request.title = tr("Save Report");
    request.filter = tr("CSV files (*.csv);;JSON files (*.json)");
    request.defaultSuffix = QStringLiteral("csv");
    request.fileName = QStringLiteral("links.csv");
    request.confirmOverwrite = true;
    const std::optional<QString> path = Dialogs::askFileName(this, request);
    if (!path)
        return;
    // The format follows the suffix of the name, not the filter picked in the file dialog:
    // "links.JSON" gives JSON, and a name with another suffix is written as CSV.
    const bool json = QFileInfo(*path).suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) == 0;
    const QByteArray report = json ? linkReportJson(m_checker.results()) : linkReportCsv(m_checker.results());
    FileFailure failure;
    if (!writeLinkReport(*path, report, &failure)) {
        Dialogs::MessageRequest message;
        message.icon = QMessageBox::Critical;
        message.caption = QStringLiteral("Linquary");
        message.text = tr("Cannot write the report \"%1\":\n%2.")
                           .arg(QDir::toNativeSeparators(failure.file), failure.reason);
        Dialogs::message(this, message);
    }
}

void LinkCheckWindow::rowActivated(const QModelIndex &index)
{
    const LinkCheckResult &r =
        m_checker.results()[size_t(index.data(LinkCheckTableModel::ResultRowRole).toInt())];
    // A changed item can still be shown in the tree; a deleted one has no node left to select.
    if (r.staleness != LinkStaleness::Deleted && r.target.node)
        Q_EMIT selectNodeRequested(r.target.node);
}

QList<int> LinkCheckWindow::rescuableRows() const
{
    QList<int> rows;
    for (int row : selectedResultRows()) {
        const LinkCheckResult &r = m_checker.results()[size_t(row)];
        const LinkHealth health = LinkChecker::healthOf(r, m_rules);
        // Accepts a link that this check found broken, and also one whose health is failing or
        // dead under the rules even if this status alone does not count as broken. Without a URL
        // there is nothing to ask the archive about.
        if (!r.target.url.isEmpty() &&
            (isBrokenLinkStatus(r.status) || health == LinkHealth::Failing || health == LinkHealth::Dead))
            rows << row;
    }
    return rows;
}

void LinkCheckWindow::findArchivedCopies()
{
    const QList<int> rows = rescuableRows();
    if (rows.isEmpty())
        return;
    std::vector<ArchiveQuery> queries;
    // m_archiveRows keeps step with queries: for result rows 3 and 8, query 0 belongs to row 3 and
    // query 1 to row 8, so archiveAnswered(1) writes to row 8.
    m_archiveRows.clear();
    for (int row : rows) {
        const LinkCheckResult &r = m_checker.results()[size_t(row)];
        // The day the item was added goes along so that a copy from about that time can be asked
        // for; archivePages passes 0, as it wants a copy made now.
        queries.push_back({r.target.url, r.target.added});
        m_archiveRows.push_back(row);
        // The placeholder replaces an earlier answer and must be in place before lookUp: set
        // afterwards, it could overwrite an answer that had already arrived.
        ArchiveResult waiting;
        waiting.query = queries.back();
        m_copies[size_t(row)] = waiting;
        m_table->rowChanged(row);
    }
    m_archive.lookUp(std::move(queries));
    // Follows the start of the job, so that updateActions sees the archive at work and disables
    // the buttons that would start another.
    updateActions();
}

void LinkCheckWindow::archivePages()
{
    std::vector<ArchiveQuery> queries;
    QList<int> rows;
    for (int row : selectedResultRows()) {
        const LinkCheckResult &r = m_checker.results()[size_t(row)];
        if (!r.target.url.isEmpty()) {
            queries.push_back({r.target.url, 0});
            rows << row;
        }
    }
    if (queries.empty())
        return;
    // Never many pages at once without the user saying so.
    if (queries.size() > 1) {
        Dialogs::MessageRequest question;
        question.icon = QMessageBox::Question;
        question.caption = QStringLiteral("Linquary");
        question.text = tr("Ask the web archive to save %n pages now?", nullptr, int(queries.size()));
        question.buttons = QMessageBox::Yes | QMessageBox::No;
        question.defaultButton = QMessageBox::No;
        // Nothing has been touched up to here, so refusing leaves the earlier copies and the row
        // map as they were.
        if (Dialogs::message(this, question) != QMessageBox::Yes)
            return;
    }
    // The same pairing as in findArchivedCopies: rows and queries were filled side by side, so
    // position i means the same page in both.
    m_archiveRows.assign(rows.begin(), rows.end());
    for (size_t i = 0; i < queries.size(); ++i) {
        ArchiveResult waiting;
        waiting.query = queries[i];
        m_copies[size_t(rows[qsizetype(i)])] = waiting;
        m_table->rowChanged(rows[qsizetype(i)]);
    }
    m_archive.save(std::move(queries));
    updateActions();
}

void LinkCheckWindow::archiveAnswered(int archiveRow)
{
    // The argument is a position in the archive job, not a table row. After start has cleared the
    // map, or if the archive holds fewer results, the answer is dropped.
    if (archiveRow < 0 || size_t(archiveRow) >= m_archiveRows.size() ||
        size_t(archiveRow) >= m_archive.results().size())
        return;
    const int row = m_archiveRows[size_t(archiveRow)];
    if (size_t(row) >= m_copies.size())
        return;
    // From here the answer lives in m_copies, which the table and the copy actions read;
    // rowChanged then redraws the row and, if it is visible, updates the buttons through the
    // filter model.
    m_copies[size_t(row)] = m_archive.results()[size_t(archiveRow)];
    m_table->rowChanged(row);
}

void LinkCheckWindow::archiveFinished()
{
    m_view->resizeColumnToContents(LinkCheckTableModel::ArchiveColumn);
    // The Find and Archive buttons were off while the job ran and have to be considered again now.
    updateActions();
}

QString LinkCheckWindow::originalAddressLine(const LinkCheckResult &result) const
{
    const CheckHistory history = LinkChecker::historyAfter(result).value_or(result.target.history);
    // A first failure of 0 means no known time and would print as 1970-01-01, so the "dead since"
    // part is left out. The address is the one the item had at the check, kept as a record once it
    // is replaced.
    if (history.outcome == CheckHistory::Outcome::Failed && history.firstFailure > 0)
        return tr("Original address: %1, dead since %2")
            .arg(result.target.address, dayText(history.firstFailure));
    return tr("Original address: %1").arg(result.target.address);
}

void LinkCheckWindow::useArchivedCopies()
{
    // The two lists go out together and match by position: comments[i] belongs to changes[i]. Both
    // are therefore appended in the same branch, so a row without an address change adds to
    // neither.
    QList<LinkAddressChange> changes;
    QStringList comments;
    for (int row : selectedResultRows()) {
        const LinkCheckResult &r = m_checker.results()[size_t(row)];
        const std::optional<ArchiveResult> &copy = m_copies[size_t(row)];
        if (r.staleness != LinkStaleness::Fresh || !copy || copy->outcome != ArchiveResult::Outcome::Found)
            continue;
        if (const auto change = LinkChecker::addressChangeTo(r, copy->copy)) {
            changes << *change;
            comments << originalAddressLine(r);
        }
    }
    if (!changes.isEmpty())
        Q_EMIT useArchivedCopyRequested(changes, comments);
}

// Opens the first selected row, in the order of the check, that has a found copy and then stops,
// so a large selection does not open many pages.
void LinkCheckWindow::openArchivedCopy()
{
    for (int row : selectedResultRows()) {
        const std::optional<ArchiveResult> &copy = m_copies[size_t(row)];
        if (copy && copy->outcome == ArchiveResult::Outcome::Found) {
            Q_EMIT openAddressRequested(copy->copy.toString());
            return;
        }
    }
}
