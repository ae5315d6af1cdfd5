/*
 * Reads, writes and decodes the version file. keyDigits turns the three-byte key into six shift
 * digits, and decode and encode subtract or add those digits across the 41 text bytes. readVersion
 * reads at most kFileSize bytes and returns the trimmed second and third texts, with a result that
 * tells a missing file from an unreadable one.
 */
#include "app/ProgConf.h"

#include <QFile>
#include <QFileInfo>

namespace rw::progconf {

// Digits come from the key's decimal text, most significant first: key 1234 gives {1,2,3,4,0,0}.
// Only the first six digits of a longer number count.
std::array<int, 6> keyDigits(quint32 key)
{
    std::array<int, 6> digits{};
    const QByteArray text = QByteArray::number(key);
    for (int i = 0; i < 6 && i < text.size(); ++i)
        digits[i] = text[i] - '0';
    return digits;
}

namespace {
// Blanks and control characters count as blanks at either end, as the file's texts
// may be padded with either.
QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}
} // namespace

Texts decode(const QByteArray& bytes)
{
    QByteArray full = bytes.left(kFileSize);
    // Padding to kFileSize lets a short file decode without reading past its end.
    full.append(QByteArray(kFileSize - full.size(), '\0'));
    const auto* u = reinterpret_cast<const unsigned char*>(full.constData());
    const quint32 key = (quint32(u[0]) << 16) | (quint32(u[1]) << 8) | quint32(u[2]);
    const std::array<int, 6> digits = keyDigits(key);

    QByteArray plain(kFileSize - 3, '\0');
    for (int i = 3; i < kFileSize; ++i)
        plain[i - 3] = char((u[i] - digits[(i - 3) % 6]) & 0xFF);

    Texts t;
    t.first = QString::fromLatin1(plain.mid(0, kFirstLength));
    t.second = QString::fromLatin1(plain.mid(kFirstLength, kSecondLength));
    t.third = QString::fromLatin1(plain.mid(kFirstLength + kSecondLength, kThirdLength));
    return t;
}

QString versionText(const QByteArray& bytes)
{
    const Texts t = decode(bytes);
    return trimBlanks(t.second) + QLatin1Char(' ') + trimBlanks(t.third);
}

QByteArray encode(quint32 key, const QString& first, const QString& second, const QString& third)
{
    // Only 24 bits fit in the three key bytes written below.
    key &= 0xFFFFFF;
    auto field = [](const QString& s, int length) {
        QByteArray b = s.toLatin1().left(length);
        b.append(QByteArray(length - b.size(), ' '));
        return b;
    };
    const QByteArray plain = field(first, kFirstLength) + field(second, kSecondLength) + field(third, kThirdLength);
    const std::array<int, 6> digits = keyDigits(key);
    QByteArray out;
    out.append(char((key >> 16) & 0xFF));
    out.append(char((key >> 8) & 0xFF));
    out.append(char(key & 0xFF));
    for (int i = 0; i < plain.size(); ++i)
        out.append(char((static_cast<unsigned char>(plain[i]) + digits[i % 6]) & 0xFF));
    return out;
}

VersionRead readVersion(const QString& path)
{
    // A folder of that name is no configuration file.
    if (!QFileInfo(path).isFile())
        return {ReadResult::Missing, {}};
    QFile file(path);
    // Read only: nothing is written, and an installed file is often read-only.
    if (!file.open(QIODevice::ReadOnly))
        return {ReadResult::Unreadable, {}};
    const QByteArray bytes = file.read(kFileSize);
    // The error is checked after the read, so a partial read is reported as Unreadable rather than
    // decoded.
    const bool failed = file.error() != QFileDevice::NoError;
    file.close();
    if (failed)
        return {ReadResult::Unreadable, {}};
    return {ReadResult::Ok, versionText(bytes)};
}

} // namespace rw::progconf
