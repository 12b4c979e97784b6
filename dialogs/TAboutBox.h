// TAboutBox: the about box: the program's icon beside endlessly scrolling text, and an OK button.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class SecretPanel;

class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(TAboutBox)

    // The panel's text, line by line.
    static QStringList aboutLines();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Starts the text from line 1 at every showing.
    void FormShow();
    // Stops the text and leaves the panel blank.
    void FormClose();

    QFrame *Panel1 = nullptr;
    QLabel *ProgramIcon = nullptr;
    SecretPanel *SecretPanel1 = nullptr;
    QPushButton *OKButton = nullptr;
};
