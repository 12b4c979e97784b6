// WindowActions: the window's commands given as the user gives them, through their actions.
#pragma once

#include <QAction>
#include <QWidget>
#include <QtGlobal>

namespace windowactions {

// The window's action with this object name ("OpenItem", "SaveItem", ...); a name that is not there
// ends the test at once with the name.
inline QAction *action(const QWidget &window, const char *objectName)
{
    auto *found = window.findChild<QAction *>(QLatin1String(objectName));
    if (!found)
        qFatal("The window has no action named %s", objectName);
    return found;
}

// Carries the command out as the menu entry, its keys and its toolbar button do.
inline void trigger(const QWidget &window, const char *objectName)
{
    action(window, objectName)->trigger();
}

} // namespace windowactions
