// Tests of the item editor's string routines: 1-based positions, clamping, whole characters.
#include "StringRoutines.h"

#include <QtTest>

// Runs the free string functions on short literals and compares the results with fixed expected
// text. Qt Test first calls the slot whose name ends in _data, then runs the slot of the same name
// once for each row it added, and that slot fetches its columns by name. The slots share no state,
// so their order does not matter.
class TestStringRoutines : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void removeChar()
    {
        QCOMPARE(RemoveChar(QStringLiteral("a-b--c"), QLatin1Char('-')), QStringLiteral("abc"));
        QCOMPARE(RemoveSpaces(QStringLiteral(" h t tp:// ")), QStringLiteral("http://"));
        QCOMPARE(RemoveSpaces(QString()), QString());
    }

    void leftStr_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("shorter") << "abc" << 7 << "abc";
        QTest::newRow("cut") << "abcdef" << 3 << "abc";
        QTest::newRow("zero") << "abc" << 0 << "";
        QTest::newRow("negative") << "abc" << -2 << "";
        // A character outside the BMP counts once and is never split.
        QTest::newRow("pair kept whole")
            << QStringLiteral("a\U0001F600b") << 2 << QStringLiteral("a\U0001F600");
        QTest::newRow("pair not split") << QStringLiteral("a\U0001F600b") << 1 << "a";
        const QString smile = QStringLiteral("\U0001F600");
        QTest::newRow("exact") << "Telnet" << 6 << "Telnet";
        QTest::newRow("pairs not split") << (smile + smile + smile) << 2 << (smile + smile);
        // Two pairs are 4 UTF-16 units but 2 characters, so a count of 3 is more than the text
        // holds and the whole text comes back. Cutting after 3 units would split the second pair.
        QTest::newRow("pairs fit in units") << (smile + smile) << 3 << (smile + smile);
        QTest::newRow("lone surrogate counts one") << QString(QChar(0xD800)) + QStringLiteral("xy") << 2
                                                   << QString(QChar(0xD800)) + QStringLiteral("x");
    }
    void leftStr()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(LeftStr(text, count), expected);
    }

    void midStr_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tail") << "http://abc" << 8 << 10 << "abc";
        QTest::newRow("whole") << "abc" << 1 << 3 << "abc";
        QTest::newRow("to before from") << "abc" << 3 << 2 << "";
        QTest::newRow("past the end") << "abc" << 4 << 3 << "";
        QTest::newRow("to clamped") << "abc" << 2 << 99 << "bc";
        // The first pair is character 1, x is 2 and the second pair is 3, although that last pair
        // starts at UTF-16 unit 4.
        QTest::newRow("pairs") << QStringLiteral("\U0001F600x\U0001F601") << 2 << 3
                               << QStringLiteral("x\U0001F601");
    }
    void midStr()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, expected);
        QCOMPARE(MidStr(text, from, to), expected);
    }

    void upperAndCount()
    {
        QCOMPARE(UpperStr(QStringLiteral("Http://äbc")), QStringLiteral("HTTP://ÄBC"));
        QCOMPARE(CharCount(QStringLiteral("a\U0001F600")), 2);
        QCOMPARE(CharCount(QString()), 0);
    }
};

QTEST_GUILESS_MAIN(TestStringRoutines)
#include "tst_stringroutines.moc"
