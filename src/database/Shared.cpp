#include "database/Shared.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtEndian>

namespace rw {

QString currentWorkingFolder() { return QDir::toNativeSeparators(QDir::currentPath()); }

QString dataFolderOf(const QString& workingFolder)
{
    return workingFolder.trimmed() + QDir::separator() + QStringLiteral("data");
}

QString photosFolderOf(const QString& workingFolder)
{
    return workingFolder.trimmed() + QDir::separator() + QStringLiteral("photos");
}

QString schedName(const QString& firstName, const QString& surname)
{
    return fittedSchedName(firstName.trimmed() + QLatin1Char(' ') + surname.trimmed());
}

// Cut as the data layer cuts any text to its field's size, blanks and all, so that the
// links written before this rule existed are found under the same name.
QString fittedSchedName(const QString& name) { return name.left(kSchedNameSize); }

QByteArray encodePictureField(const QByteArray& bmpFile)
{
    QByteArray out(8, '\0');
    qToLittleEndian<quint16>(1, out.data());
    qToLittleEndian<quint16>(0x0100, out.data() + 2);
    qToLittleEndian<quint32>(quint32(bmpFile.size()), out.data() + 4);
    out += bmpFile;
    return out;
}

std::optional<QByteArray> bmpFromPictureField(const QByteArray& stored)
{
    if (stored.size() < 8)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(stored.constData());
    if (qFromLittleEndian<quint16>(p) != 1 || qFromLittleEndian<quint16>(p + 2) != 0x0100)
        return std::nullopt;
    const quint32 len = qFromLittleEndian<quint32>(p + 4);
    if (qint64(len) > stored.size() - 8)
        return std::nullopt;
    return stored.mid(8, len);
}

QImage imageFromPictureField(const QByteArray& stored)
{
    auto bmp = bmpFromPictureField(stored);
    if (!bmp)
        return {};
    QImage img;
    img.loadFromData(*bmp, "BMP");
    return img;
}

// Transparent pixels are stored as they would show on a page: over white. The stored
// form has no transparency, and dropping the alpha alone shows them on black.
static QImage flattenedOnWhite(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(argb.size(), QImage::Format_RGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const int a = qAlpha(in[x]);
            auto over = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
            to[x] = qRgb(over(qRed(in[x])), over(qGreen(in[x])), over(qBlue(in[x])));
        }
    }
    return out;
}

QByteArray pictureFieldFromImage(const QImage& image)
{
    if (image.isNull())
        return {};
    QByteArray bmp;
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    flattenedOnWhite(image).convertToFormat(QImage::Format_RGB888).save(&buf, "BMP");
    return encodePictureField(bmp);
}

// A bitmap cut short still decodes (as a partly blank picture): its header says how
// long the file should be, or, uncompressed, its size and depth do; a short one is
// refused.
static bool truncatedBitmap(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(34);
    if (head.size() < 6 || !head.startsWith("BM"))
        return false;
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    const qint64 size = f.size();
    const quint32 declared = qFromLittleEndian<quint32>(h + 2);
    if (declared > size && declared > 54)
        return true;
    if (head.size() < 34 || qFromLittleEndian<quint32>(h + 14) < 40)
        return false; // an old header or none: the decoder judges it
    const qint64 dataAt = qFromLittleEndian<quint32>(h + 10);
    const qint64 width = qAbs(qint64(qFromLittleEndian<qint32>(h + 18)));
    const qint64 height = qAbs(qint64(qFromLittleEndian<qint32>(h + 22)));
    const int bits = qFromLittleEndian<quint16>(h + 28);
    const quint32 compression = qFromLittleEndian<quint32>(h + 30);
    if (compression != 0 && compression != 3) // run-length data has no fixed length
        return false;
    if (width > kMaxPicturePixels || height > kMaxPicturePixels)
        return false; // refused by its size anyway
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    return dataAt + rowBytes * height > size;
}

// A picture with more pixels than a photo or logo ever needs is refused from its header,
// before anything is decoded: a file of a few bytes can describe billions.
std::optional<QByteArray> loadPictureFile(const QString& path, int maxSide)
{
    if (truncatedBitmap(path))
        return std::nullopt;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return std::nullopt;
    // A bitmap stored top down gives a negative height.
    const QSize declared = reader.size();
    const QSize size(qAbs(declared.width()), qAbs(declared.height()));
    const bool sizeKnown = !size.isEmpty();
    if (sizeKnown && qint64(size.width()) * size.height() > kMaxPicturePixels)
        return std::nullopt;

    // The limit on what a decoder may allocate covers the largest picture taken, at the
    // widest pixel; it is Qt's again afterwards, whatever happens.
    const int previousLimit = QImageReader::allocationLimit();
    const auto restoreLimit = qScopeGuard([previousLimit] { QImageReader::setAllocationLimit(previousLimit); });
    const qint64 mostPixels = sizeKnown ? qint64(size.width()) * size.height() : kMaxPicturePixels;
    QImageReader::setAllocationLimit(int((mostPixels * 8 >> 20) + 1));

    const bool scaling = sizeKnown && (size.width() > maxSide || size.height() > maxSide);
    if (scaling)
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    // Decoders leave pixels the file does not give (a run-length bitmap's skips, a file
    // cut short) as they find them: the picture is filled before it is decoded into, so
    // that what is stored never depends on what the memory held before. A decoder that
    // scales while reading makes its own picture at the smaller size.
    QImage image;
    const QImage::Format format = reader.imageFormat();
    if (sizeKnown && format != QImage::Format_Invalid &&
        !(scaling && reader.supportsOption(QImageIOHandler::ScaledSize))) {
        image = QImage(size, format);
        if (image.depth() <= 8)
            image.fill(0);
        else
            image.fill(Qt::white);
    }
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    if (qint64(image.width()) * image.height() > kMaxPicturePixels)
        return std::nullopt;
    if (image.width() > maxSide || image.height() > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return pictureFieldFromImage(image);
}

QString longTimeText(const QTime& time, const QLocale& locale)
{
    if (!time.isValid())
        return {};
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Drop the zone section ("t") and its spacing.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    format.replace(zone, QStringLiteral(" "));
    format = format.trimmed();
    return locale.toString(time, format);
}

} // namespace rw
