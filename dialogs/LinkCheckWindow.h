// LinkCheckWindow: the modeless window of a link check (one per notebook): the results as a table with a
// status filter, progress and Cancel, and the actions on the selected items, which it hands on as signals.
#pragma once

#include "LinkChecker.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>

class NotebookModel;
class NotebookNode;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

// The checker's results as rows: item path, address, status, HTTP code, final address.
class LinkCheckTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ItemColumn, AddressColumn, StatusColumn, CodeColumn, FinalColumn, ColumnCount };
    enum Role {
        StatusRole = Qt::UserRole + 1, // int: the LinkStatus
        StaleRole,                     // int: the LinkStaleness
        ResultRowRole,                 // int: the row in the checker's results
    };

    explicit LinkCheckTableModel(const LinkChecker *checker, QObject *parent = nullptr);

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
    int m_rows = 0;
};

// Shows all rows, the problems only, or the rows of one status.
class LinkCheckFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    static constexpr int AllStatuses = -1;
    static constexpr int ProblemsOnly = -2;
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // AllStatuses, ProblemsOnly or an int(LinkStatus).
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

    NotebookModel *m_model;
    QPersistentModelIndex m_root;
    LinkChecker m_checker;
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
    bool m_filterChosen = false;
};
