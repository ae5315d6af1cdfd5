#pragma once
// Paradox tables of Rotawell's layouts, written with pxlib's own writer into a folder,
// with the values each row holds, so that an import can be compared row by row.
#include "database/Dataset.h"
#include "database/Shared.h"
#include "database/TableDefs.h"
#include "datafile/core/CodePage.h"
#include "datafile/core/ParadoxWriter.h"

#include <QDate>
#include <QDir>
#include <QImage>
#include <QSqlQuery>
#include <QTime>
#include <QTest>

namespace rwtest {

// A small picture in the stored form: header and bitmap.
inline QByteArray storedPicture(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return rw::pictureFieldFromImage(image);
}

// Text with characters outside ASCII that the table's character set has: the ascii
// tables (DOS code page 437) have no euro sign, the others (Windows-1252) no box lines.
inline QString accented(const rw::TableDef& def)
{
    return rw::paradox::codePageOf(def.languageDriver) == rw::paradox::CodePage::Dos437
               ? QStringLiteral("Zoë Brontë £½ ░")
               : QStringLiteral("Zoë Brontë £€ “ok”");
}

// The value of field f in row r of a fixture table: every type, key fields unique per
// row, a memo short enough to stay in the row, one long enough for the .MB file, and
// empty fields (but never a key or a required field).
inline QVariant fixtureValue(const rw::TableDef& def, int f, int r)
{
    const rw::FieldDef& field = def.fields[f];
    const bool key = def.primary.fields.contains(f + 1);
    switch (field.type) {
    case rw::FieldType::Alpha:
        return QStringLiteral("%1 %2 %3").arg(r).arg(accented(def)).arg(field.name).left(field.size);
    case rw::FieldType::Number: return 1.5 * r + 0.25;
    case rw::FieldType::Money: return 12.34 * (r + 1);
    case rw::FieldType::Date: return r == 2 && !key ? QVariant() : QVariant(QDate(1931, 2, 28).addDays(r * 9001 + f));
    case rw::FieldType::Time: return QTime(7, 45).addSecs(r * 3723 + f * 60);
    case rw::FieldType::Logical: return (r + f) % 2 == 1;
    case rw::FieldType::LongInt: return r * 1000 - 7 + f;
    case rw::FieldType::AutoInc: return 10 * r + 3;
    case rw::FieldType::Memo:
        if (r == 0)
            return accented(def).left(field.size);
        if (r == 1)
            return QString(accented(def) + QStringLiteral(" and a long note\n")).repeated(20);
        return {};
    case rw::FieldType::Graphic:
        if (r == 0)
            return storedPicture(3, 2, Qt::red);
        if (r == 1)
            return storedPicture(40, 30, Qt::blue);
        return {};
    }
    return {};
}

inline QList<QVariantList> fixtureRows(const rw::TableDef& def, int rows)
{
    QList<QVariantList> out;
    for (int r = 0; r < rows; ++r) {
        QVariantList row;
        for (int f = 0; f < def.fields.size(); ++f)
            row << fixtureValue(def, f, r);
        out << row;
    }
    return out;
}

inline bool hasBlobs(const rw::TableDef& def)
{
    for (const rw::FieldDef& f : def.fields)
        if (f.type == rw::FieldType::Memo || f.type == rw::FieldType::Graphic)
            return true;
    return false;
}

// The table written as Rotawell names it, with its .MB file when it has memo or
// graphic fields.
inline void writeFixture(const QString& folder, const rw::TableDef& def, const QList<QVariantList>& rows,
                         const QString& baseName = QString())
{
    const QString base = QDir(folder).filePath(baseName.isEmpty() ? def.sqlName() : baseName);
    QString error;
    QVERIFY2(rw::paradox::writeTable(def, base + QStringLiteral(".DB"), rows,
                                     hasBlobs(def) ? base + QStringLiteral(".MB") : QString(), &error),
             qPrintable(error));
}

// The rows of a data-file table in field order, as strings (bytes for pictures), so
// that they compare with the values written in their storage form.
inline QList<QVariantList> storedRows(const QSqlDatabase& db, const rw::TableDef& def)
{
    QStringList names;
    for (const rw::FieldDef& f : def.fields)
        names << QLatin1Char('"') + f.name + QLatin1Char('"');
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(names.join(QLatin1Char(',')), def.sqlName()));
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList row;
        for (int f = 0; f < def.fields.size(); ++f)
            row << q.value(f);
        out << row;
    }
    return out;
}

inline QVariant comparable(const rw::FieldDef& field, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    if (field.type == rw::FieldType::Graphic)
        return v.toByteArray();
    if (field.type == rw::FieldType::Number || field.type == rw::FieldType::Money)
        return v.toDouble();
    return rw::Dataset::toStorage(v).toString();
}

} // namespace rwtest
