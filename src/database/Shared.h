#pragma once
// Helpers every section shares: folders, schedule names and the stored picture form.
#include <QByteArray>
#include <QImage>
#include <QLocale>
#include <QString>
#include <QTime>
#include <optional>

namespace rw {

// The working folder is the process's current directory at start-up.
QString currentWorkingFolder();
// The data folder: the trimmed working folder followed by the separator and "data".
QString dataFolderOf(const QString& workingFolder);
// Picture dialogs start here: "photos" below the working folder.
QString photosFolderOf(const QString& workingFolder);

// A time in the locale's long time format (hours, minutes and seconds), without the
// time zone that Qt's long format adds: working hours and visits belong to no zone.
QString longTimeText(const QTime& time, const QLocale& locale = QLocale());

// An employee's schedule name: trimmed first name, one space, trimmed surname, cut to
// the characters the link table's SchedName holds. Every place that forms one (the
// employee lists, the links written, the clash look-up, the reports) goes through here,
// so that a long name finds the links stored under its cut form.
inline constexpr int kSchedNameSize = 30;
QString schedName(const QString& firstName, const QString& surname);
// A schedule name as the link table keeps it: its first kSchedNameSize characters.
QString fittedSchedName(const QString& name);

// Picture fields hold an 8-byte header of little-endian numbers (16-bit count 1,
// 16-bit picture type 0x0100, 32-bit length of what follows) and then a BMP file.
QByteArray encodePictureField(const QByteArray& bmpFile);
// The BMP file inside a stored picture; nullopt when the header is not ours or the
// length does not fit.
std::optional<QByteArray> bmpFromPictureField(const QByteArray& stored);
// The stored picture shown as an image; a null image when there is none.
QImage imageFromPictureField(const QByteArray& stored);
// An image in the stored form (as a 24-bit BMP); transparent parts are put on white.
QByteArray pictureFieldFromImage(const QImage& image);

// Reads a picture file of any kind Qt can read and returns it in the stored form.
// Pictures larger than maxSide pixels on a side are scaled down to fit while reading,
// so that the database stays small. nullopt when the file is missing, unreadable, no
// picture, cut short, or has more than kMaxPicturePixels pixels (refused from its
// header, before decoding). Pixels the file does not give are white (or the first
// colour of its palette), never whatever memory held; Qt's allocation limit for
// pictures is as it was afterwards.
inline constexpr int kMaxPictureSide = 1024;
inline constexpr qint64 kMaxPicturePixels = 50'000'000;
std::optional<QByteArray> loadPictureFile(const QString& path, int maxSide = kMaxPictureSide);

} // namespace rw
