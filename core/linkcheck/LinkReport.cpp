// LinkReport: CSV and JSON forms of a link check, written atomically.
#include "LinkReport.h"

#include "AtomicFile.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Turns the results of a link check into CSV or JSON bytes and writes such bytes to a file. Both
// builders walk the results in order and give each one a row, in English words, so a report does
// not change with the user's language. A missing code, final address or staleness is an empty cell
// in CSV and null in JSON. The builders touch no file; the writer takes finished bytes and tells
// of failure by its return value.
QString staleText(LinkStaleness staleness)
{
    switch (staleness) {
    case LinkStaleness::Fresh:
        return {};
    case LinkStaleness::Changed:
        return QStringLiteral("changed");
    case LinkStaleness::Deleted:
        return QStringLiteral("deleted");
    }
    return {};
}

QString csvCell(QString text)
{
    // The formula guard comes before the quoting, so that the apostrophe lands inside the quotes:
    // =A1,B1 becomes '=A1,B1 and then "'=A1,B1". A leading tab or carriage return is guarded too.
    if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front()))
        text.prepend(QLatin1Char('\''));
    if (text.contains(QLatin1Char('"')) || text.contains(QLatin1Char(',')) ||
        text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        // Inner quotes are doubled before the outer pair is added; the other way round the outer
        // pair would be doubled as well. The cell a "b" comes out as "a ""b""".
        text.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

QJsonValue orNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

} // namespace

QByteArray linkReportCsv(const std::vector<LinkCheckResult> &results)
{
    QString text =
        QStringLiteral("path,address,checked address,status,code,final address,redirects,stale,detail\r\n");
    for (const LinkCheckResult &r : results) {
        // The order of the cells must match the header line above. A code of 0 means no HTTP
        // answer and leaves its cell empty.
        const QStringList cells{r.target.path,
                                r.target.address,
                                r.target.url,
                                linkStatusEnglishText(r.status),
                                r.httpCode ? QString::number(r.httpCode) : QString(),
                                r.finalUrl,
                                QString::number(r.redirects),
                                staleText(r.staleness),
                                linkDetailEnglishText(r.detail)};
        QStringList quoted;
        for (const QString &cell : cells)
            quoted << csvCell(cell);
        text += quoted.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    return text.toUtf8();
}

QByteArray linkReportJson(const std::vector<LinkCheckResult> &results,
                          const std::vector<std::optional<ArchiveResult>> &copies)
{
    QJsonArray rows;
    int broken = 0;
    for (size_t i = 0; i < results.size(); ++i) {
        const LinkCheckResult &r = results[i];
        broken += isBrokenLinkStatus(r.status) ? 1 : 0;
        QJsonObject row;
        row.insert(QStringLiteral("path"), r.target.path);
        row.insert(QStringLiteral("address"), r.target.address);
        row.insert(QStringLiteral("url"), orNull(r.target.url));
        row.insert(QStringLiteral("status"), linkStatusEnglishText(r.status));
        row.insert(QStringLiteral("key"), linkStatusKey(r.status));
        row.insert(QStringLiteral("code"), r.httpCode ? QJsonValue(r.httpCode) : QJsonValue());
        row.insert(QStringLiteral("final"), orNull(r.finalUrl));
        row.insert(QStringLiteral("redirects"), r.redirects);
        row.insert(QStringLiteral("stale"), orNull(staleText(r.staleness)));
        row.insert(QStringLiteral("detail"), orNull(linkDetailEnglishText(r.detail)));
        // The health is that of the history with this check counted in; when historyAfter() gives
        // nothing, the history the target came with is used.
        const CheckHistory history = LinkChecker::historyAfter(r).value_or(r.target.history);
        row.insert(QStringLiteral("health"), linkHealthKey(linkHealth(history)));
        row.insert(QStringLiteral("failures"), qint64(history.failuresInRow));
        // copies runs parallel to results by index and may be shorter. A row without an entry gets
        // no archive keys at all, while one that was asked about without a find gets them as null.
        if (i < copies.size() && copies[i]) {
            const bool found = copies[i]->outcome == ArchiveResult::Outcome::Found;
            row.insert(QStringLiteral("archived"),
                       found ? QJsonValue(copies[i]->copy.toString()) : QJsonValue());
            // The day is taken in UTC, so the same copy gives the same date in every time zone.
            row.insert(QStringLiteral("archived_at"),
                       found ? QJsonValue(QDateTime::fromMSecsSinceEpoch(copies[i]->copiedAt, Qt::UTC)
                                              .date()
                                              .toString(Qt::ISODate))
                             : QJsonValue());
        }
        rows.append(row);
    }
    QJsonObject top;
    top.insert(QStringLiteral("total"), int(results.size()));
    top.insert(QStringLiteral("broken"), broken);
    top.insert(QStringLiteral("results"), rows);
    return QJsonDocument(top).toJson(QJsonDocument::Compact) + '\n';
}

bool writeLinkReport(const QString &path, const QByteArray &report, FileFailure *failure)
{
    AtomicFile file;
    // The steps stop at the first that fails, and commit() is reached only after the whole report
    // was written. The error text is read from the same AtomicFile, which is still alive below.
    if (file.open(path) && file.write(report.constData(), report.size()) && file.commit())
        return true;
    if (failure)
        *failure = {FileFailureKind::NotWritten, path, {}, file.errorString(), {}};
    return false;
}
