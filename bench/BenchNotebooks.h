// BenchNotebooks: a seeded generator of large notebooks in the benchmark's shapes, and small timing helpers.
#pragma once

#include "NotebookNode.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace bench {

// Builds synthetic notebook trees and measures work done on them. generate() lays out the nodes
// for a Shape and draws all their texts from one TextSource, so adding or moving a single draw
// changes every text after it. The timing side is independent of the trees: medianMs() takes
// differences of nowMs() and reduces them with median(), and row() prints a figure.
enum class Shape { Wide, Deep10, Deep50, Flat };

inline const char *shapeName(Shape s)
{
    switch (s) {
    case Shape::Wide:
        return "wide";
    case Shape::Deep10:
        return "deep10";
    case Shape::Deep50:
        return "deep50";
    case Shape::Flat:
        return "flat";
    }
    return "?";
}

// Accepts exactly the spellings of shapeName, case included, and leaves out untouched when none
// fits. A new Shape must be added to this list as well.
inline bool parseShape(const QString &name, Shape &out)
{
    for (Shape s : {Shape::Wide, Shape::Deep10, Shape::Deep50, Shape::Flat})
        if (name == QLatin1String(shapeName(s))) {
            out = s;
            return true;
        }
    return false;
}

// Random but reproducible texts: the same seed gives the same notebook on every machine.
class TextSource
{
public:
    explicit TextSource(unsigned seed)
        : m_rng(seed)
    {}

    QString word()
    {
        static const char *const syllables[] = {"ka", "lo", "mi",  "ne", "su",  "ta", "ri", "po", "an", "el",
                                                "or", "us", "in",  "qu", "ve",  "zo", "ha", "be", "do", "fi",
                                                "gr", "st", "tro", "ch", "sch", "ph", "ly", "ux", "ex", "om"};
        // One to four syllables, so a word is never empty and title() can index its first letter.
        // Plain modulo is used because the results of the standard distributions differ between
        // libraries.
        const int n = 1 + int(m_rng() % 4);
        QString w;
        for (int i = 0; i < n; ++i)
            w += QLatin1String(syllables[m_rng() % std::size(syllables)]);
        return w;
    }
    QString title()
    {
        QString t;
        const int words = 1 + int(m_rng() % 4);
        for (int i = 0; i < words; ++i) {
            QString w = word();
            // Of ten values, 0 to 3 capitalise the first letter, 4 the whole word, 5 appends
            // punctuation, 6 a number below 100, and 7 to 9 leave the word alone.
            const unsigned r = m_rng() % 10;
            if (r < 4)
                w[0] = w[0].toUpper();
            else if (r == 4)
                w = w.toUpper();
            else if (r == 5)
                w += QLatin1Char("-.'!,"[m_rng() % 5]);
            else if (r == 6)
                w += QString::number(m_rng() % 100);
            t += (i ? QStringLiteral(" ") : QString()) + w;
        }
        // The cut is by length alone and may fall inside a word.
        return t.left(50);
    }
    QString address()
    {
        static const char *const tlds[] = {"com", "org", "net", "de", "fr", "edu"};
        return QStringLiteral("www.%1.%2/%3/%4.html")
            .arg(word(), QLatin1String(tlds[m_rng() % std::size(tlds)]), word())
            .arg(m_rng() % 10000);
    }
    QString kind()
    {
        // Repeating "Http" is the weighting: three draws in seven give it.
        static const char *const kinds[] = {"Http", "Http", "Http", "Ftp", "Email", "Gopher", "Telnet"};
        return QLatin1String(kinds[m_rng() % std::size(kinds)]);
    }
    QString comment()
    {
        QString c;
        const int words = 3 + int(m_rng() % 6);
        for (int i = 0; i < words; ++i)
            c += (i ? QStringLiteral(" ") : QString()) + word();
        return c;
    }
    // Draws made through this reference advance the same sequence and so shift later texts.
    std::mt19937 &rng() { return m_rng; }

private:
    std::mt19937 m_rng;
};

inline std::unique_ptr<NotebookNode> makeItem(TextSource &src)
{
    const QString title = src.title();
    // The title is drawn once and serves as both node title and first line, so the two agree.
    // Braces evaluate left to right, which fixes the order of the draws.
    QStringList lines{title, src.address(), src.kind(), src.comment(), src.comment(), src.comment()};
    return std::make_unique<NotebookNode>(title, std::move(lines), ImageClosedFolder, ImageOpenFolder);
}

inline std::unique_ptr<NotebookNode> makeModel(TextSource &src)
{
    // A model passes nullopt where an item passes its lines.
    return std::make_unique<NotebookNode>(src.title(), std::nullopt, ImageGlobe, ImageGlobe);
}

// A notebook of `items` items (models not counted):
//  wide:   100 models, items/100 items under each, one level;
//  deep10, deep50: 10 models, each holding chains of items 10 or 50 levels deep;
//  flat:   one model with every item in one sibling group.
// Every item has a title, an address, a kind and 3 comment lines.
inline std::unique_ptr<NotebookNode> generate(Shape shape, int items, unsigned seed = 20240611u)
{
    // Size and shape are mixed into the seed so that each combination gets its own texts: 1000
    // items give 20247611 for Wide (0) and 20247614 for Flat (3).
    TextSource src(seed + unsigned(items) * 7u + unsigned(shape));
    auto root = std::make_unique<NotebookNode>();
    switch (shape) {
    case Shape::Wide: {
        for (int m = 0; m < 100; ++m) {
            NotebookNode *model = root->appendChild(makeModel(src));
            // Integer division drops the remainder: 1050 items give 10 per model, 1000 in all, and
            // fewer than 100 give none.
            for (int i = 0; i < items / 100; ++i)
                model->appendChild(makeItem(src));
        }
        break;
    }
    case Shape::Deep10:
    case Shape::Deep50: {
        const int depth = shape == Shape::Deep10 ? 10 : 50;
        // For 1000 items at depth 50 this is 1000 / 50 / 10 = 2 chains, and 10 models * 2 * 50
        // makes 1000 again. The minimum of one chain means that asking for 100 items at depth 50
        // still yields 500.
        const int chainsPerModel = std::max(1, items / depth / 10);
        for (int m = 0; m < 10; ++m) {
            NotebookNode *model = root->appendChild(makeModel(src));
            for (int c = 0; c < chainsPerModel; ++c) {
                NotebookNode *parent = model;
                // Each new item becomes the parent of the next, which makes the chain.
                for (int d = 0; d < depth; ++d)
                    parent = parent->appendChild(makeItem(src));
            }
        }
        break;
    }
    case Shape::Flat: {
        NotebookNode *model = root->appendChild(makeModel(src));
        for (int i = 0; i < items; ++i)
            model->appendChild(makeItem(src));
        break;
    }
    }
    return root;
}

inline double nowMs()
{
    using namespace std::chrono;
    // The steady clock is not moved by changes to the system time; only differences between two
    // readings mean anything.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Taken by value because sorting reorders it. {4, 1, 3} gives 3, {1, 2, 3, 10} gives 2.5, and no
// values give 0.
inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median time of `reps` runs of work, each preceded by an untimed setup.
inline double medianMs(int reps, const std::function<void()> &work, const std::function<void()> &setup = {})
{
    std::vector<double> t;
    for (int i = 0; i < reps; ++i) {
        // An omitted setup is an empty function, and calling that would throw.
        if (setup)
            setup();
        const double start = nowMs();
        work();
        t.push_back(nowMs() - start);
    }
    return median(t);
}

// One figure for the table: ROW <key> <value> <unit> <label>, tab-separated (see README.md).
inline void row(const QString &key, double value, const char *unit, const QString &label)
{
    std::printf("ROW\t%s\t%.3f\t%s\t%s\n", qPrintable(key), value, unit, qPrintable(label));
    // Flushed per row, so finished figures get through a pipe even if a later run dies.
    std::fflush(stdout);
}

} // namespace bench
