// LinquaryApplication: the application object: the error box for errors no command handled.
#pragma once

#include <QApplication>

class LinquaryApplication : public QApplication
{
    Q_OBJECT
public:
    LinquaryApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
