// SiteIcon: the picture decoded by Qt's image plugins, each PNG checked whole before libpng sees it.
#include "SiteIcon.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <vector>

namespace SiteIcon {

namespace {

constexpr QByteArrayView PngSignature("\x89PNG\r\n\x1a\n", 8);

Icon refuse(Refusal refusal, const QByteArray &format = QByteArray())
{
    return Icon{std::nullopt, refusal, format};
}

bool tooLarge(const QSize &size)
{
    return size.width() > MaxSourceSide || size.height() > MaxSourceSide ||
           qint64(size.width()) * size.height() > MaxSourcePixels;
}

// Which of an ICO's pictures are PNGs cut short or damaged. The ICO plugin hands each PNG it holds
// to libpng as it stands, so these are skipped before it does.
std::vector<bool> damagedIcoPngs(QByteArrayView bytes, int count)
{
    std::vector<bool> damaged(size_t(count), false);
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = 6 + 16 * qsizetype(i);
        if (entry + 16 > bytes.size())
            break;
        const quint32 size = qFromLittleEndian<quint32>(bytes.data() + entry + 8);
        const quint32 offset = qFromLittleEndian<quint32>(bytes.data() + entry + 12);
        if (offset >= quint64(bytes.size()))
            continue;
        const QByteArrayView rest = bytes.sliced(offset);
        if (rest.startsWith(PngSignature))
            damaged[size_t(i)] = !wholePng(rest.first(std::min<qsizetype>(rest.size(), size)));
    }
    return damaged;
}

} // namespace

quint32 crc32(QByteArrayView bytes)
{
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (const char b : bytes)
        c = table[(c ^ uchar(b)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// libpng tells of a picture cut short on standard error, where a command's output would show it, so
// such a picture is refused first.
bool wholePng(QByteArrayView bytes)
{
    if (!bytes.startsWith(PngSignature))
        return false;
    qsizetype pos = PngSignature.size();
    while (pos + 12 <= bytes.size()) {
        const quint32 length = qFromBigEndian<quint32>(bytes.data() + pos);
        if (length > quint32(bytes.size() - pos - 12))
            return false;
        const QByteArrayView typeAndData = bytes.sliced(pos + 4, 4 + qsizetype(length));
        if (qFromBigEndian<quint32>(bytes.data() + pos + 8 + length) != crc32(typeAndData))
            return false;
        if (typeAndData.startsWith("IEND"))
            return true;
        pos += 12 + qsizetype(length);
    }
    return false;
}

Icon fromBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return refuse(Refusal::Empty);
    if (bytes.size() > MaxSourceBytes)
        return refuse(Refusal::TooManyBytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Room for the largest picture decoded (in MiB, at up to 16 bytes a pixel), whatever its header
    // claims.
    reader.setAllocationLimit(int(MaxSourcePixels * 16 / (1024 * 1024)));
    if (!reader.canRead())
        return refuse(Refusal::NotAPicture);
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return refuse(Refusal::NotAPicture);
    if (format == "png" && !wholePng(bytes))
        return refuse(Refusal::NotWholePng, format);

    QImage image;
    bool sawTooLarge = false, sawDamaged = false;
    if (format == "svg" || format == "svgz") {
        // The SVG plugin draws text with Qt's fonts, and the font database exists only in a GUI
        // application: in a plain one the first text would end the program.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return refuse(Refusal::Unreadable, format);
        QSize size = reader.size();
        if (!size.isValid() || size.isEmpty())
            size = QSize(Side, Side);
        reader.setScaledSize(size.scaled(Side, Side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        image = reader.read();
    } else {
        const bool ico = format == "ico" || format == "cur";
        const int count = ico ? std::clamp(reader.imageCount(), 1, MaxIcoImages) : 1;
        const std::vector<bool> damaged = ico ? damagedIcoPngs(bytes, count) : std::vector<bool>(1, false);
        // The pictures by the size their headers give, best first: the smallest at least Side, then
        // the larger of the smaller ones, then those of no size known.
        struct Candidate
        {
            int index;
            int side;
        };
        std::vector<Candidate> candidates;
        for (int i = 0; i < count; ++i) {
            if (i > 0 && !reader.jumpToImage(i))
                break;
            if (damaged[size_t(i)]) {
                sawDamaged = true;
                continue;
            }
            const QSize size = reader.size();
            if (size.isValid() && tooLarge(size)) {
                sawTooLarge = true;
                continue;
            }
            candidates.push_back({i, size.isValid() ? std::min(size.width(), size.height()) : 0});
        }
        const auto rank = [](int side) {
            return side >= Side ? side : side > 0 ? 2 * MaxSourceSide - side : 4 * MaxSourceSide;
        };
        std::stable_sort(
            candidates.begin(), candidates.end(),
            [&rank](const Candidate &a, const Candidate &b) { return rank(a.side) < rank(b.side); });
        for (const Candidate &candidate : candidates) {
            if (count > 1 && !reader.jumpToImage(candidate.index))
                continue;
            QImage read = reader.read();
            if (!read.isNull() && tooLarge(read.size())) {
                sawTooLarge = true;
                continue;
            }
            if (!read.isNull()) {
                image = std::move(read);
                break;
            }
        }
    }
    if (image.isNull())
        return refuse(sawTooLarge  ? Refusal::TooLarge
                      : sawDamaged ? Refusal::NotWholePng
                                   : Refusal::Unreadable,
                      format);
    const bool small = image.width() <= Side && image.height() <= Side;
    if (format == "png" && small && bytes.size() <= MaxKeptBytes)
        return Icon{bytes, Refusal::None, format};
    if (!small)
        image = image.scaled(Side, Side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG"))
        return refuse(Refusal::NotStored, format);
    return Icon{png, Refusal::None, format};
}

} // namespace SiteIcon
