// StepTexts: one text for a step of one node, another for a step of several.
#include "StepTexts.h"

#include "StringRoutines.h"

#include <QCoreApplication>

namespace StepTexts {

namespace {
// The context given here must be the same "StepTexts" that the QT_TRANSLATE_NOOP marks below
// carry. A different context would find no translation, and the English source text would come
// back.
QString tr(const char *text)
{
    return QCoreApplication::translate("StepTexts", text);
}

// The name of a node as a menu caption shows it.
QString quoted(const QString &name)
{
    // Menu captions stay readable: a long label is shortened.
    constexpr int Longest = 40;
    // A name of exactly 40 characters stays whole; one of 45 becomes its first 39 and an ellipsis,
    // 40 again. The cut comes before the "&" is doubled, so it cannot split a pair, and the added
    // characters do not count towards the limit.
    QString shown = CharCount(name) > Longest ? LeftStr(name, Longest - 1) + QChar(0x2026) : name;
    // A single "&" would become a mnemonic in the menu caption.
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    return QLatin1Char('\'') + shown + QLatin1Char('\'');
}

// "Paste 'Docs'" for one node, "Paste 3 nodes" for several.
QString oneOrSeveral(const StepName &step, const char *one, const char *several)
{
    // Only a count of exactly 1 uses the name; any other count, 0 included, takes the second text.
    // "%1" therefore stands for the quoted name in one text and for the number in the other. A
    // "%1" inside a name stays as it is, since arg does not look again at what it has put in.
    return step.count == 1 ? tr(one).arg(quoted(step.name)) : tr(several).arg(step.count);
}
} // namespace

// Each kind that acts on a single thing or on the whole notebook has one text; those that may
// cover several nodes go through oneOrSeveral. A new StepKind needs its own case here, or its step
// gets an empty name.
QString text(const StepName &step)
{
    switch (step.kind) {
    case StepKind::None:
        break;
    case StepKind::Add:
        return tr("Add %1").arg(quoted(step.name));
    case StepKind::Edit:
        return tr("Edit %1").arg(quoted(step.name));
    case StepKind::Delete:
        // The macro only marks the literals for the translation tools and passes them on
        // unchanged; the lookup happens in oneOrSeveral, once the count has picked one of them.
        return oneOrSeveral(step, QT_TRANSLATE_NOOP("StepTexts", "Delete %1"),
                            QT_TRANSLATE_NOOP("StepTexts", "Delete %1 nodes"));
    case StepKind::Move:
        return tr("Move %1").arg(quoted(step.name));
    case StepKind::Rename:
        return tr("Rename %1").arg(quoted(step.name));
    case StepKind::Cut:
        return tr("Cut %1").arg(quoted(step.name));
    case StepKind::SetAddresses:
        return oneOrSeveral(step, QT_TRANSLATE_NOOP("StepTexts", "Change the address of %1"),
                            QT_TRANSLATE_NOOP("StepTexts", "Change %1 addresses"));
    case StepKind::Paste:
        return oneOrSeveral(step, QT_TRANSLATE_NOOP("StepTexts", "Paste %1"),
                            QT_TRANSLATE_NOOP("StepTexts", "Paste %1 nodes"));
    case StepKind::Drop:
        return oneOrSeveral(step, QT_TRANSLATE_NOOP("StepTexts", "Drop %1"),
                            QT_TRANSLATE_NOOP("StepTexts", "Drop %1 nodes"));
    case StepKind::ImportBookmarks:
        return tr("Import Bookmarks");
    case StepKind::FetchIcons:
        return tr("Fetch Site Icons");
    case StepKind::RenameTag:
        return tr("Rename Tag %1").arg(quoted(step.name));
    case StepKind::MergeTags:
        return tr("Merge Tags into %1").arg(quoted(step.name));
    case StepKind::TagItems:
        return tr("Tag %1").arg(quoted(step.name));
    case StepKind::ConvertTagLines:
        return tr("Convert \"Tags:\" Lines");
    case StepKind::AddSmartFolder:
        return tr("Save Smart Folder %1").arg(quoted(step.name));
    case StepKind::RenameSmartFolder:
        return tr("Rename Smart Folder %1").arg(quoted(step.name));
    case StepKind::EditSmartFolder:
        return tr("Edit Smart Folder %1").arg(quoted(step.name));
    case StepKind::DeleteSmartFolder:
        return tr("Delete Smart Folder %1").arg(quoted(step.name));
    case StepKind::CheckLinks:
        return tr("Check Links");
    case StepKind::UseArchivedCopy:
        return oneOrSeveral(step, QT_TRANSLATE_NOOP("StepTexts", "Use the Archived Copy for %1"),
                            QT_TRANSLATE_NOOP("StepTexts", "Use Archived Copies for %1 items"));
    case StepKind::Merge:
        return tr("Merge %1").arg(quoted(step.name));
    case StepKind::KeepMine:
        return tr("Keep Mine of %1").arg(quoted(step.name));
    case StepKind::TakeTheirs:
        return tr("Take Theirs of %1").arg(quoted(step.name));
    case StepKind::KeepBoth:
        return tr("Keep Both of %1").arg(quoted(step.name));
    }
    // StepKind::None leaves the switch and ends here, so a step without a kind has an empty name.
    return QString();
}

} // namespace StepTexts
