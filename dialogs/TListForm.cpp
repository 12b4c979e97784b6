// TListForm: the editor's fixed layout, typing limits, the colon-less http correction, Accept's
// normalisation of the fields, and the tags with their completion.
#include "TListForm.h"

#include "Fonts.h"
#include "LinkCheckSettings.h"
#include "LinkStatus.h"
#include "StringRoutines.h"
#include "WindowPlacement.h"

#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStringListModel>
#include <QTextDocument>
#include <QValidator>

namespace {

constexpr int TitleLimit = 80;
constexpr int AddressLimit = 160;
// Well within what the notebook's record keeps of a node's tags.
constexpr int TagsLimit = 1000;

// Limits what the user types into a line edit to a number of characters. Unlike QLineEdit's own
// maximum length it never cuts text that the program puts into the field (setFieldText), and a field
// already longer than the limit can still be shortened, though not lengthened.
class TypingLimit : public QValidator
{
public:
    TypingLimit(int limit, QObject *parent)
        : QValidator(parent)
        , m_limit(limit)
    {}
    State validate(QString &input, int &pos) const override
    {
        const int length = CharCount(input);
        const int allowed = qMax(m_limit, m_lastLength);
        if (!m_programText && length > allowed) {
            // A paste is cut at the limit as typing stops there: what was inserted ends at the
            // cursor, so its end goes.
            const QString before = input.left(pos);
            const QString kept = LeftStr(before, CharCount(before) - (length - allowed));
            input = kept + input.mid(pos);
            pos = int(kept.size());
            m_lastLength = allowed;
            return Acceptable;
        }
        m_lastLength = length;
        return Acceptable;
    }
    void setProgramText(bool on) { m_programText = on; }

private:
    int m_limit;
    mutable int m_lastLength = 0;
    bool m_programText = false;
};

void setFieldText(QLineEdit *edit, const QString &text)
{
    auto *limit = dynamic_cast<TypingLimit *>(const_cast<QValidator *>(edit->validator()));
    if (limit)
        limit->setProgramText(true);
    edit->setText(text);
    if (limit)
        limit->setProgramText(false);
}

void limitTyping(QLineEdit *edit, int limit)
{
    edit->setValidator(new TypingLimit(limit, edit));
}

// Accept's scheme test: the upper-cased text without its spaces begins with the scheme; then the
// scheme's length is cut from the unchanged text, spaces included.
QString withoutScheme(const QString &address, QLatin1String scheme)
{
    const int length = int(scheme.size());
    if (LeftStr(RemoveSpaces(UpperStr(address)), length) == scheme)
        return MidStr(address, length + 1, int(address.size()));
    return address;
}

// Completes the tag being typed, the text after the last comma; the tags before it stay.
class TagCompleter : public QCompleter
{
public:
    TagCompleter(QLineEdit *edit, QObject *parent)
        : QCompleter(parent)
        , m_edit(edit)
    {
        setModel(new QStringListModel(this));
        setCaseSensitivity(Qt::CaseInsensitive);
        setFilterMode(Qt::MatchStartsWith);
        setModelSorting(QCompleter::UnsortedModel);
    }
    void setChoices(const QStringList &choices)
    {
        QStringList sorted = choices;
        sorted.sort(Qt::CaseInsensitive);
        static_cast<QStringListModel *>(model())->setStringList(sorted);
    }
    QStringList splitPath(const QString &path) const override
    {
        return {path.mid(path.lastIndexOf(u',') + 1).trimmed()};
    }
    QString pathFromIndex(const QModelIndex &index) const override
    {
        const QString text = m_edit->text();
        const qsizetype comma = text.lastIndexOf(u',');
        const QString before = comma < 0 ? QString() : text.left(comma + 1) + u' ';
        return before + index.data().toString();
    }

private:
    QLineEdit *m_edit;
};

// The editor grew by the tags and the times between the comments and the buttons.
constexpr int ButtonsTop = 270 + 112;

} // namespace

TListForm::TListForm(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("ListForm"));
    setWindowTitle(tr("Linquary - List"));
    setFixedSize(317, 303 + ButtonsTop - 270);
    // Centred on the screen, and within its available area where the screen is smaller.
    WindowPlacement::keepWithinAtShow(this);
    setFont(fontWithFallbacks({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                               QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")},
                              11, QFont::SansSerif));

    auto label = [this](QLabel *&field, const char *name, const QString &text, int top) {
        field = new QLabel(text, this);
        field->setObjectName(QLatin1String(name));
        field->setGeometry(8, top, 276, 16);
    };
    label(Label1, "Label1", tr("Title"), 8);
    label(Label2, "Label2", tr("URL Address"), 48);
    label(Label3, "Label3", tr("URL Address Type"), 88);
    label(Label4, "Label4", tr("Comments"), 128);

    EditClassName = new QLineEdit(this);
    EditClassName->setObjectName(QStringLiteral("EditClassName"));
    EditClassName->setGeometry(8, 24, 276, 21);
    limitTyping(EditClassName, TitleLimit);
    Label1->setBuddy(EditClassName);

    URLEdit = new QLineEdit(this);
    URLEdit->setObjectName(QStringLiteral("URLEdit"));
    URLEdit->setGeometry(8, 64, 276, 21);
    limitTyping(URLEdit, AddressLimit);
    URLEdit->installEventFilter(this);
    Label2->setBuddy(URLEdit);

    TypList = new QComboBox(this);
    TypList->setObjectName(QStringLiteral("TypList"));
    TypList->setGeometry(8, 104, 273, 21);
    TypList->setEditable(true);
    // The type is taken as typed: no completion, and typed text never joins the list.
    TypList->setInsertPolicy(QComboBox::NoInsert);
    TypList->setCompleter(nullptr);
    TypList->addItems({QStringLiteral("Http"), QStringLiteral("Ftp"), QStringLiteral("Email"),
                       QStringLiteral("Gopher"), QStringLiteral("Telnet"), QStringLiteral("Https")});
    TypList->setCurrentIndex(0);
    Label3->setBuddy(TypList);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 144, 297, 121);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setTabChangesFocus(true);
    Memo1->setFont(fontWithFallbacks({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                                      QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")},
                                     13, QFont::Monospace));
    Label4->setBuddy(Memo1);

    label(TagsLabel, "TagsLabel", tr("Tags"), 270);
    TagsEdit = new QLineEdit(this);
    TagsEdit->setObjectName(QStringLiteral("TagsEdit"));
    TagsEdit->setGeometry(8, 286, 297, 21);
    TagsEdit->setPlaceholderText(tr("Tags, separated by commas"));
    limitTyping(TagsEdit, TagsLimit);
    m_tagCompleter = new TagCompleter(TagsEdit, this);
    TagsEdit->setCompleter(m_tagCompleter);
    TagsLabel->setBuddy(TagsEdit);

    // The times: read only, a caption and its value on each line.
    auto time = [this](const char *name, const QString &caption, int top) {
        auto *captionLabel = new QLabel(caption, this);
        captionLabel->setObjectName(QLatin1String(name) + QLatin1String("Label"));
        captionLabel->setGeometry(8, top, 90, 16);
        auto *value = new QLabel(timeText(0), this);
        value->setObjectName(QLatin1String(name) + QLatin1String("Value"));
        value->setGeometry(100, top, 205, 16);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return value;
    };
    AddedValue = time("Added", tr("Added"), 312);
    ChangedValue = time("Changed", tr("Changed"), 328);
    OpenedValue = time("Opened", tr("Last Opened"), 344);
    LinkValue = time("Link", tr("Link"), 360);

    OKBtn = new QPushButton(tr("Accept"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(9, ButtonsTop, 141, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        OKBtnClick();
        accept();
    });

    CancelBtn = new QPushButton(tr("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(151, ButtonsTop, 157, 25);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, EditClassName);
    setTabOrder(EditClassName, URLEdit);
    setTabOrder(URLEdit, TypList);
    setTabOrder(TypList, Memo1);
    setTabOrder(Memo1, TagsEdit);
}

QString TListForm::titleText() const
{
    return EditClassName->text();
}

void TListForm::setTitleText(const QString &text)
{
    setFieldText(EditClassName, text);
}

QString TListForm::addressText() const
{
    return URLEdit->text();
}

void TListForm::setAddressText(const QString &text)
{
    setFieldText(URLEdit, text);
}

QString TListForm::typeText() const
{
    return TypList->currentText();
}

void TListForm::setTypeText(const QString &text)
{
    TypList->setEditText(text);
}

QStringList TListForm::commentLines() const
{
    // The raw text keeps non-breaking spaces; both kinds of break end a line.
    QString text = Memo1->document()->toRawText();
    if (text.isEmpty())
        return {};
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

void TListForm::setCommentLines(const QStringList &lines)
{
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList TListForm::splitTags(const QString &text)
{
    QStringList tags;
    for (const QString &part : text.split(u',')) {
        const QString tag = part.trimmed();
        if (!tag.isEmpty() && !tags.contains(tag))
            tags.append(tag);
    }
    return tags;
}

QStringList TListForm::tags() const
{
    return splitTags(TagsEdit->text());
}

void TListForm::setTags(const QStringList &tags)
{
    m_tagsShown = tags.join(QStringLiteral(", "));
    setFieldText(TagsEdit, m_tagsShown);
}

bool TListForm::tagsChanged() const
{
    return TagsEdit->text() != m_tagsShown;
}

void TListForm::setTagChoices(const QStringList &choices)
{
    static_cast<TagCompleter *>(m_tagCompleter)->setChoices(choices);
}

QString TListForm::timeText(qint64 msecsSinceEpoch)
{
    if (msecsSinceEpoch == 0)
        return QStringLiteral("\u2014");
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).toLocalTime(),
                              QLocale::ShortFormat);
}

void TListForm::setTimes(qint64 added, qint64 changed, qint64 opened)
{
    AddedValue->setText(timeText(added));
    ChangedValue->setText(timeText(changed));
    OpenedValue->setText(timeText(opened));
}

QString TListForm::checkText(const CheckHistory &history, const LinkHealthRules &rules)
{
    const QString status = linkStatusText(LinkStatus(std::min<int>(history.status, LinkStatusCount - 1)));
    switch (linkHealth(history, rules)) {
    case LinkHealth::Unchecked:
        return timeText(0);
    case LinkHealth::Ok:
        return tr("OK, checked %1").arg(timeText(history.lastChecked));
    case LinkHealth::Moved:
        return tr("Moved, checked %1").arg(timeText(history.lastChecked));
    case LinkHealth::Failing:
        return tr("Failing since %1 (%2)").arg(timeText(history.firstFailure), status);
    case LinkHealth::Dead:
        return tr("Dead since %1 (%2)").arg(timeText(history.firstFailure), status);
    }
    return {};
}

void TListForm::setCheck(const CheckHistory &history)
{
    const QString text = checkText(history, LinkCheckSettings::healthRules());
    LinkValue->setText(text);
    LinkValue->setToolTip(text);
}

void TListForm::OKBtnClick()
{
    const QString space = QStringLiteral(" ");
    if (EditClassName->text().isEmpty())
        setFieldText(EditClassName, space);
    if (URLEdit->text().isEmpty())
        setFieldText(URLEdit, space);
    if (TypList->currentText().isEmpty())
        TypList->setEditText(QStringLiteral("Http"));
    if (Memo1->document()->isEmpty())
        Memo1->setPlainText(space);
    QString address = URLEdit->text();
    address = withoutScheme(address, QLatin1String("HTTP://"));
    address = withoutScheme(address, QLatin1String("FTP://"));
    address = withoutScheme(address, QLatin1String("GOPHER://"));
    if (address != URLEdit->text())
        setFieldText(URLEdit, address);
}

void TListForm::URLEditExit()
{
    const QString address = URLEdit->text();
    if (LeftStr(RemoveSpaces(UpperStr(address)), 6) == QLatin1String("HTTP//"))
        setFieldText(URLEdit, MidStr(address, 7, int(address.size())));
}

void TListForm::SetField()
{
    EditClassName->setFocus(Qt::OtherFocusReason);
}

void TListForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        centreOnScreen();
    SetField();
}

void TListForm::centreOnScreen()
{
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    // The frame is centred, and the client placed inside it, so every showing lands at the same
    // place. Before the first showing the frame is not known: the main window's stands in for it.
    auto marginsOf = [](const QWidget *w) {
        const QRect client = w->geometry();
        const QRect frame = w->frameGeometry();
        return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                        frame.right() - client.right(), frame.bottom() - client.bottom());
    };
    QMargins margins = marginsOf(this);
    if (margins.isNull() && parentWidget())
        margins = marginsOf(parentWidget()->window());
    const QSize outer = size().grownBy(margins);
    const QPoint frameTopLeft =
        s->availableGeometry().center() - QPoint(outer.width() / 2, outer.height() / 2);
    setGeometry(QRect(frameTopLeft + QPoint(margins.left(), margins.top()), size()));
}

bool TListForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == URLEdit && event->type() == QEvent::FocusOut) {
        // Only a move to another control counts, not the window losing the focus or a popup opening.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            URLEditExit();
    }
    return QDialog::eventFilter(watched, event);
}
