// EmptyTreeInvitation: a label of links over the tree's viewport, kept to the viewport's size.
#include "EmptyTreeInvitation.h"

#include "MessageText.h"
#include "WindowPlacement.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
// Turns an action's text into link text: "&Open" becomes "Open", and a literal "&&" ends up as a
// single "&".
QString withoutMnemonic(QString text)
{
    // Drops each "&" not followed by another, which includes the last of a run: "&&&Open" becomes
    // "&&Open" here and "&Open" after the replacement below.
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text.replace(QLatin1String("&&"), QLatin1String("&"));
}
} // namespace

// Parented to the viewport, so it lies over the rows and is deleted with the viewport. The view
// supplies the area to cover, while the notebook's row count decides visibility.
EmptyTreeInvitation::EmptyTreeInvitation(QAbstractItemView *view, QAbstractItemModel *notebook,
                                         QList<QAction *> commands)
    : QWidget(view->viewport())
    , m_view(view)
    , m_notebook(notebook)
    , m_commands(std::move(commands))
    , m_label(new QLabel(this))
    , m_openLast(new QCheckBox(tr("Open the last notebook at start"), this))
{
    setObjectName(QStringLiteral("EmptyTreeInvitation"));
    m_label->setObjectName(QStringLiteral("InvitationText"));
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::RichText);
    m_label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_openLast->setObjectName(QStringLiteral("OpenLastAtStart"));
    m_openLast->setChecked(WindowPlacement::opensLastNotebook());
    // Connected after setChecked, so showing the stored setting does not write it back.
    connect(m_openLast, &QCheckBox::toggled, this,
            [](bool on) { WindowPlacement::setOpensLastNotebook(on); });
    // The label opens no links itself; a click arrives here as the link's href.
    connect(m_label, &QLabel::linkActivated, this, &EmptyTreeInvitation::chosen);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_label);
    layout->addWidget(m_openLast);
    layout->addStretch();

    view->viewport()->installEventFilter(this);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(notebook, signal, this, &EmptyTreeInvitation::update);
    connect(notebook, &QAbstractItemModel::modelReset, this, &EmptyTreeInvitation::update);
    // A changed text or shortcut rebuilds the links, even while the invitation is hidden.
    for (QAction *command : m_commands)
        connect(command, &QAction::changed, this, &EmptyTreeInvitation::refreshText);
    update();
}

// The constructor's update ran without a source, so it runs again to list the recent notebooks at
// once.
void EmptyTreeInvitation::setRecentSource(std::function<QStringList()> source)
{
    m_recentSource = std::move(source);
    update();
}

// A child widget does not follow its parent's size without a layout, so the viewport's resizes are
// copied. The event is passed on, and the viewport still handles it.
bool EmptyTreeInvitation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        setGeometry(m_view->viewport()->rect());
    return QWidget::eventFilter(watched, event);
}

// Hides QWidget::update: inside this class the name means checking the notebook, not repainting.
void EmptyTreeInvitation::update()
{
    const bool empty = m_notebook->rowCount() == 0;
    if (empty) {
        // Kept as a snapshot, because the links carry positions in this list.
        m_recent = m_recentSource ? m_recentSource() : QStringList();
        refreshText();
        setGeometry(m_view->viewport()->rect());
    }
    setVisible(empty);
}

void EmptyTreeInvitation::refreshText()
{
    QStringList commands;
    for (qsizetype i = 0; i < m_commands.size(); ++i) {
        const QAction *command = m_commands.at(i);
        // The number is filled in before the text, so a "%1" inside a command's text is not taken
        // for a placeholder.
        QString entry = QStringLiteral("<a href=\"command:%1\">%2</a>")
                            .arg(i)
                            .arg(withoutMnemonic(command->text()).toHtmlEscaped());
        if (!command->shortcut().isEmpty())
            entry += QStringLiteral(" (%1)").arg(command->shortcut().toString(QKeySequence::NativeText));
        commands << QStringLiteral("<li>%1</li>").arg(entry);
    }
    QString html =
        QStringLiteral("<p>%1</p><ul>%2</ul>")
            .arg(tr("This notebook is empty. Start with:").toHtmlEscaped(), commands.join(QString()));
    if (!m_recent.isEmpty()) {
        QStringList recent;
        for (qsizetype i = 0; i < m_recent.size(); ++i)
            recent << QStringLiteral("<li><a href=\"recent:%1\">%2</a></li>")
                          .arg(i)
                          .arg(quotedPath(m_recent.at(i)).toHtmlEscaped());
        html += QStringLiteral("<p>%1</p><ul>%2</ul>")
                    .arg(tr("Recent notebooks:").toHtmlEscaped(), recent.join(QString()));
    }
    m_label->setText(html);
}

// Resolves the hrefs made by refreshText: "command:2" leaves "2" after its 8-character prefix and
// triggers m_commands.at(2). A malformed or out-of-range number does nothing.
void EmptyTreeInvitation::chosen(const QString &link)
{
    bool ok = false;
    if (link.startsWith(QLatin1String("command:"))) {
        const int i = link.mid(8).toInt(&ok);
        if (ok && i >= 0 && i < m_commands.size() && m_commands.at(i)->isEnabled())
            m_commands.at(i)->trigger();
    } else if (link.startsWith(QLatin1String("recent:"))) {
        const int i = link.mid(7).toInt(&ok);
        if (ok && i >= 0 && i < m_recent.size())
            Q_EMIT recentChosen(m_recent.at(i));
    }
}
