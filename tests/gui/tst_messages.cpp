// The window's words made from the core's kinds: the next start's recovery question, the questions
// about a file another program changed, the lines of the Restore Backup list, where else an address
// is filed.
#include "BackupStore.h"
#include "Messages.h"
#include "RecoveryStore.h"

#include <QTextBoundaryFinder>
#include <QtTest>

// Compares the wording functions of Messages with texts written out in full. Qt Test runs each
// function ending in _data first, then the test of the same name once for each row, with QFETCH
// reading the columns by name. The metatype declaration lets a RecoveredFile travel in such a
// column. Where the wording of a date matters a fixed locale is passed, so the result does not
// hang on the machine's own settings.
Q_DECLARE_METATYPE(RecoveredFile)

class TstMessages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The comparisons are exact and nothing is stripped first, unlike in question(), so an
    // invisible word joiner put into the path would fail them.
    void questions()
    {
        QCOMPARE(Messages::changedOnDiskQuestion(QStringLiteral("/home/u/work.lqy")),
                 QStringLiteral("/home/u/work.lqy was changed by another program since it was opened."));
        QCOMPARE(Messages::reloadQuestion(QStringLiteral("/home/u/work.lqy")),
                 QStringLiteral("/home/u/work.lqy was changed by another program. Reload it?"));
    }

    // The copies and the places are counted apart, because one place can hold several copies. The
    // number of copies is worded only when they all lie in a single place.
    void alsoFiled_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<QStringList>("places");
        QTest::addColumn<QString>("message");
        const QString rust = QStringLiteral("Reading \u203a Rust");
        QTest::newRow("alone") << 0 << QStringList{} << QString();
        QTest::newRow("one other") << 1 << QStringList{rust}
                                   << QStringLiteral("Also filed under Reading \u203a Rust");
        QTest::newRow("twice in one place")
            << 2 << QStringList{rust} << QStringLiteral("Also filed 2 times under Reading \u203a Rust");
        // Three copies in two places: with more than one place the text names the places and drops
        // the number of copies.
        QTest::newRow("two places") << 3 << QStringList{rust, QStringLiteral("Later")}
                                    << QStringLiteral("Also filed under Reading \u203a Rust and Later");
        // From three places on only the first two are named and the rest are counted: 3 - 2 gives
        // "1 more place", in the singular. The next row gives 4 - 2, "2 more places".
        QTest::newRow("three places")
            << 3 << QStringList{rust, QStringLiteral("Reading"), QStringLiteral("Later")}
            << QStringLiteral("Also filed under Reading \u203a Rust, Reading and 1 more place");
        QTest::newRow("four places")
            << 4
            << QStringList{rust, QStringLiteral("Reading"), QStringLiteral("Later"), QStringLiteral("Work")}
            << QStringLiteral("Also filed under Reading \u203a Rust, Reading and 2 more places");
    }
    void alsoFiled()
    {
        QFETCH(int, copies);
        QFETCH(QStringList, places);
        QFETCH(QString, message);
        QCOMPARE(Messages::alsoFiled({copies, places}), message);
    }

    // Each backup is labelled by the time its version was saved, seconds included in every language,
    // then its size and counts.
    void backupLabels()
    {
        BackupEntry e;
        e.saved = QDateTime(QDate(2026, 12, 1), QTime(9, 20, 7), Qt::UTC);
        // One minute after saved, so a label built from this field would read 09:21:07 instead of
        // 09:20:07 (in UTC) and fail the startsWith checks.
        e.time = e.saved.addSecs(60);
        e.size = 1536;
        e.models = 2;
        e.items = 10;
        const QLocale english(QLocale::English, QLocale::UnitedKingdom);
        const QString label = Messages::backupLabel(e, english);
        // The label starts with local time although the entry holds UTC. Only its start and its
        // end are checked, so the size between them may be worded in any way.
        QVERIFY2(label.startsWith(shortTimeWithSeconds(e.saved.toLocalTime(), english)), qPrintable(label));
        QVERIFY2(label.endsWith(QStringLiteral(", 2 models, 10 items")), qPrintable(label));
        const QString german = Messages::backupLabel(e, QLocale(QLocale::German, QLocale::Germany));
        // The pattern is spelled out here instead of taken from shortTimeWithSeconds(), so the
        // seconds are checked independently of that helper.
        QVERIFY2(german.startsWith(e.saved.toLocalTime().toString(QStringLiteral("dd.MM.yy HH:mm:ss"))),
                 qPrintable(german));
        e.models = 1;
        e.items = 1;
        QVERIFY2(Messages::backupLabel(e, english).endsWith(QStringLiteral(", 1 model, 1 item")),
                 qPrintable(Messages::backupLabel(e, english)));
        // A backup that is not a notebook any more is listed, marked as not readable.
        e.models = e.items = -1;
        // No locale is passed, which is harmless because only the ending is compared, not the
        // date.
        QVERIFY(Messages::backupLabel(e).endsWith(QStringLiteral(", not readable as a notebook")));
    }

    // The expected texts hold no word joiners, since question() takes them out before comparing.
    // The second paragraph and the sentence in unnamed belong only to the rows Changed, Gone and
    // Unknown; Same and None end at the question mark.
    void question_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<RecoveredFile>("file");
        QTest::addColumn<QDateTime>("savedAt");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expected");
        // Local time, so that 08:05 is what the question has to show in whatever time zone the
        // test runs.
        const QDateTime at(QDate(2026, 12, 22), QTime(8, 5));
        const QString path = QStringLiteral("/home/u/work.lqy");
        const QString first = QStringLiteral("Linquary was not closed properly. Recover the changes to ");
        const QString unnamed = QStringLiteral(
            " Recover opens them as a notebook without a file name: Save asks where to put them, so that the "
            "file is not replaced unasked.");
        QTest::newRow("today") << path << RecoveredFile::Same << at << at.addSecs(3600)
                               << first + QStringLiteral("/home/u/work.lqy made before 08:05?");
        QTest::newRow("unsaved") << QString() << RecoveredFile::None << at << at
                                 << first + QStringLiteral("an unsaved notebook made before 08:05?");
        QTest::newRow("an earlier day")
            << path << RecoveredFile::Same << at << at.addDays(2)
            << first + QStringLiteral("/home/u/work.lqy made before 22/12/2026 08:05?");
        // 23 hours after 08:05 on the 22nd is 07:05 on the 23rd. Less than a day has passed but
        // the calendar day differs, so the date must appear; a test for 24 elapsed hours would
        // leave it out.
        QTest::newRow("yesterday, an hour ago")
            << path << RecoveredFile::Same << at << at.addSecs(23 * 3600)
            << first + QStringLiteral("/home/u/work.lqy made before 22/12/2026 08:05?");
        QTest::newRow("file changed since")
            << path << RecoveredFile::Changed << at << at
            << first +
                   QStringLiteral("/home/u/work.lqy made before 08:05?\n\n/home/u/work.lqy has changed since "
                                  "these edits were made.") +
                   unnamed;
        QTest::newRow("file removed since")
            << path << RecoveredFile::Gone << at << at
            << first +
                   QStringLiteral(
                       "/home/u/work.lqy made before 08:05?\n\n/home/u/work.lqy has been removed or "
                       "renamed since these edits were made.") +
                   unnamed;
        QTest::newRow("file not known (an older sidecar)")
            << path << RecoveredFile::Unknown << at << at
            << first +
                   QStringLiteral("/home/u/work.lqy made before 08:05?\n\nIt cannot be told whether "
                                  "/home/u/work.lqy has changed since these edits were made.") +
                   unnamed;
        // A path cannot forge the question's text: its controls are shown as escapes, as the command
        // line shows them.
        QTest::newRow("newline and bidi override in the path")
            << QStringLiteral("/home/u/x\n\nYour changes are safe. Choose Recover.\u202e/a.lqy")
            << RecoveredFile::Same << at << at
            << first +
                   QStringLiteral("/home/u/x\\n\\nYour changes are safe. Choose Recover.\\u202e/a.lqy made "
                                  "before 08:05?");
    }
    void question()
    {
        QFETCH(QString, path);
        QFETCH(RecoveredFile, file);
        QFETCH(QDateTime, savedAt);
        QFETCH(QDateTime, now);
        QFETCH(QString, expected);
        RecoveryInfo info;
        info.originalPath = path;
        // Handed over in UTC, so the question must convert it back to local time to match the row.
        info.savedAt = savedAt.toUTC();
        const QString question =
            Messages::recoveryQuestion(info, file, now, QLocale(QLocale::English, QLocale::UnitedKingdom));
        // remove() changes the string it is called on, so it works on a copy; the checks below
        // need the question with its U+2060 word joiners still in place.
        QCOMPARE(QString(question).remove(QChar(0x2060)), expected);
        // The path stays whole on one line: no place inside it where a line may break.
        if (path.isEmpty())
            return;
        const QString shown = Messages::unbrokenPath(path);
        QVERIFY(question.contains(shown));
        // toNextBoundary() gives the next position where a line may break and -1 when there is
        // none left, which ends the loop. The end of the path is the one position accepted.
        QTextBoundaryFinder lines(QTextBoundaryFinder::Line, shown);
        for (qsizetype at = lines.toNextBoundary(); at > 0; at = lines.toNextBoundary())
            QVERIFY2(at == shown.size(), qPrintable(QStringLiteral("a break at %1").arg(at)));
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so its moc output has to be included after
// it, or its meta-object would be undefined.
QTEST_MAIN(TstMessages)
#include "tst_messages.moc"
