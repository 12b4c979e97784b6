// Tests of the German window: started under LANGUAGE=de and LANG=de_DE.UTF-8 it shows German menus,
// toolbar and close prompt with Qt's own texts in German too; every entry of the translation keeps
// the placeholders, accelerators and hint bars of its English text; English is left as it was. The
// texts the core makes for the window are German too, while the link report files stay English.
#include "BookmarkFile.h"
#include "CfbBuilder.h"
#include "FileIdentity.h"
#include "LinkChecker.h"
#include "LinkReport.h"
#include "LinkStatus.h"
#include "LinquaryApplication.h"
#include "MessageText.h"
#include "Messages.h"
#include "NotebookIO.h"
#include "RecoveryStore.h"
#include "SpeedBar.h"
#include "StepTexts.h"
#include "TMainForm.h"
#include "TestDialogs.h"
#include "WindowActions.h"
#include "Xbel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QXmlStreamReader>

namespace {
// One message of the translation file. An empty forms list marks a text without plural forms, and
// everyEntryTranslated() picks its checks by that.
struct Entry
{
    QString context;
    QString source;
    QString translation; // the singular form of a text with plural forms
    // Set by readTs(): false when the translation element carries a type attribute, such as
    // "unfinished".
    bool finished = true;
    QStringList forms; // of a text with plural forms (%n), singular first
};

// Walks the XML once and appends an entry at each translation element, using the context and
// source met before it. A file that cannot be opened gives an empty list, which
// everyEntryTranslated() turns into a failure by asking for more than 100 entries.
QList<Entry> readTs(const QString &fileName)
{
    QList<Entry> entries;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QXmlStreamReader xml(&file);
    // Kept across the loop: the name stands once at the head of a context and holds for the
    // messages that follow it.
    QString context;
    Entry entry;
    bool numerus = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // The plural flag sits on the message element but is needed at its translation child,
            // so it is remembered until then.
            numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
        } else if (xml.name() == QLatin1String("source")) {
            // Replaces the whole entry, so that the plural forms of the message before do not run
            // on into this one.
            entry = Entry{context, xml.readElementText(), {}, true, {}};
        } else if (xml.name() == QLatin1String("translation")) {
            entry.finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            if (!numerus) {
                // readElementText() raises an error when it meets a child element. It therefore
                // serves only plain texts; a plural translation holds its forms in child elements
                // and is read below.
                entry.translation = xml.readElementText();
                entries.append(entry);
                continue;
            }
            // Each readElementText() stops at the end of its form, so the next call finds the
            // following form or, at the end of the translation, returns false.
            while (xml.readNextStartElement())
                entry.forms.append(xml.readElementText());
            // value(0) yields an empty string when there are no forms, where at(0) would assert.
            // Such an entry then fails the test for an empty translation.
            entry.translation = entry.forms.value(0);
            entries.append(entry);
        }
    }
    return entries;
}

// The parts of a text the program relies on: %1 %2 ..., the number of accelerators, a trailing hint
// bar, line breaks, leading and trailing blanks.
QString shape(const QString &text)
{
    // Two texts are alike when these strings are equal. For example "&Save %1|" becomes
    // "%1;1;0;1;bar;;": one placeholder, one accelerator, no line break, one bar which is at the
    // end, and no outer blanks.
    QStringList parts;
    // Matches one character after the percent sign, so the %n of a plural text counts as well as
    // %1 or %2.
    QRegularExpressionMatchIterator placeholders =
        QRegularExpression(QStringLiteral("%[0-9a-z]")).globalMatch(text);
    QStringList found;
    while (placeholders.hasNext())
        found.append(placeholders.next().captured());
    // A translation may put its placeholders in another order, so only which ones occur, and how
    // often, is compared.
    found.sort();
    parts.append(found.join(u','));
    // A doubled ampersand is shown as a plain "&" and is no accelerator, so it is taken out first:
    // "R&&D &x" counts 1. The removal works on a copy because text is compared further below.
    parts.append(QString::number(QString(text).remove(QLatin1String("&&")).count(u'&')));
    parts.append(QString::number(text.count(u'\n')));
    parts.append(QString::number(text.count(u'|')));
    parts.append(text.endsWith(u'|') ? QStringLiteral("bar") : QString());
    parts.append(text.startsWith(u' ') ? QStringLiteral("lead") : QString());
    parts.append(text.endsWith(u' ') ? QStringLiteral("trail") : QString());
    return parts.join(u';');
}

// The XML source of the translation, found relative to the fixtures directory. It is read instead
// of the loaded catalogue because it lists the entries and says whether each is finished.
QString tsFile()
{
    return QStringLiteral(LINQUARY_FIXTURES "/../../translations/linquary_de.ts");
}

// Runs the built program with --help under the given NAME=value settings and returns what it
// prints. The result is empty if the program does not start or takes longer than 30 seconds, so a
// search for the expected description then fails.
QString helpOf(const QStringList &environment)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // main() puts German settings into this process, and the child would inherit them. Without the
    // removal the row for LANG=en_US would still run under LANGUAGE=de.
    for (const QString &name : {QStringLiteral("LANGUAGE"), QStringLiteral("LANG"), QStringLiteral("LC_ALL"),
                                QStringLiteral("LC_MESSAGES")})
        env.remove(name);
    // Splits at the first equals sign only, so a value may contain more of them: "LANGUAGE=fr:de"
    // sets LANGUAGE to "fr:de".
    for (const QString &setting : environment)
        env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(LINQUARY_BINARY_DIR "/app/linquary"), {QStringLiteral("--help")});
    if (!program.waitForFinished(30000))
        return {};
    return QString::fromUtf8(program.readAllStandardOutput());
}
} // namespace

// Qt Test runs the private slots in the order they are declared, all in one process and under the
// one German application that main() creates. The tests build their own forms but share m_dialogs,
// so whatever it has recorded stays there until a test clears it.
class TstTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard paths to test locations, so that the forms built later do not touch
        // the user's own settings and data.
        QStandardPaths::setTestModeEnabled(true);
        m_dialogs = new TestDialogs;
    }
    void cleanupTestCase() { delete m_dialogs; }

    // Compares what installTranslations() returned in main(). If this fails, the German texts
    // expected further down are likely to fail for the same reason.
    void germanLoaded() { QCOMPARE(m_language, QStringLiteral("de_DE")); }

    void germanMenus()
    {
        TMainForm form;
        QStringList titles;
        for (QAction *menu : form.menuBar()->actions())
            titles.append(menu->text());
        // Only the first five titles are compared; a menu added behind them does not break this.
        QCOMPARE(titles.mid(0, 5), QStringList({"&Datei", "Bearbeiten", "&Ansicht", "E&xtras", "&Hilfe"}));
        QCOMPARE(form.findChild<QAction *>(QStringLiteral("ShowSiteIcons1"))->text(),
                 QStringLiteral("&Website-Symbole anzeigen"));
        // Looks an action up by its object name. The name has to exist in the form, because the
        // result is used without a check.
        auto text = [&form](const char *name) {
            return form.findChild<QAction *>(QLatin1String(name))->text();
        };
        QCOMPARE(text("NewItem"), QStringLiteral("&Neu"));
        QCOMPARE(text("SaveAs1"), QStringLiteral("Speichern &unter"));
        QCOMPARE(text("Exit1"), QStringLiteral("&Beenden"));
        QCOMPARE(text("Add1"), QStringLiteral("Neuen Eintrag &hinzufügen"));
        QCOMPARE(text("Find1"), QStringLiteral("&Suchen..."));
        auto *bar = form.findChild<SpeedBar *>(QStringLiteral("Toolbar"));
        // The line break belongs to the caption: toolbarCaptionsFit() measures the two lines
        // separately.
        QCOMPARE(bar->findChild<QToolButton *>(QStringLiteral("SpeedItem1"))->text(),
                 QStringLiteral("Eintrag\nlöschen"));
        QCOMPARE(bar->itemCaption(QStringLiteral("SpeedItem2")),
                 QStringLiteral("Notizbucheintrag hinzufügen"));
        // The trailing bar is part of the hint's text and has to survive translation; shape()
        // checks the same for the entries of the translation file.
        QCOMPARE(bar->itemHint(QStringLiteral("ExitBtn")), QStringLiteral("Ende|"));
        // The customize window lists the sections by their captions.
        QCOMPARE(bar->sectionCaption(0), QStringLiteral("Menü Datei"));
        QCOMPARE(bar->sectionCaption(1), QStringLiteral("Menü Bearbeiten"));
    }

    // The German button captions fit the 50 pixel buttons: none is cut short with "...".
    void toolbarCaptionsFit()
    {
        TMainForm form;
        form.show();
        // The widths and the visibility read below hold only once the window is laid out and on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *bar = form.findChild<SpeedBar *>(QStringLiteral("Toolbar"));
        // Measured in the bar's font, the one the program gives its buttons.
        const QFontMetrics metrics(bar->font());
        const QList<QToolButton *> buttons = bar->findChildren<QToolButton *>();
        // Keeps the loop from passing because it found no buttons to measure.
        QVERIFY(buttons.size() >= 7);
        for (const QToolButton *button : buttons) {
            if (button->text().isEmpty() || !button->isVisible())
                continue;
            // The style draws the caption one pixel inside each side and elides what is wider.
            const int room = button->width() - 2;
            // Each line is measured alone, since a caption such as "Eintrag\nlöschen" is drawn as
            // two. A 50 pixel button leaves 48: a line of 48 pixels passes and one of 49 fails.
            for (const QString &line : button->text().split(u'\n'))
                QVERIFY2(metrics.horizontalAdvance(line) <= room, qPrintable(line));
        }
    }

    void germanClosePrompt()
    {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        windowactions::trigger(form, "NewItem");
        form.notebook()->setNodeText(form.notebook()->index(0, 0), QStringLiteral("geändert"));
        // The unsaved change is what makes close() ask.
        form.document()->setModified(true);
        // m_dialogs is shared by the tests, so older messages are dropped before the count of
        // exactly one is checked.
        m_dialogs->messages.clear();
        // A result of false means that the window refused to close, so the form can still be used
        // below.
        QVERIFY(!form.close());
        QCOMPARE(m_dialogs->messages.size(), 1);
        const Dialogs::MessageRequest &prompt = m_dialogs->messages.constFirst();
        QCOMPARE(prompt.caption, QStringLiteral("Bestätigen"));
        // The comparison is exact and the two blanks in a row belong to the expected text; do not
        // reduce them to one.
        QCOMPARE(prompt.text, QStringLiteral("Änderungen an  speichern?"));
        QList<QString> buttons;
        for (const auto &[button, caption] : prompt.buttonTexts)
            buttons.append(caption);
        QCOMPARE(buttons, QList<QString>({"&Ja", "&Nein", "Abbrechen"}));
        // Leaves no unsaved change behind when the form is destroyed at the end of the function.
        form.document()->setModified(false);
    }

    // Qt's own dialogs and buttons follow the language of the program's translation.
    void qtOwnTexts()
    {
        // These contexts belong to Qt's own catalogue, not to the program's, so the lookups
        // succeed only if Qt's German translation is installed too.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "All Files (*)"),
                 QStringLiteral("Alle Dateien (*)"));
    }

    // Sentences and words made in the core, shown in the window.
    void coreTexts_data()
    {
        // The texts are made while the rows are built, which is after main() has installed the
        // translations. coreTexts() then only compares two finished strings.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("link status") << linkStatusText(LinkStatus::NotFound)
                                     << QStringLiteral("Nicht gefunden");
        QTest::newRow("moved") << linkStatusText(LinkStatus::Moved) << QStringLiteral("Umgezogen");
        // The number arrives as text and is inserted as it is, so it keeps its point and does not
        // become "0,5".
        QTest::newRow("link detail") << Messages::linkDetail({LinkDetailKind::NoAnswerWithin, {"0.5"}})
                                     << QStringLiteral("Keine Antwort innerhalb von 0.5 s");
        // Several failures are joined by "; ". One with an address is introduced by it and a
        // colon, while the first, whose address is empty, shows its detail alone.
        QTest::newRow("icon fetch failures")
            << Messages::siteIconFailures(
                   {{QString(), {LinkDetailKind::RedirectNotFollowed, {"http://a.test/", "file:///x"}}},
                    {"http://a.test/favicon.ico", {LinkDetailKind::LargerThan, {"256"}}}})
            << QStringLiteral("Weiterleitung von http://a.test/ nach file:///x nicht befolgt; "
                              "http://a.test/favicon.ico: Größer als 256 KiB");
        RecoveryInfo unsaved;
        unsaved.savedAt = QDateTime(QDate(2020, 1, 2), QTime(9, 30), QTimeZone::utc());
        const QLocale german(QLocale::German, QLocale::Germany);
        // The save time is given in UTC but shown in local time, so the expected text is converted
        // the same way. In a zone one hour ahead 9:30 reads 10:30, and the row passes in either
        // zone.
        const QString when = german.toString(unsaved.savedAt.toLocalTime(), QLocale::ShortFormat);
        QTest::newRow("recovery question")
            << Messages::recoveryQuestion(unsaved, RecoveredFile::None,
                                          QDateTime(QDate(2021, 1, 1), QTime(12, 0)), german)
            << QStringLiteral("Linquary wurde nicht ordnungsgemäß beendet. Die vor %1 vorgenommenen "
                              "Änderungen an einem ungespeicherten Notizbuch wiederherstellen?")
                   .arg(when);
        RecoveryInfo changed = unsaved;
        // With a path the question names the file instead of an unsaved notebook, and
        // RecoveredFile::Changed adds the second paragraph.
        changed.originalPath = QStringLiteral("/tmp/a.lqy");
        QTest::newRow("recovery question, the file changed since")
            << Messages::recoveryQuestion(changed, RecoveredFile::Changed,
                                          QDateTime(QDate(2021, 1, 1), QTime(12, 0)), german, quotedPath)
            << QStringLiteral(
                   "Linquary wurde nicht ordnungsgemäß beendet. Die vor %1 vorgenommenen Änderungen an "
                   "/tmp/a.lqy wiederherstellen?\n\n/tmp/a.lqy wurde geändert, seit diese Bearbeitungen "
                   "vorgenommen wurden. Wiederherstellen öffnet sie als Notizbuch ohne Dateinamen: "
                   "Speichern fragt, wohin sie sollen, damit die Datei nicht ungefragt ersetzt wird.")
                   .arg(when);
        QTest::newRow("changed by another program")
            << Messages::reloadQuestion(QStringLiteral("/tmp/a.lqy"))
            << QStringLiteral("/tmp/a.lqy wurde von einem anderen Programm geändert. Neu laden?");
        // Used by the last row of this function. One link and two folders exercise both the
        // singular and the plural in a single sentence.
        BookmarkImport import;
        import.links = 1;
        import.folders = 2;
        // The error comes from really parsing empty data, so this row covers the reason the parser
        // gives as well as its wording. The path is there to be named in the message.
        QTest::newRow("bookmark file error")
            << Messages::bookmarkFailed(Xbel::importData(QByteArray(), QStringLiteral("/tmp/c.xbel")).error)
            << QStringLiteral("Die Datei /tmp/c.xbel ist nicht eine XBEL-Datei:\nsie ist leer.");
        // A reason with arguments and what the file was read as, both in the window's words.
        BookmarkError column(BookmarkErrorKind::NotBookmarkFile, QStringLiteral("/tmp/places.sqlite"),
                             BookmarkReason::ComputedColumn, BookmarkReadAs::Firefox);
        // The two names appear joined by a point, as moz_keywords.big.
        column.element = QStringLiteral("moz_keywords");
        column.part = QStringLiteral("big");
        QTest::newRow("bookmark reason with arguments")
            << Messages::bookmarkFailed(column)
            << QStringLiteral(
                   "Die Datei /tmp/places.sqlite ist nicht eine Firefox-Lesezeichendatenbank:\nihre "
                   "Spalte moz_keywords.big wird berechnet, nicht gespeichert.");
        BookmarkImport withoutIcons;
        withoutIcons.links = 1;
        withoutIcons.folders = 2;
        // A failure to read the icons does not undo the import: the summary still gives the counts
        // and adds a sentence with the reason.
        withoutIcons.iconSource = BookmarkError(BookmarkErrorKind::Unreadable,
                                                QStringLiteral("/tmp/Favicons"), BookmarkReason::Pipe);
        QTest::newRow("import summary without icons")
            << Messages::importSummary(withoutIcons, QStringLiteral("/tmp/b.html"))
            << QStringLiteral(
                   "1 Link und 2 Ordner aus \u201e/tmp/b.html\u201c importiert.\nWebsite-Symbole "
                   "wurden nicht aus \u201e/tmp/Favicons\u201c importiert: sie ist eine Pipe, keine "
                   "reguläre Datei.");
        // A damaged notebook's reason, made while it is read.
        QTest::newRow("negative count")
            << Messages::damageReason(
                   NotebookIO()
                       .loadNotebookBytes(cfbtest::negativeCountNotebook(false), QStringLiteral("/tmp/n.lqy"))
                       .error)
            << QStringLiteral("Eintrag 1 von \u201eM0\u201c (MODEL0/NODE0/DATA) ist beschädigt: er zählt -1 "
                              "Untereinträge.");
        // The words count from one where the storage names count from zero: MODEL1 is "Modell 2"
        // here, and NODE0 is "Eintrag 1" in the row above.
        QTest::newRow("missing model")
            << Messages::damageReason(
                   NotebookIO()
                       .loadNotebookBytes(cfbtest::damagedTwoModelNotebook(), QStringLiteral("/tmp/m.lqy"))
                       .error)
            << QStringLiteral(
                   "Modell 2 (MODEL1/DATA) konnte nicht gelesen werden: die Datei ist beschädigt.");
        QTest::newRow("storage reason")
            << Messages::storageResult(STG_E_ACCESSDENIED) << QStringLiteral("Der Zugriff wurde verweigert.");
        // A recovery file whose notebook could not be written, worded in the window from the kinds.
        NotebookError full(NotebookErrorKind::WriteFailed, QStringLiteral("/tmp/r.lqy"),
                           QStringLiteral("MODEL0/NODE1"), {}, STG_E_MEDIUMFULL);
        // The part and the node's name make the message say which entry failed, Eintrag „Mail“,
        // while the storage code supplies the reason at its end, that the disk is full.
        full.part = NotebookPart::Item;
        full.node = QStringLiteral("Mail");
        // The notebook's error is nested in the file failure, so the expected text has three
        // links: the recovery file, the entry, and the storage reason.
        QTest::newRow("recovery write")
            << Messages::recoveryFailed(
                   {QStringLiteral("/tmp/r.lqy"),
                    QStringLiteral("/tmp"),
                    {FileFailureKind::NotebookNotWritten, QStringLiteral("/tmp/r.lqy"), {}, {}, full}})
            << QStringLiteral(
                   "Die Wiederherstellungsdatei /tmp/r.lqy konnte nicht geschrieben werden: Eintrag "
                   "\u201eMail\u201c (MODEL0/NODE1) konnte nicht geschrieben werden: auf dem Datenträger "
                   "ist nicht genug Platz.");
        QTest::newRow("import summary")
            << Messages::importSummary(import, QStringLiteral("/tmp/b.html"))
            << QStringLiteral("1 Link und 2 Ordner aus „/tmp/b.html“ importiert.");
    }
    void coreTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    // The names of the undo steps in the Edit menu.
    void stepTexts_data()
    {
        QTest::addColumn<StepName>("step");
        QTest::addColumn<QString>("expected");
        // QLatin1String takes one character per byte, so the names passed here must be plain
        // ASCII. An umlaut in this UTF-8 source would turn into two wrong characters.
        const auto one = [](StepKind kind, const char *name) {
            return StepName{kind, QLatin1String(name), 1};
        };
        // A step over several nodes has no name; the count alone goes into its text.
        const auto several = [](StepKind kind, qint64 count) {
            return StepName{kind, QString(), count};
        };
        QTest::newRow("add") << one(StepKind::Add, "Archiv") << QStringLiteral("'Archiv' hinzufügen");
        QTest::newRow("edit") << one(StepKind::Edit, "Zeta") << QStringLiteral("'Zeta' bearbeiten");
        QTest::newRow("delete") << one(StepKind::Delete, "Tools") << QStringLiteral("'Tools' löschen");
        QTest::newRow("delete several")
            << several(StepKind::Delete, 3) << QStringLiteral("3 Einträge löschen");
        QTest::newRow("move") << one(StepKind::Move, "Bib") << QStringLiteral("'Bib' verschieben");
        QTest::newRow("rename") << one(StepKind::Rename, "Soup") << QStringLiteral("'Soup' umbenennen");
        QTest::newRow("cut") << one(StepKind::Cut, "A") << QStringLiteral("'A' ausschneiden");
        QTest::newRow("address") << one(StepKind::SetAddresses, "Zeta")
                                 << QStringLiteral("Adresse von 'Zeta' ändern");
        QTest::newRow("addresses") << several(StepKind::SetAddresses, 2)
                                   << QStringLiteral("2 Adressen ändern");
        QTest::newRow("paste") << one(StepKind::Paste, "Work") << QStringLiteral("'Work' einfügen");
        QTest::newRow("paste several")
            << several(StepKind::Paste, 4) << QStringLiteral("4 Einträge einfügen");
        QTest::newRow("drop") << one(StepKind::Drop, "Tools") << QStringLiteral("'Tools' ablegen");
        QTest::newRow("drop several") << several(StepKind::Drop, 2) << QStringLiteral("2 Einträge ablegen");
        QTest::newRow("import") << one(StepKind::ImportBookmarks, "Lesezeichen")
                                << QStringLiteral("Lesezeichen importieren");
        // The count of 7 does not show: this step has one fixed text.
        QTest::newRow("site icons") << several(StepKind::FetchIcons, 7)
                                    << QStringLiteral("Website-Symbole holen");
    }
    void stepTexts()
    {
        QFETCH(StepName, step);
        QFETCH(QString, expected);
        QCOMPARE(StepTexts::text(step), expected);
    }

    // A report file does not change with the locale: its statuses and details stay English.
    void reportStaysEnglish()
    {
        // The same status gives "Nicht gefunden" in coreTexts(). Here it must come out in English
        // although the German translations are installed in this process.
        LinkCheckResult result;
        result.target.address = QStringLiteral("http://127.0.0.1/x");
        result.status = LinkStatus::NotFound;
        result.detail = {LinkDetailKind::RedirectTo, {QStringLiteral("ftp://127.0.0.1/y")}};
        const QString csv = QString::fromUtf8(linkReportCsv({result}));
        QVERIFY2(csv.contains(QLatin1String(",Not found,")), qPrintable(csv));
        // The detail is the last field of the only result, so the file has to end with it and a
        // CRLF.
        QVERIFY2(csv.endsWith(QLatin1String(",Redirect to ftp://127.0.0.1/y\r\n")), qPrintable(csv));
        const QString json = QString::fromUtf8(linkReportJson({result}));
        QVERIFY2(json.contains(QLatin1String("\"status\":\"Not found\"")), qPrintable(json));
        // Besides the English words the JSON carries a hyphenated key for the status; both are
        // checked.
        QVERIFY2(json.contains(QLatin1String("\"key\":\"not-found\"")), qPrintable(json));
        QVERIFY2(json.contains(QLatin1String("\"detail\":\"Redirect to ftp://127.0.0.1/y\"")),
                 qPrintable(json));
    }

    // Every entry finished, and shaped as its English text.
    void everyEntryTranslated()
    {
        const QList<Entry> entries = readTs(tsFile());
        // An unreadable translation file gives an empty list, and the loop below would then pass
        // without checking anything.
        QVERIFY(entries.size() > 100);
        for (const Entry &entry : entries) {
            const QString where = entry.context + u' ' + entry.source;
            QVERIFY2(entry.finished && !entry.translation.isEmpty(), qPrintable(where));
            if (!entry.forms.isEmpty()) {
                // German has two forms, one and many; each keeps the English text's shape.
                QCOMPARE(entry.forms.size(), 2);
                for (const QString &form : entry.forms)
                    QVERIFY2(shape(form) == shape(entry.source),
                             qPrintable(where + QStringLiteral(" -> ") + form));
                // One and five select the first and the second form. translate() also puts the
                // number in for %n, so the expected form gets the same replacement: "%n Einträge
                // löschen" becomes "5 Einträge löschen".
                for (const int n : {1, 5})
                    QCOMPARE(QCoreApplication::translate(entry.context.toUtf8().constData(),
                                                         entry.source.toUtf8().constData(), nullptr, n),
                             QString(entry.forms.at(n == 1 ? 0 : 1))
                                 .replace(QLatin1String("%n"), QString::number(n)));
                // The lookup below passes no number and is meant for texts with a single form.
                continue;
            }
            QVERIFY2(shape(entry.translation) == shape(entry.source),
                     qPrintable(where + QStringLiteral(" -> ") + entry.translation));
            // Compares the file with the catalogue the application has loaded, so a stale or
            // incomplete catalogue fails even when the file itself is in order.
            QCOMPARE(QCoreApplication::translate(entry.context.toUtf8().constData(),
                                                 entry.source.toUtf8().constData()),
                     entry.translation);
        }
    }

    // The program itself, started from the build tree: German under LANGUAGE=de, English as before
    // under an English or C locale.
    void programFollowsTheLocale_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("description");
        QTest::newRow("LANGUAGE=de") << QStringList{"LANGUAGE=de", "LANG=de_DE.UTF-8"}
                                     << QStringLiteral("Ein Notizbuch für Internetadressen.");
        // LANGUAGE is not set here, so LANG alone has to bring German.
        QTest::newRow("LANG=de_DE") << QStringList{"LANG=de_DE.UTF-8"}
                                    << QStringLiteral("Ein Notizbuch für Internetadressen.");
        QTest::newRow("LANG=en_US") << QStringList{"LANG=en_US.UTF-8"}
                                    << QStringLiteral("A notebook of Internet addresses.");
        QTest::newRow("LANG=C") << QStringList{"LANG=C"}
                                << QStringLiteral("A notebook of Internet addresses.");
        // LANGUAGE is a list in order of preference. German is expected here as the second choice,
        // although French stands first and in LANG.
        QTest::newRow("LANGUAGE=fr:de") << QStringList{"LANGUAGE=fr:de", "LANG=fr_FR.UTF-8"}
                                        << QStringLiteral("Ein Notizbuch für Internetadressen.");
    }
    void programFollowsTheLocale()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, description);
        const QString help = helpOf(environment);
        QVERIFY2(help.contains(description), qPrintable(help));
    }

public:
    // Public because main() fills it before the tests run.
    QString m_language;

private:
    // Owned by this class: made in initTestCase() and deleted in cleanupTestCase().
    TestDialogs *m_dialogs = nullptr;
};

int main(int argc, char **argv)
{
    // The user's language, as a German desktop session sets it.
    qputenv("LANGUAGE", "de");
    // These settings must come before the application is created, since it loads its translation
    // while it starts. LC_ALL and LC_MESSAGES take precedence over LANG, so they are removed.
    qputenv("LANG", "de_DE.UTF-8");
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    // Runs without a display unless the caller has chosen a platform. Qt reads this when the
    // application is constructed, so it cannot be set later.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    LinquaryApplication app(argc, argv);
    TstTranslations test;
    // The application loaded it already; asking again returns the language it finds.
    test.m_language = LinquaryApplication::installTranslations(&app);
    // Returns the number of failed tests, so that any failure gives an exit code other than zero.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_translations.moc"
