// TMainForm: Open, Re-Open, Save, Save As and the close prompt.
#include "TMainForm.h"

void TMainForm::createFileCommands() {}

void TMainForm::OpenItemClick() {}
void TMainForm::RUManagerClick(const QString &, const QString &, int) {}
void TMainForm::SaveResource1() {}
void TMainForm::SaveResource() {}
bool TMainForm::FormCloseQuery()
{
    return CheckSaveChanges();
}
bool TMainForm::CheckSaveChanges()
{
    return true;
}
bool TMainForm::WriteNotebook(const QString &)
{
    return false;
}
bool TMainForm::LoadNotebook(const QString &)
{
    return false;
}
void TMainForm::openNotebookFromCommandLine(const QString &) {}

void TMainForm::NewItemClick()
{
    ClearBook();
    setDisplayedCaption(windowCaption());
    AddModel(QStringLiteral("Linquary"));
    FCurrentFile.clear();
}
