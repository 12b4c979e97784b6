// Tests of text encoding: UTF-8 written, Windows-1252 read when the bytes are not UTF-8.
#include "TextEncoding.h"

#include <QtTest>

// Checks decodeText against a table of byte strings, and encodeText by comparing it with Qt's own
// UTF-8 and reading the result back. The rows fix one choice for the whole input: bytes that form
// valid UTF-8 are read as that, and a single bad sequence makes all the bytes Windows-1252.
class TestTextEncoding : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("ascii") << QByteArray("archive/pub") << QStringLiteral("archive/pub");
        QTest::newRow("utf-8") << QByteArray("Caf\xc3\xa9 \xe2\x80\x9cq\xe2\x80\x9d")
                               << QStringLiteral("Café “q”");
        QTest::newRow("utf-8 outside the BMP")
            << QByteArray("\xf0\x9f\x98\x80") << QStringLiteral("\U0001F600");
        QTest::newRow("cp1252 latin") << QByteArray("R\xe9sum\xe9 \xe0") << QStringLiteral("Résumé à");
        QTest::newRow("cp1252 0x80-0x9f")
            << QByteArray("\x80\x93quick\x94\x85\x8a\x9f") << QStringLiteral("€“quick”…ŠŸ");
        // Windows-1252 assigns no character to these five bytes; they become the control character
        // of the same number, so 0x81 gives U+0081 and nothing is lost.
        QTest::newRow("cp1252 unassigned")
            << QByteArray("\x81\x8d\x8f\x90\x9d") << QString::fromUtf16(u"\u0081\u008d\u008f\u0090\u009d");
        QTest::newRow("utf-8 cut at the end") << QByteArray("ab\xc3") << QStringLiteral("abÃ");
        QTest::newRow("overlong utf-8") << QByteArray("\xc0\xaf") << QStringLiteral("À¯");
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("í\u00a0€");
        // C3 A9 alone would read as é, but the lone E9 after it is not UTF-8, so the pair becomes
        // two characters.
        QTest::newRow("mixed: all cp1252") << QByteArray("\xc3\xa9\xe9") << QStringLiteral("Ã©é");
        // Without the explicit length of 3, both literals would end at the embedded null.
        QTest::newRow("nul bytes kept") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\u0000b", 3);
        QTest::newRow("byte-order mark kept") << QByteArray("\xef\xbb\xbfx") << QStringLiteral("\ufeffx");
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeText(bytes), text);
    }

    void encodeIsUtf8AndReadsBack()
    {
        const QString text = QStringLiteral("Résumé “quick” \U0001F600 Ж");
        QCOMPARE(encodeText(text), text.toUtf8());
        QCOMPARE(decodeText(encodeText(text)), text);
    }
};

QTEST_GUILESS_MAIN(TestTextEncoding)
#include "tst_textencoding.moc"
