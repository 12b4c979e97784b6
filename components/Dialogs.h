// Dialogs: the one door through which the windows ask the user something; tests answer through a handler.
#pragma once

#include <QMessageBox>
#include <QString>

#include <optional>

class QDialog;
class QWidget;

class Dialogs
{
public:
    struct FileRequest
    {
        bool save = false;             // a save dialog (else an open dialog)
        QString title;                 // "Open Linquary", "Linquary"
        QString filter;                // "Linquary (*.lqy)"
        QString defaultSuffix;         // added to a name typed without one
        QString directory;             // the folder the dialog starts in
        QString fileName;              // the name the dialog starts with
        bool confirmOverwrite = false; // ask before replacing an existing file
    };

    struct FileAnswer
    {
        QString fileName;       // the chosen file's full path
        QString selectedFilter; // the filter chosen in the dialog: "XBEL files (*.xbel)"
    };

    struct MessageRequest
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString caption;
        QString text;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        // Texts for the buttons, where they differ from the platform's ("&Yes", "&No", "Cancel").
        QList<std::pair<QMessageBox::StandardButton, QString>> buttonTexts;
        // Shown behind "Show Details...", where the text alone does not say enough.
        QString details;
    };

    // What answers instead of a person; installed by tests.
    class Handler
    {
    public:
        virtual ~Handler() = default;
        virtual std::optional<QString> fileName(const FileRequest &request) = 0;
        // The filter the dialog that fileName answered was left on; by default the first, as a
        // dialog opens on it.
        virtual QString chosenFilter(const FileRequest &request) { return firstFilter(request.filter); }
        // The button pressed; Cancel (or Escape) is QMessageBox::Cancel.
        virtual QMessageBox::StandardButton message(const MessageRequest &request) = 0;
        // Runs a modal dialog of the program; returns its result (QDialog::Accepted or Rejected).
        virtual int exec(QDialog *dialog) = 0;
    };

    // nullptr restores the real dialogs.
    static void setHandler(Handler *handler);
    static Handler *handler();

    // The chosen file's full path, or nothing when the user cancelled.
    static std::optional<QString> askFileName(QWidget *parent, const FileRequest &request);
    // The chosen file and the filter it was chosen under, or nothing when the user cancelled. In a
    // save dialog, a name typed without an extension gets the chosen filter's (else defaultSuffix).
    static std::optional<FileAnswer> askFile(QWidget *parent, const FileRequest &request);
    static QMessageBox::StandardButton message(QWidget *parent, const MessageRequest &request);
    static int exec(QDialog *dialog);

    // "Bookmark files (*.html *.htm)" of "Bookmark files (*.html *.htm);;XBEL files (*.xbel)".
    static QString firstFilter(const QString &filters);
    // The extension a filter's first pattern names: "xbel" for "XBEL files (*.xbel)", "html" for
    // "Bookmark files (*.html *.htm)"; empty for "All files (*)".
    static QString filterSuffix(const QString &filter);
};
