// TMainForm: the Tools menu's handlers and the note after the item editor, forwarded to ToolsCommands.
#include "TMainForm.h"

#include "DuplicateIndex.h"
#include "ToolsCommands.h"

#include <QStatusBar>

void TMainForm::createTools()
{
    m_duplicates = new DuplicateIndex(notebook(), this);
    m_duplicates->setObjectName(QStringLiteral("DuplicateIndex"));
    m_tools = new ToolsCommands(m_document, m_duplicates, this);
}

void TMainForm::CheckLinks1Click()
{
    // The whole notebook, whatever is selected (Open selects the first model).
    m_tools->checkLinks(QModelIndex());
}

void TMainForm::CheckLinksBelow1Click()
{
    // The selected node's subtree, or the whole notebook when nothing is selected.
    m_tools->checkLinks(selectedIndex());
}

void TMainForm::FindDuplicates1Click()
{
    m_tools->findDuplicates();
}

void TMainForm::showAlsoFiled(const NotebookNode *node)
{
    // Only a note: the item is filed as the user asked.
    const QString message = m_tools->alsoFiledMessage(node);
    if (!message.isEmpty())
        StatusBar->showMessage(message);
}
