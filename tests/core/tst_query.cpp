// Tests of the find field's language: which nodes each term form matches over one small notebook,
// where a text that is not a query goes wrong, and the filter keeping its result meanwhile.
#include "DuplicateIndex.h"
#include "NotebookFilterModel.h"
#include "NotebookModel.h"
#include "NotebookQuery.h"

#include <QtTest>

namespace {

// 2027-01-01 00:00 UTC.
constexpr qint64 Now = 1798761600000LL;
// 86,400,000 milliseconds, held in 64 bits because thirty days would already overflow a 32-bit
// int.
constexpr qint64 Day = 24 * 3600 * 1000LL;

// The texts end in Z and so are read as UTC. Without it they would be local time, and the day
// tests would depend on the machine.
qint64 at(const char *iso)
{
    return QDateTime::fromString(QLatin1StringView(iso), Qt::ISODate).toMSecsSinceEpoch();
}

// Ages such as "<30d" count back from this moment, and days begin and end in UTC, so the results
// do not change with the date or the zone of the run.
QueryClock fixedClock()
{
    return QueryClock{Now, QTimeZone::utc()};
}

// A history last checked one day before Now. Several failures are dated from ten days back, a
// single one from one day back, and with none the first failure stays unset. The queries tell dead
// from failing by this: three failures make "Rust book" dead, one makes "Compilers" failing.
CheckHistory checked(CheckHistory::Outcome outcome, quint32 failures = 0)
{
    CheckHistory h;
    h.lastChecked = Now - Day;
    h.outcome = outcome;
    h.failuresInRow = failures;
    if (failures > 0)
        h.firstFailure = Now - (failures > 1 ? 10 * Day : Day);
    return h;
}

} // namespace

// Parses query texts against a fixed clock and runs them over the small notebook that fill()
// builds, comparing the nodes found in tree order. The same queries also go through the filter
// model, which must agree with the direct search. Other tests cover where a faulty text is marked,
// which words are highlighted, how a host is read from an address, and what the filter shows while
// a text is faulty or a search runs out of time.
class TestQuery : public QObject
{
    Q_OBJECT
private:
    // Web
    //   Café Central   https://cafecentral.at/menu  Http   "Vienna coffee house"   #coffee #Vienna
    //   Python docs    https://docs.python.org/3/    Https  "Reference manual" / "Tutorial"  #python
    //                  keyword pydoc, checked ok
    //   Rust book      https://doc.rust-lang.org/book/  Https  "The Rust programming language"
    //                  #rust #book, dead
    //   Rust video     https://www.youtube.com/watch?v=rust  Https  "Talk: async rust"  #rust #video, moved
    //   Mail           jo@example.org  Email  "Ask about the ZEBRA project"
    // Tools
    //   Compilers      gcc.gnu.org  Http  "GNU", failing
    //   Python again   https://DOCS.python.org/3/  Https  (the same address as Python docs)
    //   Long line      http://aaaa.example  Http  thirty thousand a and a b
    static void fill(NotebookModel &m)
    {
        // Gives the node its title both as text and as first detail line, then address, kind and
        // the comment lines, and puts the given record in place last.
        const auto add = [&m](const QModelIndex &parent, const QString &title, const QString &address,
                              const QString &kind, const QStringList &comments, const NodeRecord &record) {
            const QModelIndex index =
                m.addItemNode(title, parent, QStringList{title, address, kind} + comments);
            // Replaces the record of a node made now, so that the dates are the fixture's alone.
            m.setNodeRecord(index, std::make_shared<const NodeRecord>(record));
        };
        const QModelIndex web = m.addModel(QStringLiteral("Web"));
        // The headings get an empty record as well, so no date of their creation can match a date
        // term.
        m.setNodeRecord(web, std::make_shared<const NodeRecord>());
        NodeRecord r;
        r.added = at("2024-03-10T12:00:00Z");
        // Twelve days ago, just inside the two weeks of "opened:<2w".
        r.opened = Now - 12 * Day;
        r.tags = QStringList{QStringLiteral("coffee"), QStringLiteral("Vienna")};
        add(web, QStringLiteral("Café Central"), QStringLiteral("https://cafecentral.at/menu"),
            QStringLiteral("Http"), {QStringLiteral("Vienna coffee house")}, r);
        // The record is reused, so it is cleared before each item; otherwise tags, dates or checks
        // of the one before would carry over.
        r = {};
        r.added = at("2023-06-01T08:00:00Z");
        // Half an hour before midnight, to test that a day reaches to its end.
        r.modified = at("2024-01-05T23:30:00Z");
        r.tags = QStringList{QStringLiteral("python")};
        r.keyword = QStringLiteral("pydoc");
        r.check = checked(CheckHistory::Outcome::Ok);
        add(web, QStringLiteral("Python docs"), QStringLiteral("https://docs.python.org/3/"),
            QStringLiteral("Https"), {QStringLiteral("Reference manual"), QStringLiteral("Tutorial")}, r);
        r = {};
        // 25 December 2026 by the fixed clock: within 30 days and within a year.
        r.added = Now - 7 * Day;
        r.tags = QStringList{QStringLiteral("rust"), QStringLiteral("book")};
        r.check = checked(CheckHistory::Outcome::Failed, 3);
        add(web, QStringLiteral("Rust book"), QStringLiteral("https://doc.rust-lang.org/book/"),
            QStringLiteral("Https"), {QStringLiteral("The Rust programming language")}, r);
        // This item has no date of adding, and no "added:" query may find it, not even one for
        // earlier dates.
        r = {};
        r.tags = QStringList{QStringLiteral("rust"), QStringLiteral("video")};
        r.check = checked(CheckHistory::Outcome::Moved);
        add(web, QStringLiteral("Rust video"), QStringLiteral("https://www.youtube.com/watch?v=rust"),
            QStringLiteral("Https"), {QStringLiteral("Talk: async rust")}, r);
        add(web, QStringLiteral("Mail"), QStringLiteral("jo@example.org"), QStringLiteral("Email"),
            {QStringLiteral("Ask about the ZEBRA project")}, {});
        const QModelIndex tools = m.addModel(QStringLiteral("Tools"));
        m.setNodeRecord(tools, std::make_shared<const NodeRecord>());
        r = {};
        r.check = checked(CheckHistory::Outcome::Failed, 1);
        add(tools, QStringLiteral("Compilers"), QStringLiteral("gcc.gnu.org"), QStringLiteral("Http"),
            {QStringLiteral("GNU")}, r);
        // Differs from the address of "Python docs" in the case of the host only, so the two must
        // count as duplicates.
        add(tools, QStringLiteral("Python again"), QStringLiteral("https://DOCS.python.org/3/"),
            QStringLiteral("Https"), {QStringLiteral(" ")}, {});
        // The closing "b" keeps the run of "a" from reaching the end of the line, which makes the
        // nested repetition in the runaway row fail over and over.
        add(tools, QStringLiteral("Long line"), QStringLiteral("http://aaaa.example"), QStringLiteral("Http"),
            {QString(30000, u'a') + u'b'}, {});
    }

    // Keeps the order of the result, so the expected lists check the order of the nodes too.
    static QStringList texts(const std::vector<const NotebookNode *> &nodes)
    {
        QStringList out;
        for (const NotebookNode *n : nodes)
            out << n->text();
        return out;
    }

private Q_SLOTS:
    void matches_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // All nodes but the two about Rust. The headings are included: a left-out word holds for
        // them as well.
        const QStringList everyItemBut = {"Web",   "Café Central", "Python docs",  "Mail",
                                          "Tools", "Compilers",    "Python again", "Long line"};
        // Plain words, as the filter has always taken them.
        QTest::newRow("word") << "rust" << QStringList{"Rust book", "Rust video"};
        // Order and case do not matter, but both words must be on one line of the node.
        QTest::newRow("words on one line") << "BOOK rust" << QStringList{"Rust book"};
        // "Vienna" stands in the comment and "central" in the title of the same item, so no single
        // line has both.
        QTest::newRow("words on two lines") << "vienna central" << QStringList{};
        QTest::newRow("accent ignored") << "cafe" << QStringList{"Café Central"};
        QTest::newRow("unknown name is a word") << "foo:bar" << QStringList{};
        QTest::newRow("address typed as a word") << "http://aaaa" << QStringList{"Long line"};
        // More text follows the second slash, so it does not close a regular expression and the
        // whole is searched as a word.
        QTest::newRow("slash without its end is a word") << "/usr/bin" << QStringList{};
        // The address gcc.gnu.org has both words, "or" being the start of "org". Only the
        // upper-case OR is an operator.
        QTest::newRow("lower-case or is a word") << "gnu or" << QStringList{"Compilers"};
        QTest::newRow("phrase") << "\"coffee house\"" << QStringList{"Café Central"};
        QTest::newRow("phrase in another order") << "\"house coffee\"" << QStringList{};
        // Terms.
        QTest::newRow("title") << "title:rust" << QStringList{"Rust book", "Rust video"};
        QTest::newRow("title, name in capitals")
            << "Title:PYTHON" << QStringList{"Python docs", "Python again"};
        QTest::newRow("title quoted") << "title:\"rust v\"" << QStringList{"Rust video"};
        // "Tutorial" is a comment line of "Python docs", which a title term does not read.
        QTest::newRow("title is not a comment") << "title:tutorial" << QStringList{};
        QTest::newRow("address") << "address:youtube" << QStringList{"Rust video"};
        QTest::newRow("url") << "url:gnu.org" << QStringList{"Compilers"};
        QTest::newRow("host and subdomains")
            << "host:python.org" << QStringList{"Python docs", "Python again"};
        // Only the host of the typed address counts; its path /x is on neither item.
        QTest::newRow("host typed as an address")
            << "host:https://docs.python.org/x" << QStringList{"Python docs", "Python again"};
        // A host matches whole or after a dot, so a piece of a name finds nothing.
        QTest::newRow("host is not a part of a name") << "host:ython.org" << QStringList{};
        QTest::newRow("host of a mail address") << "host:example.org" << QStringList{"Mail"};
        QTest::newRow("kind") << "kind:email" << QStringList{"Mail"};
        QTest::newRow("note") << "note:rust" << QStringList{"Rust book", "Rust video"};
        // The word is in titles, tags and addresses, but in no comment.
        QTest::newRow("note is not the title") << "note:python" << QStringList{};
        QTest::newRow("second note line") << "note:tutorial" << QStringList{"Python docs"};
        QTest::newRow("tag") << "#RUST" << QStringList{"Rust book", "Rust video"};
        // A tag is compared whole, though without regard to case, while a plain word also matches
        // inside a longer one.
        QTest::newRow("tag is whole") << "#rus" << QStringList{};
        QTest::newRow("tag not tag") << "#rust -#video" << QStringList{"Rust book"};
        QTest::newRow("keyword") << "keyword:pydoc" << QStringList{"Python docs"};
        QTest::newRow("not a word") << "-rust" << everyItemBut;
        QTest::newRow("or") << "rust OR gnu" << QStringList{"Rust book", "Rust video", "Compilers"};
        // Read as (rust and book) or gnu. Grouped the other way, "Compilers" would have to contain
        // "rust" and would be lost.
        QTest::newRow("and binds closer than or")
            << "rust book OR gnu" << QStringList{"Rust book", "Compilers"};
        QTest::newRow("group") << "(#video OR #book) rust" << QStringList{"Rust book", "Rust video"};
        // "Python docs" also has a "c" in its title; the minus applies to the whole group and
        // takes it out.
        QTest::newRow("not a group") << "-(rust OR python) title:c"
                                     << QStringList{"Café Central", "Compilers"};
        // The backslash is doubled for C++ only; the query receives \s+.
        QTest::newRow("regex") << "/^rust\\s+b/" << QStringList{"Rust book"};
        QTest::newRow("regex without case") << "/zebra p/" << QStringList{"Mail"};
        // A blank between the slashes does not split the expression. Both sides find the same
        // item, and it is listed once.
        QTest::newRow("regex with a space") << "/v=r/ OR /async rust$/" << QStringList{"Rust video"};
        // \x52 is the letter R. Searching for the characters of the escape themselves would miss
        // the title.
        QTest::newRow("regex, an escape is no literal") << "/\\x52ust b/" << QStringList{"Rust book"};
        // The note has no "s" after "zebra", so the optional letter must not be required.
        QTest::newRow("regex, an optional letter") << "/zebras? p/" << QStringList{"Mail"};
        QTest::newRow("regex, a class") << "/[xz]ebra/" << QStringList{"Mail"};
        // The bracket after the slash closes the group and is not part of the expression.
        QTest::newRow("regex in a group") << "(/gnu/)" << QStringList{"Compilers"};
        // The long line must count as not matching, and the search as a whole must still be
        // reported as done.
        QTest::newRow("runaway regex gives up") << "/(a+)+$/" << QStringList{};
        QTest::newRow("added after a day") << "added:>2024-01-01" << QStringList{"Café Central", "Rust book"};
        // Items without a date of adding do not count as earlier.
        QTest::newRow("added before a day") << "added:<2024-01-01" << QStringList{"Python docs"};
        // A partial date stands for its whole span, here from the first to the last day of March.
        QTest::newRow("added in a month") << "added:2024-03" << QStringList{"Café Central"};
        QTest::newRow("added in a year") << "added:2023" << QStringList{"Python docs"};
        QTest::newRow("added on a day") << "added:2024-03-10" << QStringList{"Café Central"};
        // With an age, "<" means younger, so later in time; with a date, as above, it means
        // earlier.
        QTest::newRow("added within days") << "added:<30d" << QStringList{"Rust book"};
        QTest::newRow("added longer ago") << "added:>30d" << QStringList{"Café Central", "Python docs"};
        // An age without a sign is read like "<": added within the last year.
        QTest::newRow("added within a year") << "added:1y" << QStringList{"Rust book"};
        QTest::newRow("opened within weeks") << "opened:<2w" << QStringList{"Café Central"};
        QTest::newRow("changed on its day") << "changed:2024-01-05" << QStringList{"Python docs"};
        // The bound includes the whole day, so the change at 23:30 is still inside.
        QTest::newRow("changed until a day") << "changed:<=2024-01-05" << QStringList{"Python docs"};
        // "After" begins when the day has ended, so the change at 23:30 does not count.
        QTest::newRow("changed after a day") << "changed:>2024-01-05" << QStringList{};
        QTest::newRow("status dead") << "status:dead" << QStringList{"Rust book"};
        QTest::newRow("status failing") << "status:failing" << QStringList{"Compilers"};
        QTest::newRow("status moved") << "status:moved" << QStringList{"Rust video"};
        QTest::newRow("status ok") << "status:OK" << QStringList{"Python docs"};
        // Headings have no check either, but are left out because they are not items.
        QTest::newRow("status unchecked, items only")
            << "status:unchecked" << QStringList{"Café Central", "Mail", "Python again", "Long line"};
        QTest::newRow("duplicate") << "is:duplicate" << QStringList{"Python docs", "Python again"};
        QTest::newRow("duplicate and not") << "is:duplicate -title:again" << QStringList{"Python docs"};
        // The bracket ends the value "http". The Https items are missing from the result because a
        // kind is compared whole.
        QTest::newRow("term in a group, ) closes")
            << "(title:mail OR kind:http)" << QStringList{"Café Central", "Mail", "Compilers", "Long line"};
    }
    // Runs each query twice, once directly and once through the filter. The query must be valid,
    // and the search must end by itself, not by running out of time.
    void matches()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        NotebookModel m;
        fill(m);
        DuplicateIndex duplicates(&m);
        const NotebookQuery q = NotebookQuery::parse(query, fixedClock());
        QVERIFY2(q.isValid(), qPrintable(QString::number(int(q.error().kind))));
        QueryContext context;
        // "is:duplicate" compares a node with the others, so it takes its answer from this index
        // and not from the node alone.
        context.duplicates = &duplicates;
        const NotebookQuery::Result result = q.findAll(m.root(), context);
        QCOMPARE(texts(result.matches), expected);
        QCOMPARE(result.outcome, SearchOutcome::Done);

        // The filter keeps the same nodes (and their ancestors).
        NotebookFilterModel filter;
        filter.setSourceModel(&m);
        filter.setDuplicateIndex(&duplicates);
        filter.setQuery(q);
        // Counts the matches themselves, not the ancestors kept visible for their sake.
        QCOMPARE(filter.matchCount(), expected.size());
        for (const NotebookNode *n : result.matches)
            QVERIFY(filter.nodeMatches(m.indexFromNode(n)));
    }

    // Position and length mark the faulty part, counted in characters of the whole query from 0;
    // the argument repeats the faulty value, or gives the message for a bad expression. In the
    // first row the open quote is character 5, after "rust" and a blank.
    void errors_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QueryError::Kind>("kind");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("argument");
        using K = QueryError::Kind;
        QTest::newRow("open quote") << "rust \"coffee" << K::UnclosedQuote << 5 << 1 << QString();
        QTest::newRow("open quote of a value") << "title:\"rust" << K::UnclosedQuote << 6 << 1 << QString();
        QTest::newRow("open group") << "(rust" << K::UnclosedGroup << 0 << 1 << QString();
        QTest::newRow("open group at the end") << "rust (" << K::UnclosedGroup << 5 << 1 << QString();
        QTest::newRow("empty group") << "a () b" << K::EmptyGroup << 2 << 2 << QString();
        QTest::newRow("or first") << "OR rust" << K::MissingOperand << 0 << 2 << QString();
        QTest::newRow("or last") << "rust OR" << K::MissingOperand << 5 << 2 << QString();
        // The first OR is marked, at 5, not the second at 8.
        QTest::newRow("or twice") << "rust OR OR gnu" << K::MissingOperand << 5 << 2 << QString();
        QTest::newRow("or before )") << "(rust OR )" << K::MissingOperand << 6 << 2 << QString();
        QTest::newRow("no value") << "rust title:" << K::MissingValue << 5 << 6 << QString();
        // A blank ends the term, so "rust" is not taken as its value, and the name with its colon
        // is marked.
        QTest::newRow("space after the name") << "title: rust" << K::MissingValue << 0 << 6 << QString();
        QTest::newRow("unknown status") << "status:gone" << K::UnknownValue << 7 << 4 << "gone";
        QTest::newRow("unknown is") << "is:dup" << K::UnknownValue << 3 << 3 << "dup";
        QTest::newRow("not a date") << "added:yesterday" << K::BadDate << 6 << 9 << "yesterday";
        QTest::newRow("no such month") << "opened:2024-13" << K::BadDate << 7 << 7 << "2024-13";
        QTest::newRow("comparison alone") << "changed:>" << K::BadDate << 8 << 1 << ">";
        // The sign belongs to the value: three characters are marked, from the "<" on.
        QTest::newRow("unknown unit") << "added:<3x" << K::BadDate << 6 << 3 << "<3x";
        // Position 5 is the "b", the last character of the pattern, counted from the start of the
        // query. The argument is the message of the regular expression library, so this row
        // depends on its wording.
        QTest::newRow("bad regex") << "x /a(b/" << K::BadRegex << 5 << 1 << "missing closing parenthesis";
        // Brackets 0 to 63 are accepted, and the 65th, at position 64, is one level too many. The
        // limit keeps nested input from using up the stack.
        QTest::newRow("too deep") << QString(200, u'(') + u'a' + QString(200, u')') << K::TooDeep << 64 << 1
                                  << QString();
    }
    void errors()
    {
        QFETCH(QString, query);
        QFETCH(QueryError::Kind, kind);
        QFETCH(int, position);
        QFETCH(int, length);
        QFETCH(QString, argument);
        const NotebookQuery q = NotebookQuery::parse(query, fixedClock());
        QVERIFY(!q.isValid());
        QCOMPARE(q.error().kind, kind);
        QCOMPARE(q.error().position, position);
        QCOMPARE(q.error().length, length);
        QCOMPARE(q.error().argument, argument);
        NotebookModel m;
        fill(m);
        // A faulty query finds nothing, even where a part of it, such as "rust", would match by
        // itself.
        QVERIFY(q.findAll(m.root()).matches.empty());
    }

    // "plain" is true for words and phrases alone. "highlight" lists the words to mark in the
    // shown texts, folded to lower case without accents.
    void shapes_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<QStringList>("highlight");
        QTest::newRow("blank") << "  " << true << QStringList{};
        QTest::newRow("words") << "Café  rust" << true << QStringList{"cafe", "rust"};
        // Blanks inside a phrase shrink to one, and the phrase stays a single entry.
        QTest::newRow("phrase") << "\"a  b\" c" << true << QStringList{"a b", "c"};
        // A word that must be absent is not offered for highlighting.
        QTest::newRow("not left out") << "rust -video" << false << QStringList{"rust"};
        // The value of a term is not highlighted, only free words are.
        QTest::newRow("term") << "rust title:x" << false << QStringList{"rust"};
        QTest::newRow("or") << "a OR b" << false << QStringList{"a", "b"};
    }
    void shapes()
    {
        QFETCH(QString, query);
        QFETCH(bool, plain);
        QFETCH(QStringList, highlight);
        const NotebookQuery q = NotebookQuery::parse(query, fixedClock());
        QVERIFY(q.isValid());
        QCOMPARE(q.isPlainWords(), plain);
        QCOMPARE(q.highlightWords(), highlight);
        // Only a blank text makes an empty query; it is still valid and plain.
        QCOMPARE(q.isEmpty(), query.trimmed().isEmpty());
    }

    void hosts_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("host");
        // The host comes out in lower case, without port, path, query or fragment.
        QTest::newRow("url") << "https://Docs.Example.org:8080/x?y#z"
                             << "docs.example.org";
        // Everything up to the @ is dropped, including the colon before the password, which must
        // not be taken for a port.
        QTest::newRow("user") << "ftp://me:pw@files.example.org/"
                              << "files.example.org";
        QTest::newRow("no scheme") << "www.example.org/page"
                                   << "www.example.org";
        QTest::newRow("mail") << "mailto:jo@example.org"
                              << "example.org";
        QTest::newRow("mail without scheme") << "jo@example.org"
                                             << "example.org";
        // A newsgroup name has dots but is not a host, so the result is empty.
        QTest::newRow("news") << "news:comp.lang.c"
                              << "";
        QTest::newRow("trailing dot") << "http://example.org./"
                                      << "example.org";
        // The brackets are kept, and the colons inside them do not start a port.
        QTest::newRow("ipv6") << "http://[::1]:80/"
                              << "[::1]";
        QTest::newRow("blank") << "  "
                               << "";
    }
    void hosts()
    {
        QFETCH(QString, address);
        QFETCH(QString, host);
        QCOMPARE(addressHost(address), host);
    }

    void vocabulary()
    {
        NotebookModel m;
        fill(m);
        const QueryVocabulary v = queryVocabulary(m.root());
        // Each name comes with the number of nodes that have it, ordered without regard to case:
        // "Vienna" follows "video", where character codes would put it first.
        const std::vector<std::pair<QString, int>> tags = {{"book", 1}, {"coffee", 1}, {"python", 1},
                                                           {"rust", 2}, {"video", 1},  {"Vienna", 1}};
        QCOMPARE(v.tags, tags);
        // The two spellings of docs.python.org are one entry with count 2, and the mail address
        // adds its own host.
        const std::vector<std::pair<QString, int>> hosts = {
            {"aaaa.example", 1}, {"cafecentral.at", 1}, {"doc.rust-lang.org", 1}, {"docs.python.org", 2},
            {"example.org", 1},  {"gcc.gnu.org", 1},    {"www.youtube.com", 1}};
        QCOMPARE(v.hosts, hosts);
        QVERIFY(NotebookQuery::termNames().contains("host:"));
        QVERIFY(NotebookQuery::termNames().contains("is:duplicate"));
        // ok, moved, failing, dead and unchecked each have a row in matches_data(), so a status
        // added later shows up here.
        QCOMPARE(NotebookQuery::statusNames().size(), 5);
    }

    // Terms read a node's folded lines; a line feed inside one of its strings shifts them, and the
    // node's own strings answer instead.
    void lineFeedInsideALine_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matches");
        QTest::newRow("title") << "title:b" << true;
        QTest::newRow("note") << "note:two" << true;
        QTest::newRow("note is not the address") << "note:x.org" << false;
        // Split at its line feeds, the list reads A, B, address, Http, one, two: the kind is
        // fourth instead of third, so counting lines would read the address.
        QTest::newRow("kind") << "kind:http" << true;
        QTest::newRow("host") << "host:x.org" << true;
        QTest::newRow("keyword") << "keyword:kw" << true;
        QTest::newRow("keyword is not a tag") << "keyword:tag" << false;
    }
    void lineFeedInsideALine()
    {
        QFETCH(QString, query);
        QFETCH(bool, matches);
        // The node belongs to no model; a query can be asked about a single node directly.
        NotebookNode node(QStringLiteral("A\nB"), QStringList{"A\nB", "https://x.org/", "Http", "one\ntwo"});
        NodeRecord r;
        r.tags = QStringList{QStringLiteral("tag")};
        r.keyword = QStringLiteral("kw");
        node.setRecord(r);
        const NotebookQuery q = NotebookQuery::parse(query, fixedClock());
        QVERIFY(q.isValid());
        QCOMPARE(q.matches(node), matches);
    }

    // A text that is not a query leaves what the filter shows as it was, and says where it is wrong.
    void filterKeepsLastResult()
    {
        NotebookModel m;
        fill(m);
        NotebookFilterModel filter;
        filter.setSourceModel(&m);
        // The filter parses the text itself and searches at once, so the count can be read right
        // after the call.
        filter.setFindText(QStringLiteral("title:rust"));
        QCOMPARE(filter.matchCount(), 2);
        filter.setFindText(QStringLiteral("title:rust OR"));
        QCOMPARE(filter.findError().kind, QueryError::Kind::MissingOperand);
        // The text is kept as typed although it is faulty; only the result stays that of the last
        // valid text.
        QCOMPARE(filter.findText(), QStringLiteral("title:rust OR"));
        QCOMPARE(filter.matchCount(), 2);
        QVERIFY(filter.isFiltering());
        filter.setFindText(QStringLiteral("title:rust OR gnu"));
        QCOMPARE(filter.findError().kind, QueryError::Kind::None);
        // The two titles with "rust" and "Compilers" through its address.
        QCOMPARE(filter.matchCount(), 3);
        // Only the free word is given for highlighting; "rust" is the value of a term.
        QCOMPARE(filter.findWords(), QStringList{"gnu"});
        filter.setFindText(QString());
        // An empty text ends the filtering and does not keep the last result as a faulty one does.
        QVERIFY(!filter.isFiltering());
    }

    // Past its budget a search stops and says so, rather than holding the window.
    void budget()
    {
        NotebookModel m;
        fill(m);
        NotebookFilterModel filter;
        filter.setSourceModel(&m);
        // With a budget of zero the time is up as soon as the search starts, so it reports being
        // cut short and shows no match.
        filter.setSearchBudget(0);
        filter.setFindText(QStringLiteral("/a/"));
        QVERIFY(filter.searchTooLong());
        QCOMPARE(filter.matchCount(), 0);
        // Raised before the new text is set, because setting the text starts the search.
        filter.setSearchBudget(60'000);
        filter.setFindText(QStringLiteral("/aaa\\.ex/"));
        QVERIFY(!filter.searchTooLong());
        QCOMPARE(filter.matchCount(), 1);

        QueryContext expired;
        // A deadline already past when the search begins. Plain words must obey it like regular
        // expressions do, and what is returned is empty.
        expired.deadline = QDeadlineTimer(0);
        const NotebookQuery::Result result =
            NotebookQuery::parse(QStringLiteral("rust")).findAll(m.root(), expired);
        QCOMPARE(result.outcome, SearchOutcome::TooLong);
        QVERIFY(result.matches.empty());
    }
};

QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
