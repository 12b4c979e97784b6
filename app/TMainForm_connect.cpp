// TMainForm: Connect (open the selected item's address), the about box, bookmark import and export.
#include "TMainForm.h"

#include "Dialogs.h"
#include "TAboutBox.h"
#include "TURL.h"

#include <QAction>
#include <QMenu>
#include <QTreeView>

namespace {
// Connect's address types, compared exactly and in this order.
struct AddressType {
    QLatin1String text;
    TURLType scheme;
};
constexpr AddressType AddressTypes[] = {
    {QLatin1String("Http"), utHttp},     {QLatin1String("Ftp"), utFtp},
    {QLatin1String("Email"), utMailto},  {QLatin1String("Gopher"), utGopher},
    {QLatin1String("Telnet"), utTelnet}, {QLatin1String("Https"), utHttps},
};
} // namespace

void TMainForm::createConnect() {
    URL1 = new TURL(this);
    URL1->setObjectName(QStringLiteral("URL1"));
    URL1->setURLType(utTelnet);
    AboutBox = new TAboutBox(this);
}

void TMainForm::BrowseBtnClick() {
    if (!TreeView->isVisible())
        return;
    const QModelIndex index = selectedIndex();
    if (!index.isValid())
        return;
    const NotebookNode *node = m_notebook->nodeFromIndex(index);
    if (!node->hasDetailList())
        return;
    const QStringList &list = *node->detailList();
    // Only a damaged file gives an item without its address and type lines.
    if (list.size() <= LineType) {
        showErrorBox(this,
                     QStringLiteral("The item \"%1\" has no %2: its entry in the notebook is incomplete")
                         .arg(node->text(), list.size() <= LineAddress ? QStringLiteral("address")
                                                                       : QStringLiteral("address type")));
        return;
    }
    FConnectURL = list.at(LineAddress);
    const QString &type = list.at(LineType);
    for (const AddressType &known : AddressTypes) {
        if (type == known.text) {
            URL1->setURLType(known.scheme);
            break;
        }
    }
    URL1->setURL(FConnectURL);
    if (!URL1->Execute()) {
        Dialogs::MessageRequest request;
        request.icon = QMessageBox::Critical;
        request.caption = QStringLiteral("Error");
        request.text = QStringLiteral("No Browser  ... !!");
        request.buttons = QMessageBox::Ok;
        Dialogs::message(this, request);
    }
}

void TMainForm::About1Click() {
    Dialogs::exec(AboutBox);
}

void TMainForm::ImportBookmarks1Click() {}

void TMainForm::ExportBookmarks1Click() {}
