// NotebookQuery: the find field's language. Plain words, as the filter has always taken them, and
// terms that ask about one part of an item: title:, address: (url:), host:, kind:, note:, #tag,
// keyword:, "a phrase", -not, OR, parentheses, /regex/, added:/opened:/changed: with a date or an
// age, status: and is:duplicate.
#pragma once

#include "LinkHealth.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <memory>
#include <utility>
#include <vector>

class DuplicateIndex;
class NotebookNode;

// Why a text is not a query, and where (in QChar units of the text). No sentences: the window's
// Messages and the command line's CliMessages word them.
struct QueryError
{
    enum class Kind : quint8 {
        None,
        UnclosedQuote,  // a " without its closing one
        UnclosedGroup,  // a ( without its )
        EmptyGroup,     // ()
        MissingOperand, // OR at the start or end of a group, or two in a row; a - before nothing
        MissingValue,   // a term name without a value: "title:"
        UnknownValue,   // status: or is: with a value they do not know; argument: the value
        BadDate,        // added:, opened:, changed: with neither a date nor an age; argument: the value
        BadRegex,       // argument: the expression's own reason (QRegularExpression::errorString)
        TooDeep,        // parentheses nested deeper than a query may go
    };
    Kind kind = Kind::None;
    qsizetype position = 0; // where the fault starts
    qsizetype length = 0;   // how many characters it spans (at least 1 unless the text is empty)
    QString argument;

    bool operator==(const QueryError &) const = default;
};

// What a query needs besides the node to answer.
struct QueryContext
{
    // For is:duplicate; without one, nothing is a duplicate.
    const DuplicateIndex *duplicates = nullptr;
    LinkHealthRules health;
    // A search stops when this has expired (checked between nodes and before each regular
    // expression); never by default.
    QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever);
};

// How a search over many nodes ended.
enum class SearchOutcome : quint8 {
    Done,
    TooLong, // the deadline passed: the matches found until then only
};

// How relative ages and days are taken: now (ms since 1970, UTC) and the zone whose days a date
// names. Defaults: the clock's now and the system's zone.
struct QueryClock
{
    qint64 now = 0; // 0: recordNow() at the time of parsing
    QTimeZone zone = QTimeZone::systemTimeZone();
};

class NotebookQuery
{
public:
    // The empty query: matches every node.
    NotebookQuery();
    ~NotebookQuery();
    NotebookQuery(const NotebookQuery &);
    NotebookQuery &operator=(const NotebookQuery &);
    NotebookQuery(NotebookQuery &&) noexcept;
    NotebookQuery &operator=(NotebookQuery &&) noexcept;

    // The query of a typed text; on a fault, an invalid query with its error (which matches nothing).
    static NotebookQuery parse(const QString &text, const QueryClock &clock = {});

    const QString &text() const { return m_text; }
    bool isValid() const { return m_error.kind == QueryError::Kind::None; }
    const QueryError &error() const { return m_error; }
    // No terms at all (a blank text): every node matches.
    bool isEmpty() const;
    // Nothing but plain words (and phrases): the filter's fast path answers it.
    bool isPlainWords() const;
    // The folded words and phrases the query looks for as a node's text (not under -), for marking
    // them in what is shown.
    QStringList highlightWords() const;
    // The words of a query of plain words, UTF-8, for the filter's fast path; empty otherwise.
    QList<QByteArray> plainWords8() const;
    // Whether it holds a regular expression; and a copy whose expressions are compiled anew, for
    // another thread (threads matching with one expression object wait on each other).
    bool hasRegex() const;
    NotebookQuery threadCopy() const;
    // It asks about duplicates (is:duplicate somewhere in it).
    bool needsDuplicates() const;

    // True when node matches. folded is the node's texts as NotebookQuery::foldedTexts makes them (the
    // filter keeps them); without it they are made here.
    bool matches(const NotebookNode &node, const QueryContext &context = {}) const;
    bool matches(const NotebookNode &node, QByteArrayView folded, const QueryContext &context) const;

    // Every node below root (root itself not) that matches, in tree order; stops when the context's
    // deadline passes.
    struct Result
    {
        std::vector<const NotebookNode *> matches;
        SearchOutcome outcome = SearchOutcome::Done;
    };
    Result findAll(const NotebookNode *root, const QueryContext &context = {}) const;

    // A node's text, detail lines, tags (one line) and keyword (one line), each folded (UTF-8,
    // joined by line feeds): what plain words are looked for in.
    static void appendFoldedTexts(QByteArray &out, const NotebookNode &node);
    // True when one line of folded holds every word (folded, UTF-8).
    static bool holdsEveryWord(QByteArrayView folded, const QList<QByteArray> &words);

    // The term names the completer offers, with their colon ("title:", ..., "is:duplicate"), and the
    // values status: takes.
    static QStringList termNames();
    static QStringList statusNames();

    struct Node; // the parsed tree (NotebookQuery.cpp)

private:
    QString m_text;
    QueryError m_error;
    std::shared_ptr<const Node> m_root; // null: the empty query
};

// The host of an address, in lower case, without user, port or a trailing dot; empty when it names
// none. "https://Docs.Example.org:8080/x" gives "docs.example.org"; an address without a scheme
// ("example.org/page") is taken as a host first.
QString addressHost(QStringView address);

// The tags of the notebook below root with how many nodes carry each, and the hosts of its
// addresses with how many items, for a completer or a tags list; each ordered by name without case.
struct QueryVocabulary
{
    std::vector<std::pair<QString, int>> tags;
    std::vector<std::pair<QString, int>> hosts;
};
QueryVocabulary queryVocabulary(const NotebookNode *root);
