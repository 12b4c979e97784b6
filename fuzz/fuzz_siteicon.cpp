// fuzz_siteicon: arbitrary bytes as a picture (PNG, ICO, GIF, JPEG, BMP, ...) for SiteIcon::fromBytes,
// which either refuses it with a reason or gives a whole PNG of at most SiteIcon::Side each way.
#include "SiteIcon.h"

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const SiteIcon::Icon icon = SiteIcon::fromBytes(bytes);
    if (!icon.png) {
        if (icon.refusal == SiteIcon::Refusal::None)
            __builtin_trap();
        return 0;
    }
    if (icon.refusal != SiteIcon::Refusal::None || !SiteIcon::wholePng(*icon.png))
        __builtin_trap();
    const QImage image = QImage::fromData(*icon.png, "PNG");
    if (image.isNull() || image.width() > SiteIcon::Side || image.height() > SiteIcon::Side)
        __builtin_trap();
    return 0;
}
