// TestDialogs: answers the program's dialogs in tests, from queues the test fills before a command.
#pragma once

#include "Dialogs.h"

#include <QDialog>
#include <QQueue>
#include <QStandardPaths>

#include <functional>

class TestDialogs : public Dialogs::Handler
{
public:
    TestDialogs() { Dialogs::setHandler(this); }
    ~TestDialogs() override { Dialogs::setHandler(nullptr); }

    // Answers, taken in order; an empty queue cancels a file dialog, presses Cancel in a message box
    // (or its only button) and rejects a modal dialog.
    QQueue<std::optional<QString>> fileNames;
    QQueue<QMessageBox::StandardButton> buttons;
    QQueue<std::function<int(QDialog *)>> dialogs;
    // The filter the file dialogs are left on; empty: the request's first, as a real dialog opens.
    QString selectedFilter;

    // What was asked, for the test to check.
    QList<Dialogs::FileRequest> fileRequests;
    QList<Dialogs::MessageRequest> messages;
    QList<QDialog *> shownDialogs;

    std::optional<QString> fileName(const Dialogs::FileRequest &request) override
    {
        fileRequests.append(request);
        return fileNames.isEmpty() ? std::nullopt : fileNames.dequeue();
    }
    QString chosenFilter(const Dialogs::FileRequest &request) override
    {
        return selectedFilter.isEmpty() ? Dialogs::firstFilter(request.filter) : selectedFilter;
    }
    QMessageBox::StandardButton message(const Dialogs::MessageRequest &request) override
    {
        messages.append(request);
        if (!buttons.isEmpty())
            return buttons.dequeue();
        return request.buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok;
    }
    int exec(QDialog *dialog) override
    {
        shownDialogs.append(dialog);
        if (dialogs.isEmpty())
            return QDialog::Rejected;
        return dialogs.dequeue()(dialog);
    }
};
