// The program: the application object, the main window and the message loop.
#include "TMainForm.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Linquary"));
    QApplication::setOrganizationName(QStringLiteral("Linquary"));
    QApplication::setApplicationVersion(QStringLiteral(LINQUARY_VERSION));

    TMainForm form;
    form.show();
    return app.exec();
}
