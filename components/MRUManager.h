// MRUManager: the recent-files list shown as a submenu, kept in the settings.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QSettings;

// Holds at most Capacity names, newest first, and shows them as the entries of a submenu:
// "&1" to "&9" and "&A", a tab, the name; each entry's status tip is its name. The submenu's
// action is enabled exactly while the list holds an entry.
class MRUManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int Capacity = 10;

    struct Entry
    {
        QString name;
        int userData = 0;
    };

    // menu receives the entries; its menuAction() is enabled and disabled with the list.
    explicit MRUManager(QMenu *menu, QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(MRUManager)

    // Puts name on top. A name already listed (compared without regard to case) moves to the top
    // with the text and user data it was stored with; a new one drops the oldest beyond Capacity.
    void add(const QString &name, int userData = 0);
    void remove(const QString &name);
    void clear();

    QList<Entry> entries() const { return m_entries; }
    QStringList names() const;
    int count() const { return int(m_entries.size()); }
    QMenu *menu() const { return m_menu; }

    // The list in the settings, under group (replacing what is stored there).
    void load(QSettings &settings, const QString &group = DefaultGroup);
    void save(QSettings &settings, const QString &group = DefaultGroup) const;
    static const QString DefaultGroup;

    // An entry's menu text: its accelerator, a tab, the name ("&" shown as itself).
    static QString entryCaption(int index, const QString &name);

Q_SIGNALS:
    // An entry was chosen: its stored name, its menu text and its user data.
    void click(const QString &recentName, const QString &caption, int userData);

private:
    void rebuild();

    QMenu *m_menu;
    QList<Entry> m_entries;
};
