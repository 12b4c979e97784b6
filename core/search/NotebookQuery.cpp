// NotebookQuery: the parser and the matcher of the find field's language.
#include "NotebookQuery.h"

#include "DuplicateIndex.h"
#include "NotebookFilterModel.h"
#include "NotebookNode.h"

struct NotebookQuery::Node
{};

NotebookQuery::NotebookQuery() = default;
NotebookQuery::~NotebookQuery() = default;
NotebookQuery::NotebookQuery(const NotebookQuery &) = default;
NotebookQuery &NotebookQuery::operator=(const NotebookQuery &) = default;
NotebookQuery::NotebookQuery(NotebookQuery &&) noexcept = default;
NotebookQuery &NotebookQuery::operator=(NotebookQuery &&) noexcept = default;

NotebookQuery NotebookQuery::parse(const QString &text, const QueryClock &)
{
    NotebookQuery query;
    query.m_text = text;
    return query;
}

bool NotebookQuery::isEmpty() const
{
    return !m_root;
}
bool NotebookQuery::isPlainWords() const
{
    return true;
}
QStringList NotebookQuery::highlightWords() const
{
    return NotebookFilterModel::foldWords(m_text);
}
bool NotebookQuery::needsDuplicates() const
{
    return false;
}

bool NotebookQuery::matches(const NotebookNode &node, const QueryContext &context) const
{
    QByteArray folded;
    appendFoldedTexts(folded, node);
    return matches(node, folded, context);
}

bool NotebookQuery::matches(const NotebookNode &, QByteArrayView folded, const QueryContext &) const
{
    QList<QByteArray> words;
    for (const QString &w : highlightWords())
        words.append(w.toUtf8());
    return words.isEmpty() || holdsEveryWord(folded, words);
}

NotebookQuery::Result NotebookQuery::findAll(const NotebookNode *root, const QueryContext &context) const
{
    Result result;
    std::vector<const NotebookNode *> pending;
    for (int i = root->childCount() - 1; i >= 0; --i)
        pending.push_back(root->child(i));
    while (!pending.empty()) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        if (matches(*node, context))
            result.matches.push_back(node);
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
    return result;
}

void NotebookQuery::appendFoldedTexts(QByteArray &out, const NotebookNode &node)
{
    out += NotebookFilterModel::fold(node.text()).toUtf8();
}

bool NotebookQuery::holdsEveryWord(QByteArrayView folded, const QList<QByteArray> &words)
{
    for (const QByteArray &w : words)
        if (!folded.contains(w))
            return false;
    return true;
}

QStringList NotebookQuery::termNames()
{
    return {};
}
QStringList NotebookQuery::statusNames()
{
    return {};
}

QString addressHost(QStringView)
{
    return {};
}

QueryVocabulary queryVocabulary(const NotebookNode *)
{
    return {};
}
