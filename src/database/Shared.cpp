#include "database/Shared.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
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
    return firstName.trimmed() + QLatin1Char(' ') + surname.trimmed();
}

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

QByteArray pictureFieldFromImage(const QImage& image)
{
    if (image.isNull())
        return {};
    QByteArray bmp;
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB888).save(&buf, "BMP");
    return encodePictureField(bmp);
}

// A bitmap cut short still decodes (as a partly blank picture): its header says how
// long the file should be, so a short one is refused.
static bool truncatedBitmap(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(6);
    if (head.size() < 6 || !head.startsWith("BM"))
        return false;
    const quint32 declared = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(head.constData()) + 2);
    return declared > quint32(f.size()) && declared > 54;
}

std::optional<QByteArray> loadPictureFile(const QString& path, int maxSide)
{
    if (truncatedBitmap(path))
        return std::nullopt;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return std::nullopt;
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > maxSide || size.height() > maxSide)) {
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
        // Formats that cannot scale while decoding read the whole picture first.
        QImageReader::setAllocationLimit(1024);
    }
    QImage image = reader.read();
    QImageReader::setAllocationLimit(256);
    if (image.isNull())
        return std::nullopt;
    if (image.width() > maxSide || image.height() > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return pictureFieldFromImage(image);
}

} // namespace rw
