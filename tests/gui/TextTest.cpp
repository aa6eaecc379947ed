// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1252 bytes to QString and back.
#include "gui/platform/Text.h"

#include <QTest>

// Checks Windows-1252 conversion both ways. Each table row decodes to the expected QString and
// encodes back to the same bytes, all 256 byte values survive a round trip, and a character
// outside the code page encodes as a question mark.
class TextTest : public QObject {
    Q_OBJECT
private slots:
    void decodes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("AT28C256") << QStringLiteral("AT28C256");
        QTest::newRow("euro and quotes") << QByteArray("\x80 \x93x\x94") << QString::fromUtf8("€ “x”");
        QTest::newRow("latin-1 range") << QByteArray("\xC9lan \xFC") << QString::fromUtf8("Élan ü");
        // Bytes with no Windows-1252 character decode to the C1 control of the same value, which
        // lets them encode back unchanged.
        QTest::newRow("unassigned stay controls")
            << QByteArray("\x81\x8D\x8F\x90\x9D") << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D");
        QTest::newRow("trademark and dash") << QByteArray("\x99\x96") << QString::fromUtf8("™–");
    }
    void decodes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(platform::FromWin1252(std::string_view(bytes.constData(), size_t(bytes.size()))), text);
        QCOMPARE(QByteArray::fromStdString(platform::ToWin1252(text)), bytes);
    }

    void everyByteRoundTrips() {
        std::string all;
        for (int b = 0; b < 256; ++b)
            all.push_back(char(b));
        QCOMPARE(platform::ToWin1252(platform::FromWin1252(all)), all);
    }

    void unencodableBecomesQuestionMark() {
        QCOMPARE(platform::ToWin1252(QString::fromUtf8("a字b")), std::string("a?b"));
    }
};

QTEST_MAIN(TextTest)
#include "TextTest.moc"
