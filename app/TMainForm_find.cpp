// TMainForm: the find field and the filter it drives.
#include "TMainForm.h"

void TMainForm::createFind() {}
