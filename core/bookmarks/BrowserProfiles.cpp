// BrowserProfiles: profiles found through Firefox's profiles.ini and the Chromium family's profile
// folders with their "Local State"; nothing is written.
#include "BrowserProfiles.h"

#include "BookmarkReading.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSettings>

#include <algorithm>
#include <climits>
#include <limits>

namespace {

// One row of the two tables below: a folder that a browser build keeps its profiles in, and the
// label for it. baseOf turns a row into a full path for find; placeOf goes the other way, from a
// path back to its row.
struct Place
{
    QLatin1String folder; // below the home folder, or below the configuration folder when inConfig
    QLatin1String browser;
    // Rows that leave this out are taken below the home folder.
    bool inConfig = false;
};

// The order counts: find goes from top to bottom, and a file reached through two places is listed
// under the earlier one.
constexpr Place FirefoxPlaces[] = {
    {QLatin1String(".mozilla/firefox"), QLatin1String("Firefox")},
    // Where Firefox puts a new profile on a home without ~/.mozilla.
    {QLatin1String("mozilla/firefox"), QLatin1String("Firefox"), true},
    {QLatin1String("snap/firefox/common/.mozilla/firefox"), QLatin1String("Firefox (snap)")},
    {QLatin1String(".var/app/org.mozilla.firefox/.mozilla/firefox"), QLatin1String("Firefox (Flatpak)")},
};

// The snap and Flatpak rows spell out their whole path below the home folder, so another
// configuration folder moves the plain builds and leaves these where they are.
constexpr Place ChromiumPlaces[] = {
    {QLatin1String("chromium"), QLatin1String("Chromium"), true},
    {QLatin1String("snap/chromium/common/chromium"), QLatin1String("Chromium (snap)")},
    {QLatin1String(".var/app/org.chromium.Chromium/config/chromium"), QLatin1String("Chromium (Flatpak)")},
    {QLatin1String("google-chrome"), QLatin1String("Google Chrome"), true},
    {QLatin1String(".var/app/com.google.Chrome/config/google-chrome"),
     QLatin1String("Google Chrome (Flatpak)")},
    {QLatin1String("BraveSoftware/Brave-Browser"), QLatin1String("Brave"), true},
    {QLatin1String(".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser"),
     QLatin1String("Brave (Flatpak)")},
    {QLatin1String("vivaldi"), QLatin1String("Vivaldi"), true},
    {QLatin1String(".var/app/com.vivaldi.Vivaldi/config/vivaldi"), QLatin1String("Vivaldi (Flatpak)")},
    {QLatin1String("microsoft-edge"), QLatin1String("Microsoft Edge"), true},
    {QLatin1String(".var/app/com.microsoft.Edge/config/microsoft-edge"),
     QLatin1String("Microsoft Edge (Flatpak)")},
};

// "Local State" and profiles.ini are small; larger ones are not read.
constexpr qint64 MaxLocalState = qint64(16) << 20;
// 1 << 20 bytes is 1 MiB. A file of exactly that size is still read, as firefoxProfiles turns away
// only what is larger.
constexpr qint64 MaxProfilesIni = qint64(1) << 20;

struct FirefoxProfile
{
    // The number in the group's name, or INT_MAX where it has none, which sorts such groups last.
    int number;
    QString name;
    // Kept as a cleaned path, because titleForFile compares it as text with another cleaned path.
    QString folder;
};

// The profiles that profiles.ini in base lists, in its order.
QList<FirefoxProfile> firefoxProfiles(const QString &base)
{
    QList<FirefoxProfile> found;
    const QString ini = base + QStringLiteral("/profiles.ini");
    const QFileInfo info(ini);
    // Checked before QSettings parses anything. A missing or oversized file gives an empty list,
    // not an error.
    if (!info.isFile() || info.size() > MaxProfilesIni)
        return found;
    QSettings settings(ini, QSettings::IniFormat);
    for (const QString &group : settings.childGroups()) {
        if (!group.startsWith(QLatin1String("Profile")))
            continue;
        bool numbered = false;
        // "Profile" has 7 characters, so "Profile12" gives 12, while a group called just "Profile"
        // leaves numbered false.
        const int number = QStringView(group).mid(7).toInt(&numbered);
        settings.beginGroup(group);
        const QString path = settings.value(QStringLiteral("Path")).toString();
        // A group without IsRelative counts as relative.
        const bool relative = settings.value(QStringLiteral("IsRelative"), 1).toInt() != 0;
        QString name = settings.value(QStringLiteral("Name")).toString();
        settings.endGroup();
        if (path.isEmpty())
            continue;
        // With base /home/u/.mozilla/firefox, the relative path abcd.default becomes
        // /home/u/.mozilla/firefox/abcd.default. Cleaning also drops a slash at the end, which
        // would make fileName() below return nothing.
        const QString folder = QDir::cleanPath(relative ? base + u'/' + path : path);
        if (name.isEmpty())
            name = QFileInfo(folder).fileName();
        found.append({numbered ? number : INT_MAX, name, folder});
    }
    // Sorted by value, so that Profile2 comes before Profile10. Being stable, the sort keeps
    // groups without a number in the order they were read.
    std::stable_sort(found.begin(), found.end(),
                     [](const FirefoxProfile &a, const FirefoxProfile &b) { return a.number < b.number; });
    return found;
}

// The profiles' names that "Local State" in base gives, by profile folder.
QJsonObject chromiumNames(const QString &base)
{
    QByteArray data;
    BookmarkError error;
    // The error is dropped on purpose: without names, chromiumName falls back to the folders' own
    // names.
    if (!readBookmarkSource(base + QStringLiteral("/Local State"), data, error, MaxLocalState))
        return {};
    // Each step gives an empty object when the value is missing or of another type, so broken JSON
    // ends as "no names" without a check of its own.
    return QJsonDocument::fromJson(data)
        .object()
        .value(QLatin1String("profile"))
        .toObject()
        .value(QLatin1String("info_cache"))
        .toObject();
}

QString chromiumName(const QJsonObject &names, const QString &folder)
{
    const QString name = names.value(folder).toObject().value(QLatin1String("name")).toString();
    return name.isEmpty() ? folder : name;
}

// A folder's name split into its stem and the number it ends in (-1 for none).
std::pair<QString, qint64> numbered(const QString &name)
{
    // Steps back over the digits at the end: "Profile 12" splits into "Profile " and 12. The test
    // for ASCII is there because isDigit() also accepts the digits of other scripts.
    qsizetype digits = name.size();
    while (digits > 0 && name.at(digits - 1).isDigit() && name.at(digits - 1).unicode() < 128)
        --digits;
    bool ok = false;
    // Fails for a name without digits at its end and for a number too large for 64 bits. Both then
    // give the whole name with -1.
    const qint64 number = QStringView(name).mid(digits).toLongLong(&ok);
    return ok ? std::pair{name.left(digits), number} : std::pair{name, qint64(-1)};
}

QString baseOf(const Place &place, const QString &home, const QString &configHome)
{
    return QDir::cleanPath((place.inConfig ? configHome : home) + u'/' + place.folder);
}

// The place whose folder holds base: the user's own configuration folder, or any folder that ends
// as a place's does (the longest such ending), as for a home other than the user's.
const Place *placeOf(const QString &base, bool &chromium)
{
    const QString configHome = BrowserProfiles::userConfigHome();
    const Place *found = nullptr;
    // Below any real length, so the first match is taken.
    qsizetype longest = -1;
    const auto consider = [&](const Place &place, bool isChromium) {
        // The slash in front makes the match start at a whole folder name: /home/u/mychromium is
        // not taken for chromium.
        const QString suffix =
            (place.inConfig ? QStringLiteral("/.config/") : QStringLiteral("/")) + place.folder;
        const bool exact = place.inConfig && base == QDir::cleanPath(configHome + u'/' + place.folder);
        // An exact match with the user's configuration folder outranks any ending. Among endings
        // the longer one wins: /home/u/snap/firefox/common/.mozilla/firefox ends in
        // "/.mozilla/firefox" (17 characters) and in the snap's path (37), so it is "Firefox
        // (snap)".
        const qsizetype length = exact ? std::numeric_limits<qsizetype>::max() : suffix.size();
        if ((exact || base.endsWith(suffix)) && length > longest) {
            longest = length;
            found = &place;
            // Written on a match only; otherwise the caller's value stands, which titleForFile
            // relies on.
            chromium = isChromium;
        }
    };
    for (const Place &place : FirefoxPlaces)
        consider(place, false);
    for (const Place &place : ChromiumPlaces)
        consider(place, true);
    return found;
}

} // namespace

QString BrowserProfiles::userConfigHome()
{
    // As the XDG base directories say: only an absolute path counts.
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.config"));
}

QList<BookmarkSource> BrowserProfiles::find(const QString &home, const QString &configHome)
{
    const QString config = configHome.isEmpty() ? home + QStringLiteral("/.config") : configHome;
    QList<BookmarkSource> sources;
    // A place may be a link to another (~/.mozilla/firefox to ~/.config/mozilla/firefox): each file once.
    QSet<QString> seen;
    // Also false for a file that does not exist, so callers need no check of their own. The
    // canonical path has its links resolved, which makes two routes to one file equal.
    const auto firstTime = [&seen](const QString &file) {
        const QFileInfo info(file);
        if (!info.isFile())
            return false;
        const QString canonical = info.canonicalFilePath();
        if (seen.contains(canonical))
            return false;
        seen.insert(canonical);
        return true;
    };
    for (const Place &place : FirefoxPlaces) {
        for (const FirefoxProfile &profile : firefoxProfiles(baseOf(place, home, config))) {
            const QString places = profile.folder + QStringLiteral("/places.sqlite");
            if (firstTime(places))
                sources.append({BookmarkSource::Kind::Firefox, places, QString(place.browser), profile.name});
        }
    }
    for (const Place &place : ChromiumPlaces) {
        const QString base = baseOf(place, home, config);
        if (!QFileInfo(base).isDir())
            continue;
        // Any folder is a candidate here, hidden ones too; those without a Bookmarks file drop out
        // in firstTime.
        QStringList folders = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        // The first profile a browser makes is "Default", the others "Profile 1", "Profile 2", ...
        std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) {
            if ((a == u"Default") != (b == u"Default"))
                return a == u"Default";
            const auto [aStem, aNumber] = numbered(a);
            const auto [bStem, bNumber] = numbered(b);
            // Numbers compare by value, so "Profile 2" comes before "Profile 10". The last
            // comparison parts names such as "Profile 1" and "Profile 01", whose stem and number
            // are equal.
            return aStem != bStem ? aStem < bStem : aNumber != bNumber ? aNumber < bNumber : a < b;
        });
        // Read once for each browser folder and used for all its profiles.
        const QJsonObject names = chromiumNames(base);
        for (const QString &folder : folders) {
            const QString bookmarks = base + u'/' + folder + QStringLiteral("/Bookmarks");
            if (firstTime(bookmarks))
                sources.append({BookmarkSource::Kind::Chromium, bookmarks, QString(place.browser),
                                chromiumName(names, folder)});
        }
    }
    return sources;
}

QString BrowserProfiles::titleForFile(const QString &file, const QString &family)
{
    const QFileInfo info(file);
    // For .../google-chrome/Profile 1/Bookmarks this is .../google-chrome/Profile 1, folderName is
    // "Profile 1" and base is .../google-chrome.
    const QString profileFolder = QDir::cleanPath(info.absolutePath());
    const QString folderName = QFileInfo(profileFolder).fileName();
    const QString base = QFileInfo(profileFolder).absolutePath();
    // The family decides when placeOf knows no place for base.
    bool chromium = family == u"Chromium";
    const Place *place = placeOf(base, chromium);
    const QString browser = place ? QString(place->browser) : family;
    if (chromium)
        return browser + QStringLiteral(" — ") + chromiumName(chromiumNames(base), folderName);
    // The name profiles.ini beside the profile gives it, wherever the profile is.
    for (const FirefoxProfile &profile : firefoxProfiles(base))
        if (profile.folder == profileFolder)
            return browser + QStringLiteral(" — ") + profile.name;
    // folderName is empty for a file directly in the root folder; the file's own name then stands
    // in.
    return browser + QStringLiteral(" — ") + (folderName.isEmpty() ? info.fileName() : folderName);
}
