/*
 * Turns a logged row into a compact JSON message. Row and column become integers when they parse
 * and stay text otherwise, and the raw value is kept beside its number.
 */
#include "publish/core/Payload.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace publish {

QString runName(const QString &logPath)
{
    return QFileInfo(logPath).completeBaseName();
}

QJsonValue numberOf(const QString &value)
{
    QString text = value.trimmed();
    // A decimal comma is read as a point, so "3,5" gives 3.5, while "1,234.5" becomes "1.234.5"
    // and gives null.
    text.replace(u',', u'.');
    bool ok = false;
    const double number = text.toDouble(&ok);
    // JSON has no infinity or NaN, so "inf" also gives null.
    if (!ok || !std::isfinite(number))
        return QJsonValue::Null;
    return number;
}

QByteArray payload(const QString &run, const LoggedRow &row)
{
    const QStringList &f = row.fields;
    bool rowOk = false, colOk = false;
    // f.at needs seven fields, which the reader's resize to Columns guarantees.
    const int sheetRow = f.at(1).toInt(&rowOk), sheetCol = f.at(2).toInt(&colOk);
    QJsonObject object{
        {QStringLiteral("run"), run},
        {QStringLiteral("seq"), row.seq},
        {QStringLiteral("time"), f.at(0)},
        {QStringLiteral("row"), rowOk ? QJsonValue(sheetRow) : QJsonValue(f.at(1))},
        {QStringLiteral("col"), colOk ? QJsonValue(sheetCol) : QJsonValue(f.at(2))},
        {QStringLiteral("value"), f.at(3)},
        {QStringLiteral("number"), numberOf(f.at(3))},
        {QStringLiteral("unit"), f.at(4)},
        {QStringLiteral("counter"), f.at(5)},
        {QStringLiteral("received"), f.at(6)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace publish
