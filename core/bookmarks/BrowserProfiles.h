// BrowserProfiles: the Firefox and Chromium-family profiles found in a home folder.
#pragma once

#include "BookmarkSource.h"

#include <QList>

class BrowserProfiles
{
public:
    // Every profile below home that holds bookmarks, Firefox first, each browser's profiles in the
    // order the browser lists them. Looks in:
    //   Firefox: ~/.mozilla/firefox, ~/snap/firefox/common/.mozilla/firefox,
    //            ~/.var/app/org.mozilla.firefox/.mozilla/firefox (profiles.ini)
    //   Chromium family: ~/.config/{chromium, google-chrome, BraveSoftware/Brave-Browser, vivaldi,
    //            microsoft-edge}/*/Bookmarks, the snap of Chromium and the Flatpak builds of each
    //            (names from "Local State").
    // Only reads; a browser that is not there is simply not listed.
    static QList<BookmarkSource> find(const QString &home);

    // The title for a model imported from a profile's file given by its path: the browser whose folder
    // holds it and the profile's name ("Google Chrome — Person 1"), else family and the folder's name
    // ("Firefox — abcd.default-release").
    static QString titleForFile(const QString &file, const QString &family);
};
