#include "scheduling/core/VisitNotices.h"

#include "database/ServerNotices.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace rw::sched {

namespace {
const QString kAll = QStringLiteral("all");
// No desk shows more schedules than this at once; a list longer than the largest notice
// could hold is not one a desk sent.
constexpr qsizetype kMostNames = 1000;
// Far longer than any name a schedule is filed under.
constexpr qsizetype kLongestName = 255;
} // namespace

QString visitsChannel() { return QStringLiteral("rotawell_visits"); }

QString visitsPayload(QStringList names)
{
    names.removeAll(QString());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (names.isEmpty())
        return kAll;
    const QByteArray json = QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact);
    return json.size() > kNoticeBytes ? kAll : QString::fromUtf8(json);
}

std::optional<QStringList> touchedSchedules(const QString& payload)
{
    if (payload.size() > kNoticeBytes || payload == kAll)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QJsonArray list = doc.array();
    if (list.isEmpty() || list.size() > kMostNames)
        return std::nullopt;
    QStringList names;
    for (const QJsonValue& v : list) {
        if (!v.isString() || v.toString().isEmpty() || v.toString().size() > kLongestName)
            return std::nullopt;
        names << v.toString();
    }
    return names;
}

void tellOtherDesks(const QString& dataFolder, const QStringList& names)
{
    rw::sendNotice(dataFolder, visitsChannel(), visitsPayload(names));
}

} // namespace rw::sched
