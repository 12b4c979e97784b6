// fuzz_record: arbitrary bytes as the nodes' record of a small notebook, and the same bytes spliced
// into a valid record of it, so that the reader's checks past the header are reached without seeds.
// Whatever is accepted must go to nodes whose fingerprint it carries, keep identities unique, and
// write back to a record that reads the same.
#include "NodeRecordFile.h"

#include <QByteArray>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

std::unique_ptr<NotebookNode> tree()
{
    auto root = std::make_unique<NotebookNode>();
    NotebookNode *m = root->appendChild(std::make_unique<NotebookNode>(QStringLiteral("M")));
    for (int i = 0; i < 6; ++i) {
        const QString t = QString(QChar(u'A' + i % 4)); // two pairs of twins
        NotebookNode *n = m->appendChild(std::make_unique<NotebookNode>(
            t, QStringList{t, t + QStringLiteral(".org"), QStringLiteral("Http")}));
        n->setId(quint64(i + 1));
        NodeRecord r;
        r.added = 1'700'000'000'000 + i;
        r.modified = i % 2 ? 0 : r.added + 7;
        r.tags = {QStringLiteral("t%1").arg(i % 3)};
        if (i % 3 == 0)
            r.icon = QByteArray("icon");
        r.keyword = i == 2 ? QStringLiteral("kw") : QString();
        if (i % 2)
            r.check = {r.added + 99, CheckHistory::Outcome(i % 4), quint8(i), quint16(200 + i), r.added,
                       quint32(i)};
        n->setRecord(r);
    }
    return root;
}

std::vector<NotebookNode *> nodes(NotebookNode &root)
{
    std::vector<NotebookNode *> out;
    std::vector<NotebookNode *> pending{&root};
    while (!pending.empty()) {
        NotebookNode *n = pending.back();
        pending.pop_back();
        if (n != &root)
            out.push_back(n);
        for (int i = n->childCount() - 1; i >= 0; --i)
            pending.push_back(n->child(i));
    }
    return out;
}

QByteArray recordOf(NotebookNode &root)
{
    NodeRecordWriter writer;
    const std::vector<NotebookNode *> all = nodes(root);
    for (size_t i = 0; i < all.size(); ++i)
        writer.add(*all[i], qint64(i));
    return writer.finish();
}

void check(const QByteArray &content)
{
    const std::unique_ptr<NotebookNode> root = tree();
    // Fresh identities and no records, as a file without a record reads.
    std::unique_ptr<NotebookNode> plain = std::make_unique<NotebookNode>();
    NotebookNode *m = plain->appendChild(std::make_unique<NotebookNode>(QStringLiteral("M")));
    for (int i = 0; i < root->child(0)->childCount(); ++i) {
        const NotebookNode *c = root->child(0)->child(i);
        m->appendChild(std::make_unique<NotebookNode>(c->text(), c->detailList()));
    }
    const NodeRecordReadResult result = applyNodeRecord(content, *plain);
    const std::vector<NotebookNode *> read = nodes(*plain);
    QSet<quint64> ids;
    for (NotebookNode *n : read) {
        if (n->id() == 0 || ids.contains(n->id()))
            __builtin_trap();
        ids.insert(n->id());
    }
    if (result.status != NodeRecordReadResult::Status::Read) {
        for (NotebookNode *n : read)
            if (!n->record().isEmpty())
                __builtin_trap();
        return;
    }
    // Written again and read into the same tree, every node gets the same record and identity back.
    const QByteArray again = recordOf(*plain);
    std::unique_ptr<NotebookNode> copy = std::make_unique<NotebookNode>();
    NotebookNode *cm = copy->appendChild(std::make_unique<NotebookNode>(QStringLiteral("M")));
    for (int i = 0; i < m->childCount(); ++i)
        cm->appendChild(std::make_unique<NotebookNode>(m->child(i)->text(), m->child(i)->detailList()));
    if (applyNodeRecord(again, *copy).status != NodeRecordReadResult::Status::Read)
        __builtin_trap();
    const std::vector<NotebookNode *> back = nodes(*copy);
    for (size_t i = 0; i < read.size(); ++i)
        if (back[i]->id() != read[i]->id() || !(back[i]->record() == read[i]->record()))
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    check(bytes);
    if (size >= 2) {
        std::unique_ptr<NotebookNode> root = tree();
        QByteArray valid = recordOf(*root);
        const qsizetype at = qsizetype((data[0] | (data[1] << 8)) % (valid.size() + 1));
        const qsizetype cut = qsizetype(data[0] % 8);
        valid.replace(at, std::min(cut, valid.size() - at), bytes.mid(2));
        check(valid);
    }
    return 0;
}
