// CancelProgressDialog: the window-modal progress of a long command (an import, a fetch) that stays
// until the command has stopped: Cancel, Escape and closing the dialog only emit canceled(), for the
// command to stop, and none of them hides it.
#pragma once

#include <QCloseEvent>
#include <QProgressDialog>

class CancelProgressDialog : public QProgressDialog
{
public:
    CancelProgressDialog(const QString &labelText, const QString &cancelButtonText, int minimum, int maximum,
                         QWidget *parent)
        : QProgressDialog(labelText, cancelButtonText, minimum, maximum, parent)
    {
        setWindowModality(Qt::WindowModal);
        setAutoClose(false);
        setAutoReset(false);
        setMinimumDuration(0);
        disconnect(this, &QProgressDialog::canceled, this, &QProgressDialog::cancel);
    }
    void reject() override { Q_EMIT canceled(); }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        Q_EMIT canceled();
    }
};
