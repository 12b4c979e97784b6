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
    std::optional<FileAnswer> answer = askFile(parent, request);
    return answer ? std::optional<QString>(std::move(answer->fileName)) : std::nullopt;
}

std::optional<Dialogs::FileAnswer> Dialogs::askFile(QWidget *parent, const FileRequest &request)
{
    if (g_handler) {
        std::optional<QString> name = g_handler->fileName(request);
        if (!name)
            return std::nullopt;
        return FileAnswer{std::move(*name), g_handler->chosenFilter(request)};
    }
    QFileDialog dialog(parent, request.title, request.directory, request.filter);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open takes only a file that is there; Save also a new name.
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // The dialog adds the suffix before it asks about replacing a file, so the suffix must be the
    // one of the filter the user is on: "XBEL files" and "export" make "export.xbel".
    if (request.save && !request.defaultSuffix.isEmpty())
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, &request](const QString &filter) {
                             const QString suffix = filterSuffix(filter);
                             dialog.setDefaultSuffix(suffix.isEmpty() ? request.defaultSuffix : suffix);
                         });
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return FileAnswer{dialog.selectedFiles().constFirst(), dialog.selectedNameFilter()};
}

QString Dialogs::firstFilter(const QString &filters)
{
    return filters.section(QLatin1String(";;"), 0, 0);
}

QString Dialogs::filterSuffix(const QString &filter)
{
    const qsizetype open = filter.lastIndexOf(u'(');
    const qsizetype close = filter.lastIndexOf(u')');
    const QString patterns = open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : filter;
    const QString first = patterns.section(u' ', 0, 0, QString::SectionSkipEmpty);
    if (!first.startsWith(QLatin1String("*.")))
        return {};
    const QString suffix = first.mid(2);
    return suffix.contains(u'*') || suffix.contains(u'?') || suffix.contains(u'[') ? QString() : suffix;
}

QMessageBox::StandardButton Dialogs::message(QWidget *parent, const MessageRequest &request)
{
    if (g_handler)
        return g_handler->message(request);
    QMessageBox box(request.icon, request.caption, request.text, request.buttons, parent);
    // Paths and titles in the text are the user's: markup in them is shown, never obeyed.
    box.setTextFormat(Qt::PlainText);
    if (!request.details.isEmpty())
        box.setDetailedText(request.details);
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
