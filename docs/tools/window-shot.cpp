// window-shot: the program's real window on an X display (Xvfb), photographed from the screen.
//   window-shot OUT.png NOTEBOOK.lqy|- [--dark] [--select TITLE] [--find WORDS]
// The window is built as the program builds it (translations for the user's language included);
// --dark gives the Fusion style a dark palette, as a dark desktop theme does.
#include "LinquaryApplication.h"
#include "TMainForm.h"
#include "Theme.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QTreeView>

#include <cstdio>

int main(int argc, char *argv[])
{
    LinquaryApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr,
                     "usage: window-shot OUT.png NOTEBOOK.lqy [--dark] [--select TITLE] [--find WORDS]\n");
        return 64;
    }
    const QString out = args.takeFirst();
    const QString notebook = args.takeFirst();
    QString select;
    QString find;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--dark")) {
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
            QApplication::setPalette(Theme::darkPalette());
        } else if (args.at(i) == QLatin1String("--select") && i + 1 < args.size()) {
            select = args.at(++i);
        } else if (args.at(i) == QLatin1String("--find") && i + 1 < args.size()) {
            find = args.at(++i);
        }
    }

    TMainForm form;
    form.show();
    // "-" photographs the first start: no notebook, the empty tree's invitation.
    if (notebook != QLatin1String("-"))
        form.openNotebookFromCommandLine(notebook);
    QTreeView *tree = form.treeView();
    tree->expandAll();
    if (!select.isEmpty()) {
        const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole,
                                                           select, 1, Qt::MatchExactly | Qt::MatchRecursive);
        if (!found.isEmpty())
            tree->setCurrentIndex(found.constFirst());
    }
    if (!find.isEmpty()) {
        if (auto *edit = form.findChild<QLineEdit *>(QStringLiteral("FindEdit")))
            edit->setText(find);
    }
    tree->setFocus();

    int status = 1;
    // Time for the find field's filter, the expansion and the X server to draw.
    QTimer::singleShot(1500, &app, [&] {
        QScreen *screen = form.screen();
        const QPixmap whole = screen->grabWindow(0);
        const qreal scale = whole.devicePixelRatio();
        const QRect frame = form.frameGeometry();
        const QRect shot(QPointF(frame.topLeft()).toPoint() * scale, frame.size() * scale);
        const QPixmap window = whole.copy(shot);
        status = window.save(out) ? 0 : 1;
        std::fprintf(stderr, "%s: %dx%d at scale %.1f\n", qPrintable(out), window.width(), window.height(),
                     scale);
        form.document()->setModified(false);
        app.quit();
    });
    app.exec();
    return status;
}
