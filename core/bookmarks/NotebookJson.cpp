// NotebookJson: writes the dump document with its fixed key order, and reads the create document.
#include "NotebookJson.h"

#include "NodeRecordFile.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

// RapidJSON 1.1's stack adds to its null pointer before its first allocation: harmless, but clang's
// sanitizer stops on it, so that check is off for the library's own functions.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("pointer-overflow"))), apply_to = function)
#endif
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

#include <algorithm>
#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

void appendJsonString(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    for (char c : utf8) {
        // Where char is signed, a byte from 0x80 up would be negative, pass the test for control
        // characters and index hex out of its range.
        const auto b = static_cast<unsigned char>(c);
        switch (b) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (b < 0x20) {
                out += "\\u00";
                out += hex[b >> 4];
                out += hex[b & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Whole seconds are written without a fraction: 1000 gives "1970-01-01T00:00:01Z" and 1500 gives
// "1970-01-01T00:00:01.500Z". The result is empty for a year ISO 8601 cannot write in four digits,
// so callers check for that.
QString jsonTime(qint64 ms)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    return t.toString(ms % 1000 == 0 ? Qt::ISODate : Qt::ISODateWithMs);
}

QByteArray jsonIcon(const QByteArray &png)
{
    // metaValue compares this prefix byte for byte when the document is read back, so the two must
    // change together.
    return "data:image/png;base64," + png.toBase64();
}

namespace {
// The order is that of the values of CheckHistory::Outcome: jsonCheck uses the outcome as an index
// and parseJsonCheck turns the position found back into an outcome.
constexpr const char *Outcomes[] = {"none", "ok", "moved", "failed"};
} // namespace

// Six fields with one blank between them, in the order parseJsonCheck reads them; a time of 0 is
// written as "-". Changing the number or order of the fields here means changing the parser too.
QString jsonCheck(const CheckHistory &h)
{
    const QString last = h.lastChecked ? jsonTime(h.lastChecked) : QStringLiteral("-");
    const QString first = h.firstFailure ? jsonTime(h.firstFailure) : QStringLiteral("-");
    // A time without a text form would leave an empty field that parseJsonCheck refuses, so no
    // check is written and appendMeta leaves the key out.
    if (last.isEmpty() || first.isEmpty())
        return {};
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(QLatin1String(Outcomes[int(h.outcome)]))
        .arg(h.status)
        .arg(h.code)
        .arg(last, first)
        .arg(h.failuresInRow);
}

namespace {

// "meta":{...} with the fields the node's record holds, the id first.
void appendMeta(QByteArray &out, const NotebookNode &node)
{
    const NodeRecord &r = node.record();
    out += ",\"meta\":{\"id\":\"";
    // Padded to 16 digits: 0x1f is written as 000000000000001f. The reader also takes the short
    // form.
    out += QByteArray::number(node.id(), 16).rightJustified(16, '0');
    out += '"';
    const auto time = [&out](const char *key, qint64 ms) {
        // A time past year 9999 or before year 0 has no ISO 8601 form without an agreement to widen
        // it: it is not shown.
        const QString text = ms ? jsonTime(ms) : QString();
        if (text.isEmpty())
            return;
        out += ",\"";
        out += key;
        out += "\":";
        appendJsonString(out, text);
    };
    time("added", r.added);
    time("modified", r.modified);
    time("opened", r.opened);
    if (!r.tags.isEmpty()) {
        out += ",\"tags\":[";
        for (qsizetype j = 0; j < r.tags.size(); ++j) {
            if (j)
                out += ',';
            appendJsonString(out, r.tags.at(j));
        }
        out += ']';
    }
    if (!r.keyword.isEmpty()) {
        out += ",\"keyword\":";
        appendJsonString(out, r.keyword);
    }
    if (!r.browserId.isEmpty()) {
        out += ",\"browserId\":";
        appendJsonString(out, r.browserId);
    }
    if (!r.icon.isEmpty()) {
        // Base64 and its prefix hold no character JSON would need escaped, so the icon skips
        // appendJsonString.
        out += ",\"icon\":\"";
        out += jsonIcon(r.icon);
        out += '"';
    }
    if (!(r.check == CheckHistory{})) {
        const QString check = jsonCheck(r.check);
        if (!check.isEmpty()) {
            out += ",\"check\":";
            appendJsonString(out, check);
        }
    }
    out += '}';
}

// Writes a node up to the open bracket of its children; notebookToJson adds the children and the
// closing "]}". An item without a detail list gets "lines":null, a model without one gets no such
// key, and an empty list is written as [], which reads back as a list and not as none.
void openNode(QByteArray &out, const NotebookNode &node, bool item, JsonIds ids)
{
    out += "{\"text\":";
    appendJsonString(out, node.text());
    if (node.hasDetailList()) {
        out += ",\"lines\":[";
        const QStringList &lines = *node.detailList();
        for (qsizetype j = 0; j < lines.size(); ++j) {
            if (j)
                out += ',';
            appendJsonString(out, lines.at(j));
        }
        out += ']';
    } else if (item) {
        out += ",\"lines\":null";
    }
    // Fields a later Linquary wrote have no JSON form; they alone print no meta.
    const NodeRecord &r = node.record();
    // This must name the fields appendMeta writes, or a record holding just the one left out would
    // lose it. It asks whether a field is set, not whether it prints: a lone time past year 9999
    // gives a meta with just the id.
    const bool told = r.added || r.modified || r.opened || !r.tags.isEmpty() || !r.keyword.isEmpty() ||
                      !r.browserId.isEmpty() || !r.icon.isEmpty() || !(r.check == CheckHistory{});
    if (ids == JsonIds::Always || told)
        appendMeta(out, node);
    out += ",\"children\":[";
}

} // namespace

// root itself is not written: its children are the models. The walk keeps its own stack, so a deep
// notebook costs heap and not call stack.
QByteArray notebookToJson(const NotebookNode &root, JsonIds ids)
{
    QByteArray out;
    out += "{\"models\":[";
    struct Frame
    {
        // The node whose children are being written and the index of the next one.
        const NotebookNode *node;
        int next;
    };
    std::vector<Frame> stack;
    for (int k = 0; k < root.childCount(); ++k) {
        if (k)
            out += ',';
        openNode(out, *root.child(k), false, ids);
        stack.push_back({root.child(k), 0});
        while (!stack.empty()) {
            Frame &top = stack.back();
            // With no child left, the children array and the node's object are closed together.
            if (top.next >= top.node->childCount()) {
                out += "]}";
                stack.pop_back();
                continue;
            }
            if (top.next)
                out += ',';
            // next moves on before the push, because push_back may move the frames and leave top
            // dangling. The loop fetches top again on its next round.
            const NotebookNode *child = top.node->child(top.next++);
            openNode(out, *child, true, ids);
            stack.push_back({child, 0});
        }
    }
    out += "]}\n";
    return out;
}

namespace {

// Line and column (both from 1, the column in characters) of a byte offset into the document.
QString place(const char *json, size_t size, size_t offset)
{
    offset = std::min(offset, size);
    const QByteArrayView before(json, qsizetype(offset));
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    const qsizetype line = before.count('\n') + 1;
    const qsizetype column = QString::fromUtf8(before.sliced(lineStart)).size() + 1;
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

// The reader's own allocator lets a failed allocation through as a null pointer, which its stack then
// writes to: out of memory must be an exception the command reports.
struct ThrowingAllocator
{
    // RapidJSON reads this to learn that blocks from this allocator have to be freed.
    static const bool kNeedFree = true;
    void *Malloc(size_t size)
    {
        // malloc(0) may return null without having failed, so an empty request is answered before
        // the test that throws.
        if (size == 0)
            return nullptr;
        void *p = std::malloc(size);
        if (!p)
            throw std::bad_alloc();
        return p;
    }
    void *Realloc(void *original, size_t, size_t newSize)
    {
        // What realloc does with a size of 0 depends on the C library, so the block is freed here.
        if (newSize == 0) {
            std::free(original);
            return nullptr;
        }
        // When realloc fails the original block stays valid. Throwing before anything is returned
        // leaves it with the reader's stack, which frees it when it is destroyed.
        void *p = std::realloc(original, newSize);
        if (!p)
            throw std::bad_alloc();
        return p;
    }
    static void Free(void *p) { std::free(p); }
};

// Deeper than this the document is refused as too deeply nested (an item takes two levels).
constexpr int MaxNesting = 1024;

// Builds the tree while the SAX reader walks the document, so no parsed document is held beside it.
// A schema error is kept and the tree left alone, but the reading goes on: a syntax error anywhere in
// the document is reported first, as a parse of the whole document would.
class TreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TreeBuilder>
{
public:
    TreeBuilder(const rapidjson::MemoryStream &stream, JsonNodeSink *sink)
        : m_stream(stream)
        , m_sink(sink)
        , m_root(std::make_unique<NotebookNode>())
    {}

    // The kind of a JSON value, used to check it against what the place allows and to name it in a
    // message.
    enum class Found { Null, Boolean, Number, String, Array, Object };

    // The callbacks for the kinds of value meet in value(). Booleans and numbers pass just their
    // kind, because no field of the document takes one. A callback that returns false ends the
    // parse, so false is kept for a stop by the sink and for too deep nesting.
    bool Null() { return value(Found::Null); }
    bool Bool(bool) { return value(Found::Boolean); }
    bool Int(int) { return value(Found::Number); }
    bool Uint(unsigned) { return value(Found::Number); }
    bool Int64(int64_t) { return value(Found::Number); }
    bool Uint64(uint64_t) { return value(Found::Number); }
    bool Double(double) { return value(Found::Number); }
    bool String(const char *str, rapidjson::SizeType length, bool)
    {
        return value(Found::String, str, length);
    }
    // nest() comes first and also runs after a schema error, so the depth stays in step with
    // end(), which lowers it for every closing bracket.
    bool StartObject() { return nest() && value(Found::Object); }
    bool StartArray() { return nest() && value(Found::Array); }
    bool Key(const char *str, rapidjson::SizeType length, bool);
    bool EndObject(rapidjson::SizeType) { return end(); }
    bool EndArray(rapidjson::SizeType) { return end(); }

    // Where the value being read goes, as a JSON path ("models[2].children[0].text").
    QString valuePath() const;
    const QString &schemaError() const { return m_schemaError; }
    const QString &nestingError() const { return m_nestingError; }
    size_t nestingOffset() const { return m_nestingOffset; }
    // True when the sink asked to stop.
    bool stopped() const { return m_stopped; }
    // Without a sink, the whole tree read.
    std::unique_ptr<NotebookNode> takeRoot() { return std::move(m_root); }

private:
    // What an open array or object means; it decides which keys and values are accepted inside it.
    enum class Context { Document, Models, Node, Lines, Children, Meta, Tags };
    // The key of a document or node object whose value comes next. value() sets it back to None
    // once that value arrives.
    enum class Pending { None, Models, Text, Lines, Children, Meta };
    enum class MetaKey { None, Id, Added, Modified, Opened, Tags, Keyword, BrowserId, Icon, Check };
    // One open array or object. value() and metaValue() push a frame when they accept an opening
    // bracket and end() pops it at the closing one, so the last frame is the innermost container.
    // Single values get no frame.
    struct Frame
    {
        explicit Frame(Context c, NotebookNode *n = nullptr, qsizetype i = 0)
            : context(c)
            , node(n)
            , index(i)
        {}
        Context context;
        NotebookNode *node = nullptr; // Node, Lines, Children: the node they belong to
        qsizetype index = 0;          // Node: its place in its array; arrays: the next element
        Pending pending = Pending::None;
        MetaKey metaKey = MetaKey::None; // Meta: the key whose value comes next
        bool seen = false;               // Document: "models"; Node: "text"; Meta: "id"
        bool begun = false;              // Node: handed to the sink's begin
        QStringList lines;               // Lines; Tags: the tags
        NodeRecord record;               // Meta
        quint64 id = 0;                  // Meta
    };

    bool nest()
    {
        // The document, the models array and a model take levels 1 to 3, and an item below adds
        // two: the 510th below a model opens at 3 + 2 * 510 = 1023. Level 1024 is still accepted.
        // The offset is noted here because the parser reports just that it was ended.
        if (++m_depth <= MaxNesting)
            return true;
        m_nestingError = QStringLiteral("too deeply nested");
        m_nestingOffset = m_stream.Tell();
        return false;
    }
    bool value(Found found, const char *str = nullptr, rapidjson::SizeType length = 0);
    bool metaValue(Frame &top, Found found, const QByteArrayView bytes);
    bool end();
    // Hands frame's node to the sink's begin once.
    bool begin(Frame &frame)
    {
        // This is called when the first child opens and again when the node ends, so begun keeps a
        // node with children from being handed over twice. The sink gets the node as read so far.
        if (!m_sink || frame.begun)
            return true;
        frame.begun = true;
        return m_sink->begin(*frame.node) || stop();
    }
    bool stop()
    {
        // Returning false makes the parser end with an error, so readJson looks at this flag
        // before it looks at the parser's result.
        m_stopped = true;
        return false;
    }
    bool fail(const QString &message)
    {
        // The first message is kept. Clearing the frames makes later callbacks return early, and
        // true lets the parser go on looking for syntax errors. A reference into m_frames is
        // dangling after this call, so callers return at once.
        if (m_schemaError.isEmpty())
            m_schemaError = message;
        m_frames.clear();
        return true;
    }
    QString pathOf(size_t frames) const;
    // The callers have already moved the array's index on, so valuePath() would name the next
    // element; they pass the index they kept.
    QString valuePathAt(qsizetype index) const
    {
        return pathOf(m_frames.size()) + QStringLiteral("[%1]").arg(index);
    }
    static QString name(Found found);
    static const char *keyName(MetaKey key);
    static bool holdsLoneSurrogate(const char *str, rapidjson::SizeType length);

    // The same stream object the parser reads from, so Tell() gives the place reached. It must
    // outlive the builder.
    const rapidjson::MemoryStream &m_stream;
    // With a sink, the tree holds only the nodes being read: each is freed once the sink has it whole.
    JsonNodeSink *m_sink;
    std::unique_ptr<NotebookNode> m_root;
    bool m_stopped = false;
    std::vector<Frame> m_frames;
    // Counted apart from m_frames, which is emptied at a schema error while the brackets go on.
    int m_depth = 0;
    // Tells the empty m_frames before the document from the empty m_frames after a schema error.
    bool m_started = false;
    QString m_schemaError;
    QString m_nestingError;
    size_t m_nestingOffset = 0;
    QSet<quint64> m_ids;                   // the ids given so far: no two nodes share one
    QHash<QByteArray, QByteArray> m_icons; // nodes with the same picture share its bytes
};

// Key() recognises the keys of "meta" with these names and the paths in messages show them, so one
// table serves both.
const char *TreeBuilder::keyName(MetaKey key)
{
    switch (key) {
    case MetaKey::None:
        break;
    case MetaKey::Id:
        return "id";
    case MetaKey::Added:
        return "added";
    case MetaKey::Modified:
        return "modified";
    case MetaKey::Opened:
        return "opened";
    case MetaKey::Tags:
        return "tags";
    case MetaKey::Keyword:
        return "keyword";
    case MetaKey::BrowserId:
        return "browserId";
    case MetaKey::Icon:
        return "icon";
    case MetaKey::Check:
        return "check";
    }
    return "";
}

QString TreeBuilder::name(Found found)
{
    switch (found) {
    case Found::Null:
        return QStringLiteral("null");
    case Found::Boolean:
        return QStringLiteral("a Boolean");
    case Found::Number:
        return QStringLiteral("a number");
    case Found::String:
        return QStringLiteral("a string");
    case Found::Array:
        return QStringLiteral("an array");
    case Found::Object:
        return QStringLiteral("an object");
    }
    return QStringLiteral("nothing");
}

// Gives messages such as "models[0].text: expected a string, found a number".
QString expected(const QString &path, const char *what, const QString &found)
{
    return QStringLiteral("%1: expected %2, found %3").arg(path, QLatin1String(what), found);
}

// U+D7FF, the last character before the surrogates, is ED 9F BF, so a second byte of A0 or more
// marks a surrogate. ED cannot be a continuation byte, so a match cannot begin in the middle of a
// character.
bool TreeBuilder::holdsLoneSurrogate(const char *str, rapidjson::SizeType length)
{
    // The reader checks the input's own bytes; a \u escape of a lone low surrogate (DC00 to DFFF)
    // still comes through encoded as ED B0..BF xx, which no UTF-8 text holds.
    for (rapidjson::SizeType i = 0; i + 1 < length; ++i)
        if (static_cast<unsigned char>(str[i]) == 0xED && static_cast<unsigned char>(str[i + 1]) >= 0xA0)
            return true;
    return false;
}

// Frames for the document, the models, node 2, its children and node 0 give
// "models[2].children[0]". A node's number comes from its own frame, because the array's frame
// already points to the next element.
QString TreeBuilder::pathOf(size_t frames) const
{
    QString path;
    for (size_t k = 0; k < frames; ++k) {
        const Frame &f = m_frames[k];
        switch (f.context) {
        case Context::Document:
            break;
        case Context::Models:
            path = QStringLiteral("models");
            break;
        case Context::Node:
            path += QStringLiteral("[%1]").arg(f.index);
            break;
        case Context::Lines:
            path += QStringLiteral(".lines");
            break;
        case Context::Children:
            path += QStringLiteral(".children");
            break;
        case Context::Meta:
            path += QStringLiteral(".meta");
            break;
        case Context::Tags:
            path += QStringLiteral(".tags");
            break;
        }
    }
    return path;
}

// Adds the pending key or the next index to the path of the open container. The result is empty
// before the document begins and after a schema error, and callers then name no place.
QString TreeBuilder::valuePath() const
{
    if (m_frames.empty())
        return QString();
    const Frame &top = m_frames.back();
    const QString path = pathOf(m_frames.size());
    switch (top.context) {
    case Context::Document:
        return top.pending == Pending::Models ? QStringLiteral("models") : QString();
    case Context::Models:
    case Context::Lines:
    case Context::Children:
    case Context::Tags:
        return path + QStringLiteral("[%1]").arg(top.index);
    case Context::Meta:
        return top.metaKey == MetaKey::None ? path : path + u'.' + QLatin1String(keyName(top.metaKey));
    case Context::Node:
        switch (top.pending) {
        case Pending::Text:
            return path + QStringLiteral(".text");
        case Pending::Lines:
            return path + QStringLiteral(".lines");
        case Pending::Children:
            return path + QStringLiteral(".children");
        case Pending::Meta:
            return path + QStringLiteral(".meta");
        case Pending::None:
        case Pending::Models:
            break;
        }
        return path;
    }
    return path;
}

namespace {

// A time of the document: ISO 8601 with seconds, optionally a fraction, and Z or an offset (a time
// without a zone would be read in whatever zone the machine is in).
std::optional<qint64> parseTime(const QString &text)
{
    // The pattern is tested first to insist on seconds and a zone: "2024-05-01T10:00:00" is
    // refused. It does not know the calendar, so February 30 passes it and is caught by isValid().
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{1,9})?(Z|[+-]\\d\\d:\\d\\d)$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    return t.toMSecsSinceEpoch();
}

// A value of the document as a message shows it: quoted, cut short when long.
QString quoted(QByteArrayView bytes)
{
    // The limit is in bytes: a value of 60 is shown whole, and one of 61 is cut to 60 and gets the
    // dots.
    QString text = QString::fromUtf8(bytes.first(std::min<qsizetype>(bytes.size(), 60)));
    if (bytes.size() > 60)
        text += QStringLiteral("...");
    return u'"' + text + u'"';
}

} // namespace

bool TreeBuilder::metaValue(Frame &top, Found found, const QByteArrayView bytes)
{
    const MetaKey key = top.metaKey;
    // The key is used up with its value, so the path below is built from the copy.
    top.metaKey = MetaKey::None;
    const QString path = pathOf(m_frames.size()) + u'.' + QLatin1String(keyName(key));
    if (key == MetaKey::Tags) {
        if (found != Found::Array)
            return fail(expected(path, "an array of strings", name(found)));
        // Adding a frame may move the others, so top is not used after this. end() moves the
        // collected tags into the record.
        m_frames.emplace_back(Context::Tags, top.node);
        return true;
    }
    // The other fields take a string and nothing else; null is allowed for "meta" as a whole but
    // not for a field in it.
    if (found != Found::String)
        return fail(expected(path, "a string", name(found)));
    const QString text = QString::fromUtf8(bytes);
    switch (key) {
    case MetaKey::None:
    case MetaKey::Tags:
        break;
    case MetaKey::Id: {
        // The digits are checked first, because toULongLong would also accept blanks around them.
        // Sixteen hexadecimal digits are 64 bits, so the conversion cannot overflow.
        bool ok = !bytes.empty() && bytes.size() <= 16 && std::all_of(bytes.begin(), bytes.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        });
        const quint64 id = ok ? text.toULongLong(&ok, 16) : 0;
        if (!ok || id == 0)
            return fail(QStringLiteral("%1: %2 is not an id (1 to 16 hexadecimal digits, not all 0)")
                            .arg(path, quoted(bytes)));
        // An "id" given twice in one object: the last one counts, as for any other key.
        if (top.seen)
            m_ids.remove(top.id);
        if (m_ids.contains(id))
            return fail(
                QStringLiteral("%1: the id %2 belongs to another node already").arg(path, quoted(bytes)));
        // The id is reserved at once, but the node gets it when its meta object ends.
        m_ids.insert(id);
        top.id = id;
        top.seen = true;
        return true;
    }
    case MetaKey::Added:
    case MetaKey::Modified:
    case MetaKey::Opened: {
        const std::optional<qint64> ms = parseTime(text);
        if (!ms)
            return fail(QStringLiteral("%1: %2 is not a time such as \"2024-05-01T10:00:00Z\" (ISO 8601 with "
                                       "seconds and a zone)")
                            .arg(path, quoted(bytes)));
        if (*ms == 0)
            return fail(
                QStringLiteral("%1: 1970-01-01T00:00:00Z stands for no time; leave the field out").arg(path));
        (key == MetaKey::Added      ? top.record.added
         : key == MetaKey::Modified ? top.record.modified
                                    : top.record.opened) = *ms;
        return true;
    }
    case MetaKey::Keyword:
    case MetaKey::BrowserId:
        if (text.size() > NodeRecordLimits::TextBytes)
            return fail(
                QStringLiteral("%1: longer than %2 characters").arg(path).arg(NodeRecordLimits::TextBytes));
        (key == MetaKey::Keyword ? top.record.keyword : top.record.browserId) = text;
        return true;
    case MetaKey::Icon: {
        static constexpr QByteArrayView prefix("data:image/png;base64,");
        if (!bytes.startsWith(prefix))
            return fail(
                QStringLiteral("%1: expected a PNG image as \"data:image/png;base64,...\"").arg(path));
        // The estimate counts padding as data and can be two bytes too high: one byte is written
        // as four characters, which count as 3. That is why 2 is added to the limit below and the
        // exact size is tested again after decoding.
        const QByteArrayView encoded = bytes.sliced(prefix.size());
        // Four characters of base64 for three bytes: the size is known before anything is decoded.
        if (encoded.size() / 4 * 3 > NodeRecordLimits::IconBytes + 2)
            return fail(QStringLiteral("%1: the image is larger than %2 KiB")
                            .arg(path)
                            .arg(NodeRecordLimits::IconBytes / 1024));
        // Without this option Qt skips characters that are not base64, and a damaged image would
        // pass as a shorter one.
        const auto decoded =
            QByteArray::fromBase64Encoding(encoded.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return fail(QStringLiteral("%1: the image is not valid base64").arg(path));
        if (decoded.decoded.size() > NodeRecordLimits::IconBytes)
            return fail(QStringLiteral("%1: the image is larger than %2 KiB")
                            .arg(path)
                            .arg(NodeRecordLimits::IconBytes / 1024));
        // Just the signature is compared; the picture itself is not decoded here.
        if (!decoded.decoded.startsWith("\x89PNG\r\n\x1a\n"))
            return fail(QStringLiteral("%1: the image is not a PNG").arg(path));
        // QByteArray shares its data between copies, so taking the icon from the hash makes nodes
        // with equal pictures use one buffer.
        auto shared = m_icons.constFind(decoded.decoded);
        if (shared == m_icons.cend())
            shared = m_icons.insert(decoded.decoded, decoded.decoded);
        top.record.icon = *shared;
        return true;
    }
    case MetaKey::Check: {
        const std::optional<CheckHistory> history = parseJsonCheck(text);
        if (!history)
            return fail(QStringLiteral("%1: %2 is not a check such as \"failed 4 404 2024-05-01T10:00:00Z "
                                       "2024-04-30T09:00:00Z 2\" (outcome, status, code, last check, first "
                                       "failure or -, failures in a row)")
                            .arg(path, quoted(bytes)));
        top.record.check = *history;
        return true;
    }
    }
    return true;
}

bool TreeBuilder::Key(const char *str, rapidjson::SizeType length, bool)
{
    // Past a schema error the keys are passed over.
    if (m_frames.empty())
        return true;
    Frame &top = m_frames.back();
    const QByteArrayView key(str, qsizetype(length));
    if (top.context == Context::Document) {
        if (key != "models")
            return fail(QStringLiteral("unknown key \"%1\" at the top level (expected \"models\")")
                            .arg(QString::fromUtf8(key)));
        top.pending = Pending::Models;
        return true;
    }
    if (top.context == Context::Meta) {
        for (MetaKey k : {MetaKey::Id, MetaKey::Added, MetaKey::Modified, MetaKey::Opened, MetaKey::Tags,
                          MetaKey::Keyword, MetaKey::BrowserId, MetaKey::Icon, MetaKey::Check})
            if (key == keyName(k)) {
                // Kept until metaValue() receives the value that belongs to it.
                top.metaKey = k;
                return true;
            }
        return fail(QStringLiteral("%1: unknown key \"%2\" (expected \"id\", \"added\", \"modified\", "
                                   "\"opened\", \"tags\", \"keyword\", \"browserId\", \"icon\" or \"check\")")
                        .arg(pathOf(m_frames.size()), QString::fromUtf8(key)));
    }
    // Arrays have no keys, and the document and "meta" are dealt with above, so this is a node.
    if (key == "text")
        top.pending = Pending::Text;
    else if (key == "lines")
        top.pending = Pending::Lines;
    else if (key == "children")
        top.pending = Pending::Children;
    else if (key == "meta")
        top.pending = Pending::Meta;
    else
        return fail(
            QStringLiteral("%1: unknown key \"%2\" (expected \"text\", \"lines\", \"meta\" or \"children\")")
                .arg(pathOf(m_frames.size()), QString::fromUtf8(key)));
    return true;
}

bool TreeBuilder::value(Found found, const char *str, rapidjson::SizeType length)
{
    // The first value is the document itself. Anything but an object, such as [], is refused here.
    if (!m_started) {
        m_started = true;
        if (found != Found::Object)
            return fail(QStringLiteral("the document must be an object with a \"models\" array"));
        m_frames.emplace_back(Context::Document);
        return true;
    }
    if (m_frames.empty())
        return true; // past a schema error: only the syntax is read on
    const QString where = found == Found::String && holdsLoneSurrogate(str, length) ? valuePath() : QString();
    if (!where.isEmpty())
        return fail(QStringLiteral("%1: a lone UTF-16 surrogate (\\uD800 to \\uDFFF without its pair) is "
                                   "not a character")
                        .arg(where));
    // Valid until a frame is added or fail() clears them; the branches below return right after
    // either.
    Frame &top = m_frames.back();
    const auto text = [&] {
        return QString::fromUtf8(str, qsizetype(length));
    };
    switch (top.context) {
    case Context::Document:
        top.pending = Pending::None;
        if (found != Found::Array)
            return fail(expected(QStringLiteral("models"), "an array", name(found)));
        top.seen = true;
        m_frames.emplace_back(Context::Models);
        return true;
    case Context::Models:
    case Context::Children: {
        // A child of "models" is a model under the root, with the globe images; a child of
        // "children" is an item under the node that owns the array, with the folder images.
        const bool item = top.context == Context::Children;
        const qsizetype index = top.index++;
        if (found != Found::Object)
            return fail(expected(valuePathAt(index), "an object", name(found)));
        auto node =
            item ? std::make_unique<NotebookNode>(QString(), std::nullopt, ImageClosedFolder, ImageOpenFolder)
                 : std::make_unique<NotebookNode>(QString(), std::nullopt, ImageGlobe, ImageGlobe);
        NotebookNode *parent = item ? top.node : m_root.get();
        // The frame below the children array is the parent's. It goes to the sink before its first
        // child is attached, so parents arrive before their children. The root is not handed over.
        if (item && !begin(m_frames[m_frames.size() - 2]))
            return false;
        NotebookNode *raw = parent->appendChild(std::move(node));
        // The tree owns the node and the frame just points to it; index is its own place in the
        // array, for messages.
        m_frames.emplace_back(Context::Node, raw, index);
        return true;
    }
    case Context::Lines: {
        const qsizetype index = top.index++;
        if (found != Found::String)
            return fail(expected(valuePathAt(index), "a string", name(found)));
        top.lines.append(text());
        return true;
    }
    case Context::Tags: {
        const qsizetype index = top.index++;
        if (found != Found::String)
            return fail(expected(valuePathAt(index), "a string", name(found)));
        // The empty string is refused as a tag. The count is tested before the tag is added, so a
        // list of exactly TagsPerNode tags is accepted.
        if (length == 0 || text().size() > NodeRecordLimits::TextBytes)
            return fail(QStringLiteral("%1: a tag must hold 1 to %2 characters")
                            .arg(valuePathAt(index))
                            .arg(NodeRecordLimits::TextBytes));
        if (top.lines.size() >= NodeRecordLimits::TagsPerNode)
            return fail(QStringLiteral("%1: more than %2 tags")
                            .arg(pathOf(m_frames.size()))
                            .arg(NodeRecordLimits::TagsPerNode));
        top.lines.append(text());
        return true;
    }
    case Context::Meta:
        // For a value that is not a string the view is empty; metaValue looks at the kind before
        // it reads the bytes.
        return metaValue(top, found, QByteArrayView(str, qsizetype(length)));
    case Context::Node: {
        const Pending pending = top.pending;
        top.pending = Pending::None;
        switch (pending) {
        case Pending::Text:
            if (found != Found::String)
                return fail(
                    expected(pathOf(m_frames.size()) + QStringLiteral(".text"), "a string", name(found)));
            top.node->setText(text());
            top.seen = true;
            return true;
        case Pending::Lines:
            // Null means no detail list, unlike [], which gives the node an empty one. openNode
            // writes null for such an item.
            if (found == Found::Null) {
                top.node->setDetailList(std::nullopt);
                return true;
            }
            if (found != Found::Array)
                return fail(expected(pathOf(m_frames.size()) + QStringLiteral(".lines"),
                                     "an array of strings or null", name(found)));
            m_frames.emplace_back(Context::Lines, top.node);
            return true;
        case Pending::Children:
            if (found != Found::Array)
                return fail(
                    expected(pathOf(m_frames.size()) + QStringLiteral(".children"), "an array", name(found)));
            m_frames.emplace_back(Context::Children, top.node);
            return true;
        case Pending::Meta:
            if (found == Found::Null)
                return true;
            if (found != Found::Object)
                return fail(expected(pathOf(m_frames.size()) + QStringLiteral(".meta"), "an object or null",
                                     name(found)));
            m_frames.emplace_back(Context::Meta, top.node);
            return true;
        case Pending::None:
        case Pending::Models:
            break;
        }
        return true;
    }
    }
    return true;
}

bool TreeBuilder::end()
{
    // This comes before the test for a schema error, because nest() counted the opening bracket in
    // that case too.
    --m_depth;
    if (m_frames.empty())
        return true;
    Frame &top = m_frames.back();
    switch (top.context) {
    case Context::Document:
        // An empty object {} has no syntax error but lacks "models", which shows just when the
        // object closes.
        if (!top.seen)
            return fail(expected(QStringLiteral("models"), "an array", QStringLiteral("nothing")));
        break;
    case Context::Node:
        // "text" is the one key a node must have; "lines", "meta" and "children" may be left out.
        if (!top.seen)
            return fail(expected(pathOf(m_frames.size()) + QStringLiteral(".text"), "a string",
                                 QStringLiteral("nothing")));
        // The title usually repeats as line 0: one shared string, as the reader keeps it.
        if (top.node->hasDetailList() && top.node->line(LineTitle) == top.node->text())
            top.node->setText(top.node->line(LineTitle));
        if (m_sink) {
            // A node without children has not been handed over yet. One with children has, and
            // this call does nothing for it.
            if (!begin(top))
                return false;
            if (!m_sink->end(*top.node))
                return stop();
            // The siblings before it were taken out as they ended, so this node is the parent's
            // last child. The parent is fetched first, because the node is gone after its release;
            // its frame is popped below without using the pointer again.
            NotebookNode *parent = top.node->parentNode();
            NotebookNode::release(parent->takeChild(parent->childCount() - 1));
        }
        break;
    case Context::Lines:
        // Drops the spare room that appending line by line left in the list.
        top.lines.squeeze();
        top.node->setDetailList(std::move(top.lines));
        break;
    case Context::Tags:
        // A tags frame stands right on the frame of its "meta", which holds the record being
        // filled.
        m_frames[m_frames.size() - 2].record.tags = std::move(top.lines);
        break;
    case Context::Meta:
        // The id is set just when the document gave one; top.id is 0 otherwise, which the format
        // does not accept as an id.
        if (top.seen)
            top.node->setId(top.id);
        top.node->setRecord(top.record);
        break;
    case Context::Models:
    case Context::Children:
        break;
    }
    m_frames.pop_back();
    return true;
}

// Reads json, handing its nodes to sink, or without one building the tree into *root.
JsonReadEnd readJson(const QByteArray &json, QString &error, JsonNodeSink *sink,
                     std::unique_ptr<NotebookNode> *root)
{
    // The stream is given the size, so the bytes are neither copied nor need a zero at the end,
    // but json must outlive the parse.
    rapidjson::MemoryStream stream(json.constData(), size_t(json.size()));
    TreeBuilder builder(stream, sink);
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, ThrowingAllocator> reader;
    // The iterative parser keeps its state on a heap stack instead of calling itself for a nested
    // value, so MaxNesting is the limit on depth and not the call stack. The other flag refuses
    // input that is not valid UTF-8.
    constexpr unsigned flags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag;
    const rapidjson::ParseResult result = reader.Parse<flags>(stream, builder);
    // A stop and too deep nesting both reach the parser as a callback that returned false and
    // would show as its general termination error, so they are told apart before result is looked
    // at. A stop leaves error as it was.
    if (builder.stopped())
        return JsonReadEnd::Stopped;
    if (!builder.nestingError().isEmpty()) {
        error = place(json.constData(), size_t(json.size()), builder.nestingOffset()) + QLatin1String(": ") +
                builder.nestingError() +
                QLatin1String(" (JSON input can hold items about 500 levels deep at most)");
        return JsonReadEnd::Invalid;
    }
    if (result.IsError()) {
        error = place(json.constData(), size_t(json.size()), result.Offset()) + QLatin1String(": ");
        // The parser finds this surrogate itself, a high one without its partner; value() finds
        // the low ones and uses the same words. After a schema error no path is known and the
        // message has just line and column.
        if (result.Code() == rapidjson::kParseErrorStringUnicodeSurrogateInvalid) {
            const QString path = builder.valuePath();
            error += (path.isEmpty() ? QString() : path + QLatin1String(": ")) +
                     QLatin1String("a lone UTF-16 surrogate (\\uD800 to \\uDFFF without its pair) is not a "
                                   "character");
        } else {
            QString why = QString::fromUtf8(rapidjson::GetParseError_En(result.Code()));
            // Fits the library's sentence into the message after the colon: "Invalid value."
            // becomes "invalid value".
            if (why.endsWith(u'.'))
                why.chop(1);
            if (!why.isEmpty())
                why[0] = why[0].toLower();
            error += why;
        }
        return JsonReadEnd::Invalid;
    }
    // Looked at last, so a syntax error further down the document is reported in its place.
    if (!builder.schemaError().isEmpty()) {
        error = builder.schemaError();
        return JsonReadEnd::Invalid;
    }
    if (root)
        *root = builder.takeRoot();
    return JsonReadEnd::Complete;
}

} // namespace

// Returns null, with error set, when the document is refused: readJson fills root just after a
// complete reading. Without a sink a stop cannot happen.
std::unique_ptr<NotebookNode> notebookFromJson(const QByteArray &json, QString &error)
{
    std::unique_ptr<NotebookNode> root;
    readJson(json, error, nullptr, &root);
    return root;
}

// The nodes go to the sink while the document is read, so it may have received some before the
// result turns out to be Invalid, and the caller has to be ready to drop them.
JsonReadEnd readNotebookJson(const QByteArray &json, QString &error, JsonNodeSink &sink)
{
    return readJson(json, error, &sink, nullptr);
}

// The result may point straight into the mapping without owning it. QFile removes its mappings
// when it is destroyed, so input must outlive the array and whatever reads from it.
QByteArray mappedOrRead(QFile &input)
{
    // A file is read through a mapping: its pages are the page cache's, not a copy on the heap.
    if (input.fileName().isEmpty() || input.isSequential())
        return input.readAll();
    const qint64 size = input.size();
    // A size of 0 does not prove that a file is empty, as with those under /proc on Linux, and an
    // empty range cannot be mapped, so such a file is read.
    if (size <= 0)
        return input.readAll();
    if (uchar *data = input.map(0, size))
        return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    return input.readAll();
}

// The reverse of jsonCheck. Splitting at single blanks makes a doubled blank an empty field, which
// is counted and so refused.
std::optional<CheckHistory> parseJsonCheck(const QString &text)
{
    const QStringList parts = text.split(u' ');
    if (parts.size() != 6)
        return std::nullopt;
    CheckHistory h;
    const auto outcome = std::find_if(std::begin(Outcomes), std::end(Outcomes),
                                      [&](const char *o) { return parts[0] == QLatin1String(o); });
    if (outcome == std::end(Outcomes))
        return std::nullopt;
    h.outcome = CheckHistory::Outcome(outcome - std::begin(Outcomes));
    bool okStatus = false, okCode = false, okFailures = false;
    // Read as uint and tested against the range below before being narrowed; a status of 256 would
    // otherwise turn into 0.
    const uint status = parts[1].toUInt(&okStatus), code = parts[2].toUInt(&okCode);
    h.failuresInRow = parts[5].toUInt(&okFailures);
    if (!okStatus || !okCode || !okFailures || status > 0xff || code > 0xffff)
        return std::nullopt;
    h.status = quint8(status);
    h.code = quint16(code);
    const auto time = [](const QString &t, qint64 &ms) {
        if (t == QLatin1String("-")) {
            ms = 0;
            return true;
        }
        const std::optional<qint64> parsed = parseTime(t);
        ms = parsed.value_or(0);
        // A written time of 1970-01-01T00:00:00Z is refused, because 0 in the history means no
        // time and has "-" as its form.
        return parsed && *parsed != 0;
    };
    if (!time(parts[3], h.lastChecked) || !time(parts[4], h.firstFailure))
        return std::nullopt;
    return h;
}
