// MergeWindow: the modeless list of a merge's conflicts, each settled with Mine, Theirs or Both.
#pragma once

#include "NotebookMerge.h"

#include <QDialog>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class MergeWindow : public QDialog
{
    Q_OBJECT
public:
    explicit MergeWindow(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(MergeWindow)

    // A new merge's conflicts, one row each, none chosen yet; summary says what the merge did.
    void setConflicts(const std::vector<MergeConflict> &conflicts, const QString &summary);
    // What a row shows as chosen (nothing: as the merge left it).
    void setChosen(int row, std::optional<MergeChoice> choice);
    int rowCount() const;
    int currentRow() const;
    void setCurrentRow(int row);

    // How a conflict is described in its row: "Changed on both sides: title, address".
    static QString describe(const MergeConflict &conflict);
    static QString choiceText(std::optional<MergeChoice> choice);

Q_SIGNALS:
    // A button was pressed for the selected row.
    void choiceRequested(int row, MergeChoice choice);
    // A row was double-clicked (or Enter pressed on it): select its node in the tree.
    void showNodeRequested(int row);

private:
    void updateButtons();
    void choose(MergeChoice choice);

    QLabel *m_summary = nullptr;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_mine = nullptr;
    QPushButton *m_theirs = nullptr;
    QPushButton *m_both = nullptr;
};
