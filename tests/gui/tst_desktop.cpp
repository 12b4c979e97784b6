// Tests of the desktop integration: the installed files and their validators, the file type, the
// command line, and a notebook named on the command line opened as Open opens it.
#include "MRUManager.h"
#include "NotebookIO.h"
#include "TMainForm.h"
#include "TestDialogs.h"
#include "TreeSelection.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace {
// Installs the build into a temporary prefix and examines the result as a desktop would find it.
// initTestCase() installs once; the tests after it resolve paths with installed() and use run() to
// call validators or the installed program, judging by exit code and output. The file type test
// builds a MIME database inside the prefix and points XDG_DATA_DIRS at it for the rest of the
// process. The last two tests stay in this process and open notebooks through a TMainForm, with
// settings redirected to a temporary folder and message boxes captured.
const QString BinaryDir = QStringLiteral(LINQUARY_BINARY_DIR);
// The desktop entry, the metainfo, the MIME package and the type database must all agree on this
// name.
const QString MimeType = QStringLiteral("application/x-linquary-notebook");
const QString MetainfoFile = QStringLiteral("share/metainfo/io.github.linquary.Linquary.metainfo.xml");

// Outcome of a finished or failed program. The code stays -1 if it could not start, ran too long
// or crashed, so a check for 0 or 1 fails in all those cases.
struct Run
{
    int exitCode = -1;
    QString output;
};

// Runs a program to its end; stdout and stderr together.
Run run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env = {})
{
    QProcess process;
    // Merged so that a complaint is seen whichever stream a tool writes it to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // An empty environment means the program inherits this process's own.
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    process.start(program, arguments);
    Run result;
    // Up to two minutes for the program to finish. The error text is taken before kill(), which
    // would otherwise replace it with a crash.
    if (!process.waitForStarted() || !process.waitForFinished(120000)) {
        result.output = program + QStringLiteral(": ") + process.errorString();
        process.kill();
        // Reaps the killed program before the QProcess is destroyed.
        process.waitForFinished();
        return result;
    }
    // The exit code means something only after a normal exit.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

// Returns the rest of the first line that begins with key and "=": for "Exec" the line
// "Exec=linquary %f" gives "linquary %f". A localised key such as "Name[de]" does not match
// "Name". Groups are not told apart, and an absent key gives an empty string.
QString desktopValue(const QString &text, const QString &key)
{
    for (const QString &line : text.split(u'\n'))
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    return QString();
}
} // namespace

// Qt Test runs no test function once initTestCase() has failed, so the others may take the
// installation for granted.
class TstDesktop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void desktopEntryIsValid();
    void metainfoIsValid();
    void iconSizes_data();
    void iconSizes();
    void fileTypeIsRegistered();
    void helpAndVersion_data();
    void helpAndVersion();
    void wrongCommandLine_data();
    void wrongCommandLine();
    void commandLineNotebookOpensAsOpenDoes();
    void commandLineMissingNotebookGivesTheErrorBox();

private:
    QString installed(const QString &relative) const { return m_prefix.filePath(relative); }
    // Filled once by initTestCase() and shared by all tests; the MIME test adds its generated
    // database to it.
    QTemporaryDir m_prefix;
    QTemporaryDir m_settingsDir;
};

void TstDesktop::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_settingsDir.isValid());
    // Both formats are redirected before any form or QSettings exists, so the tests neither read
    // nor overwrite the user's own settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
    QVERIFY(m_prefix.isValid());
    // Installing does not build, so the build tree must be up to date before this test runs.
    const Run install = run(QStringLiteral("cmake"), {QStringLiteral("--install"), BinaryDir,
                                                      QStringLiteral("--prefix"), m_prefix.path()});
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
}

void TstDesktop::installedFiles_data()
{
    QTest::addColumn<QString>("file");
    for (const char *file :
         {"bin/linquary", "bin/linquary-cli", "share/applications/linquary.desktop",
          "share/mime/packages/linquary.xml", "share/icons/hicolor/scalable/apps/linquary.svg"})
        QTest::newRow(file) << QString::fromLatin1(file);
    QTest::newRow("metainfo") << MetainfoFile;
}

void TstDesktop::installedFiles()
{
    QFETCH(QString, file);
    const QFileInfo info(installed(file));
    QVERIFY2(info.isFile(), qPrintable(info.filePath()));
    // The programs must also have kept their execute permission.
    if (file.startsWith(QLatin1String("bin/")))
        QVERIFY(info.isExecutable());
}

void TstDesktop::desktopEntryIsValid()
{
    const QString file = installed(QStringLiteral("share/applications/linquary.desktop"));
    const Run validate = run(QStringLiteral("desktop-file-validate"), {file});
    QVERIFY2(validate.exitCode == 0, qPrintable(validate.output));
    // The validator may print warnings and still exit with 0, so its output has to be empty as
    // well.
    QVERIFY2(validate.output.trimmed().isEmpty(), qPrintable(validate.output));

    QFile entry(file);
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    QCOMPARE(desktopValue(text, QStringLiteral("Name")), QStringLiteral("Linquary"));
    // %f stands for a single file, in line with the program's refusal of two notebooks in
    // wrongCommandLine.
    QCOMPARE(desktopValue(text, QStringLiteral("Exec")), QStringLiteral("linquary %f"));
    QCOMPARE(desktopValue(text, QStringLiteral("Icon")), QStringLiteral("linquary"));
    // The value is a list, in which the single entry also ends with a semicolon.
    QCOMPARE(desktopValue(text, QStringLiteral("MimeType")), MimeType + u';');
    QVERIFY(!desktopValue(text, QStringLiteral("Comment")).isEmpty());
    QVERIFY(desktopValue(text, QStringLiteral("Categories")).contains(QStringLiteral("Network")));
}

void TstDesktop::metainfoIsValid()
{
    // Without network access the result does not depend on whether linked pages can be reached.
    const Run validate =
        run(QStringLiteral("appstreamcli"),
            {QStringLiteral("validate"), QStringLiteral("--no-net"), installed(MetainfoFile)});
    QVERIFY2(validate.exitCode == 0, qPrintable(validate.output));
    // The entry it names is the one installed.
    QFile file(installed(MetainfoFile));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("<launchable type=\"desktop-id\">linquary.desktop</launchable>"));
    QVERIFY(text.contains("<mediatype>application/x-linquary-notebook</mediatype>"));
    // The literals join into one string around the version, so raising LINQUARY_VERSION without
    // adding a release entry to the metainfo fails here.
    QVERIFY(text.contains("<release version=\"" LINQUARY_VERSION "\""));
}

void TstDesktop::iconSizes_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 32, 48, 64, 128, 256})
        QTest::addRow("%d", size) << size;
}

void TstDesktop::iconSizes()
{
    QFETCH(int, size);
    // Both %1 places take the size, so 48 gives the folder 48x48.
    QImageReader reader(installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/linquary.png").arg(size)));
    // The format is detected from the file's content; a missing file gives an empty one and fails
    // here.
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage image = reader.read();
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
    // Drawn, not empty: the centre of the icon is opaque.
    QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
}

void TstDesktop::fileTypeIsRegistered()
{
    const QString mimeDir = installed(QStringLiteral("share/mime"));
    const Run update = run(QStringLiteral("update-mime-database"), {QStringLiteral("-V"), mimeDir});
    QVERIFY2(update.exitCode == 0, qPrintable(update.output));
    // The first letter is left out so that both "Error" and "error" match, and likewise for
    // warnings. The tool can report these and still exit with 0.
    QVERIFY2(!update.output.contains(QStringLiteral("rror")) &&
                 !update.output.contains(QStringLiteral("arning")),
             qPrintable(update.output));
    QFile globs(mimeDir + QStringLiteral("/globs2"));
    QVERIFY(globs.open(QIODevice::ReadOnly));
    // Each line of globs2 starts with a weight, which the search leaves open.
    QVERIFY(globs.readAll().contains(MimeType.toLatin1() + ":*.lqy"));
    QFile magic(mimeDir + QStringLiteral("/magic"));
    QVERIFY(magic.open(QIODevice::ReadOnly));
    const QByteArray rules = magic.readAll();
    // In the magic file a section starts with its priority and type in brackets, so this also pins
    // the priority at 40.
    const qsizetype rule = rules.indexOf("[40:" + MimeType.toLatin1() + "]\n");
    QVERIFY2(rule >= 0, rules.constData());
    // The search starts at the section's header. A signature that is not found gives -1, which
    // fails the comparison too.
    QVERIFY(rules.indexOf(QByteArray::fromHex("d0cf11e0a1b11ae1"), rule) > rule);

    // The desktop's file type database, as file managers and the open dialogs see it.
    qputenv("XDG_DATA_DIRS",
            (installed(QStringLiteral("share")) + QStringLiteral(":/usr/share")).toLocal8Bit());
    QTemporaryDir dir;
    const QString notebook = dir.filePath(QStringLiteral("addresses.lqy"));
    // The root has no name and is not shown as a row; its children are the models.
    NotebookNode root;
    root.appendChild(std::make_unique<NotebookNode>(QStringLiteral("Model")));
    QVERIFY(NotebookIO().WriteNotebook(root, notebook));
    // Queried only now that XDG_DATA_DIRS begins with the prefix. /usr/share stays in the path
    // because the parent type checked below comes from the system's own set.
    const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(notebook);
    QCOMPARE(type.name(), MimeType);
    QVERIFY(type.inherits(QStringLiteral("application/x-ole-storage")));
    QCOMPARE(type.iconName(), QStringLiteral("linquary"));
    QVERIFY(database.mimeTypeForName(MimeType).suffixes().contains(QStringLiteral("lqy")));
}

// The two help rows look for different parts of the text, one for the notebook argument and one
// for the list of options.
void TstDesktop::helpAndVersion_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");
    QTest::newRow("--version") << "--version"
                               << "Linquary " LINQUARY_VERSION;
    QTest::newRow("-v") << "-v"
                        << "Linquary " LINQUARY_VERSION;
    QTest::newRow("--help") << "--help"
                            << "[notebook]";
    QTest::newRow("-h") << "-h"
                        << "--version";
}

void TstDesktop::helpAndVersion()
{
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    // No display at all: help and version are answered in the terminal.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Removed as well, since an inherited offscreen setting would hide a need for a display.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const Run program = run(installed(QStringLiteral("bin/linquary")), {argument}, env);
    QCOMPARE(program.exitCode, 0);
    QVERIFY2(program.output.contains(expected), qPrintable(program.output));
}

void TstDesktop::wrongCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two notebooks") << QStringList{QStringLiteral("a.lqy"), QStringLiteral("b.lqy")}
                                   << "at most one notebook";
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate")} << "frobnicate";
}

void TstDesktop::wrongCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the program start its GUI side without a display, so that a failure here comes from the
    // arguments.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const Run program = run(installed(QStringLiteral("bin/linquary")), arguments, env);
    // Exactly 1: a crash or a failed start would come back from run() as -1.
    QCOMPARE(program.exitCode, 1);
    QVERIFY2(program.output.contains(expected), qPrintable(program.output));
}

void TstDesktop::commandLineNotebookOpensAsOpenDoes()
{
    // Clears the list of recent files, so the check of its names below can expect exactly one
    // entry.
    QSettings().clear();
    TestDialogs dialogs;
    QTemporaryDir dir;
    NotebookNode root;
    // The root owns the node; the returned pointer is only for adding children and lives as long
    // as the root.
    NotebookNode *model = root.appendChild(std::make_unique<NotebookNode>(QStringLiteral("Work")));
    model->appendChild(std::make_unique<NotebookNode>(
        QStringLiteral("Docs"),
        QStringList{QStringLiteral("Docs"), QStringLiteral("example.org"), QStringLiteral("Http")}));
    QVERIFY(NotebookIO().WriteNotebook(root, dir.filePath(QStringLiteral("work.lqy"))));

    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A file manager gives a full path; a terminal may give one relative to its folder.
    const QString before = QDir::currentPath();
    // The working folder is changed just for this call, so the relative name can resolve only
    // against it, and is put back before the temporary folder is removed.
    QDir::setCurrent(dir.path());
    form.openNotebookFromCommandLine(QStringLiteral("work.lqy"));
    QDir::setCurrent(before);

    // The relative name must have become a full path in the current file, the caption and the
    // recent list, since it would mean something else once the working folder changes.
    const QString full = dir.filePath(QStringLiteral("work.lqy"));
    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(form.notebook()->rowCount(), 1);
    const QModelIndex first = form.notebook()->index(0, 0);
    QCOMPARE(first.data().toString(), QStringLiteral("Work"));
    QCOMPARE(form.notebook()->index(0, 0, first).data().toString(), QStringLiteral("Docs"));
    QCOMPARE(form.selection()->current(), first);
    // The tree has its own indexes, so the notebook's index is translated before asking the view.
    QVERIFY(form.treeView()->isExpanded(form.selection()->toView(first)));
    QCOMPARE(form.currentFile(), full);
    QCOMPARE(form.displayedCaption(), QStringLiteral("Linquary - [%1]").arg(full));
    QCOMPARE(form.findChild<MRUManager *>(QStringLiteral("RUManager"))->names(), QStringList{full});
    // Opening, selecting and expanding must not count as a change.
    QVERIFY(!form.isModified());
}

void TstDesktop::commandLineMissingNotebookGivesTheErrorBox()
{
    QSettings().clear();
    TestDialogs dialogs;
    QTemporaryDir dir;
    // Only the name is made up; no file is created, although the folder exists.
    const QString missing = dir.filePath(QStringLiteral("gone.lqy"));
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.openNotebookFromCommandLine(missing);
    QCOMPARE(dialogs.messages.size(), 1);
    const Dialogs::MessageRequest box = dialogs.messages.constFirst();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.caption, QStringLiteral("Linquary"));
    QVERIFY2(box.text.contains(missing) && box.text.contains(QStringLiteral("does not exist")),
             qPrintable(box.text));
    // A failed open leaves the form as it started: no rows, no current file, the plain caption,
    // and nothing added to the recent list.
    QCOMPARE(form.notebook()->rowCount(), 0);
    QCOMPARE(form.currentFile(), QString());
    QCOMPARE(form.displayedCaption(), QStringLiteral("Linquary"));
    QVERIFY(form.findChild<MRUManager *>(QStringLiteral("RUManager"))->names().isEmpty());
}

QTEST_MAIN(TstDesktop)
#include "tst_desktop.moc"
