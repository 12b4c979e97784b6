// NotebookJson: writes the dump document with its fixed key order, and reads the create document.
#include "NotebookJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <vector>

// Turns a notebook tree into JSON text, appended piece by piece to one byte array, and builds such
// a tree again from JSON that Qt has parsed. Writing goes from notebookToJson through openNode,
// which escapes strings with appendJsonString and leaves the node's children array open for the
// loop to fill and close. Reading goes from notebookFromJson through makeNode, which checks one
// object and hands its children back unread. Both walks keep their own stack of frames, so the
// depth of the tree costs heap, not call stack.
void appendJsonString(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    for (char c : utf8) {
        // The cast matters where char is signed: the first byte of é, 0xC3, would be -61, pass the
        // test below 0x20 and be escaped as a control character. As it is, bytes from 0x80 up go
        // out unchanged.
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

namespace {

// Writes a node up to and including the opening bracket of its children; the caller must add the
// children and then "]}".
void openNode(QByteArray &out, const NotebookNode &node, bool item)
{
    out += "{\"text\":";
    appendJsonString(out, node.text());
    // Three states stay distinct: a list, even an empty one, is written as an array, an item
    // without a list gets null, and a model without one has no lines key.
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
    out += ",\"children\":[";
}

} // namespace

// The top frame either writes its next child and pushes it, or closes its node and is popped. A
// model A with one item B gives
// {"models":[{"text":"A","children":[{"text":"B","lines":null,"children":[]}]}]}. root itself is
// not written, only its children as models.
QByteArray notebookToJson(const NotebookNode &root)
{
    QByteArray out;
    out += "{\"models\":[";
    struct Frame
    {
        const NotebookNode *node;
        int next;
    };
    std::vector<Frame> stack;
    for (int k = 0; k < root.childCount(); ++k) {
        if (k)
            out += ',';
        openNode(out, *root.child(k), false);
        stack.push_back({root.child(k), 0});
        while (!stack.empty()) {
            Frame &top = stack.back();
            if (top.next >= top.node->childCount()) {
                out += "]}";
                stack.pop_back();
                continue;
            }
            if (top.next)
                out += ',';
            // The index moves on before the push, because push_back may reallocate the stack and
            // leave top dangling.
            const NotebookNode *child = top.node->child(top.next++);
            openNode(out, *child, true);
            stack.push_back({child, 0});
        }
    }
    out += "]}\n";
    return out;
}

namespace {

// Undefined is what a lookup of a missing key returns, so a model without text is reported as
// "models[0].text: expected a string, found nothing".
QString typeName(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a Boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

QString expected(const QString &path, const QString &what, const QJsonValue &found)
{
    return QStringLiteral("%1: expected %2, found %3").arg(path, what, typeName(found));
}

// Line and column (both from 1, the column in characters) of a byte offset into the document.
QString place(const QByteArray &json, qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, json.size());
    const QByteArray before = json.left(offset);
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    const qsizetype line = before.count('\n') + 1;
    // Decoding first makes é count as one column, though it is two bytes.
    const qsizetype column = QString::fromUtf8(before.mid(lineStart)).size() + 1;
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

// Checks one model or item object and builds its node (without children).
std::unique_ptr<NotebookNode> makeNode(const QJsonValue &value, const QString &path, bool item,
                                       QJsonArray &children, QString &error)
{
    if (!value.isObject()) {
        error = expected(path, QStringLiteral("an object"), value);
        return nullptr;
    }
    const QJsonObject obj = value.toObject();
    // An unknown key is an error rather than skipped, so a misspelt "childen" can't silently lose
    // a subtree.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const QString key = it.key();
        if (key != QLatin1String("text") && key != QLatin1String("lines") &&
            key != QLatin1String("children")) {
            error = QStringLiteral("%1: unknown key \"%2\" (expected \"text\", \"lines\" or \"children\")")
                        .arg(path, key);
            return nullptr;
        }
    }
    const QJsonValue text = obj.value(QLatin1String("text"));
    if (!text.isString()) {
        error = expected(path + QLatin1String(".text"), QStringLiteral("a string"), text);
        return nullptr;
    }
    // Has no value for null or an absent key; emplace below gives an empty array a list of its
    // own, so [] and null make different nodes and are written back differently.
    std::optional<QStringList> lines;
    const QJsonValue linesValue = obj.value(QLatin1String("lines"));
    if (linesValue.isArray()) {
        const QJsonArray array = linesValue.toArray();
        lines.emplace();
        lines->reserve(array.size());
        for (qsizetype j = 0; j < array.size(); ++j) {
            if (!array.at(j).isString()) {
                error = expected(QStringLiteral("%1.lines[%2]").arg(path).arg(j), QStringLiteral("a string"),
                                 array.at(j));
                return nullptr;
            }
            lines->append(array.at(j).toString());
        }
    } else if (!linesValue.isNull() && !linesValue.isUndefined()) {
        error = expected(path + QLatin1String(".lines"), QStringLiteral("an array of strings or null"),
                         linesValue);
        return nullptr;
    }
    const QJsonValue childrenValue = obj.value(QLatin1String("children"));
    // children is assigned only here, so the caller must pass an empty array for an absent key to
    // mean no children. Null is refused, unlike for lines.
    if (childrenValue.isArray()) {
        children = childrenValue.toArray();
    } else if (!childrenValue.isUndefined()) {
        error = expected(path + QLatin1String(".children"), QStringLiteral("an array"), childrenValue);
        return nullptr;
    }
    return item ? std::make_unique<NotebookNode>(text.toString(), std::move(lines), ImageClosedFolder,
                                                 ImageOpenFolder)
                : std::make_unique<NotebookNode>(text.toString(), std::move(lines), ImageGlobe, ImageGlobe);
}

} // namespace

// Stops at the first fault with error set and null returned, so a caller never gets part of a
// tree. The nodes are checked in document order, parents before children.
std::unique_ptr<NotebookNode> notebookFromJson(const QByteArray &json, QString &error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = place(json, parseError.offset) + QLatin1String(": ") + parseError.errorString();
        if (parseError.error == QJsonParseError::DeepNesting)
            error += QLatin1String(" (JSON input can hold items about 500 levels deep at most)");
        return nullptr;
    }
    if (!doc.isObject()) {
        error = QStringLiteral("the document must be an object with a \"models\" array");
        return nullptr;
    }
    const QJsonObject document = doc.object();
    for (auto it = document.begin(); it != document.end(); ++it) {
        if (it.key() != QLatin1String("models")) {
            error = QStringLiteral("unknown key \"%1\" at the top level (expected \"models\")").arg(it.key());
            return nullptr;
        }
    }
    const QJsonValue models = document.value(QLatin1String("models"));
    if (!models.isArray()) {
        error = expected(QStringLiteral("models"), QStringLiteral("an array"), models);
        return nullptr;
    }

    auto root = std::make_unique<NotebookNode>();
    struct Frame
    {
        NotebookNode *node;
        QJsonArray children;
        qsizetype next;
        QString path;
    };
    std::vector<Frame> stack;
    const QJsonArray modelArray = models.toArray();
    for (qsizetype k = 0; k < modelArray.size(); ++k) {
        const QString path = QStringLiteral("models[%1]").arg(k);
        QJsonArray children;
        std::unique_ptr<NotebookNode> model = makeNode(modelArray.at(k), path, false, children, error);
        if (!model)
            return nullptr;
        stack.push_back({root->appendChild(std::move(model)), children, 0, path});
        while (!stack.empty()) {
            Frame &top = stack.back();
            if (top.next >= top.children.size()) {
                stack.pop_back();
                continue;
            }
            // Everything needed from top is read before the push at the end of the loop, which may
            // move the frames and invalidate the reference.
            const qsizetype i = top.next++;
            const QString childPath = QStringLiteral("%1.children[%2]").arg(top.path).arg(i);
            QJsonArray grandChildren;
            std::unique_ptr<NotebookNode> item =
                makeNode(top.children.at(i), childPath, true, grandChildren, error);
            if (!item)
                return nullptr;
            NotebookNode *node = top.node->appendChild(std::move(item));
            stack.push_back({node, grandChildren, 0, childPath});
        }
    }
    return root;
}
