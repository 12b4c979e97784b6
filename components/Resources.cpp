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
    // Every drawing by its pixel size, so each screen scale and the desktop's icon sizes find theirs.
    QIcon icon;
    for (const QString &name : {QStringLiteral(":/linquary.png"), QStringLiteral(":/linquary@2x.png"),
                                QStringLiteral(":/linquary@3x.png")})
        icon.addFile(name);
    return icon;
}
