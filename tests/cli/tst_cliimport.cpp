// The command line's import and export: its conversions of bookmark sources to notebooks and back,
// the program itself, and the words it gives for what the readers found (the summary's counts and
// what was left out, the reason a source could not be read).
#include "BookmarkConversion.h"
#include "BookmarkTree.h"
#include "BrowserSources.h"
#include "CliMessages.h"
#include "NotebookIO.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using bookmarktree::dump;
using namespace browsersources;

// Most slots take a source made by the browsersources helpers, run one reader on it and check the
// words CliMessages gives for the result; others go through importToNotebook and exportNotebook,
// or start the built program. Qt Test calls a slot once for each row of the slot of the same name
// ending in _data. Where such a slot only passes on to a shared row function, the names and types
// in QFETCH here must match the columns that function adds.
class TstCliImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode moves the standard writable locations to folders of their own, so a run does
        // not touch the settings or data of the user who starts it.
        QStandardPaths::setTestModeEnabled(true);
        // A failure in initTestCase keeps the other slots from running, so a missing driver is
        // reported once by its cause and not as a row of failed imports.
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
            QFAIL("Qt's SQLite driver is missing (Debian package libqt6sql6-sqlite)");
    }

    // A running browser's bookmarks, read under its lock: the summary counts the links.
    void runningFirefoxSummary()
    {
        QTemporaryDir home;
        const QString profile = home.filePath(QStringLiteral("abcd.default-release"));
        QDir().mkpath(profile);
        const QString places = profile + QStringLiteral("/places.sqlite");
        // The writer must outlive the import below: its open connection plays the running browser,
        // and leaving this scope earlier would end that.
        PlacesWriter writer(places, QStringLiteral("browser"));
        QVERIFY(writeRunningFirefox(writer));
        const BookmarkImport result =
            FirefoxPlaces::importFile(places, QStringLiteral("Firefox — default-release"));
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QVERIFY(CliMessages::importSummary(result, QStringLiteral("Firefox — default-release"))
                    .contains(QLatin1String("5 links")));
        // SQLite refuses a ROLLBACK when no transaction is open, so this check also proves that
        // the writer still held its transaction while the import read the database.
        QVERIFY(writer.exec(QStringLiteral("ROLLBACK")));
    }

    // An icon database that is none, or would run code of its own: the summary says why.
    void iconDatabaseRefused_data() { iconDatabaseRefusedRows(); }
    // A refused icon database must not fail the import: the result stays ok and the bookmarks come
    // in, and only the summary tells of the icons. The check wants both the quoted path of the
    // icon database and the row's own reason, so a general message would not pass.
    void iconDatabaseRefused()
    {
        QFETCH(QString, format);
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString profile = dir.filePath(QStringLiteral("profile"));
        QDir().mkpath(profile);
        const QString source = writeRefusedIconSource(format, damage, profile);
        QVERIFY(!source.isEmpty());
        const QString icons = iconDatabaseOf(format, profile);
        const BookmarkImport result = importRecordSource(format, source);
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        const QString summary = CliMessages::importSummary(result, source);
        QVERIFY2(summary.contains("Site icons were not imported from \"" + icons + "\": ") &&
                     summary.contains(message),
                 qPrintable(summary));
    }

    // Times no browser writes and pictures that are none: the summary counts the icons left out.
    void recordsHostile_data() { recordsHostileRows(); }
    // The comparison works in both directions: a row with bad icons must have "site icon" in its
    // summary, and a row with badIcons 0 must not. Only whether the number is above zero counts
    // here, not the number the summary prints.
    void recordsHostile()
    {
        QFETCH(QString, format);
        QFETCH(QString, time);
        QFETCH(QByteArray, icon);
        QFETCH(int, badIcons);
        QTemporaryDir dir;
        const QString source = writeHostileRecordSource(format, time, icon, dir.path());
        QVERIFY(!source.isEmpty());
        const BookmarkImport result = importRecordSource(format, source);
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        QCOMPARE(CliMessages::importSummary(result, source).contains(QLatin1String("site icon")),
                 badIcons > 0);
    }

    // Folders nested past the limit: the summary says the levels were flattened.
    void deepNesting_data() { deepNestingRows(); }
    void deepNesting()
    {
        QFETCH(QString, format);
        QFETCH(int, levels);
        const BookmarkImport result = importDeep(format, levels);
        QVERIFY2(result.ok, qPrintable(result.error.reason));
        // The label passed in is just "deep", so the words "levels deep" cannot come from the
        // source's name and must come from the note on flattening.
        QVERIFY(CliMessages::importSummary(result, QStringLiteral("deep"))
                    .contains(QLatin1String("levels deep")));
    }

    // Each ends in a message naming the file.
    void hostile_data() { hostileRows(); }
    // The reader is chosen by the row's format, not by detection, and the file name has no
    // extension that could help. Each row must fail, with the path in native form and the row's
    // message in the text.
    void hostile()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hostile-input"));
        QVERIFY(writeFile(path, data));
        const BookmarkImport result = importWith(format, path);
        QVERIFY(!result.ok);
        const QString text = CliMessages::bookmarkFailure(result.error);
        QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
        QVERIFY2(text.contains(message), qPrintable(text));
        // A Unix password file usually begins with these characters, so a message that carried the
        // content of such a file, and not just a reason, would fail here.
        QVERIFY2(!text.contains(QLatin1String("root:")), qPrintable(text));
    }

    // Covers a path that does not exist, once for each of three readers, and a folder given to the
    // Firefox reader in place of a database. All four must give the same opening words.
    void unreadable()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("missing"));
        // The braced list is built in full before the first pass, so all four imports have run by
        // then; the list lives until the loop ends, which keeps the reference valid.
        for (const BookmarkImport &result :
             {FirefoxPlaces::importFile(missing), ChromiumBookmarks::importFile(missing),
              Xbel::importFile(missing), FirefoxPlaces::importFile(dir.path())}) {
            QVERIFY(!result.ok);
            const QString text = CliMessages::bookmarkFailure(result.error);
            QVERIFY2(text.startsWith(QStringLiteral("cannot read ")), qPrintable(text));
        }
    }

    // What is not a regular file: the message names it and says what it is.
    void notAFile_data() { notAFileRows(); }
    // The path to import and the path the message must name are two values, because they can
    // differ: a database may be a regular file while a file beside it is not. An empty path means
    // that the fixture could not be made.
    void notAFile()
    {
        QFETCH(QString, reader);
        QFETCH(QString, source);
        QFETCH(QString, reason);
        if (!QFileInfo(QStringLiteral("/dev/zero")).exists())
            QSKIP("no /dev/zero");
        QTemporaryDir dir;
        const auto [path, named] = makeNotAFile(source, dir.filePath(QStringLiteral("places.sqlite")));
        QVERIFY(!path.isEmpty());
        const BookmarkImport result = importWith(reader, path);
        QVERIFY(!result.ok);
        const QString text = CliMessages::bookmarkFailure(result.error);
        QVERIFY2(text.contains(QDir::toNativeSeparators(named)), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
    }

    // A places.sqlite that would run code of its own: the message says what it holds, and the import
    // says the same and writes nothing.
    void firefoxSchemaRefused_data() { firefoxSchemaRefusedRows(); }
    // The same database is tried twice, first by the reader alone and then by the whole import, so
    // that the command cannot lose or reword the reason on its way to the user.
    void firefoxSchemaRefused()
    {
        QFETCH(QStringList, statements);
        QFETCH(bool, withSchema);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString places = dir.filePath(QStringLiteral("places.sqlite"));
        QVERIFY(writePlaces(places, statements, withSchema));
        const BookmarkImport result = FirefoxPlaces::importFile(places);
        QVERIFY(!result.ok);
        const QString text = CliMessages::bookmarkFailure(result.error);
        QVERIFY2(text.contains(message), qPrintable(text));
        QVERIFY2(text.startsWith(QDir::toNativeSeparators(places) + " is not a Firefox bookmark database"),
                 qPrintable(text));
        const QString notebook = dir.filePath(QStringLiteral("out.lqy"));
        const ConversionResult command = importToNotebook(places, notebook);
        // In these tests 65 stands for a source whose content is refused, and 66 for one that is
        // missing or not a file.
        QCOMPARE(int(command.exitCode), 65);
        QVERIFY2(command.error.contains(message), qPrintable(command.error));
        QVERIFY(!QFile::exists(notebook));
    }

    // The program itself, for what is not a file: refused at once, naming it, nothing written.
    void commandLineRefusesWhatIsNotAFile()
    {
        // The build folder is a string literal set by the build and joined to the rest at compile
        // time, so the test runs the program of its own build and not an installed one.
        const QString cli = QStringLiteral(LINQUARY_BINARY_DIR "/cli/linquary-cli");
        if (!QFile::exists(cli))
            QSKIP("linquary-cli is not built");
        QTemporaryDir dir;
        const QString pipe = dir.filePath(QStringLiteral("pipe.html"));
        QVERIFY(makePipe(pipe));
        const QString profile = dir.filePath(QStringLiteral("profile/places.sqlite"));
        QDir().mkpath(QFileInfo(profile).absolutePath());
        QVERIFY(writePlaces(profile, {}));
        // The database itself is a regular file here; only its write-ahead log, which SQLite looks
        // for under the same name plus "-wal", is a pipe. The message must therefore name the log
        // and not the source given.
        QVERIFY(makePipe(profile + QStringLiteral("-wal")));
        const QString notebook = dir.filePath(QStringLiteral("out.lqy"));
        for (const auto &[source, named] :
             {std::pair{QStringLiteral("/dev/zero"), QStringLiteral("/dev/zero")}, std::pair{pipe, pipe},
              std::pair{profile, profile + QStringLiteral("-wal")}}) {
            QProcess p;
            p.start(cli, {QStringLiteral("import"), source, notebook});
            // /dev/zero has no end, and opening a pipe that nobody writes to blocks, so a program
            // that tried to read them would hang. The time limit turns that into a failure that
            // names the source.
            QVERIFY2(p.waitForFinished(60000), qPrintable(source));
            const QString text = QString::fromLocal8Bit(p.readAllStandardError());
            QCOMPARE(p.exitCode(), 66);
            QVERIFY2(text.contains(named) && text.contains(QLatin1String("not a file")), qPrintable(text));
            QVERIFY(!QFile::exists(notebook));
        }
    }

    // The import names the model as the chooser does: a profile below Firefox's newer place in the
    // configuration folder, by its profiles.ini.
    void profileInTheConfigurationFolder()
    {
        QTemporaryDir home;
        const QString h = home.path();
        // The profile's folder is rxhukcwe.default-esr, which equals Path in [Profile0], relative
        // to the folder of this ini. That section's Name is default-esr, so the model must be
        // called "Firefox — default-esr"; the folder's name with its prefix would show that the
        // ini was not used.
        const QByteArray ini = "[Install4F96D1932A9F858E]\nDefault=rxhukcwe.default-esr\n\n[Profile0]\n"
                               "Name=default-esr\nIsRelative=1\nPath=rxhukcwe.default-esr\nDefault=1\n";
        const QString places = h + "/.config/mozilla/firefox/rxhukcwe.default-esr/places.sqlite";
        QVERIFY(writeFile(h + "/.config/mozilla/firefox/profiles.ini", ini));
        QDir().mkpath(QFileInfo(places).absolutePath());
        QVERIFY(writePlaces(places, {}));
        const QString notebook = h + QStringLiteral("/out.lqy");
        const ConversionResult command = importToNotebook(places, notebook);
        QVERIFY2(command.exitCode == 0, qPrintable(command.error));
        const NotebookLoadResult loaded = NotebookIO().LoadNotebook(notebook);
        QCOMPARE(loaded.root->child(0)->text(), QStringLiteral("Firefox — default-esr"));
    }

    // linquary-cli's import tells the source by its content, whatever the file is called.
    void commandLine_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("summary");
        QTest::newRow("XBEL") << "xbel"
                              << "3 links and 2 folders";
        QTest::newRow("Chromium") << "chromium"
                                  << "5 links and 5 folders";
        QTest::newRow("Firefox") << "firefox"
                                 << "1 link and 1 folder";
        // The HTML written below holds the folder F with the single link A, hence one of each. The
        // words are singular for a count of 1, unlike in the first two rows.
        QTest::newRow("bookmark HTML") << "html"
                                       << "1 link and 1 folder";
    }
    void commandLine()
    {
        QFETCH(QString, format);
        QFETCH(QString, summary);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.data"));
        // The writer lives only in this block, so it is gone before the import opens the file. The
        // place is written before the bookmark that refers to it by its id, 10.
        if (format == u"firefox") {
            PlacesWriter writer(source, QStringLiteral("cli"));
            QVERIFY(writer.schema() && writer.roots());
            QVERIFY(writer.place(10, QStringLiteral("http://a.example/")));
            QVERIFY(writer.bookmark(20, 1, 10, 3, 0, QStringLiteral("A")));
        } else {
            QVERIFY(writeFile(source, format == u"xbel" ? QByteArray(XbelFile)
                                      : format == u"chromium"
                                          ? chromiumFile()
                                          : QByteArray("<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT>"
                                                       "<H3>F</H3><DL><DT><A HREF=\"http://a\">A</A>"
                                                       "</DL></DL>")));
        }
        const QString notebook = dir.filePath(QStringLiteral("out.lqy"));
        const ConversionResult imported = importToNotebook(source, notebook);
        QVERIFY2(imported.exitCode == 0, qPrintable(imported.error));
        QVERIFY2(imported.output.contains(summary), qPrintable(imported.output));

        // The extension is in capitals on purpose: the export is told nothing but the two paths,
        // and the file must still read back as XBEL.
        const QString xbel = dir.filePath(QStringLiteral("out.XBEL"));
        const ConversionResult exported = exportNotebook(notebook, xbel);
        QVERIFY2(exported.exitCode == 0, qPrintable(exported.error));
        NotebookIO io;
        const NotebookLoadResult loaded = io.LoadNotebook(notebook);
        // A notebook read only in part could still match an equally incomplete export, so the load
        // has to be complete before the trees are compared.
        QCOMPARE(loaded.status, NotebookLoadResult::Status::Complete);
        const BookmarkImport back = Xbel::importFile(xbel);
        QVERIFY2(back.ok, qPrintable(back.error.reason));
        QCOMPARE(back.model->text(), QStringLiteral("out"));
        // Reading the XBEL puts a model named "out" on top, and the notebook's own model is its
        // single child. That is why child(0) is compared on both sides.
        QCOMPARE(back.model->childCount(), 1);
        QCOMPARE(dump(*back.model->child(0)), dump(*loaded.root->child(0)));
    }

    // The program itself: import of a places.sqlite, export as XBEL.
    void commandLineProgram()
    {
        const QString cli = QStringLiteral(LINQUARY_BINARY_DIR "/cli/linquary-cli");
        if (!QFile::exists(cli))
            QSKIP("linquary-cli is not built");
        QTemporaryDir dir;
        const QString places = dir.filePath(QStringLiteral("places.sqlite"));
        {
            // The inner block ends the writer's life before the program, a separate process, opens
            // the database.
            PlacesWriter writer(places, QStringLiteral("program"));
            QVERIFY(writer.schema() && writer.roots());
            QVERIFY(writer.place(10, QStringLiteral("https://a.example/")));
            QVERIFY(writer.bookmark(20, 1, 10, 2, 0, QStringLiteral("Ä")));
        }
        // Both output streams are joined so that a failed check can print whatever the program
        // said, on whichever stream it said it.
        auto run = [&cli](const QStringList &args) {
            QProcess p;
            p.start(cli, args);
            p.waitForFinished(60000);
            return std::pair{p.exitCode(),
                             QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError())};
        };
        const QString notebook = dir.filePath(QStringLiteral("out.lqy"));
        const auto [importCode, importText] = run({QStringLiteral("import"), places, notebook});
        QVERIFY2(importCode == 0, qPrintable(importText));
        QVERIFY2(importText.contains(QLatin1String("1 link and 1 folder")), qPrintable(importText));
        const QString xbel = dir.filePath(QStringLiteral("out.xbel"));
        const auto [exportCode, exportText] = run({QStringLiteral("export"), notebook, xbel});
        QVERIFY2(exportCode == 0, qPrintable(exportText));
        QCOMPARE(BookmarkSources::detect(xbel), BookmarkFormat::Xbel);
        const BookmarkImport back = Xbel::importFile(xbel);
        QVERIFY2(back.ok, qPrintable(back.error.reason));
        QCOMPARE(dump(*back.model),
                 (QStringList{"Firefox — " + QFileInfo(dir.path()).fileName() + " /", "  Bookmarks Menu /",
                              "    Ä «Ä» [a.example/] (Https) { }"}));
    }

    // The first three rows are files that can be read but not used, which gives 65; the last has
    // no file at all, which gives 66.
    void commandLineErrors_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("not a bookmark source") << QByteArray("plain words") << 65;
        QTest::newRow("damaged Chromium file") << QByteArray("{\"roots\":") << 65;
        // The length is given because the text holds a zero byte: 15 characters, the zero and 7
        // more make 23. Without it the array would end after "SQLite format 3", one byte short of
        // the 16-byte header that marks a SQLite file.
        QTest::newRow("damaged database") << QByteArray("SQLite format 3\0garbage", 23) << 65;
        QTest::newRow("missing") << QByteArray() << 66;
    }
    void commandLineErrors()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("in"));
        // For the missing row nothing is written, so the path stays without a file; writing the
        // row's empty data would test an empty file instead.
        if (exitCode != 66)
            QVERIFY(writeFile(source, data));
        const QString notebook = dir.filePath(QStringLiteral("out.lqy"));
        const ConversionResult result = importToNotebook(source, notebook);
        QCOMPARE(int(result.exitCode), exitCode);
        QVERIFY2(result.error.contains(QDir::toNativeSeparators(source)), qPrintable(result.error));
        // The error has to stay on a single line, whatever the reader reported, and like every
        // failure here it must leave no notebook behind.
        QVERIFY(!result.error.contains(u'\n'));
        QVERIFY(!QFile::exists(notebook));
    }
};

// Starts the tests with a core application only, so they need no display. The include after it
// brings in the meta-object code that Q_OBJECT needs for a class defined in a source file.
QTEST_GUILESS_MAIN(TstCliImport)
#include "tst_cliimport.moc"
