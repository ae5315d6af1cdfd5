#pragma once
// "progconf.db": the installed file that carries Rotawell's version text.
//
// Layout: 44 bytes. Bytes 0-2 are a key number (24 bits, most significant first);
// the first six decimal digits of that number (0 for each digit it lacks) are the key
// digits. Bytes 3-43 are 41 characters, each stored as the character plus the current
// key digit (modulo 256), the key digit advancing with every byte and wrapping after
// the sixth. The 41 characters are three texts of 6, 15 and 20 characters.
#include <QByteArray>
#include <QString>
#include <array>

namespace rw::progconf {

inline constexpr int kFileSize = 44;
inline constexpr int kFirstLength = 6;
inline constexpr int kSecondLength = 15;
inline constexpr int kThirdLength = 20;

std::array<int, 6> keyDigits(quint32 key);

// The three texts decoded from the file's bytes (missing bytes count as 0).
struct Texts
{
    QString first, second, third;
};
Texts decode(const QByteArray& bytes);
// The version text: second and third texts, each trimmed of blanks and control
// characters, joined by one blank.
QString versionText(const QByteArray& bytes);

// The file's bytes for the three texts (each padded with blanks or cut to its length)
// under the given key (below 2^24).
QByteArray encode(quint32 key, const QString& first, const QString& second, const QString& third);

enum class ReadResult { Ok, Missing, Unreadable };
struct VersionRead
{
    ReadResult result = ReadResult::Missing;
    QString text; // the version text when Ok
};
// Reads the version text from the file at path.
VersionRead readVersion(const QString& path);

} // namespace rw::progconf
