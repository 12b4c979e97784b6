// EmptyTreeInvitation: what an empty tree shows a newcomer: the commands that fill it, as links, and
// the recent notebooks, each opened by a click. Gone as soon as the notebook has a node.
#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QAbstractItemModel;
class QAbstractItemView;
class QAction;
class QCheckBox;
class QLabel;

class EmptyTreeInvitation : public QWidget
{
    Q_OBJECT
public:
    // Lies over view's viewport, shown while notebook has no rows (the view may be filtered; the
    // notebook is what counts). commands are offered with their keys, in this order.
    EmptyTreeInvitation(QAbstractItemView *view, QAbstractItemModel *notebook, QList<QAction *> commands);
    Q_DISABLE_COPY_MOVE(EmptyTreeInvitation)

    // Where the recent notebooks come from, asked each time the invitation appears.
    void setRecentSource(std::function<QStringList()> source);
    QLabel *label() const { return m_label; }
    // "Open the last notebook at start", kept with the window's placement.
    QCheckBox *openLastCheck() const { return m_openLast; }

Q_SIGNALS:
    void recentChosen(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();
    void refreshText();
    void chosen(const QString &link);

    QAbstractItemView *m_view;
    QAbstractItemModel *m_notebook;
    QList<QAction *> m_commands;
    std::function<QStringList()> m_recentSource;
    QStringList m_recent;
    QLabel *m_label;
    QCheckBox *m_openLast;
};
