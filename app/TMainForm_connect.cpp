// TMainForm: Connect (open the selected item's address) and the about box.
#include "TMainForm.h"

void TMainForm::createConnect() {}

void TMainForm::BrowseBtnClick() {}
void TMainForm::About1Click() {}
