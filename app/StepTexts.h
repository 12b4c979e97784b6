// StepTexts: the names of the undo steps in the Edit menu's Undo and Redo entries ("Edit 'Zeta'",
// "Delete 3 nodes"), made from what the document says each step did.
#pragma once

#include "StepName.h"

#include <QString>

namespace StepTexts {

// The step's name as the history keeps it; the Undo and Redo entries put their own word before it.
QString text(const StepName &step);

} // namespace StepTexts
