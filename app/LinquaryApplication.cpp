// LinquaryApplication: an error that escapes a command is shown in the error box; the program goes on.
#include "LinquaryApplication.h"

#include "Resources.h"
#include "TMainForm.h"

#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <exception>

LinquaryApplication::LinquaryApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    initLinquaryResources();
    setApplicationName(QStringLiteral("Linquary"));
    setOrganizationName(QStringLiteral("Linquary"));
    setApplicationVersion(QStringLiteral(LINQUARY_VERSION));
    installTranslations(this);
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

QStringList LinquaryApplication::translationDirectories()
{
    const QString program = QCoreApplication::applicationDirPath();
    return {program + QStringLiteral("/../share/linquary/translations"),
            QStringLiteral(LINQUARY_INSTALLED_TRANSLATIONS), program + QStringLiteral("/../translations")};
}

QString LinquaryApplication::installTranslations(QCoreApplication *application)
{
    const QLocale locale;
    const QString prefix = QStringLiteral("_");
    // The program's texts are English already: an English locale loads nothing of its own.
    auto *own = new QTranslator(application);
    bool loaded = false;
    for (const QString &directory : translationDirectories()) {
        if (own->load(locale, QStringLiteral("linquary"), prefix, QDir::cleanPath(directory))) {
            loaded = true;
            break;
        }
    }
    if (!loaded) {
        delete own;
        return {};
    }
    // Qt's own texts only with a translation of ours, so a window never mixes two languages.
    auto *qt = new QTranslator(application);
    if (qt->load(QStringLiteral("qtbase") + prefix + own->language(),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        qt->load(locale, QStringLiteral("qtbase"), prefix,
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    QCoreApplication::installTranslator(own);
    return own->language();
}
