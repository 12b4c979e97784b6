// LinquaryApplication: an error that escapes a command is shown in the error box; the program goes on.
#include "LinquaryApplication.h"

#include "Resources.h"
#include "TMainForm.h"

#include <exception>

LinquaryApplication::LinquaryApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    initLinquaryResources();
    setApplicationName(QStringLiteral("Linquary"));
    setOrganizationName(QStringLiteral("Linquary"));
    setApplicationVersion(QStringLiteral(LINQUARY_VERSION));
    // Every window of the program, dialogs included, shows the program's icon.
    setWindowIcon(programIcon());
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
