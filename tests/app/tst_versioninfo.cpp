/*
 * Checks two parts of the application's version handling against fixed expectations: decoding and
 * encoding the program configuration file, and turning operating-system version facts into a
 * numeric code and a display name. The decoding rows build file bytes by hand with handEncoded, so
 * their expected text does not depend on the encoder. encoderIsTheInverse feeds encode's output
 * back through versionText, and another test reads the file the build writes. readVersion reports
 * Missing or Ok together with the decoded text. The system-name rows build VersionFacts with nt
 * and w9x and check the code and the name in one pass.
 */
#include "app/ProgConf.h"
#include "app/SystemNames.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using rw::VersionFacts;
using P = rw::VersionFacts::Platform;

// Registers VersionFacts with Qt's meta-type system so versionCodes_data can declare a column of
// that type and QFETCH can read it back.
Q_DECLARE_METATYPE(rw::VersionFacts)

namespace {
// The file's bytes written out by hand: key bytes, then each plain byte plus its key digit.
QByteArray handEncoded(quint32 key, const QList<int>& digits, const QByteArray& plain)
{
    // Only the low 24 bits of the key are written, high byte first, so 0xFFFFFF is the largest key
    // that fits; encoderIsTheInverse stops at that key.
    QByteArray out;
    out.append(char(key >> 16)).append(char(key >> 8)).append(char(key));
    // Digits repeat every six bytes, counted from the first plain byte, so plain byte 6 uses digit
    // 0 again. Each sum wraps at 256: 0xFB under digit 5 is written as 0x00. The caller passes
    // digits that match the key; nothing here derives them.
    for (int i = 0; i < plain.size(); ++i)
        out.append(char((quint8(plain[i]) + digits[i % 6]) & 0xFF));
    return out;
}

// Pads with blanks up to n bytes; every caller passes a string no longer than n, so each field
// keeps a fixed width.
QByteArray pad(const QByteArray& s, int n)
{
    return s + QByteArray(n - s.size(), ' ');
}

// Builds readable NT-platform facts. workstation defaults to true, so the rows that test server
// handling pass both flags explicitly.
VersionFacts nt(quint32 major, quint32 minor, QString sp = {}, bool extended = false, bool workstation = true)
{
    VersionFacts f;
    f.readable = true;
    f.platform = P::WindowsNT;
    f.major = major;
    f.minor = minor;
    f.servicePack = std::move(sp);
    f.extendedReadable = extended;
    f.workstation = workstation;
    return f;
}

// Fixes major at 4, so these rows vary only the minor number, the service-pack text and the build.
VersionFacts w9x(quint32 minor, QString sp = {}, quint32 build = 0)
{
    VersionFacts f;
    f.readable = true;
    f.platform = P::Windows9x;
    f.major = 4;
    f.minor = minor;
    f.servicePack = std::move(sp);
    f.build = build;
    return f;
}
} // namespace

class TestVersionInfo : public QObject
{
    Q_OBJECT
private slots:
    void decoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("version");

        // Plain layout: a 6-byte header, a 15-byte version field and a 20-byte edition field, 41
        // bytes in all; the three key bytes make the file 44 bytes. The result is the two fields,
        // each trimmed, joined by one space, so "  2.4.1" and "Professional" give "2.4.1
        // Professional".
        const QByteArray plain = pad("RWL", 6) + pad("  2.4.1", 15) + pad("Professional", 20);
        // 0x5A3C71 = 5913713: key digits 5 9 1 3 7 1.
        QTest::newRow("six-digit key") << handEncoded(0x5A3C71, {5, 9, 1, 3, 7, 1}, plain)
                                       << QStringLiteral("2.4.1 Professional");
        // 12345 has five digits: the sixth key digit is 0.
        QTest::newRow("key below 100000") << handEncoded(12345, {1, 2, 3, 4, 5, 0}, plain)
                                          << QStringLiteral("2.4.1 Professional");
        // Bytes past the end of a short file count as 0 (and 0 is trimmed like a blank).
        QTest::newRow("short file, key 0") << handEncoded(0, {0, 0, 0, 0, 0, 0}, pad("RWL", 6) + "1.5")
                                           << QStringLiteral("1.5 ");
        // They are 0 before decoding: under key digit 1 a missing byte decodes to 0xFF.
        QString second = QStringLiteral("1.5");
        // Trace with digits 1 0 0 0 0 0: the file ends after plain byte 8. Bytes 9–11 read 0 and
        // stay 0, byte 12 (12 mod 6 = 0) becomes 0xFF, and bytes 13–17 stay 0. Byte 18 is 0xFF
        // again and bytes 19–20 are trimmed. Trimming acts only at the ends, so the zeros inside
        // the field are kept.
        second += QString(3, QChar(0)) + QChar(0xFF) + QString(5, QChar(0)) + QChar(0xFF);
        // The edition field, plain bytes 21 to 40, gets 0xFF at bytes 24, 30 and 36. Its leading
        // zeros (21–23) and trailing zeros (37–40) are trimmed, leaving 0xFF, five zeros, 0xFF,
        // five zeros, 0xFF after the joining space.
        QTest::newRow("short file, key 100000")
            << handEncoded(100000, {1, 0, 0, 0, 0, 0}, pad("RWL", 6) + "1.5") << second + QChar(' ') + QChar(0xFF) + QString(5, QChar(0)) + QChar(0xFF) + QString(5, QChar(0)) + QChar(0xFF);
        // With no bytes at all both fields decode to zeros and trim to empty, so only the joining
        // space is left.
        QTest::newRow("empty file") << QByteArray() << QStringLiteral(" ");
        // Decoding wraps below zero: byte 0x00 under key digit 5 is 0xFB.
        QTest::newRow("wrap below zero")
            << handEncoded(500000, {5, 0, 0, 0, 0, 0}, QByteArray(6, ' ') + QByteArray("\xFB") + QByteArray(14, ' ')
                                                           + pad("x", 20))
            << QString(QChar(0xFB)) + QStringLiteral(" x");
        // The appended bytes lie past byte 44 and change nothing.
        QTest::newRow("bytes after 44 ignored")
            << handEncoded(12345, {1, 2, 3, 4, 5, 0}, plain) + QByteArray("junk") << QStringLiteral("2.4.1 Professional");
    }
    void decoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, version);
        QCOMPARE(rw::progconf::versionText(bytes), version);
    }

    void encoderIsTheInverse()
    {
        // The keys are zero, a one-digit key, a five-digit key, a six-digit key and the largest
        // 24-bit key. Each must round-trip and give exactly kFileSize bytes.
        for (quint32 key : {0u, 7u, 12345u, 100000u, 0xFFFFFFu}) {
            const QByteArray bytes = rw::progconf::encode(key, QStringLiteral("RWL"), QStringLiteral("1.1.0"),
                                                          QStringLiteral("release"));
            QCOMPARE(bytes.size(), rw::progconf::kFileSize);
            QCOMPARE(rw::progconf::versionText(bytes), QStringLiteral("1.1.0 release"));
        }
    }

    void buildWritesTheProgramVersion()
    {
        // RW_PROGCONF_PATH and RW_VERSION are macros this file needs from the build in order to
        // compile. The check ties the file written at build time to the version string given to
        // the compiler.
        QFile f(QStringLiteral(RW_PROGCONF_PATH));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(rw::progconf::versionText(f.readAll()), QStringLiteral(RW_VERSION " release"));
    }

    void readingTheFile()
    {
        QTemporaryDir dir;
        using R = rw::progconf::ReadResult;
        // The temporary folder starts empty, so progconf.db does not exist yet.
        QCOMPARE(rw::progconf::readVersion(dir.filePath("progconf.db")).result, R::Missing);

        // A folder of that name is not the file.
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        QVERIFY(QDir(dir.filePath("sub")).mkdir("progconf.db"));
        // A directory at the file's path gives Missing, the same result as no entry at all.
        QCOMPARE(rw::progconf::readVersion(dir.filePath("sub/progconf.db")).result, R::Missing);

        // A read-only file is read all the same: nothing is written to it.
        const QString path = dir.filePath("progconf.db");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(rw::progconf::encode(777777, "RWL", "3.0", "Home"));
        f.close();
        // Only read bits are left, so opening the file for writing would fail; readVersion can
        // only get Ok if it opens the file for reading.
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        const auto read = rw::progconf::readVersion(path);
        QCOMPARE(read.result, R::Ok);
        QCOMPARE(read.text, QStringLiteral("3.0 Home"));
    }

    void versionCodes_data()
    {
        QTest::addColumn<VersionFacts>("facts");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");

        // A default-constructed VersionFacts must give code 0, the same as a readable one on an
        // unlisted platform.
        VersionFacts unreadable;
        VersionFacts win32s;
        win32s.readable = true;
        win32s.platform = P::Win32s;
        QTest::newRow("unreadable") << unreadable << 0 << "Not recognized";
        QTest::newRow("other platform") << win32s << 0 << "Not recognized";
        QTest::newRow("95") << w9x(0) << 1 << "Windows 95";
        // With the letter B second in the service-pack text the row gets code 2. "B" alone on the
        // next row falls back to code 1, so the letter's position matters.
        QTest::newRow("95 OSR 2") << w9x(0, " B") << 2 << "Windows 95 OSR 2";
        QTest::newRow("95, B not second") << w9x(0, "B") << 1 << "Windows 95";
        QTest::newRow("98") << w9x(10) << 3 << "Windows 98";
        QTest::newRow("98 SE") << w9x(10, " A") << 4 << "Windows 98 Second Edition";
        // Minor 90 gives code 5 only with this exact build value. The next value gives 0 rather
        // than falling back to another code.
        QTest::newRow("Me") << w9x(90, {}, 0x045A0BB8) << 5 << "Windows Millenium";
        QTest::newRow("4.90 other build") << w9x(90, {}, 0x045A0BB9) << 0 << "Not recognized";
        QTest::newRow("9x other minor") << w9x(50) << 0 << "Not recognized";
        QTest::newRow("NT 3") << nt(3, 51) << 7 << "Windows NT 3.5";
        QTest::newRow("NT 4") << nt(4, 0) << 8 << "Windows NT 4.0";
        QTest::newRow("2000") << nt(5, 0) << 9 << "Windows 2000";
        QTest::newRow("XP") << nt(5, 1, "Service Pack 1") << 10 << "Windows XP";
        QTest::newRow("XP SP2") << nt(5, 1, "Service Pack 2") << 11 << "Windows XP Service Pack 2";
        // For 5.2, code 13 needs extendedReadable true and workstation false. Without extended
        // facts the workstation flag is not consulted and the code is 12.
        QTest::newRow("5.2 no extended") << nt(5, 2, {}, false, false) << 12 << "Windows XP x64";
        QTest::newRow("5.2 workstation") << nt(5, 2, {}, true, true) << 12 << "Windows XP x64";
        QTest::newRow("5.2 server") << nt(5, 2, {}, true, false) << 13 << "Windows Server 2003";
        // A 5.x minor with no entry of its own gets the generic code 6 rather than 0.
        QTest::newRow("5.3") << nt(5, 3) << 6 << "Windows NT";
        QTest::newRow("6.0 workstation") << nt(6, 0, {}, true, true) << 14 << "Windows Vista";
        // Any 6.x minor follows the same workstation/server split, so 6.3 still gives 14.
        QTest::newRow("6.3 workstation") << nt(6, 3, {}, true, true) << 14 << "Windows Vista";
        QTest::newRow("6.1 server") << nt(6, 1, {}, true, false) << 15 << "Windows Server Longhorn";
        QTest::newRow("6.1 no extended") << nt(6, 1, {}, false, false) << 14 << "Windows Vista";
        // Majors above 6 are not listed and give 0.
        QTest::newRow("NT 10") << nt(10, 0) << 0 << "Not recognized";
    }
    void versionCodes()
    {
        QFETCH(VersionFacts, facts);
        QFETCH(int, code);
        QFETCH(QString, name);
        // Code and name are checked together, so versionName is exercised with every code the
        // table produces.
        QCOMPARE(rw::systemnames::versionCode(facts), code);
        QCOMPARE(rw::systemnames::versionName(code), name);
    }

    void thisSystemIsNotRecognized()
    {
        // The machine running the tests must map to 0. Code 16, one above the highest listed code
        // 15, also reads as not recognized.
        QCOMPARE(rw::systemnames::currentVersionCode(), 0);
        QCOMPARE(rw::systemnames::versionName(16), QStringLiteral("Not recognized"));
    }
};

// QTEST_GUILESS_MAIN creates only a core application; nothing in these tests creates widgets.
QTEST_GUILESS_MAIN(TestVersionInfo)
#include "tst_versioninfo.moc"
