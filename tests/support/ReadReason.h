// ReadReason: what a read found wrong, in the words the command-line tool gives it, as a sentence.
#pragma once

#include "CliMessages.h"
#include "NotebookIO.h"
#include "Reasons.h"

// "Model 2 (MODEL1) is missing."; empty for a complete read.
inline QString readReason(const NotebookLoadResult &result)
{
    if (!result.error.isError())
        return QString();
    return reasonSentence(CliMessages::notebookReason(result.error));
}
