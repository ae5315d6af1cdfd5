// Picture files read for photos and the logo: hostile sizes refused from the header,
// pixels the file does not give stored as defined bytes, transparency put on white,
// and Qt's allocation limit left as it was.
#include "database/Shared.h"

#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace rw;

namespace {

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A Windows bitmap with the given header values; declaredSize 0 writes the file's size.
QByteArray bitmap(qint32 width, qint32 height, quint16 bits, quint32 compression, const QList<QRgb>& palette,
                  const QByteArray& pixels, quint32 declaredSize = 0)
{
    QByteArray info = le32(40) + le32(quint32(width)) + le32(quint32(height)) + le16(1) + le16(bits) +
                      le32(compression) + le32(quint32(pixels.size())) + le32(2835) + le32(2835) +
                      le32(quint32(palette.size())) + le32(0);
    for (QRgb c : palette)
        info += le32(c & 0xffffff); // blue, green, red, 0
    const quint32 offset = 14 + quint32(info.size());
    const quint32 total = offset + quint32(pixels.size());
    return QByteArray("BM") + le32(declaredSize ? declaredSize : total) + le32(0) + le32(offset) + info + pixels;
}

constexpr quint32 kRle8 = 1;

// 64 by 32 pixels, a palette of red, blue and 254 greys (so that any byte a pixel
// holds shows as its own colour): a run of 3 blue pixels, a skip of 2 pixels right and
// 1 row up, a run of 2 blue pixels, end of picture. Everything else is skipped. (Large
// enough that its pixels are not memory the allocator hands back as it was freed,
// small enough to come from the heap.)
QByteArray bitmapWithSkips()
{
    QList<QRgb> palette{qRgb(255, 0, 0), qRgb(0, 0, 255)};
    for (int i = 2; i < 256; ++i)
        palette << qRgb(i, i, i);
    const QByteArray rle("\x03\x01\x00\x02\x02\x01\x02\x01\x00\x01", 10);
    return bitmap(64, 32, 8, kRle8, palette, rle);
}

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QImage stored(const std::optional<QByteArray>& field) { return field ? imageFromPictureField(*field) : QImage(); }

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT
private slots:
    void readsOrRefuses_data();
    void readsOrRefuses();
    void skippedPixelsAreDefined();
    void transparencyOnWhite();
};

void TestPictures::readsOrRefuses_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("size"); // as stored; invalid: refused

    // A valid run-length bitmap of 16384 x 16384 in a few dozen bytes: one run, then
    // the end. Decoding it would take a gigabyte; its header is enough to refuse it.
    QTest::newRow("huge run-length bitmap")
        << bitmap(16384, 16384, 8, kRle8, {qRgb(0, 0, 0), qRgb(255, 255, 255)}, QByteArray("\x10\x01\x00\x01", 4))
        << QSize();
    QTest::newRow("just over the pixel limit") << bitmap(10000, 5001, 8, kRle8, {qRgb(0, 0, 0)}, QByteArray("\x00\x01", 2))
                                               << QSize();
    QTest::newRow("large but allowed, scaled down")
        << bitmap(4096, 2048, 8, kRle8, {qRgb(0, 0, 0)}, QByteArray("\x00\x01", 2)) << QSize(1024, 512);
    QTest::newRow("stored top down") << bitmap(3, -2, 24, 0, {}, QByteArray(2 * 12, '\x7f')) << QSize(3, 2);
    // The header gives no file size, and the pixels stop after one of four rows.
    QTest::newRow("cut short, size not given") << bitmap(4, 4, 24, 0, {}, QByteArray(12, '\x10'), 0).replace(2, 4, le32(0))
                                               << QSize();
    QTest::newRow("cut short, size given") << bitmap(4, 4, 24, 0, {}, QByteArray(12, '\x10'), 200) << QSize();
    QTest::newRow("run-length with skips") << bitmapWithSkips() << QSize(64, 32);
    QTest::newRow("no picture") << QByteArray("Staff rota, week 12") << QSize();
}

void TestPictures::readsOrRefuses()
{
    QFETCH(QByteArray, file);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    const QString path = write(dir, QStringLiteral("picture.bmp"), file);
    const int limit = QImageReader::allocationLimit();

    const auto field = loadPictureFile(path);
    QCOMPARE(field.has_value(), size.isValid());
    if (size.isValid())
        QCOMPARE(stored(field).size(), size);
    QCOMPARE(QImageReader::allocationLimit(), limit);

    // A limit set elsewhere in the program stays as it was too.
    QImageReader::setAllocationLimit(limit + 17);
    loadPictureFile(path);
    QCOMPARE(QImageReader::allocationLimit(), limit + 17);
    QImageReader::setAllocationLimit(limit);
}

// What is stored for a bitmap with skipped pixels does not depend on what the memory
// held before: two processes whose fresh memory is filled with different bytes store
// the same picture, and the skipped pixels show the palette's first colour.
void TestPictures::skippedPixelsAreDefined()
{
    QTemporaryDir dir;
    const QString path = write(dir, QStringLiteral("skips.bmp"), bitmapWithSkips());
    QList<QByteArray> outputs;
    for (const char* perturb : {"17", "238"}) {
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MALLOC_PERTURB_"), QString::fromLatin1(perturb));
        helper.setProcessEnvironment(env);
        helper.start(QStringLiteral(PICTURE_HELPER_PATH), {path});
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitCode(), 0);
        outputs << helper.readAllStandardOutput();
    }
    QVERIFY(!outputs.first().isEmpty());
    QCOMPARE(outputs.first(), outputs.last());

    const QImage picture = imageFromPictureField(outputs.first());
    const QColor red(255, 0, 0), blue(0, 0, 255);
    // Bottom row: three blue, then skipped; the second row from the bottom has blue at 5 and 6.
    QCOMPARE(picture.pixelColor(0, 31), blue);
    QCOMPARE(picture.pixelColor(2, 31), blue);
    QCOMPARE(picture.pixelColor(3, 31), red);
    QCOMPARE(picture.pixelColor(5, 30), blue);
    QCOMPARE(picture.pixelColor(6, 30), blue);
    QCOMPARE(picture.pixelColor(4, 30), red);
    QCOMPARE(picture.pixelColor(63, 0), red);
}

void TestPictures::transparencyOnWhite()
{
    QImage logo(4, 2, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    logo.setPixel(1, 0, qRgba(200, 0, 0, 255));
    logo.setPixel(2, 0, qRgba(0, 0, 0, 128));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    QVERIFY(logo.save(path, "PNG"));

    const QImage picture = stored(loadPictureFile(path));
    QCOMPARE(picture.size(), QSize(4, 2));
    QCOMPARE(picture.pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(picture.pixelColor(3, 1), QColor(Qt::white));
    QCOMPARE(picture.pixelColor(1, 0), QColor(200, 0, 0));
    QCOMPARE(picture.pixelColor(2, 0), QColor(127, 127, 127)); // half black over white
    // An image handed over directly is put on white the same way.
    QCOMPARE(imageFromPictureField(pictureFieldFromImage(logo)).pixelColor(0, 1), QColor(Qt::white));
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
