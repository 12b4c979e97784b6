// LinquaryApplication: an error that escapes a command is shown in the error box; the program goes on.
#include "LinquaryApplication.h"

#include "TMainForm.h"

#include <QIcon>

#include <exception>

// The program's resources sit in the GUI library, a static library: they are registered here.
static void initResources()
{
    Q_INIT_RESOURCE(linquary);
}

LinquaryApplication::LinquaryApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    initResources();
    setApplicationName(QStringLiteral("Linquary"));
    setOrganizationName(QStringLiteral("Linquary"));
    setApplicationVersion(QStringLiteral(LINQUARY_VERSION));
    // Every window of the program, dialogs included, shows the program's icon.
    setWindowIcon(QIcon(QStringLiteral(":/linquary.png")));
}

bool LinquaryApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        TMainForm::showErrorBox(activeWindow(), QString::fromLocal8Bit(error.what()));
    } catch (...) {
        TMainForm::showErrorBox(activeWindow(), tr("An unexpected error occurred"));
    }
    return false;
}
