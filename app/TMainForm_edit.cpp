// TMainForm: Add, Edit, Delete, the selection's views, drag and drop and rename in place.
#include "TMainForm.h"

void TMainForm::createEditing() {}

void TMainForm::Add1Click() {}
void TMainForm::Edit1Click() {}
void TMainForm::Delete1Click() {}
void TMainForm::TreeViewChange() {}
void TMainForm::ShowItemAddress() {}

void TMainForm::setModified(bool modified)
{
    FModified = modified;
}

void TMainForm::markSaved()
{
    FModified = false;
}

void TMainForm::resetUndoHistory() {}
