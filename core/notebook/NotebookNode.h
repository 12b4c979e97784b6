// NotebookNode: one node of the notebook tree (a model at the top level, an item below it).
#pragma once

#include "NodeRecord.h"

#include <QCollatorSortKey>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LINQUARY_HAS_ASAN 1
#endif
#endif
#ifndef LINQUARY_HAS_ASAN
#define LINQUARY_HAS_ASAN 0
#endif

// Lines of an item's detail list.
enum DetailLine { LineTitle = 0, LineAddress = 1, LineType = 2, LineFirstComment = 3 };

// Picture indexes into the image list of the tree.
enum NodeImage {
    ImageClosedFolder = 0,
    ImageOpenFolder = 1,
    ImagePageGlobe = 2,
    ImageGlobe = 3,
    ImageEmpty = 4,
    ImagePagePencil = 5
};

class NotebookNode
{
public:
    NotebookNode() = default;
    explicit NotebookNode(QString text, std::optional<QStringList> data = std::nullopt, int image = 0,
                          int selectedImage = 0)
        : m_text(std::move(text))
        , m_data(std::move(data))
        , m_imageIndex(qint8(image))
        , m_selectedImageIndex(qint8(selectedImage))
    {}
    // Releases the subtree without recursion, so a very deep tree cannot overflow the stack. Once the
    // process is ending (endingProcess), the subtree is left to the operating system instead.
    ~NotebookNode()
    {
        if (s_leaveToSystem.load(std::memory_order_relaxed)) {
            for (auto &c : m_children)
                (void)c.release();
            return;
        }
        freeChildren();
    }
    Q_DISABLE_COPY_MOVE(NotebookNode)

    // Frees node and its subtree now, also once the process is ending: for a tool that is done with
    // one part of a big tree and needs its memory for the next.
    static void release(std::unique_ptr<NotebookNode> node)
    {
        if (node)
            node->freeChildren();
    }

    // For `return NotebookNode::endingProcess(app.exec());` or at the start of a one-shot tool: from
    // now on trees are not freed node by node, since the process ends and the system takes back its
    // memory at once (freeing a million nodes takes longer than the rest of the exit). Builds for the
    // leak checkers still free them. Returns code.
    static int endingProcess(int code = 0);
    static bool isEndingProcess() { return s_leaveToSystem.load(std::memory_order_relaxed); }

    const QString &text() const { return m_text; }
    // A new text drops the node's sort key and the parent's knowledge that its group is in order.
    void setText(QString text)
    {
        m_text = std::move(text);
        m_sortKey.reset();
        if (m_parent)
            m_parent->m_childrenSorted = false;
    }

    // The collation key of the text, kept by the model's sort until the text changes.
    const QCollatorSortKey *sortKey() const { return m_sortKey.get(); }
    void setSortKey(QCollatorSortKey key) const
    {
        m_sortKey = std::make_unique<QCollatorSortKey>(std::move(key));
    }
    void clearSortKey() const { m_sortKey.reset(); }
    // Where a find filter keeps this node's folded texts; the filter checks that the slot is its own.
    qint32 filterSlot() const { return m_filterSlot; }
    void setFilterSlot(qint32 slot) const { m_filterSlot = slot; }
    // Asks the processor to load the node ahead of its use (the two cache lines it spans).
    void prefetch() const
    {
        __builtin_prefetch(this);
        __builtin_prefetch(reinterpret_cast<const char *>(this) + 64);
    }
    // True while the children are known to stand in the model's sort order. Set by the model's sort;
    // cleared by inserting a child, reordering them, or a new text of one of them.
    bool childrenSorted() const { return m_childrenSorted; }
    void setChildrenSorted(bool sorted) { m_childrenSorted = sorted; }

    // The detail list: title, address, kind of address, comment lines. Absent for models.
    bool hasDetailList() const { return m_data.has_value(); }
    const std::optional<QStringList> &detailList() const { return m_data; }
    void setDetailList(std::optional<QStringList> data) { m_data = std::move(data); }
    // Line i of the detail list; an empty text when there is no such line.
    QString line(int i) const { return m_data && i >= 0 && i < m_data->size() ? m_data->at(i) : QString(); }

    // The node's identity: random, made with the node, kept by edits, moves and undo. A copy of a node
    // for another place gets a new one; a snapshot and a file keep it.
    quint64 id() const { return m_id; }
    void setId(quint64 id) { m_id = id; }
    // Dates, tags, keyword, icon; never null (an empty record when the node has none).
    const NodeRecord &record() const { return m_record ? *m_record : emptyRecord(); }
    const NodeRecordRef &recordRef() const { return m_record; }
    void setRecord(NodeRecordRef record)
    {
        m_record = record && !record->isEmpty() ? std::move(record) : nullptr;
    }
    void setRecord(const NodeRecord &record)
    {
        m_record = record.isEmpty() ? nullptr : std::make_shared<const NodeRecord>(record);
    }

    int imageIndex() const { return m_imageIndex; }
    int selectedImageIndex() const { return m_selectedImageIndex; }

    // The parent node; the invisible root for a top-level node, nullptr for the root itself.
    NotebookNode *parentNode() const { return m_parent; }
    // True for items: the node sits below a top-level node.
    bool hasParent() const { return m_parent && m_parent->m_parent; }
    bool isRoot() const { return !m_parent; }

    int childCount() const { return int(m_children.size()); }
    NotebookNode *child(int row) const { return m_children[size_t(row)].get(); }
    // This node's position among its siblings (kept current, so it costs nothing).
    int row() const { return m_row; }
    int depth() const
    {
        int d = 0;
        for (const NotebookNode *n = m_parent; n && n->m_parent; n = n->m_parent)
            ++d;
        return d;
    }
    bool isAncestorOf(const NotebookNode *other) const
    {
        for (const NotebookNode *n = other ? other->m_parent : nullptr; n; n = n->m_parent)
            if (n == this)
                return true;
        return false;
    }

    // Tree surgery; the model wraps these in its begin/end signals.
    NotebookNode *appendChild(std::unique_ptr<NotebookNode> node)
    {
        return insertChild(childCount(), std::move(node));
    }
    NotebookNode *insertChild(int row, std::unique_ptr<NotebookNode> node)
    {
        node->m_parent = this;
        NotebookNode *raw = node.get();
        m_children.insert(m_children.begin() + row, std::move(node));
        renumberFrom(row);
        m_childrenSorted = false;
        return raw;
    }
    std::unique_ptr<NotebookNode> takeChild(int row)
    {
        std::unique_ptr<NotebookNode> node = std::move(m_children[size_t(row)]);
        m_children.erase(m_children.begin() + row);
        renumberFrom(row);
        node->m_parent = nullptr;
        node->m_row = 0;
        return node;
    }
    // Moves one child to another row of the same group (the row it ends at), renumbering only the
    // rows in between.
    void moveChild(int from, int to)
    {
        if (from == to)
            return;
        auto first = m_children.begin();
        if (from < to)
            std::rotate(first + from, first + from + 1, first + to + 1);
        else
            std::rotate(first + to, first + from, first + from + 1);
        for (int i = std::min(from, to), end = std::max(from, to); i <= end; ++i)
            m_children[size_t(i)]->m_row = i;
        m_childrenSorted = false;
    }
    // Reorders the children to the given order (a permutation of the current children).
    void setChildOrder(const std::vector<NotebookNode *> &order)
    {
        std::vector<std::unique_ptr<NotebookNode>> sorted;
        sorted.reserve(m_children.size());
        for (NotebookNode *n : order)
            sorted.push_back(std::move(m_children[size_t(n->m_row)]));
        m_children = std::move(sorted);
        renumberFrom(0);
        m_childrenSorted = false;
    }
    std::vector<NotebookNode *> childOrder() const
    {
        std::vector<NotebookNode *> order;
        order.reserve(m_children.size());
        for (const auto &c : m_children)
            order.push_back(c.get());
        return order;
    }

private:
    // Without recursion, so a very deep tree cannot overflow the stack.
    void freeChildren()
    {
        std::vector<std::unique_ptr<NotebookNode>> pending = std::move(m_children);
        m_children.clear();
        while (!pending.empty()) {
            std::unique_ptr<NotebookNode> node = std::move(pending.back());
            pending.pop_back();
            for (auto &c : node->m_children)
                pending.push_back(std::move(c));
            node->m_children.clear();
        }
    }
    void renumberFrom(int row)
    {
        for (size_t i = size_t(row); i < m_children.size(); ++i)
            m_children[i]->m_row = int(i);
    }

    static const NodeRecord &emptyRecord()
    {
        static const NodeRecord empty;
        return empty;
    }

    // 136 bytes on 64-bit systems; the filter slot added 8 of them, identity and record 24.
    QString m_text;
    std::optional<QStringList> m_data;
    quint64 m_id = newNodeId();
    NodeRecordRef m_record;
    mutable std::unique_ptr<QCollatorSortKey> m_sortKey;
    NotebookNode *m_parent = nullptr;
    std::vector<std::unique_ptr<NotebookNode>> m_children;
    int m_row = 0;
    mutable qint32 m_filterSlot = -1;
    qint8 m_imageIndex = 0;
    qint8 m_selectedImageIndex = 0;
    bool m_childrenSorted = false;
    // Atomic: trees are also freed on TreeDisposal's thread.
    static inline std::atomic<bool> s_leaveToSystem = false;
};

inline int NotebookNode::endingProcess(int code)
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(LINQUARY_SANITIZE) && !LINQUARY_HAS_ASAN
    s_leaveToSystem.store(true, std::memory_order_relaxed);
#endif
    return code;
}
