// NotebookQuery: the parser and the matcher of the find field's language.
#include "NotebookQuery.h"

#include "DuplicateIndex.h"
#include "NotebookFilterModel.h"
#include "NotebookNode.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <cstring>

#include <algorithm>
#include <limits>
#include <string_view>

namespace {

// An OR over all units stays below 0x80 only if none of them has a higher bit set. An empty text
// leaves the bits at 0 and so counts as ASCII.
bool isAscii(QStringView text)
{
    // No early exit, so the compiler can vectorise it; texts are short.
    const char16_t *c = text.utf16();
    char16_t bits = 0;
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        bits |= c[i];
    return bits < 0x80;
}

// A plain search over bytes that takes both lengths, so neither side needs a closing null and a
// null byte inside the text does not end the search.
bool holds(QByteArrayView text, const QByteArray &word)
{
    return memmem(text.data(), size_t(text.size()), word.constData(), size_t(word.size())) != nullptr;
}

// Appends the folded text as UTF-8; plain ASCII, by far the most common, without a temporary.
void appendFolded(QByteArray &out, const QString &text)
{
    if (!isAscii(text)) {
        out += NotebookFilterModel::fold(text).toUtf8();
        return;
    }
    // The array is grown once and filled in place. Folding ASCII changes no length, so one byte
    // per UTF-16 unit is exactly enough.
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char *d = out.data() + at;
    const char16_t *c = QStringView(text).utf16();
    // The unsigned subtraction tests both ends of A to Z with one comparison. Q gives 81 - 65 =
    // 16, below 26, and becomes q (113); @ gives 64 - 65, which wraps to a huge number, and stays
    // as it is.
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        d[i] = char(unsigned(c[i] - u'A') < 26u ? c[i] + (u'a' - u'A') : c[i]);
}

// Whether text, folded, holds needle (folded already). An ASCII text folds to its lower case, so
// it is compared without case and without a folded copy.
bool holdsFolded(QStringView text, const QString &needle)
{
    // A needle with a letter outside ASCII cannot stand in an ASCII text, but a comparison without
    // case may pair the two, the Kelvin sign with k for one. Such a needle is therefore refused
    // before the search.
    if (isAscii(text))
        return isAscii(needle) && text.contains(needle, Qt::CaseInsensitive);
    return NotebookFilterModel::fold(text).contains(needle);
}

bool equalsFolded(QStringView text, const QString &needle)
{
    // ASCII folding keeps the length, so texts of different sizes are refused before their letters
    // are compared.
    if (isAscii(text))
        return text.size() == needle.size() && text.compare(needle, Qt::CaseInsensitive) == 0;
    return NotebookFilterModel::fold(text) == needle;
}

// PCRE2 lets a pattern lower its own match limit: a runaway expression gives up on a line after
// this many steps instead of its default ten million.
constexpr QLatin1StringView RegexPrefix("(*LIMIT_MATCH=200000)");

// Bounds the recursion of the parser, and with it the depth of the tree that evaluate, visit and
// cloneNode walk recursively. The innermost word takes a level too: 63 minus signs or parentheses
// around a word still parse, 64 give TooDeep.
constexpr int MaxDepth = 64;

} // namespace

// One struct serves all kinds of node, and op tells which of the other members mean anything. A
// member added here must also be copied in cloneNode, or the copies made for threads lose it.
struct NotebookQuery::Node
{
    // An And without children holds for any node; parseAnd uses that for words that fold to
    // nothing. Not has exactly one child, which evaluate takes without asking.
    enum class Op : quint8 { And, Or, Not, Words, Field, Tag, Regex, Date, Status, Duplicate };
    enum class Field : quint8 { Title, Address, Host, Kind, Note, Keyword };
    enum class Date : quint8 { Added, Opened, Changed };

    Op op = Op::And;
    std::vector<std::unique_ptr<Node>> children; // And, Or, Not (one)
    QStringList words;                           // Words: folded words and phrases
    // Must stay in step with words: the matcher reads only this list, the highlighting only the
    // other one. parseAnd fills it again after merging words.
    QList<QByteArray> words8;                    // the same, UTF-8
    Field field = Field::Title;
    Date date = Date::Added;
    QString value;     // Field, Tag: folded
    QByteArray value8; // Field: the same, UTF-8 (a host folded too), for the folded texts
    QRegularExpression regex;
    QByteArray literal; // Regex: letters every match holds, folded, looked for first in the folded texts
    // The end is left out, so two neighbouring days share no moment. An open side holds the
    // smallest or the largest qint64.
    qint64 from = 0;    // Date: from <= time < to
    qint64 to = 0;
    LinkHealth health = LinkHealth::Unchecked;
};

namespace {

using Node = NotebookQuery::Node;

// One row of the term table. The op decides whether field or date counts; the other is filled with
// its first value and not looked at.
struct Term
{
    const char *name;
    Node::Op op;
    Node::Field field;
    Node::Date date;
};

// termAt reads at most eight letters before the colon, so a name must be letters only and no
// longer than that. termNames lists the rows in this order, and two rows may lead to the same
// field, as address and url do.
constexpr Term Terms[] = {
    {"title", Node::Op::Field, Node::Field::Title, Node::Date::Added},
    {"address", Node::Op::Field, Node::Field::Address, Node::Date::Added},
    {"url", Node::Op::Field, Node::Field::Address, Node::Date::Added},
    {"host", Node::Op::Field, Node::Field::Host, Node::Date::Added},
    {"kind", Node::Op::Field, Node::Field::Kind, Node::Date::Added},
    {"note", Node::Op::Field, Node::Field::Note, Node::Date::Added},
    {"keyword", Node::Op::Field, Node::Field::Keyword, Node::Date::Added},
    {"added", Node::Op::Date, Node::Field::Title, Node::Date::Added},
    {"opened", Node::Op::Date, Node::Field::Title, Node::Date::Opened},
    {"changed", Node::Op::Date, Node::Field::Title, Node::Date::Changed},
    {"status", Node::Op::Status, Node::Field::Title, Node::Date::Added},
    {"is", Node::Op::Duplicate, Node::Field::Title, Node::Date::Added},
};

struct Status
{
    const char *name;
    LinkHealth health;
};
// Serves both ways: termNode looks up the typed word here, and statusNames offers the same words
// in the same order.
constexpr Status Statuses[] = {{"dead", LinkHealth::Dead},
                               {"failing", LinkHealth::Failing},
                               {"moved", LinkHealth::Moved},
                               {"ok", LinkHealth::Ok},
                               {"unchecked", LinkHealth::Unchecked}};

bool isSpace(QChar c)
{
    return c.isSpace();
}

// The longest run of ASCII letters and digits that every match of pattern must hold, lower case;
// empty when that cannot be told simply (alternatives, inline options, or no such run outside
// groups and classes). A prefilter only: it may be shorter than what is required, never longer.
QByteArray requiredLiteral(QStringView pattern)
{
    // With alternatives no single side is required: "cat|dog" can match without either word.
    // Groups that begin with (? may change how letters are read or look for their absence, and \Q
    // changes what the signs after it mean, so nothing is claimed for these.
    if (pattern.contains(u'|') || pattern.contains(u"(?") || pattern.contains(u"\\Q"))
        return {};
    QByteArray best;
    QByteArray run;
    int depth = 0;
    bool inClass = false;
    // Closes the current run and keeps it if it is the longest so far; of equally long ones the
    // first stays. A quantifier that allows zero takes the last letter away: "colou?r" gives
    // "colo" and then "r", so "colo" is kept. A + needs its letter at least once and takes nothing
    // away.
    const auto endRun = [&](bool lastIsOptional) {
        if (lastIsOptional && !run.isEmpty())
            run.chop(1);
        if (run.size() > best.size())
            best = run;
        run.clear();
    };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // Inside [ ] any one of the letters will do, so none of them is required. An escaped sign
        // is stepped over so that \] does not end the class.
        if (inClass) {
            if (c == u'\\')
                ++i;
            else if (c == u']')
                inClass = false;
            continue;
        }
        const bool literal = c.unicode() < 0x80 && c.isLetterOrNumber();
        // Letters inside parentheses are passed over, since the group as a whole may be optional
        // or repeated zero times.
        if (literal && depth == 0) {
            run += char(c.toLower().unicode());
            continue;
        }
        endRun(c == u'?' || c == u'*' || c == u'{');
        if (c == u'\\') {
            // \. stands for itself; \d, \x41, \p{Lu}, \1 and their like are followed by their own
            // letters, digits and braces, none of them literal.
            ++i;
            // Skips more than the escape itself may need, which only makes the result shorter. In
            // "\bfoo bar" the letters bfoo are passed over and "bar" is what remains.
            if (i < pattern.size() && pattern.at(i).isLetterOrNumber())
                while (i + 1 < pattern.size() && (pattern.at(i + 1).isLetterOrNumber() ||
                                                  pattern.at(i + 1) == u'{' || pattern.at(i + 1) == u'}'))
                    ++i;
        } else if (c == u'[')
            inClass = true;
        else if (c == u'(')
            ++depth;
        else if (c == u')')
            depth = std::max(0, depth - 1);
    }
    endRun(false);
    // A single letter is not reported. An empty result tells evaluate to run the expression
    // without looking for anything first.
    return best.size() >= 2 ? best : QByteArray();
}

// Recursive descent over one cursor, m_at. parseOr splits at OR, parseAnd gathers what stands side
// by side, and parseUnary reads one term, group or negation, so "a b OR -c" is Or(Words(a, b),
// Not(c)). A null result means an error if failed() says so, and otherwise that there was nothing
// to ask. The text is held by reference and must outlive the parser.
class Parser
{
public:
    Parser(const QString &text, const QueryClock &clock)
        : m_text(text)
        , m_clock(clock)
    {
        // A clock of 0 stands for the present. It is read once here, so that all ages in one query
        // are counted from the same moment.
        if (m_clock.now == 0)
            m_clock.now = recordNow();
    }

    std::unique_ptr<Node> parse()
    {
        // An empty or blank text comes back as null without an error, which NotebookQuery::parse
        // turns into the empty query.
        std::unique_ptr<Node> root = parseOr();
        if (failed())
            return nullptr;
        skipSpace();
        if (m_at < m_text.size()) // a ) the group loop left: cannot happen at depth 0
            fail(QueryError::Kind::MissingOperand, m_at, 1);
        return failed() ? nullptr : std::move(root);
    }

    const QueryError &error() const { return m_error; }

private:
    bool failed() const { return m_error.kind != QueryError::Kind::None; }
    // Only the first error is kept, since later ones may merely follow from it. The length is
    // raised to at least 1 unless the text is empty, so that there is something to mark even at
    // the very end.
    void fail(QueryError::Kind kind, qsizetype at, qsizetype length, QString argument = {})
    {
        if (failed())
            return;
        m_error.kind = kind;
        m_error.position = at;
        m_error.length = std::max<qsizetype>(length, m_text.isEmpty() ? 0 : 1);
        m_error.argument = std::move(argument);
    }

    void skipSpace()
    {
        while (m_at < m_text.size() && isSpace(m_text.at(m_at)))
            ++m_at;
    }
    bool atEnd() const { return m_at >= m_text.size(); }
    // Outside a group a ) is an ordinary character of a word; it closes something only while
    // m_depth is above 0.
    bool atClose() const { return m_depth > 0 && !atEnd() && m_text.at(m_at) == u')'; }
    // The next token is the word OR.
    bool atOr() const
    {
        // Only the capital form counts, and only when it ends there: "or" and "ORDER" are words,
        // while "OR(" is the operator. What stands before is not looked at, so this must be asked
        // at the start of a token.
        if (!QStringView(m_text).mid(m_at).startsWith(u"OR"))
            return false;
        const qsizetype after = m_at + 2;
        return after >= m_text.size() || isSpace(m_text.at(after)) || m_text.at(after) == u'(' ||
               (m_depth > 0 && m_text.at(after) == u')');
    }

    // Returns null without an error when there is nothing before the end or the closing
    // parenthesis. The caller decides what that means: an empty query for parse, an EmptyGroup
    // error for a group.
    std::unique_ptr<Node> parseOr()
    {
        auto any = std::make_unique<Node>();
        any->op = Node::Op::Or;
        for (;;) {
            skipSpace();
            const qsizetype start = m_at;
            // The end and the ) can only be met here on the first pass, because the check after an
            // OR catches them later. Nothing has been read then, so they are no error in
            // themselves, while a leading OR is.
            if (atOr() || atEnd() || atClose()) {
                // Nothing before this OR, or nothing after the one before.
                if (!any->children.empty() || atOr())
                    fail(QueryError::Kind::MissingOperand, start, atOr() ? 2 : 1);
                return any->children.empty() ? nullptr : flatten(std::move(any));
            }
            std::unique_ptr<Node> all = parseAnd();
            if (failed())
                return nullptr;
            any->children.push_back(std::move(all));
            skipSpace();
            if (!atOr())
                return flatten(std::move(any));
            // Remembered so that the error marks the operator and not the place behind it: for
            // "cat OR" it is position 4, length 2.
            const qsizetype orAt = m_at;
            m_at += 2;
            skipSpace();
            if (atEnd() || atClose() || atOr()) {
                fail(QueryError::Kind::MissingOperand, orAt, 2);
                return nullptr;
            }
        }
    }

    // Plain words go into one Words node wherever they stand among the other terms, so that
    // holdsEveryWord looks for them together in a single line. "cat #pet dog" asks for one line
    // with both cat and dog, and for the tag.
    std::unique_ptr<Node> parseAnd()
    {
        auto all = std::make_unique<Node>();
        all->op = Node::Op::And;
        auto words = std::make_unique<Node>();
        words->op = Node::Op::Words;
        for (;;) {
            skipSpace();
            if (atEnd() || atClose() || atOr())
                break;
            std::unique_ptr<Node> term = parseUnary();
            if (failed())
                return nullptr;
            if (!term)
                continue; // a word that folds to nothing
            // A group of plain words also arrives as a Words node and is merged, so "(cat dog)
            // bird" equals "cat dog bird". Repeated words are dropped. Words under a minus stay
            // inside their Not node.
            if (term->op == Node::Op::Words) {
                for (const QString &w : std::as_const(term->words))
                    if (!words->words.contains(w))
                        words->words.append(w);
            } else {
                all->children.push_back(std::move(term));
            }
        }
        // The UTF-8 forms held by the merged terms are not carried over, so they are made here
        // from the final list.
        if (!words->words.isEmpty()) {
            for (const QString &w : std::as_const(words->words))
                words->words8.append(w.toUtf8());
            // The words first: the cheapest test, and most often the one that refuses.
            all->children.insert(all->children.begin(), std::move(words));
        }
        if (all->children.empty()) {
            // Only words that fold to nothing: they hold everywhere.
            auto none = std::make_unique<Node>();
            none->op = Node::Op::And;
            return none;
        }
        return flatten(std::move(all));
    }

    // A group of one is replaced by its child. isPlainWords and plainWords8 rely on this: they
    // look only at the root, which must itself be the Words node when only words were typed.
    static std::unique_ptr<Node> flatten(std::unique_ptr<Node> group)
    {
        if (group->children.size() == 1)
            return std::move(group->children.front());
        return group;
    }

    std::unique_ptr<Node> parseUnary()
    {
        // Each group and minus sign comes back here for what it holds, so this counter bounds the
        // recursion. It is not lowered after a failure, which ends the whole parse anyway.
        if (++m_nesting > MaxDepth) {
            fail(QueryError::Kind::TooDeep, m_at, 1);
            return nullptr;
        }
        std::unique_ptr<Node> result = parseUnaryInner();
        --m_nesting;
        return result;
    }

    std::unique_ptr<Node> parseUnaryInner()
    {
        const qsizetype start = m_at;
        const QChar c = m_text.at(m_at);
        // A minus negates only when something follows it directly. Alone, before white space or
        // before the closing parenthesis it is a word, and one inside a word, as in "a-b", does
        // not come here at all.
        if (c == u'-' && m_at + 1 < m_text.size() && !isSpace(m_text.at(m_at + 1)) &&
            !(m_depth > 0 && m_text.at(m_at + 1) == u')')) {
            ++m_at;
            if (atOr()) {
                fail(QueryError::Kind::MissingOperand, start, 1);
                return nullptr;
            }
            // Going through parseUnary lets the minus stand before anything, another minus
            // included: "--cat" gives Not(Not(cat)), and visit then counts the word as wanted
            // again.
            std::unique_ptr<Node> inner = parseUnary();
            if (failed())
                return nullptr;
            auto no = std::make_unique<Node>();
            no->op = Node::Op::Not;
            if (!inner) { // "-" before a word that folds to nothing: nothing is left out
                return nullptr;
            }
            no->children.push_back(std::move(inner));
            return no;
        }
        if (c == u'(') {
            ++m_at;
            // Raised before the content is read, because atClose, atOr and readWord treat a ) as a
            // closing one only inside a group.
            ++m_depth;
            std::unique_ptr<Node> inner = parseOr();
            --m_depth;
            if (failed())
                return nullptr;
            // Inside a group parseOr stops without an error only at the end or at the closing
            // parenthesis, so whatever is not the end here is the ).
            skipSpace();
            if (atEnd()) {
                fail(QueryError::Kind::UnclosedGroup, start, 1);
                return nullptr;
            }
            ++m_at; // the )
            if (!inner) {
                // The error covers the group from its opening to its closing parenthesis; "( )" is
                // marked with length 3.
                fail(QueryError::Kind::EmptyGroup, start, m_at - start);
                return nullptr;
            }
            return inner;
        }
        if (c == u'"') {
            QString phrase;
            if (!readQuoted(phrase))
                return nullptr;
            // simplified turns line feeds and runs of white space into single spaces. The phrase
            // can then be found within one line, as holdsEveryWord requires.
            return wordsNode(phrase.simplified());
        }
        if (c == u'/') {
            // Null without an error means that the slash opens no expression. The cursor has not
            // moved then, and the text is read as a word further down.
            if (std::unique_ptr<Node> regex = readRegex(); regex || failed())
                return regex;
        }
        // A # with nothing directly after it is an ordinary word. The tag is compared as a whole
        // later, so "#work" does not find the tag "homework".
        if (c == u'#' && m_at + 1 < m_text.size() && !isSpace(m_text.at(m_at + 1))) {
            ++m_at;
            QString tag;
            if (!readValue(tag, start))
                return nullptr;
            auto node = std::make_unique<Node>();
            node->op = Node::Op::Tag;
            node->value = NotebookFilterModel::fold(tag);
            return node;
        }
        if (const Term *term = termAt(); term) {
            // Steps over the name and its colon. Two places are kept for errors: a missing value
            // marks the whole term from start, a wrong value only the part from valueAt.
            m_at += qsizetype(std::strlen(term->name)) + 1;
            const qsizetype valueAt = m_at;
            QString value;
            if (!readValue(value, start))
                return nullptr;
            return termNode(*term, value, valueAt, start);
        }
        // Whatever fits no other form is a word, an unknown name with a colon such as "foo:bar"
        // included.
        return wordsNode(readWord());
    }

    // Returns null without an error when folding leaves nothing. The UTF-8 form has to be made
    // before folded is moved into words.
    std::unique_ptr<Node> wordsNode(const QString &word)
    {
        QString folded = NotebookFilterModel::fold(word);
        if (folded.isEmpty())
            return nullptr;
        auto node = std::make_unique<Node>();
        node->op = Node::Op::Words;
        node->words8.append(folded.toUtf8());
        node->words.append(std::move(folded));
        return node;
    }

    // A known term name and its colon at the current place.
    const Term *termAt() const
    {
        qsizetype end = m_at;
        while (end < m_text.size() && end - m_at < 8 && m_text.at(end).isLetter())
            ++end;
        if (end >= m_text.size() || m_text.at(end) != u':')
            return nullptr;
        const QStringView name = QStringView(m_text).mid(m_at, end - m_at);
        for (const Term &t : Terms)
            if (name.compare(QLatin1StringView(t.name), Qt::CaseInsensitive) == 0)
                return &t;
        return nullptr;
    }

    // Up to white space; a ) that closes an open group is left for it.
    QString readWord()
    {
        const qsizetype start = m_at;
        while (m_at < m_text.size() && !isSpace(m_text.at(m_at)))
            ++m_at;
        qsizetype end = m_at;
        int closes = 0;
        // At most as many ) are given back as groups are open: in "(note:f(x))" one is open, so
        // the value is "f(x)". The first character is kept in any case, so the cursor moves
        // forward and parseAnd's loop comes to an end.
        while (end > start + 1 && m_text.at(end - 1) == u')' && closes < m_depth) {
            --end;
            ++closes;
        }
        m_at = end;
        return m_text.mid(start, end - start);
    }

    bool readQuoted(QString &out)
    {
        const qsizetype start = m_at;
        // There is no escape: the next quote closes the phrase, whatever stands before it.
        const qsizetype close = m_text.indexOf(u'"', m_at + 1);
        if (close < 0) {
            fail(QueryError::Kind::UnclosedQuote, start, 1);
            return false;
        }
        out = m_text.mid(start + 1, close - start - 1);
        m_at = close + 1;
        return true;
    }

    // A term's value: quoted, or a word. termStart is where the term began, for the error.
    bool readValue(QString &out, qsizetype termStart)
    {
        // The value must follow the colon or the # directly. "title: cat" and a pair of empty
        // quotes both leave it empty, which is the MissingValue error below.
        if (m_at < m_text.size() && m_text.at(m_at) == u'"') {
            if (!readQuoted(out))
                return false;
            out = out.simplified();
        } else if (m_at < m_text.size() && !isSpace(m_text.at(m_at)) && !atClose()) {
            out = readWord();
        }
        if (out.isEmpty()) {
            fail(QueryError::Kind::MissingValue, termStart, m_at - termStart);
            return false;
        }
        return true;
    }

    // /expression/ when the text has its closing slash before white space, a ) or the end; else
    // null (the slash begins a plain word, as in "/usr/bin").
    std::unique_ptr<Node> readRegex()
    {
        const qsizetype start = m_at;
        for (qsizetype i = start + 1; i < m_text.size(); ++i) {
            const QChar c = m_text.at(i);
            // An escaped character is stepped over, so \/ does not close the expression.
            if (c == u'\\') {
                ++i;
                continue;
            }
            if (c != u'/')
                continue;
            const qsizetype after = i + 1;
            // A slash followed by anything else belongs to the expression: "/a/b/" has the pattern
            // a/b.
            if (after < m_text.size() && !isSpace(m_text.at(after)) && m_text.at(after) != u')')
                continue;
            if (i == start + 1)
                return nullptr; // "//": a word
            const QString pattern = m_text.mid(start + 1, i - start - 1);
            auto node = std::make_unique<Node>();
            node->op = Node::Op::Regex;
            // The multiline option makes ^ and $ hold at each line of the joined text that
            // evaluate searches.
            node->regex =
                QRegularExpression(RegexPrefix + pattern, QRegularExpression::CaseInsensitiveOption |
                                                              QRegularExpression::MultilineOption);
            if (!node->regex.isValid()) {
                // The reported offset counts from the start of the prefixed pattern, so the prefix
                // is taken off and the result kept within what was typed. The 1 added to the
                // position below is the opening slash.
                const qsizetype offset =
                    std::clamp<qsizetype>(node->regex.patternErrorOffset() - RegexPrefix.size(), 0,
                                          std::max<qsizetype>(pattern.size() - 1, 0));
                fail(QueryError::Kind::BadRegex, start + 1 + offset, 1, node->regex.errorString());
                return nullptr;
            }
            node->regex.optimize();
            // Taken from the pattern as typed, because the letters of the prefix are in no text.
            node->literal = requiredLiteral(pattern);
            // The cursor moves only now; the exits above leave it at the slash, from which
            // readWord can start again.
            m_at = after;
            return node;
        }
        return nullptr;
    }

    std::unique_ptr<Node> termNode(const Term &term, const QString &value, qsizetype valueAt, qsizetype start)
    {
        auto node = std::make_unique<Node>();
        node->op = term.op;
        node->field = term.field;
        node->date = term.date;
        switch (term.op) {
        case Node::Op::Field:
            if (term.field == Node::Field::Host) {
                // A whole address may be given and is cut to its host: "host:server:8080" looks
                // for server. When addressHost finds none, the value is used as typed, in lower
                // case.
                node->value = addressHost(value);
                if (node->value.isEmpty())
                    node->value = value.toLower();
            } else {
                node->value = NotebookFilterModel::fold(value);
            }
            if (node->value.isEmpty()) {
                fail(QueryError::Kind::MissingValue, start, m_at - start);
                return nullptr;
            }
            // The address lines in the folded texts went through fold, while a host was only put
            // into lower case. Folding it here brings both sides to the same form.
            node->value8 = NotebookFilterModel::fold(node->value).toUtf8();
            return node;
        case Node::Op::Date:
            if (!readDate(*node, value)) {
                fail(QueryError::Kind::BadDate, valueAt, m_at - valueAt, value);
                return nullptr;
            }
            return node;
        case Node::Op::Status:
            for (const Status &s : Statuses) {
                if (value.compare(QLatin1StringView(s.name), Qt::CaseInsensitive) == 0) {
                    node->health = s.health;
                    return node;
                }
            }
            fail(QueryError::Kind::UnknownValue, valueAt, m_at - valueAt, value);
            return nullptr;
        case Node::Op::Duplicate:
            if (value.compare(u"duplicate", Qt::CaseInsensitive) == 0)
                return node;
            fail(QueryError::Kind::UnknownValue, valueAt, m_at - valueAt, value);
            return nullptr;
        // The table holds no rows with other ops, so this is not reached from parseUnaryInner.
        default:
            return nullptr;
        }
    }

    // [<|>|<=|>=|=] then YYYY, YYYY-MM, YYYY-MM-DD (days of the clock's zone) or an age N followed by
    // h, d, w, m (months) or y. A date alone is that day (month, year); an age alone is "within".
    bool readDate(Node &node, QStringView value) const
    {
        enum class Cmp { Eq, Lt, Le, Gt, Ge } cmp = Cmp::Eq;
        // The signs of two characters are tried first; otherwise "<=2024" would be read as < with
        // "=2024" left over, which is no date.
        if (value.startsWith(u"<=")) {
            cmp = Cmp::Le;
            value = value.mid(2);
        } else if (value.startsWith(u">=")) {
            cmp = Cmp::Ge;
            value = value.mid(2);
        } else if (value.startsWith(u'<')) {
            cmp = Cmp::Lt;
            value = value.mid(1);
        } else if (value.startsWith(u'>')) {
            cmp = Cmp::Gt;
            value = value.mid(1);
        } else if (value.startsWith(u'=')) {
            value = value.mid(1);
        }
        if (value.isEmpty())
            return false;
        constexpr qint64 Min = std::numeric_limits<qint64>::min();
        constexpr qint64 Max = std::numeric_limits<qint64>::max();
        const QChar unit = value.back().toLower();
        // Ages are recognised before dates. The two cannot be confused, because a date ends in a
        // digit and an age in a letter. The m means months.
        if (value.size() >= 2 && QStringView(u"hdwmy").contains(unit) &&
            std::all_of(value.begin(), value.end() - 1, [](QChar c) { return c.isDigit(); })) {
            bool ok = false;
            const qint64 n = value.chopped(1).toLongLong(&ok);
            // The limit keeps n within int for addMonths and addYears and the product of hours and
            // seconds far from overflow. A minus sign cannot get here, since only digits were let
            // through.
            if (!ok || n > 100'000)
                return false;
            // Days, weeks, months and years are counted on the calendar of the clock's zone, so
            // they keep the time of day across a clock change; hours are counted as elapsed time.
            const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_clock.now, m_clock.zone);
            QDateTime then;
            if (unit == u'h')
                then = now.addSecs(-n * 3600);
            else if (unit == u'd')
                then = now.addDays(-n);
            else if (unit == u'w')
                then = now.addDays(-7 * n);
            else if (unit == u'm')
                then = now.addMonths(-int(n));
            else
                then = now.addYears(-int(n));
            if (!then.isValid())
                return false;
            const qint64 at = then.toMSecsSinceEpoch();
            // Younger than the age ("<30d", "30d"), or older (">30d").
            if (cmp == Cmp::Gt || cmp == Cmp::Ge) {
                node.from = Min;
                node.to = at;
            } else {
                node.from = at;
                node.to = Max;
            }
            return true;
        }
        QDate first;
        QDate next;
        const QString text = value.toString();
        // The length is checked before the format is tried, so the shorter forms must match in
        // full as well. Parts not given start at 1: "2024-03" gives 1 March, and next is 1 April.
        if (text.size() == 10 && (first = QDate::fromString(text, u"yyyy-MM-dd")).isValid()) {
            next = first.addDays(1);
        } else if (text.size() == 7 && (first = QDate::fromString(text, u"yyyy-MM")).isValid()) {
            next = first.addMonths(1);
        } else if (text.size() == 4 && (first = QDate::fromString(text, u"yyyy")).isValid()) {
            next = first.addYears(1);
        } else {
            return false;
        }
        // The range runs from the first moment of the period to the first moment after it.
        // startOfDay is used because a clock change can leave a day without a midnight.
        const qint64 start = first.startOfDay(m_clock.zone).toMSecsSinceEpoch();
        const qint64 end = next.startOfDay(m_clock.zone).toMSecsSinceEpoch();
        // For 2024-03, start is 1 March and end is 1 April. "<=" therefore takes in all of March,
        // ">" begins with April, "<" stops before March and ">=" begins with it.
        switch (cmp) {
        case Cmp::Eq:
            node.from = start;
            node.to = end;
            break;
        case Cmp::Lt:
            node.from = Min;
            node.to = start;
            break;
        case Cmp::Le:
            node.from = Min;
            node.to = end;
            break;
        case Cmp::Gt:
            node.from = end;
            node.to = Max;
            break;
        case Cmp::Ge:
            node.from = start;
            node.to = Max;
            break;
        }
        return true;
    }

    const QString &m_text;
    // A copy, because the constructor may fill in the time.
    QueryClock m_clock;
    // The first character not read yet, counted in UTF-16 units like the positions in m_error.
    qsizetype m_at = 0;
    int m_depth = 0;   // open parentheses
    int m_nesting = 0; // parentheses and minus signs being read
    QueryError m_error;
};

// The lines of a node's folded texts (NotebookQuery::appendFoldedTexts): its text, its detail lines,
// then its tags and its keyword when it has them. False when a line feed inside a line makes them
// more than that: the node's own strings are asked then.
using FoldedLines = QVarLengthArray<std::string_view, 12>;
bool splitFolded(QByteArrayView folded, const NotebookNode &item, FoldedLines &lines)
{
    const NodeRecord &r = item.record();
    // Has to count the same lines that appendFoldedTexts writes. A node with three detail lines,
    // tags and no keyword has 1 + 3 + 1 = 5.
    const qsizetype expected = 1 + (item.detailList() ? item.detailList()->size() : 0) +
                               (r.tags.isEmpty() ? 0 : 1) + (r.keyword.isEmpty() ? 0 : 1);
    const std::string_view text(folded.data(), size_t(folded.size()));
    size_t from = 0;
    for (;;) {
        const size_t end = text.find('\n', from);
        // The pieces are views into folded, which must stay alive and unchanged while lines is in
        // use. Cutting stops at the first line too many, as the answer is false by then.
        lines.push_back(
            text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
        if (end == std::string_view::npos || lines.size() > expected)
            break;
        from = end + 1;
    }
    return lines.size() == expected;
}

std::string_view asView(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// addressHost over a folded (lower-case) address.
std::string_view hostOf(std::string_view a)
{
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!a.empty() && space(a.front()))
        a.remove_prefix(1);
    while (!a.empty() && space(a.back()))
        a.remove_suffix(1);
    size_t start = 0;
    const size_t scheme = a.find("://");
    if (scheme != std::string_view::npos && scheme > 0) {
        start = scheme + 3;
    } else if (const size_t colon = a.find(':'); colon != std::string_view::npos && colon > 0) {
        const std::string_view rest = a.substr(colon + 1);
        // Only digits and slashes after the colon make it a port, as in "server:8080". Otherwise
        // the part before the colon is taken for a scheme, and only what follows the last @ can be
        // a host.
        const bool port = !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '/';
        });
        if (!port) {
            const size_t at = a.rfind('@');
            if (at == std::string_view::npos)
                return {};
            start = at + 1;
        }
    }
    size_t end = start;
    while (end < a.size() && a[end] != '/' && a[end] != '?' && a[end] != '#' && a[end] != '\\' &&
           !space(a[end]))
        ++end;
    std::string_view host = a.substr(start, end - start);
    if (const size_t at = host.rfind('@'); at != std::string_view::npos)
        host = host.substr(at + 1);
    // The colons inside the brackets are part of the address, so this case returns before the cut
    // at a colon.
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        return close != std::string_view::npos && close > 0 ? host.substr(0, close + 1) : std::string_view();
    }
    if (const size_t colon = host.find(':'); colon != std::string_view::npos)
        host = host.substr(0, colon);
    while (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    return host;
}

bool fieldMatches(const Node &node, const FoldedLines &lines, const NotebookNode &item)
{
    const std::string_view v = asView(node.value8);
    const auto has = [v](std::string_view line) {
        return line.find(v) != std::string_view::npos;
    };
    const qsizetype details = item.detailList() ? item.detailList()->size() : 0;
    const auto detail = [&lines, details](qsizetype i) {
        return i < details ? lines[1 + i] : std::string_view();
    };
    switch (node.field) {
    case Node::Field::Title:
        return has(lines[0]) || (details > LineTitle && has(detail(LineTitle)));
    case Node::Field::Address:
        return has(detail(LineAddress));
    case Node::Field::Host: {
        const std::string_view host = hostOf(detail(LineAddress));
        // The value must be the whole host or its end after a dot: "lan" finds "nas.lan", but not
        // "vlan", where a v stands before it.
        return host.size() >= v.size() && host.substr(host.size() - v.size()) == v &&
               (host.size() == v.size() || host[host.size() - v.size() - 1] == '.');
    }
    case Node::Field::Kind:
        return detail(LineType) == v;
    case Node::Field::Note:
        for (qsizetype i = LineFirstComment; i < details; ++i)
            if (has(detail(i)))
                return true;
        return false;
    case Node::Field::Keyword:
        // The keyword is the last line only if the node has one; without this check the tags or a
        // detail line would be searched instead.
        return !item.record().keyword.isEmpty() && has(lines.back());
    }
    return false;
}

// An expired deadline counts as no match, so the caller has to look at the deadline itself to tell
// the two apart.
bool regexMatches(const QRegularExpression &regex, const QString &text, const QueryContext &context)
{
    return !text.isEmpty() && !context.deadline.hasExpired() && regex.match(text).hasMatch();
}

// Walks the tree and stops at the first child that settles an And or an Or, which is why parseAnd
// puts the words in front. The folded texts must be those of the same item, as appendFoldedTexts
// writes them.
bool evaluate(const Node &node, const NotebookNode &item, QByteArrayView folded, const QueryContext &context)
{
    switch (node.op) {
    case Node::Op::And:
        for (const auto &c : node.children)
            if (!evaluate(*c, item, folded, context))
                return false;
        return true;
    case Node::Op::Or:
        for (const auto &c : node.children)
            if (evaluate(*c, item, folded, context))
                return true;
        return false;
    case Node::Op::Not:
        return !evaluate(*node.children.front(), item, folded, context);
    case Node::Op::Words:
        return NotebookQuery::holdsEveryWord(folded, node.words8);
    case Node::Op::Field: {
        FoldedLines lines;
        // The usual way reads the texts already folded. When a string of the node holds a line
        // feed itself, the line numbers are not reliable, and the node's own strings are folded
        // and asked below.
        if (splitFolded(folded, item, lines))
            return fieldMatches(node, lines, item);
    }
        switch (node.field) {
        case Node::Field::Title:
            return holdsFolded(item.text(), node.value) ||
                   (item.hasDetailList() && holdsFolded(item.line(LineTitle), node.value));
        case Node::Field::Address:
            return holdsFolded(item.line(LineAddress), node.value);
        case Node::Field::Host: {
            const QString host = addressHost(item.line(LineAddress));
            return host.endsWith(node.value) &&
                   (host.size() == node.value.size() || host.at(host.size() - node.value.size() - 1) == u'.');
        }
        case Node::Field::Kind:
            return equalsFolded(item.line(LineType), node.value);
        case Node::Field::Note:
            if (const auto &list = item.detailList())
                for (qsizetype i = LineFirstComment; i < list->size(); ++i)
                    if (holdsFolded(list->at(i), node.value))
                        return true;
            return false;
        case Node::Field::Keyword:
            return holdsFolded(item.record().keyword, node.value);
        }
        return false;
    case Node::Op::Tag:
        // Asked of the record and not of the folded texts: there the tags share a line, joined by
        // spaces, and a tag with a space in it could not be told from two tags.
        return std::any_of(item.record().tags.begin(), item.record().tags.end(),
                           [&node](const QString &tag) { return equalsFolded(tag, node.value); });
    case Node::Op::Regex: {
        if (context.deadline.hasExpired())
            return false;
        // A cheap refusal before the expression runs. The folded texts also hold the tags and the
        // keyword, which the expression does not search, so finding the letters proves nothing
        // yet.
        if (!node.literal.isEmpty() && !holds(folded, node.literal))
            return false;
        // One match over the node's lines joined (^ and $ at each line) costs far less than one per
        // line; only a hit that spans a line feed is asked again line by line.
        thread_local QString joined;
        // The string is kept for each thread, so its memory can serve the next node without being
        // shared between threads.
        joined.resize(0);
        joined += item.text();
        if (const auto &list = item.detailList())
            for (const QString &line : *list) {
                joined += u'\n';
                joined += line;
            }
        {
            const QRegularExpressionMatch hit = node.regex.match(joined);
            if (!hit.hasMatch())
                return false;
            // A hit across a line feed does not count, yet a single line may still match. For a\sb
            // over the lines "x a" and "b a b" the first hit joins both lines, while the second
            // line alone holds "a b".
            if (!hit.capturedView().contains(u'\n'))
                return true;
        }
        if (regexMatches(node.regex, item.text(), context))
            return true;
        if (const auto &list = item.detailList())
            for (const QString &line : *list)
                if (regexMatches(node.regex, line, context))
                    return true;
        return false;
    }
    case Node::Op::Date: {
        const NodeRecord &r = item.record();
        const qint64 t = node.date == Node::Date::Added    ? r.added
                         : node.date == Node::Date::Opened ? r.opened
                                                           : r.modified;
        // A time of 0 means that none is recorded. It fits no range, not even one that is open
        // towards the past.
        return t != 0 && node.from <= t && t < node.to;
    }
    case Node::Op::Status:
        // A node with a blank address line has no status at all, so "status:unchecked" does not
        // list it either.
        return !item.line(LineAddress).trimmed().isEmpty() &&
               linkHealth(item.record().check, context.health) == node.health;
    case Node::Op::Duplicate:
        // Without an index in the context no node counts as a duplicate; needsDuplicates tells
        // beforehand whether one is required.
        return context.duplicates && context.duplicates->isDuplicate(&item);
    }
    return false;
}

// Visits parents before children and tells for each node whether an odd number of Nots stands
// above it. A null root is allowed, so callers need not test for the empty query.
template<typename Visit> void visit(const Node *node, bool negated, const Visit &f)
{
    if (!node)
        return;
    f(*node, negated);
    for (const auto &c : node->children)
        visit(c.get(), negated != (node->op == Node::Op::Not), f);
}

} // namespace

NotebookQuery::NotebookQuery() = default;
NotebookQuery::~NotebookQuery() = default;
// Node is complete only in this source file, so the members are defaulted here. A copy shares the
// tree with its source, which works because the tree is not changed after parse.
NotebookQuery::NotebookQuery(const NotebookQuery &) = default;
NotebookQuery &NotebookQuery::operator=(const NotebookQuery &) = default;
NotebookQuery::NotebookQuery(NotebookQuery &&) noexcept = default;
NotebookQuery &NotebookQuery::operator=(NotebookQuery &&) noexcept = default;

// A query comes back in any case. After an error it has no tree but keeps the text and the error,
// so isValid must be asked before a missing tree is taken as "no condition".
NotebookQuery NotebookQuery::parse(const QString &text, const QueryClock &clock)
{
    NotebookQuery query;
    query.m_text = text;
    Parser parser(text, clock);
    std::unique_ptr<Node> root = parser.parse();
    query.m_error = parser.error();
    // A group of nothing (words that fold to nothing) asks nothing.
    if (root && !(root->op == Node::Op::And && root->children.empty()))
        query.m_root = std::move(root);
    return query;
}

// A query with an error is not empty: it matches nothing, while an empty one matches any node.
bool NotebookQuery::isEmpty() const
{
    return isValid() && !m_root;
}

bool NotebookQuery::isPlainWords() const
{
    return isValid() && (!m_root || m_root->op == Node::Op::Words);
}

// The words are in their folded form. Those ruled out by a minus are left out, and a word that
// stands on both sides of an OR is listed once.
QStringList NotebookQuery::highlightWords() const
{
    QStringList words;
    visit(m_root.get(), false, [&words](const Node &n, bool negated) {
        if (n.op == Node::Op::Words && !negated)
            for (const QString &w : n.words)
                if (!words.contains(w))
                    words.append(w);
    });
    return words;
}

// The list is empty both for the empty query and for one that holds more than words, so
// isPlainWords has to be asked to tell them apart.
QList<QByteArray> NotebookQuery::plainWords8() const
{
    return m_root && m_root->op == Node::Op::Words ? m_root->words8 : QList<QByteArray>();
}

bool NotebookQuery::hasRegex() const
{
    bool has = false;
    visit(m_root.get(), false, [&has](const Node &n, bool) { has = has || n.op == Node::Op::Regex; });
    return has;
}

namespace {
std::unique_ptr<Node> cloneNode(const Node &node)
{
    auto copy = std::make_unique<Node>();
    copy->op = node.op;
    copy->words = node.words;
    copy->words8 = node.words8;
    copy->field = node.field;
    copy->date = node.date;
    copy->value = node.value;
    copy->value8 = node.value8;
    copy->literal = node.literal;
    // Built anew from its pattern, because a plain copy of a QRegularExpression shares its data
    // with the source. The pattern includes the prefix, so the match limit is kept.
    if (node.op == Node::Op::Regex)
        copy->regex = QRegularExpression(node.regex.pattern(), node.regex.patternOptions());
    copy->from = node.from;
    copy->to = node.to;
    copy->health = node.health;
    for (const auto &c : node.children)
        copy->children.push_back(cloneNode(*c));
    return copy;
}
} // namespace

// Only a tree with expressions is cloned; any other is just read while matching and can stay
// shared.
NotebookQuery NotebookQuery::threadCopy() const
{
    NotebookQuery copy = *this;
    if (m_root && hasRegex())
        copy.m_root = cloneNode(*m_root);
    return copy;
}

// A duplicate test under a minus counts as well, since its answer depends on the index just as
// much.
bool NotebookQuery::needsDuplicates() const
{
    bool needs = false;
    visit(m_root.get(), false,
          [&needs](const Node &n, bool) { needs = needs || n.op == Node::Op::Duplicate; });
    return needs;
}

bool NotebookQuery::matches(const NotebookNode &node, const QueryContext &context) const
{
    if (!isValid())
        return false;
    if (!m_root)
        return true;
    QByteArray folded;
    // The texts are made only for this call. A caller that keeps them for a node can use the
    // overload below, which takes them ready made.
    appendFoldedTexts(folded, node);
    return evaluate(*m_root, node, folded, context);
}

// The folded texts must come from appendFoldedTexts for this very node in its present state, since
// the words and most fields are looked up in them alone.
bool NotebookQuery::matches(const NotebookNode &node, QByteArrayView folded,
                            const QueryContext &context) const
{
    if (!isValid())
        return false;
    return !m_root || evaluate(*m_root, node, folded, context);
}

// Searches everything below root, but not root itself, with a stack of its own in place of
// recursion, so deep trees cannot exhaust the call stack. The children of a node that does not
// match are searched too.
NotebookQuery::Result NotebookQuery::findAll(const NotebookNode *root, const QueryContext &context) const
{
    Result result;
    if (!root || !isValid())
        return result;
    std::vector<const NotebookNode *> pending;
    // Pushed last to first, so that the first child is taken off first and the matches come out in
    // the order of the tree.
    for (int i = root->childCount() - 1; i >= 0; --i)
        pending.push_back(root->child(i));
    QByteArray folded;
    while (!pending.empty()) {
        // Asked before each node. What has been found so far is returned along with TooLong.
        if (context.deadline.hasExpired()) {
            result.outcome = SearchOutcome::TooLong;
            return result;
        }
        const NotebookNode *node = pending.back();
        pending.pop_back();
        folded.clear();
        appendFoldedTexts(folded, *node);
        if (!m_root || evaluate(*m_root, *node, folded, context))
            result.matches.push_back(node);
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
    // A regular expression may have given up on the last nodes.
    if (context.deadline.hasExpired())
        result.outcome = SearchOutcome::TooLong;
    return result;
}

// The node's text and detail lines, each folded, joined by line feeds; then its tags on one line
// (so that two tags are found together) and its keyword on another.
void NotebookQuery::appendFoldedTexts(QByteArray &out, const NotebookNode &node)
{
    // The order of the lines is fixed: splitFolded counts them and fieldMatches finds them by
    // position. The text is added to whatever out already holds, so a caller that reuses the array
    // must clear it first.
    appendFolded(out, node.text());
    if (const auto &list = node.detailList()) {
        for (const QString &line : *list) {
            out += '\n';
            appendFolded(out, line);
        }
    }
    if (!node.recordRef())
        return;
    const NodeRecord &record = node.record();
    if (!record.tags.isEmpty()) {
        out += '\n';
        for (qsizetype i = 0; i < record.tags.size(); ++i) {
            if (i > 0)
                out += ' ';
            appendFolded(out, record.tags.at(i));
        }
    }
    if (!record.keyword.isEmpty()) {
        out += '\n';
        appendFolded(out, record.keyword);
    }
}

// True when one line of the folded text holds every word. The words hold no line feed, so a
// text without some word anywhere is refused before its lines are looked at. UTF-8 on both
// sides: a byte match of whole UTF-8 words is always a match of whole characters.
bool NotebookQuery::holdsEveryWord(QByteArrayView folded, const QList<QByteArray> &words)
{
    for (const QByteArray &w : words)
        if (!holds(folded, w))
            return false;
    // For one word the search above has already given the answer, and an empty list holds in any
    // text.
    if (words.size() <= 1)
        return true;
    // Only a line that holds the longest word (likely the rarest) can hold them all: the others are
    // looked for in those lines alone.
    const QByteArray &key = *std::max_element(
        words.begin(), words.end(), [](const auto &a, const auto &b) { return a.size() < b.size(); });
    const char *text = folded.data();
    const auto size = size_t(folded.size());
    size_t from = 0;
    // Here from is the start of a line on each pass. For "red" and "apple" in the lines "red car",
    // "apple pie" and "red apple", the key is "apple". Its first hit is at 8, in a line without
    // "red", so the search goes on from 18, hits at 22 and finds both words in the last line.
    while (from < size) {
        const void *hit = memmem(text + from, size - from, key.constData(), size_t(key.size()));
        if (!hit)
            return false;
        const auto at = size_t(static_cast<const char *>(hit) - text);
        size_t start = at;
        // Goes back from the hit to the start of its line, but not before from, since the lines
        // before it have been dealt with.
        while (start > from && text[start - 1] != '\n')
            --start;
        const void *lineEnd = std::memchr(text + at, '\n', size - at);
        const size_t end = lineEnd ? size_t(static_cast<const char *>(lineEnd) - text) : size;
        const QByteArrayView line(text + start, qsizetype(end - start));
        if (std::all_of(words.begin(), words.end(), [line](const QByteArray &w) { return holds(line, w); }))
            return true;
        // After the last line this is size + 1, which ends the loop.
        from = end + 1;
    }
    return false;
}

QStringList NotebookQuery::termNames()
{
    QStringList names;
    // The duplicate row takes a single value, so it is offered complete at the end instead of as a
    // bare name with a colon.
    for (const Term &t : Terms)
        if (t.op != Node::Op::Duplicate)
            names << QLatin1StringView(t.name) + u':';
    names << QStringLiteral("is:duplicate");
    return names;
}

QStringList NotebookQuery::statusNames()
{
    QStringList names;
    for (const Status &s : Statuses)
        names << QLatin1StringView(s.name);
    return names;
}

// Gives the host in lower case, or an empty string when the address has none. The query's value
// and the node's address both pass through here, so they are cut in the same way.
QString addressHost(QStringView address)
{
    address = address.trimmed();
    qsizetype start = 0;
    const qsizetype scheme = address.indexOf(u"://");
    if (scheme > 0) {
        start = scheme + 3;
    } else if (const qsizetype colon = address.indexOf(u':'); colon > 0) {
        // "mailto:someone@host" and the like: the host after the @, if any; "host:8080" is a host.
        const QStringView rest = address.mid(colon + 1);
        // In "server:8080" the rest is all digits, so the text before the colon is the host. In
        // "about:blank" it is not, and without an @ there is no host.
        const bool port = !rest.isEmpty() && std::all_of(rest.begin(), rest.end(),
                                                         [](QChar c) { return c.isDigit() || c == u'/'; });
        if (!port) {
            const qsizetype at = address.lastIndexOf(u'@');
            if (at < 0)
                return {};
            start = at + 1;
        }
    }
    qsizetype end = start;
    while (end < address.size()) {
        const QChar c = address.at(end);
        if (c == u'/' || c == u'?' || c == u'#' || c == u'\\' || c.isSpace())
            break;
        ++end;
    }
    QStringView host = address.mid(start, end - start);
    // The user part goes before the colon is looked for: "ann:pw@server:81" becomes "server:81"
    // and then "server". The other way round only "ann" would be left.
    if (const qsizetype at = host.lastIndexOf(u'@'); at >= 0)
        host = host.mid(at + 1);
    if (host.startsWith(u'[')) { // an IPv6 address
        const qsizetype close = host.indexOf(u']');
        return close > 0 ? host.mid(0, close + 1).toString().toLower() : QString();
    }
    if (const qsizetype colon = host.indexOf(u':'); colon >= 0)
        host = host.mid(0, colon);
    // Comes after the port is cut, because in "server.:80" the dot is not at the end until then.
    while (host.endsWith(u'.'))
        host.chop(1);
    return host.toString().toLower();
}

// Counts the tags and hosts in use below and including root, walking with a stack of its own. The
// result is sorted by name, with the number of uses beside each.
QueryVocabulary queryVocabulary(const NotebookNode *root)
{
    QueryVocabulary vocabulary;
    if (!root)
        return vocabulary;
    // Keyed by the folded name; the first spelling met is the one shown.
    QHash<QString, std::pair<QString, int>> tags;
    QHash<QString, int> hosts;
    std::vector<const NotebookNode *> pending{root};
    while (!pending.empty()) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        for (int i = 0; i < node->childCount(); ++i)
            pending.push_back(node->child(i));
        if (node->isRoot())
            continue;
        for (const QString &tag : node->record().tags) {
            // "Work" and "work" share one entry. A new entry starts with an empty spelling and a
            // count of 0. Children come off the stack last first, so the spelling kept may be that
            // of a later sibling.
            auto &entry = tags[NotebookFilterModel::fold(tag)];
            if (entry.first.isEmpty())
                entry.first = tag;
            ++entry.second;
        }
        // Only a node with a detail list is asked for its address, and one without a host is not
        // counted.
        if (node->hasDetailList())
            if (QString host = addressHost(node->line(LineAddress)); !host.isEmpty())
                ++hosts[host];
    }
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        vocabulary.tags.push_back(it.value());
    for (auto it = hosts.cbegin(); it != hosts.cend(); ++it)
        vocabulary.hosts.emplace_back(it.key(), it.value());
    const auto byName = [](const auto &a, const auto &b) {
        // Names that differ only in case are put in order by their exact spelling. Without that
        // their order would depend on the hash tables, whose order is not fixed.
        const int c = a.first.compare(b.first, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.first < b.first;
    };
    std::sort(vocabulary.tags.begin(), vocabulary.tags.end(), byName);
    std::sort(vocabulary.hosts.begin(), vocabulary.hosts.end(), byName);
    return vocabulary;
}
