// AddressKey: the text under which two items count as filing the same address.
#pragma once

#include <QString>

class NotebookNode;

// The key of an address of the given kind; items whose keys are equal open the same place. Empty
// when the address is blank. The address is taken as Connect opens it: with the scheme its kind
// calls for unless it already names one. A scheme://authority address is compared as a URL (scheme
// and host without case, the default port dropped, an empty path as "/", percent-encodings of
// unreserved characters decoded and the others in upper case, "." and ".." segments resolved, the
// fragment ignored); any other address (mailto:, telnet:, an unknown kind's text without a scheme)
// is compared as text without case.
QString addressKey(const QString &address, const QString &kind);

// The key of an item's address and kind (lines 1 and 2 of its detail list); empty for a node
// without a detail list.
QString addressKey(const NotebookNode &node);

// The address as Connect opens it (the scheme its kind calls for in front, unless it names one), or
// the address trimmed for a kind Connect does not know: the text to show for a group of items.
QString addressAsOpened(const QString &address, const QString &kind);

// The address with each run of %XX escapes of bytes outside ASCII that makes UTF-8 text decoded, as
// the user would type it ("Stra%C3%9Fe" gives "Straße"); ASCII escapes ("%20", "%2F") keep their
// meaning and stay, as do escapes of controls and of text that is not UTF-8.
QString addressAsTyped(const QString &address);

// The key of a scheme://authority address, always made by parsing it with QUrl: addressKey takes a
// shortcut for addresses already in QUrl's form, and this is what the shortcut must agree with.
QString urlAddressKey(const QString &target);
