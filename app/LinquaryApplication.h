// LinquaryApplication: the application object: the error box for errors no command handled.
#pragma once

#include <QApplication>

class LinquaryApplication : public QApplication
{
    Q_OBJECT
public:
    LinquaryApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Installs the program's translation and Qt's own (standard buttons, file dialogs) for the
    // user's languages (LANGUAGE, LC_ALL, LC_MESSAGES, LANG); English needs none. Returns the
    // language of the program's translation loaded, empty when none was.
    static QString installTranslations(QCoreApplication *application);
    // Where the program's .qm files are looked for: installed beside the program, in the build tree.
    static QStringList translationDirectories();
};
