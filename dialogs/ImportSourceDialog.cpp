// ImportSourceDialog: a list of sources with OK and Cancel; a double click chooses and closes.
#include "ImportSourceDialog.h"

#include "BrowserProfiles.h"
#include "WindowPlacement.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Fills a modal list with the places bookmarks can be imported from and hands back the one chosen.
// The constructor first gathers m_sources and then makes one list row for each entry in the same
// order, so a row number doubles as an index into m_sources; chosenSource rests on that match.
// Once the dialog is accepted, the caller reads chosenSource and can pass a file kind to
// fileFilter for its own file dialog.
ImportSourceDialog::ImportSourceDialog(const QString &home, QWidget *parent, const QString &configHome)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportSourceDialog"));
    setWindowTitle(tr("Import Bookmarks"));
    setModal(true);

    // The file entries carry a kind and no path, so they get no tooltip below. With two profiles
    // found, row 0 is the HTML file, rows 1 and 2 the profiles and row 3 the XBEL file.
    m_sources.append({BookmarkSource::Kind::HtmlFile, QString(), QString(), QString()});
    m_sources += BrowserProfiles::find(home, configHome);
    m_sources.append({BookmarkSource::Kind::XbelFile, QString(), QString(), QString()});

    PromptLabel = new QLabel(tr("Import bookmarks from:"), this);
    PromptLabel->setObjectName(QStringLiteral("PromptLabel"));
    SourceList = new QListWidget(this);
    SourceList->setObjectName(QStringLiteral("SourceList"));
    PromptLabel->setBuddy(SourceList);
    for (const BookmarkSource &source : std::as_const(m_sources)) {
        QString text;
        switch (source.kind) {
        case BookmarkSource::Kind::HtmlFile:
            text = tr("Bookmark file (HTML)…");
            break;
        case BookmarkSource::Kind::XbelFile:
            text = tr("XBEL file…");
            break;
        case BookmarkSource::Kind::Firefox:
        case BookmarkSource::Kind::Chromium:
            text = source.modelTitle();
            break;
        }
        auto *item = new QListWidgetItem(text, SourceList);
        if (!source.path.isEmpty())
            item->setToolTip(QDir::toNativeSeparators(source.path));
    }
    // Row 0 exists even when no profile is found, because the HTML entry is added unconditionally.
    SourceList->setCurrentRow(0);

    ButtonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ButtonBox->setObjectName(QStringLiteral("ButtonBox"));
    ButtonBox->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKButton"));
    ButtonBox->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
    connect(ButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(SourceList, &QListWidget::itemActivated, this, &QDialog::accept);
    // The list reports row -1 when nothing is current; OK is greyed then.
    connect(SourceList, &QListWidget::currentRowChanged, this,
            [this](int row) { ButtonBox->button(QDialogButtonBox::Ok)->setEnabled(row >= 0); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PromptLabel);
    layout->addWidget(SourceList);
    layout->addWidget(ButtonBox);
    resize(420, 300);
    // Within the screen's available area at any scale, as the main window is.
    WindowPlacement::keepWithinAtShow(this);
}

std::optional<BookmarkSource> ImportSourceDialog::chosenSource() const
{
    const int row = SourceList->currentRow();
    // Keeps -1, the row of an empty choice, away from at(), which needs a valid index.
    if (row < 0 || row >= m_sources.size())
        return std::nullopt;
    return m_sources.at(row);
}

QString ImportSourceDialog::fileFilter(BookmarkSource::Kind kind)
{
    // Kinds other than XbelFile fall through to the HTML filter.
    if (kind == BookmarkSource::Kind::XbelFile)
        return tr("XBEL files (*.xbel *.xml);;All files (*)");
    return tr("Bookmark files (*.html *.htm);;All files (*)");
}
