// ConnectAddress: which scheme an item's kind of address calls for, and the text Connect opens.
#pragma once

#include "TURL.h"

#include <QString>

#include <optional>

// The scheme Connect uses for a kind of address ("Http", "Ftp", "Email", "Gopher", "Telnet",
// "Https"), compared exactly; nullopt for any other kind.
std::optional<TURLType> connectSchemeForKind(const QString &kind);

// The launcher's prefix that address already begins with ("https://", "mailto:"), compared without
// regard to case; empty when it begins with none of them.
QString knownSchemePrefix(const QString &address);

// The text Connect hands to the opener for an address of the given scheme: the address as it stands
// when it already names a scheme the launcher knows, else the scheme's prefix followed by it.
QString connectTarget(TURLType type, const QString &address);
