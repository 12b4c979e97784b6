// LinkCheckWindow: the link check's table, filter, progress and actions.
#include "LinkCheckWindow.h"

#include "Dialogs.h"
#include "LinkReport.h"
#include "NotebookModel.h"
#include "WindowPlacement.h"

#include <QComboBox>
#include <QCoreApplication>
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
#include <QTableView>
#include <QVBoxLayout>

namespace {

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
    return {};
}

// The network's reason below the status, in the words of the reports' labels as translated.
QString detailText(const LinkDetail &detail)
{
    const char *source = linkDetailSource(detail.kind);
    return fillLinkDetail(*source ? QCoreApplication::translate("LinkDetail", source) : QString(),
                          detail.args);
}

// The code column: the first redirect's code beside the final one when the address was redirected.
QString codeText(const LinkCheckResult &r)
{
    if (!r.httpCode)
        return {};
    if (r.redirects > 0 && r.redirectCode)
        return QStringLiteral("%1 \u2192 %2").arg(r.redirectCode).arg(r.httpCode);
    return QString::number(r.httpCode);
}

} // namespace

LinkCheckTableModel::LinkCheckTableModel(const LinkChecker *checker, QObject *parent)
    : QAbstractTableModel(parent)
    , m_checker(checker)
{}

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
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ItemColumn:
            return r.target.path;
        case AddressColumn:
            return r.target.address;
        case StatusColumn:
            return linkStatusText(r.status) + staleSuffix(r.staleness);
        case CodeColumn:
            return codeText(r);
        case FinalColumn:
            return r.finalUrl;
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
        return {};
    case Qt::ForegroundRole:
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
    case ResultRowRole:
        return index.row();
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
    case CodeColumn:
        return tr("Code");
    case FinalColumn:
        return tr("Final address");
    default:
        return {};
    }
}

void LinkCheckTableModel::beginReload()
{
    beginResetModel();
    m_rows = 0;
}

void LinkCheckTableModel::endReload()
{
    m_rows = int(m_checker->results().size());
    endResetModel();
}

void LinkCheckTableModel::rowChanged(int row)
{
    if (row < m_rows)
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void LinkCheckFilterModel::setStatusFilter(int filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    invalidateRowsFilter();
}

bool LinkCheckFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_filter == AllStatuses)
        return true;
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
    openWindows().insert(model, this);
    m_checker.watch(model);
    buildWindow();

    connect(&m_checker, &LinkChecker::resultChanged, m_table, &LinkCheckTableModel::rowChanged);
    connect(&m_checker, &LinkChecker::stalenessChanged, this, [this](int row) {
        m_table->rowChanged(row);
        updateActions();
    });
    connect(&m_checker, &LinkChecker::progressChanged, this, &LinkCheckWindow::updateProgress);
    connect(&m_checker, &LinkChecker::finished, this, &LinkCheckWindow::checkFinished);
    updateActions();
}

LinkCheckWindow::~LinkCheckWindow()
{
    openWindows().remove(m_model);
}

LinkCheckWindow *LinkCheckWindow::existing(const NotebookModel *model)
{
    return openWindows().value(model);
}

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
    for (int s = int(LinkStatus::Ok); s < LinkStatusCount; ++s)
        m_statusFilter->addItem(linkStatusText(LinkStatus(s)), s);
    auto *show = new QLabel(tr("S&how:"), this);
    show->setBuddy(m_statusFilter);

    m_table = new LinkCheckTableModel(&m_checker, this);
    m_filter = new LinkCheckFilterModel(this);
    m_filter->setSourceModel(m_table);
    m_filter->setSortRole(Qt::DisplayRole);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("Results"));
    m_view->setModel(m_filter);
    m_view->setSortingEnabled(true);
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
    for (QPushButton *b : {m_cancel, m_useNewAddress, m_deleteItems, m_saveReport, m_checkAgain, close})
        b->setAutoDefault(false);

    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(m_summary, 1);
    filterRow->addWidget(show);
    filterRow->addWidget(m_statusFilter);
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(m_progress, 1);
    progressRow->addWidget(m_cancel);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_useNewAddress);
    buttons->addWidget(m_deleteItems);
    buttons->addWidget(m_saveReport);
    buttons->addStretch(1);
    buttons->addWidget(m_checkAgain);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(m_view, 1);
    layout->addLayout(progressRow);
    layout->addLayout(buttons);
    resize(860, 480);
    // Within the screen's available area at any scale, as the main window is.
    WindowPlacement::keepWithinAtShow(this);

    connect(m_statusFilter, &QComboBox::activated, this, [this] { m_filterChosen = true; });
    connect(m_statusFilter, &QComboBox::currentIndexChanged, this,
            [this] { m_filter->setStatusFilter(m_statusFilter->currentData().toInt()); });
    // A double click or Return on a row.
    connect(m_view, &QAbstractItemView::activated, this, &LinkCheckWindow::rowActivated);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LinkCheckWindow::updateActions);
    connect(m_filter, &QAbstractItemModel::dataChanged, this, &LinkCheckWindow::updateActions);
    connect(m_cancel, &QPushButton::clicked, this, &LinkCheckWindow::cancel);
    connect(m_checkAgain, &QPushButton::clicked, this, &LinkCheckWindow::start);
    connect(m_useNewAddress, &QPushButton::clicked, this, &LinkCheckWindow::useNewAddress);
    connect(m_deleteItems, &QPushButton::clicked, this, &LinkCheckWindow::deleteItems);
    connect(m_saveReport, &QPushButton::clicked, this, &LinkCheckWindow::saveReport);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void LinkCheckWindow::setRoot(const QModelIndex &root)
{
    m_root = root;
}

void LinkCheckWindow::start()
{
    // The title names what is checked: the node's path, or the whole notebook.
    QStringList path;
    for (const NotebookNode *n = m_model->nodeFromIndex(m_root); m_root.isValid() && n && !n->isRoot();
         n = n->parentNode())
        path.prepend(n->text());
    setWindowTitle(m_root.isValid() ? tr("Check Links - %1").arg(path.join(QStringLiteral(" / ")))
                                    : tr("Check Links - Whole Notebook"));
    m_checker.cancel();
    // While it runs every row shows; the problems are the default view once it is done.
    if (!m_filterChosen)
        m_statusFilter->setCurrentIndex(m_statusFilter->findData(LinkCheckFilterModel::AllStatuses));
    m_table->beginReload();
    m_checker.start(LinkChecker::snapshot(*m_model, m_root));
    m_table->endReload();
    m_cancel->setEnabled(m_checker.isRunning());
    m_checkAgain->setEnabled(!m_checker.isRunning());
    m_checkAgain->setText(tr("&Check Again"));
    updateProgress(m_checker.doneCount(), int(m_checker.results().size()));
    updateActions();
}

void LinkCheckWindow::cancel()
{
    m_checker.cancel();
}

void LinkCheckWindow::reject()
{
    m_checker.cancel();
    QDialog::reject();
}

void LinkCheckWindow::updateProgress(int done, int total)
{
    m_progress->setMaximum(std::max(total, 1));
    m_progress->setValue(total ? done : 1);
    // Counted as the command line's report counts: broken, and moved for good.
    int broken = 0, moved = 0;
    for (const LinkCheckResult &r : m_checker.results()) {
        broken += isBrokenLinkStatus(r.status) ? 1 : 0;
        moved += r.status == LinkStatus::Moved ? 1 : 0;
    }
    const QString found = tr("%1 broken, %2 moved").arg(broken).arg(moved);
    // The English texts choose their own singular; a translation has its plural forms for each.
    const int cancelled = m_checker.cancelledCount();
    QString text;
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
    updateProgress(m_checker.doneCount(), int(m_checker.results().size()));
    updateActions();
}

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
    for (int row : selectedResultRows()) {
        const LinkCheckResult &r = m_checker.results()[size_t(row)];
        if (r.staleness != LinkStaleness::Fresh)
            continue;
        anyFresh = true;
        anyMoved = anyMoved || LinkChecker::newAddressFor(r).has_value();
    }
    m_useNewAddress->setEnabled(anyMoved);
    m_deleteItems->setEnabled(anyFresh);
    m_saveReport->setEnabled(!m_checker.results().empty() && !m_checker.isRunning());
}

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
        if (r.staleness == LinkStaleness::Fresh)
            nodes << r.target.node;
    }
    // An item below another one goes with it.
    QList<NotebookNode *> tops;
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
    if (r.staleness != LinkStaleness::Deleted && r.target.node)
        Q_EMIT selectNodeRequested(r.target.node);
}
