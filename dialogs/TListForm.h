// TListForm: the item editor: title, address, kind of address and comments of one item.
#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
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
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};
