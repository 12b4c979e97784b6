// MRUManager: the recent-files list shown as a submenu, kept in the settings.
#include "MRUManager.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSettings>

#include <algorithm>

// Keeps a list of file names, newest first, and mirrors it in a menu. Changes to the list end in a
// rebuild that replaces the menu's actions, and choosing an action emits the click signal with the
// stored entry. Settings are touched only by load and save, so a change lasts beyond the program
// only after a save.
const QString MRUManager::DefaultGroup = QStringLiteral("RecentFiles");

namespace {
const QString FilesKey = QStringLiteral("Files");
const QString NameKey = QStringLiteral("Name");
const QString UserDataKey = QStringLiteral("UserData");

// File names on Linux differ by case: two entries are the same file only when their absolute,
// cleaned paths are equal character for character.
bool samePath(const QString &a, const QString &b)
{
    // Relative names are resolved against the current directory, so "a/../b.lqy" and "b.lqy"
    // match. Links are not followed.
    return QDir::cleanPath(QDir().absoluteFilePath(a)) == QDir::cleanPath(QDir().absoluteFilePath(b));
}
} // namespace

MRUManager::MRUManager(QMenu *menu, QObject *parent)
    : QObject(parent)
    , m_menu(menu)
{
    rebuild();
}

void MRUManager::add(const QString &name, int userData)
{
    if (name.isEmpty())
        return;
    Entry entry{name, userData};
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (samePath(m_entries.at(i).name, name)) {
            // The stored entry wins over the arguments: a listed file keeps its earlier spelling
            // and user data, and the userData passed in is ignored.
            entry = m_entries.takeAt(i);
            break;
        }
    }
    m_entries.prepend(entry);
    while (m_entries.size() > Capacity)
        m_entries.removeLast();
    rebuild();
}

void MRUManager::remove(const QString &name)
{
    const auto removed =
        m_entries.removeIf([&name](const Entry &entry) { return samePath(entry.name, name); });
    if (removed)
        rebuild();
}

void MRUManager::clear()
{
    m_entries.clear();
    rebuild();
}

QStringList MRUManager::names() const
{
    QStringList list;
    for (const Entry &entry : m_entries)
        list.append(entry.name);
    return list;
}

QString MRUManager::entryCaption(int index, const QString &name)
{
    // Index 0 gives "1", 8 gives "9" and 9 gives "A", the last one Capacity allows.
    const QChar accelerator = index < 9 ? QChar(u'1' + index) : QChar(u'A' + (index - 9));
    // A menu reads "&" as the mark of a mnemonic; doubled, it shows as itself.
    QString shown = name;
    shown.replace(u'&', QLatin1String("&&"));
    return QLatin1Char('&') + accelerator + QLatin1Char('\t') + shown;
}

void MRUManager::load(QSettings &settings, const QString &group)
{
    m_entries.clear();
    settings.beginGroup(group);
    const int size = settings.beginReadArray(FilesKey);
    // Capacity counts accepted entries, not stored ones, so empty names and duplicates take no
    // place. Of two equal paths the first, which is the newer, stays.
    for (int i = 0; i < size && m_entries.size() < Capacity; ++i) {
        settings.setArrayIndex(i);
        const QString name = settings.value(NameKey).toString();
        if (name.isEmpty())
            continue;
        const bool duplicate = std::any_of(m_entries.cbegin(), m_entries.cend(),
                                           [&name](const Entry &e) { return samePath(e.name, name); });
        if (!duplicate)
            m_entries.append(Entry{name, settings.value(UserDataKey, 0).toInt()});
    }
    settings.endArray();
    settings.endGroup();
    rebuild();
}

void MRUManager::save(QSettings &settings, const QString &group) const
{
    settings.beginGroup(group);
    // Empties the group first; otherwise a shorter list would leave entries of a longer one
    // behind.
    settings.remove(QString());
    settings.beginWriteArray(FilesKey, int(m_entries.size()));
    for (int i = 0; i < m_entries.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(NameKey, m_entries.at(i).name);
        settings.setValue(UserDataKey, m_entries.at(i).userData);
    }
    settings.endArray();
    settings.endGroup();
}

void MRUManager::rebuild()
{
    if (!m_menu)
        return;
    // Entries may be rebuilt while the menu is open (a command chosen from it): drop them later.
    for (QAction *action : m_menu->actions()) {
        // Takes out every action, whoever added it, so the menu cannot hold other commands beside
        // the entries. actions() returns a copy, which makes removal inside the loop possible.
        m_menu->removeAction(action);
        action->deleteLater();
    }
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry entry = m_entries.at(i);
        auto *action = new QAction(entryCaption(i, entry.name), m_menu);
        action->setObjectName(QStringLiteral("RecentFile%1").arg(i + 1));
        action->setStatusTip(entry.name);
        action->setData(entry.name);
        // The entry and text are captured by value, so the signal carries what the menu showed
        // even if a slot changes the list while handling it.
        connect(action, &QAction::triggered, this,
                [this, entry, text = action->text()] { Q_EMIT click(entry.name, text, entry.userData); });
        m_menu->addAction(action);
    }
    m_menu->menuAction()->setEnabled(!m_entries.isEmpty());
}
