// Dialogs: the real dialogs, or the test's handler when one is installed.
#include "Dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QPushButton>

namespace {
Dialogs::Handler *g_handler = nullptr;
}

void Dialogs::setHandler(Handler *handler)
{
    g_handler = handler;
}

Dialogs::Handler *Dialogs::handler()
{
    return g_handler;
}

std::optional<QString> Dialogs::askFileName(QWidget *parent, const FileRequest &request)
{
    if (g_handler)
        return g_handler->fileName(request);
    QFileDialog dialog(parent, request.title, request.directory, request.filter);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open takes only a file that is there; Save also a new name.
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

QMessageBox::StandardButton Dialogs::message(QWidget *parent, const MessageRequest &request)
{
    if (g_handler)
        return g_handler->message(request);
    QMessageBox box(request.icon, request.caption, request.text, request.buttons, parent);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    for (const auto &[button, text] : request.buttonTexts)
        if (QAbstractButton *b = box.button(button))
            b->setText(text);
    if (request.buttons.testFlag(QMessageBox::Cancel))
        box.setEscapeButton(QMessageBox::Cancel);
    const int result = box.exec();
    // Closing the box without a button counts as its escape button.
    return QMessageBox::StandardButton(result);
}

int Dialogs::exec(QDialog *dialog)
{
    if (g_handler)
        return g_handler->exec(dialog);
    return dialog->exec();
}
