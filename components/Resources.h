// Resources: the program's pictures and icon, compiled into the components library.
#pragma once

#include <QIcon>

// Registers the pictures with Qt's resource system; safe to call more than once.
void initLinquaryResources();
// The program's icon (the windows' and the about box's).
QIcon programIcon();
