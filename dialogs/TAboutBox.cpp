// TAboutBox: fixed-size about dialog; the scrolling runs only while it is shown.
#include "TAboutBox.h"

#include "Resources.h"
#include "ScaledPicture.h"
#include "SecretPanel.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace {
// The program's icon, with the application's icon as the fallback.
QPixmap programPixmap(qreal scale)
{
    // The size is in device-independent pixels: at scale 2 up to 64 by 64 device pixels are
    // fetched and still shown as 32 by 32.
    QPixmap pixmap = programIcon().pixmap(QSize(32, 32), scale);
    if (pixmap.isNull())
        pixmap = QApplication::windowIcon().pixmap(QSize(32, 32), scale);
    // The rim gets the pixmap's own ratio, not scale, because an icon may return a smaller pixmap
    // than was asked for.
    return ScaledPicture::darkPalette() ? ScaledPicture::withRim(pixmap, pixmap.devicePixelRatio()) : pixmap;
}
} // namespace

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(tr("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(361, 162);
    // Centred on the screen, and within its available area where the screen is smaller.
    WindowPlacement::keepWithinAtShow(this);
    QFont dialogFont(QStringLiteral("MS Sans Serif"));
    // Font sizes are set in pixels, as the fixed geometry is, so the text does not outgrow its
    // place at another font resolution.
    dialogFont.setPixelSize(11);
    setFont(dialogFont);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setGeometry(8, 8, 329, 105);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(8, 8, 32, 32);
    ProgramIcon->setAlignment(Qt::AlignCenter);
    ProgramIcon->setPixmap(programPixmap(devicePixelRatioF()));

    SecretPanel1 = new SecretPanel(Panel1);
    SecretPanel1->setObjectName(QStringLiteral("SecretPanel1"));
    // Relative to Panel1: the text starts 8 pixels right of the icon, and 48 + 281 = 329 ends it
    // at the panel's right edge.
    SecretPanel1->setGeometry(48, 8, 281, 73);
    SecretPanel1->setCycled(true);
    SecretPanel1->setInterval(50);
    SecretPanel1->setTextStyle(SecretPanel::Raised);
    SecretPanel1->setAlignment(Qt::AlignHCenter);
    QFont panelFont(QStringLiteral("Arial"));
    panelFont.setPixelSize(13);
    panelFont.setBold(true);
    SecretPanel1->setFont(panelFont);
    SecretPanel1->setLines(aboutLines());

    OKButton = new QPushButton(tr("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(160, 122, 65, 33);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

QStringList TAboutBox::aboutLines()
{
    // The empty strings are blank lines that space the text. LINQUARY_VERSION must expand to a
    // string literal, as QStringLiteral accepts nothing else.
    return {QString(),
            QString(),
            tr("Linquary"),
            QString(),
            tr("A notebook of Internet addresses"),
            QString(),
            tr("Version %1 ").arg(QStringLiteral(LINQUARY_VERSION)),
            QString(),
            tr("Written by the Linquary developers")};
}

void TAboutBox::showEvent(QShowEvent *event)
{
    // Spontaneous events come from the window system, as when a minimised window is restored; they
    // must neither move the dialog nor restart the text.
    if (!event->spontaneous()) {
        // Centred on the screen the dialog opens on.
        if (const QScreen *screen =
                parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen()) {
            // move() places the frame's corner, so the frame is what gets centred: 361 by 162 on
            // an available area of 1920 by 1040 at 0,0 goes to 779,439.
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        // Drawn for the scale of the screen it opens on.
        ProgramIcon->setPixmap(programPixmap(devicePixelRatioF()));
        FormShow();
    }
    QDialog::showEvent(event);
}

void TAboutBox::hideEvent(QHideEvent *event)
{
    // Mirrors showEvent(): a hide by the window system leaves the text running, since the matching
    // show would not start it again.
    if (!event->spontaneous())
        FormClose();
    QDialog::hideEvent(event);
}

void TAboutBox::FormShow()
{
    SecretPanel1->setActive(true);
    // Set at each showing, so a dialog shown again starts with the focus on OK wherever it was
    // left.
    OKButton->setFocus();
}

void TAboutBox::FormClose()
{
    SecretPanel1->setActive(false);
}
