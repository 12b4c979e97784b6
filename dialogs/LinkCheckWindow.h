// LinkCheckWindow: the modeless window of a link check (one per notebook): the results as a table with a
// status filter, progress and Cancel, and the actions on the selected items, which it hands on as signals.
#pragma once

#include "LinkChecker.h"
#include "WebArchive.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>

class NotebookModel;
class NotebookNode;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;

// A check's history for one item, to be kept in its record.
struct LinkHistoryChange
{
    NotebookNode *node = nullptr;
    CheckHistory history;
};

// The checker's results as rows: item path, address, status, what the history calls the link, HTTP
// code, final address, the archived copy asked for.
class LinkCheckTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        ItemColumn,
        AddressColumn,
        StatusColumn,
        HealthColumn,
        CodeColumn,
        FinalColumn,
        ArchiveColumn,
        ColumnCount
    };
    enum Role {
        StatusRole = Qt::UserRole + 1, // int: the LinkStatus
        StaleRole,                     // int: the LinkStaleness
        ResultRowRole,                 // int: the row in the checker's results
        HealthRole,                    // int: the LinkHealth
    };

    // copies: the archive's answer for each row of the checker, when it was asked (may be empty).
    LinkCheckTableModel(const LinkChecker *checker, const std::vector<std::optional<ArchiveResult>> *copies,
                        QObject *parent = nullptr);
    void setHealthRules(const LinkHealthRules &rules) { m_rules = rules; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Around a new start of the checker: every row is new.
    void beginReload();
    void endReload();
    void rowChanged(int row);

private:
    const LinkChecker *m_checker;
    const std::vector<std::optional<ArchiveResult>> *m_copies;
    LinkHealthRules m_rules;
    int m_rows = 0;
};

// Shows all rows, the problems only, or the rows of one status.
class LinkCheckFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    static constexpr int AllStatuses = -1;
    static constexpr int ProblemsOnly = -2;
    // HealthFilter - int(LinkHealth): the rows whose history calls the link so.
    static constexpr int HealthFilter = -100;
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // AllStatuses, ProblemsOnly, an int(LinkStatus) or HealthFilter - int(LinkHealth).
    void setStatusFilter(int filter);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    int m_filter = AllStatuses;
};

class LinkCheckWindow : public QDialog
{
    Q_OBJECT
public:
    // Checks the items below root (the whole notebook for an invalid index) when start() is called.
    explicit LinkCheckWindow(NotebookModel *model, const QModelIndex &root = {}, QWidget *parent = nullptr);
    ~LinkCheckWindow() override;

    // The window already open for a notebook, if any.
    static LinkCheckWindow *existing(const NotebookModel *model);

    // Where the next start() begins.
    void setRoot(const QModelIndex &root);
    void setOptions(const LinkChecker::Options &options) { m_checker.setOptions(options); }
    void setArchiveOptions(const WebArchive::Options &options) { m_archive.setOptions(options); }
    const WebArchive &archive() const { return m_archive; }
    bool isRunning() const { return m_checker.isRunning(); }
    const LinkChecker &checker() const { return m_checker; }

public Q_SLOTS:
    // Checks (again) from a fresh snapshot of the items.
    void start();
    void cancel();
    // Closing the window stops a check under way.
    void reject() override;

Q_SIGNALS:
    // The user double-clicked the row of an item that is still in the tree.
    void selectNodeRequested(NotebookNode *node);
    // "Use New Address" on moved items that have not changed since the check.
    void useNewAddressRequested(const QList<LinkAddressChange> &changes);
    // "Delete Items" on items that have not changed since the check; none lies below another.
    void deleteItemsRequested(const QList<NotebookNode *> &nodes);
    // A check ended: the history of each item checked, to be kept in its record as one step.
    void historyRecorded(const QList<LinkHistoryChange> &changes);
    // "Use Archived Copy": the copy's address for each item (comment: the line that keeps the old one).
    void useArchivedCopyRequested(const QList<LinkAddressChange> &changes, const QStringList &comments);
    // "Open Archived Copy": the copy's address, to be connected to.
    void openAddressRequested(const QString &address);

private:
    void buildWindow();
    void updateProgress(int done, int total);
    void checkFinished();
    void updateActions();
    QList<int> selectedResultRows() const;
    void useNewAddress();
    void deleteItems();
    void saveReport();
    void rowActivated(const QModelIndex &index);
    void findArchivedCopies();
    void archivePages();
    void useArchivedCopies();
    void openArchivedCopy();
    void archiveAnswered(int archiveRow);
    void archiveFinished();
    // The rows selected that the archive may be asked about: broken, failing or dead, with an address.
    QList<int> rescuableRows() const;
    QString originalAddressLine(const LinkCheckResult &result) const;

    NotebookModel *m_model;
    QPersistentModelIndex m_root;
    LinkChecker m_checker;
    WebArchive m_archive;
    // The archive's answer per row of the checker, and the checker's row of each of the archive's.
    std::vector<std::optional<ArchiveResult>> m_copies;
    std::vector<int> m_archiveRows;
    LinkHealthRules m_rules;
    LinkCheckTableModel *m_table = nullptr;
    LinkCheckFilterModel *m_filter = nullptr;
    QLabel *m_summary = nullptr;
    QComboBox *m_statusFilter = nullptr;
    QTableView *m_view = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_useNewAddress = nullptr;
    QPushButton *m_deleteItems = nullptr;
    QPushButton *m_saveReport = nullptr;
    QPushButton *m_checkAgain = nullptr;
    QPushButton *m_findCopy = nullptr;
    QPushButton *m_useCopy = nullptr;
    QPushButton *m_openCopy = nullptr;
    QPushButton *m_archivePage = nullptr;
    QCheckBox *m_onlyDue = nullptr;
    QSpinBox *m_dueDays = nullptr;
    bool m_filterChosen = false;
};
