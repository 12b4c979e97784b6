// BrowserProfiles: the Firefox and Chromium-family profiles found in a home folder.
#pragma once

#include "BookmarkSource.h"

#include <QList>

class BrowserProfiles
{
public:
    // Every profile below home (and configHome, home/.config when empty) that holds bookmarks,
    // Firefox first, each browser's profiles in the order the browser lists them. Looks in:
    //   Firefox: ~/.mozilla/firefox, CONFIG/mozilla/firefox, ~/snap/firefox/common/.mozilla/firefox,
    //            ~/.var/app/org.mozilla.firefox/.mozilla/firefox (profiles.ini)
    //   Chromium family: CONFIG/{chromium, google-chrome, BraveSoftware/Brave-Browser, vivaldi,
    //            microsoft-edge}/*/Bookmarks, the snap of Chromium and the Flatpak builds of each
    //            (names from "Local State").
    // Only reads; a browser that is not there is simply not listed.
    static QList<BookmarkSource> find(const QString &home, const QString &configHome = QString());
    // The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
    static QString userConfigHome();

    // The title for a model imported from a profile's file given by its path: the browser whose folder
    // holds it and the profile's name ("Google Chrome — Person 1", "Firefox — default-esr" from the
    // profiles.ini beside the profile), else family and the folder's name ("Firefox — abcd.default").
    static QString titleForFile(const QString &file, const QString &family);
};
