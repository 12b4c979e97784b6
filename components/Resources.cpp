// Resources: one registration of the compiled-in pictures, for every library and program using them.
#include "Resources.h"

// Q_INIT_RESOURCE must be used outside a namespace.
static void registerLinquaryResources()
{
    Q_INIT_RESOURCE(linquary);
}

void initLinquaryResources()
{
    static const bool registered = (registerLinquaryResources(), true);
    Q_UNUSED(registered);
}

QIcon programIcon()
{
    initLinquaryResources();
    return QIcon(QStringLiteral(":/linquary.png"));
}
