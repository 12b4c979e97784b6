// TListForm: the item editor: title, address, kind of address, comments and tags of one item, with the
// times it was added, changed and last opened.
#pragma once

#include "LinkHealth.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TListForm : public QDialog
{
    Q_OBJECT
public:
    explicit TListForm(QWidget *parent = nullptr);
    Q_DISABLE_COPY_MOVE(TListForm)

    // The fields as the commands fill and read them. Text put here may be longer than the user may
    // type; nothing is cut.
    QString titleText() const;
    void setTitleText(const QString &text);
    QString addressText() const;
    void setAddressText(const QString &text);
    QString typeText() const;
    void setTypeText(const QString &text);
    // The comments field's lines, one per line of the field (an empty field gives none).
    QStringList commentLines() const;
    void setCommentLines(const QStringList &lines);
    // The tags field: comma-separated; tags() gives them trimmed, without empty ones or repeats.
    QStringList tags() const;
    void setTags(const QStringList &tags);
    // The field's text is no longer what setTags put there.
    bool tagsChanged() const;
    // What the tags field completes to (the notebook's tags).
    void setTagChoices(const QStringList &choices);
    // The times shown under the fields, in milliseconds since 1970 (UTC); 0 shows that it is unknown.
    void setTimes(qint64 added, qint64 changed, qint64 opened);
    // The last line: what the link checks found (OK, Moved, Failing or Dead since when); a dash when
    // the link was never checked. Dead and Failing follow the rules in the settings.
    void setCheck(const CheckHistory &history);
    // The line's text for a history.
    static QString checkText(const CheckHistory &history, const LinkHealthRules &rules);
    // A time as the editor shows it: the user's locale, local time; a dash when unknown.
    static QString timeText(qint64 msecsSinceEpoch);
    // The tags of a comma-separated text: trimmed, empty ones and repeats left out.
    static QStringList splitTags(const QString &text);

public Q_SLOTS:
    // Accept: fills empty fields and removes an http, ftp or gopher scheme from the address.
    void OKBtnClick();
    // The focus left the address field: an http scheme typed without its colon is removed.
    void URLEditExit();
    // Every showing starts in the title field.
    void SetField();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void centreOnScreen();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *EditClassName = nullptr;
    QLineEdit *URLEdit = nullptr;
    QComboBox *TypList = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QLabel *TagsLabel = nullptr;
    QLineEdit *TagsEdit = nullptr;
    QCompleter *m_tagCompleter = nullptr;
    QString m_tagsShown;
    QLabel *AddedValue = nullptr;
    QLabel *ChangedValue = nullptr;
    QLabel *OpenedValue = nullptr;
    QLabel *LinkValue = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};
