// LinkReport: the results of a link check as CSV or JSON, for the window's "Save Report..." and the
// command line.
#pragma once

#include "LinkChecker.h"

#include <QByteArray>
#include <QString>

#include <vector>

// One header line, then one line per result: path, address, checked address, status, code, final
// address, redirects, stale, detail. Quoted as RFC 4180 says; a cell that a spreadsheet would take
// for a formula (=, +, -, @) is preceded by a single quote.
QByteArray linkReportCsv(const std::vector<LinkCheckResult> &results);
// {"total":N,"broken":N,"results":[{"path":...,"address":...,"url":...,"status":"Not found",
// "key":"not-found","code":404|null,"final":...|null,"redirects":N,"stale":"changed"|null,
// "detail":...|null},...]}, compact, keys in this order.
QByteArray linkReportJson(const std::vector<LinkCheckResult> &results);

// Writes a report to path through the atomic writer; false with *error naming the file and the
// system's reason.
bool writeLinkReport(const QString &path, const QByteArray &report, QString *error);
