// ReadOutcome: what a notebook read found wrong, as its kinds and arguments in one line for a test
// table, in no front end's words ("Damaged: Missing Model 2 MODEL1"). Empty when nothing went wrong.
#pragma once

#include "NotebookIO.h"

#include <QStringList>

// Turns a notebook error into a short line that a test can compare as text. Four small functions
// give fixed words for the error kind, damage kind, part and counted thing, and the readOutcome
// overload for an error collects those that apply in a list and puts the error kind in front. The
// order of the words is part of the result, so changing a word or its place changes what the
// callers compare or print. Nothing here keeps state or alters the error.
inline QString readOutcomeKind(NotebookErrorKind kind)
{
    switch (kind) {
    case NotebookErrorKind::None:
        return QStringLiteral("None");
    case NotebookErrorKind::FileMissing:
        return QStringLiteral("FileMissing");
    case NotebookErrorKind::Unreadable:
        return QStringLiteral("Unreadable");
    case NotebookErrorKind::NotCompound:
        return QStringLiteral("NotCompound");
    case NotebookErrorKind::NotANotebook:
        return QStringLiteral("NotANotebook");
    case NotebookErrorKind::Damaged:
        return QStringLiteral("Damaged");
    case NotebookErrorKind::WriteFailed:
        return QStringLiteral("WriteFailed");
    case NotebookErrorKind::OutOfMemory:
        return QStringLiteral("OutOfMemory");
    case NotebookErrorKind::Corrupt:
        return QStringLiteral("Corrupt");
    }
    // Reached only by a value no case names, so it still yields a distinct text, such as "kind 42"
    // for 42, instead of an empty one.
    return QStringLiteral("kind %1").arg(int(kind));
}

inline QString readOutcomeDamage(NotebookDamageKind kind)
{
    switch (kind) {
    case NotebookDamageKind::None:
        // readOutcome skips the damage words for None, so this empty text never leaves a stray
        // space in its joined line.
        return QString();
    case NotebookDamageKind::Missing:
        return QStringLiteral("Missing");
    case NotebookDamageKind::Unreadable:
        return QStringLiteral("Unreadable");
    case NotebookDamageKind::Truncated:
        return QStringLiteral("Truncated");
    case NotebookDamageKind::NegativeCount:
        return QStringLiteral("NegativeCount");
    case NotebookDamageKind::CountBeyondBytes:
        return QStringLiteral("CountBeyondBytes");
    case NotebookDamageKind::OutOfMemory:
        return QStringLiteral("OutOfMemory");
    }
    return QStringLiteral("damage %1").arg(int(kind));
}

inline QString readOutcomePart(NotebookPart part)
{
    switch (part) {
    case NotebookPart::File:
        return QStringLiteral("File");
    case NotebookPart::ModelsStream:
        return QStringLiteral("ModelsStream");
    case NotebookPart::Model:
        return QStringLiteral("Model");
    case NotebookPart::Item:
        return QStringLiteral("Item");
    case NotebookPart::ItemLines:
        return QStringLiteral("ItemLines");
    }
    return QStringLiteral("part %1").arg(int(part));
}

// These words are lower case because they follow a number, as in "4 lines".
inline QString readOutcomeCount(NotebookCount counted)
{
    switch (counted) {
    case NotebookCount::Models:
        return QStringLiteral("models");
    case NotebookCount::Children:
        return QStringLiteral("children");
    case NotebookCount::Lines:
        return QStringLiteral("lines");
    }
    return QStringLiteral("count %1").arg(int(counted));
}

// "Damaged: CountBeyondBytes ItemLines of "b" MODEL0/NODE1/DATA 4 lines > 13 bytes": the error's kind,
// then the damage's kind, part, index, owner, element and count, each only when it says something; the
// storage's code only where it is the reason.
inline QString readOutcome(const NotebookError &error)
{
    // The error's own kind decides: damage details in a value that is not an error are dropped.
    if (!error.isError())
        return QString();
    QStringList words;
    const NotebookDamage &d = error.damage;
    if (d.kind != NotebookDamageKind::None) {
        words << readOutcomeDamage(d.kind) << readOutcomePart(d.part);
        // Zero is left out, so an index of 0 reads the same as no index at all.
        if (d.index)
            words << QString::number(d.index);
        if (!d.owner.isEmpty())
            words << QStringLiteral("of \"%1\"").arg(d.owner);
        if (!d.element.isEmpty())
            words << d.element;
        // A negative count stops after this pair, as in "-1 children"; only CountBeyondBytes goes
        // on to the byte limit.
        if (d.kind == NotebookDamageKind::NegativeCount || d.kind == NotebookDamageKind::CountBeyondBytes)
            words << QStringLiteral("%1 %2").arg(d.value).arg(readOutcomeCount(d.counted));
        if (d.kind == NotebookDamageKind::CountBeyondBytes)
            words << QStringLiteral("> %1 bytes").arg(d.limit);
        if (d.kind == NotebookDamageKind::Unreadable)
            words << QLatin1String(resultText(d.code));
    }
    // This and the words below stand outside the damage block, so they appear even when the damage
    // kind is None.
    if (d.moreModels)
        words << QStringLiteral("+%1 models").arg(d.moreModels);
    // The flag decides whether the words appear; the number comes from modelCount.
    if (d.modelsBeyondFile)
        words << QStringLiteral("%1 models beyond the file").arg(d.modelCount);
    // Skipped when the damage has already named the same element, so that it is not printed twice.
    if (!error.element.isEmpty() && error.element != d.element)
        words << QStringLiteral("in %1").arg(error.element);
    if (error.kind == NotebookErrorKind::Unreadable)
        words << QLatin1String(resultText(error.code));
    QString text = readOutcomeKind(error.kind);
    // With no details the kind stands alone, without a colon: "FileMissing".
    if (!words.isEmpty())
        text += QStringLiteral(": ") + words.join(u' ');
    return text;
}

// Looks only at the result's error; its status does not affect the text.
inline QString readOutcome(const NotebookLoadResult &result)
{
    return readOutcome(result.error);
}
