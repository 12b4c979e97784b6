// BookmarkSource: one place bookmarks can be imported from: a file the user picks or a browser profile.
#pragma once

#include <QString>

struct BookmarkSource
{
    enum class Kind {
        HtmlFile, // a bookmark file (<!DOCTYPE NETSCAPE-Bookmark-file-1>)
        XbelFile, // an XBEL file
        Firefox,  // a Firefox profile's places.sqlite
        Chromium, // a Chromium-family profile's Bookmarks file
    };
    Kind kind = Kind::HtmlFile;
    // The file to read; for the file kinds empty until the user has picked one.
    QString path;
    // The browser ("Firefox", "Google Chrome", "Firefox (snap)") and the profile's name; empty for files.
    QString browser;
    QString profile;

    // Whether the user still has to pick the file.
    bool needsFile() const { return path.isEmpty() && (kind == Kind::HtmlFile || kind == Kind::XbelFile); }
    // The new model's title: "Firefox — default-release"; empty for files (the file names it).
    QString modelTitle() const
    {
        return browser.isEmpty() ? QString() : browser + QStringLiteral(" — ") + profile;
    }
    // How a summary or message names the source: the profile's title, else the file.
    QString shownName() const { return browser.isEmpty() ? path : modelTitle(); }
};
