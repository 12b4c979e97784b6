// LinkReport: the results of a link check as CSV or JSON, for the window's "Save Report..." and the
// command line.
#pragma once

#include "FileFailure.h"
#include "LinkChecker.h"
#include "WebArchive.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// One header line, then one line per result: path, address, checked address, status, code, final
// address, redirects, stale, detail. Quoted as RFC 4180 says; a cell that a spreadsheet would take
// for a formula (=, +, -, @) is preceded by a single quote.
QByteArray linkReportCsv(const std::vector<LinkCheckResult> &results);
// {"broken":N,"results":[{"address":...,"code":404|null,"detail":...|null,"final":...|null,
// "key":"not-found","path":...,"redirects":N,"stale":"changed"|"deleted"|null,"status":"Not found",
// "url":...|null,"health":"failing","failures":N},...],"total":N}: compact, keys sorted, one line. With
// copies (one per result, or empty), a row the archive was asked about has "archived": the copy's
// address or null, and "archived_at": its day (YYYY-MM-DD) or null.
QByteArray linkReportJson(const std::vector<LinkCheckResult> &results,
                          const std::vector<std::optional<ArchiveResult>> &copies = {});

// Writes a report to path through the atomic writer; false with *failure naming the file and the
// system's reason.
bool writeLinkReport(const QString &path, const QByteArray &report, FileFailure *failure);
