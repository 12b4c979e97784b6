// Tests of the item editor: its controls, tab order, keys, typing limits and Accept's normalisation.
#include "TListForm.h"

#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

// Drives the item editor through its real controls and compares what its accessors give back. Each
// test gets a new form; the helpers find the controls by object name, and the functions ending in
// _data supply the rows for the test of the same name. Tests of keys and focus show the form first
// and wait until it is active, while tests of Accept's clean-up set the texts and click the button
// on a hidden form. That difference matters, because leaving the address field changes its text in
// a way that Accept does not.
class TstListForm : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TListForm> m_form;
    // These helpers search by object name and give null when no control has that name and class,
    // so renaming a control in the form means changing it here too. controls() checks title,
    // address, type and comments for null.
    QLineEdit *title() const { return m_form->findChild<QLineEdit *>(QStringLiteral("EditClassName")); }
    QLineEdit *address() const { return m_form->findChild<QLineEdit *>(QStringLiteral("URLEdit")); }
    QComboBox *type() const { return m_form->findChild<QComboBox *>(QStringLiteral("TypList")); }
    QPlainTextEdit *comments() const { return m_form->findChild<QPlainTextEdit *>(QStringLiteral("Memo1")); }
    QLineEdit *tagsField() const { return m_form->findChild<QLineEdit *>(QStringLiteral("TagsEdit")); }
    // Reads through the pointer at once, so a label with this name must exist.
    QString shown(const char *name) const { return m_form->findChild<QLabel *>(QLatin1String(name))->text(); }
    QPushButton *button(const char *name) const
    {
        return m_form->findChild<QPushButton *>(QLatin1String(name));
    }
    // QApplication::focusWidget() is null while no window of the program is active, so tests that
    // send keys to it call this first. A QVERIFY that fails in here leaves this helper and not the
    // test that called it.
    void showForm()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // A new form for each test, so texts, result and focus from one cannot reach the next.
    void init() { m_form = std::make_unique<TListForm>(); }
    void cleanup() { m_form.reset(); }

    void controls()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Linquary - List"));
        // The tags and the times stand between the comments and the buttons.
        QCOMPARE(m_form->minimumSize(), QSize(317, 415));
        QCOMPARE(m_form->maximumSize(), QSize(317, 415));
        QVERIFY(title() && address() && type() && comments());
        QCOMPARE(title()->geometry(), QRect(8, 24, 276, 21));
        QCOMPARE(address()->geometry(), QRect(8, 64, 276, 21));
        QCOMPARE(type()->geometry(), QRect(8, 104, 273, 21));
        QCOMPARE(comments()->geometry(), QRect(8, 144, 297, 121));
        QCOMPARE(tagsField()->geometry(), QRect(8, 286, 297, 21));
        QCOMPARE(button("OKBtn")->geometry(), QRect(9, 382, 141, 25));
        QCOMPARE(button("CancelBtn")->geometry(), QRect(151, 382, 157, 25));
        QCOMPARE(button("OKBtn")->text(), QStringLiteral("Accept"));
        QCOMPARE(button("CancelBtn")->text(), QStringLiteral("Cancel"));
        QVERIFY(button("OKBtn")->isDefault());
        QStringList labels;
        // findChildren() gives the labels in the order in which they are children of the form, so
        // creating them in another order fails here even if the dialog looks the same. The dashes
        // are the values before any time or check is set.
        for (const QLabel *label : m_form->findChildren<QLabel *>())
            labels << label->text();
        QCOMPARE(labels,
                 (QStringList{"Title", "URL Address", "URL Address Type", "Comments", "Tags", "Added",
                              "\u2014", "Changed", "\u2014", "Last Opened", "\u2014", "Link", "\u2014"}));
        QStringList entries;
        for (int i = 0; i < type()->count(); ++i)
            entries << type()->itemText(i);
        QCOMPARE(entries, (QStringList{"Http", "Ftp", "Email", "Gopher", "Telnet", "Https"}));
        QVERIFY(type()->isEditable());
        QCOMPARE(type()->currentText(), QStringLiteral("Http"));
        // QFontInfo tells about the font really in use, while the QFont would only repeat what was
        // asked for.
        QVERIFY(QFontInfo(comments()->font()).fixedPitch());
        QCOMPARE(comments()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(comments()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    void tabOrderAndFocusAtEveryShowing()
    {
        showForm();
        QCOMPARE(QApplication::focusWidget(), title());
        // From Accept, Tab visits Cancel, the title, the address, the type and the comments.
        button("OKBtn")->setFocus();
        QList<QWidget *> visited;
        // Starting on Accept makes the round pass the end of the tab order and go on from the
        // title.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            // An editable combo box can have its focus in the line edit inside it, so a child of
            // the type list counts as the list itself.
            visited << (focus && focus->parentWidget() == type() ? type() : focus);
        }
        QCOMPARE(visited, (QList<QWidget *>{button("CancelBtn"), title(), address(), type(), comments()}));
        m_form->hide();
        // The next showing starts in the title again: the window hands the focus there.
        m_form->show();
        // Asks the form and not the application, as this second showing does not wait for the
        // window to become active. The focus was in the comments when the form was hidden, so it
        // has to be moved back to the title.
        QCOMPARE(m_form->focusWidget(), title());
    }

    // Return is the main key and Enter the one on the number pad; both must accept. Return in the
    // comments is left out here because it breaks the line, which enterInCommentsBreaksTheLine()
    // covers.
    void enterAcceptsEscapeCancels_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter in title") << "EditClassName" << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Enter in address") << "URLEdit" << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Enter in type") << "TypList" << int(Qt::Key_Enter) << int(QDialog::Accepted);
        QTest::newRow("Esc in title") << "EditClassName" << int(Qt::Key_Escape) << int(QDialog::Rejected);
        QTest::newRow("Esc in comments") << "Memo1" << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }
    void enterAcceptsEscapeCancels()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(int, result);
        showForm();
        auto *widget = m_form->findChild<QWidget *>(field);
        widget->setFocus();
        // A new dialog already has the result 0, the value of Rejected. With -1 in its place, the
        // Esc rows pass only if the key really ended the dialog.
        m_form->setResult(-1);
        // The key goes to whatever holds the focus, which for the type need not be the widget
        // found by name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(m_form->result(), result);
        QVERIFY(!m_form->isVisible());
    }

    void enterInCommentsBreaksTheLine()
    {
        showForm();
        comments()->setFocus();
        QTest::keyClicks(comments(), QStringLiteral("one"));
        QTest::keyClick(comments(), Qt::Key_Return);
        QTest::keyClicks(comments(), QStringLiteral("two"));
        // Return must not press the default button Accept from here, which would close the form.
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_form->commentLines(), (QStringList{"one", "two"}));
    }

    // "Tel" is the beginning of the entry Telnet; neither typing it nor accepting may complete it
    // to that entry.
    void typedTypeIsTakenAsTyped()
    {
        showForm();
        type()->setFocus();
        // The list starts with Http, so the old text is selected for the typing to replace it.
        type()->lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Tel"));
        QCOMPARE(m_form->typeText(), QStringLiteral("Tel"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(m_form->typeText(), QStringLiteral("Tel"));
        // Return in an editable combo box can add the text to the list; the six entries must stay
        // as they were.
        QCOMPARE(type()->count(), 6);
    }

    void typingLimits_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("limit");
        QTest::newRow("title") << "EditClassName" << 80;
        QTest::newRow("address") << "URLEdit" << 160;
    }
    void typingLimits()
    {
        QFETCH(QString, field);
        QFETCH(int, limit);
        showForm();
        auto *edit = m_form->findChild<QLineEdit *>(field);
        edit->setFocus();
        // For the title 85 characters are typed and 80 remain.
        QTest::keyClicks(edit, QString(limit + 5, QLatin1Char('x')));
        QCOMPARE(edit->text(), QString(limit, QLatin1Char('x')));
        // Text the program puts in may be longer; typing cannot lengthen it, deleting shortens it.
        const QString longer(limit + 40, QLatin1Char('y'));
        // Uses the form's own setters, as the program does. QLineEdit's maximum length would not
        // do for the limit, since it also cuts text that is set by code.
        m_form->findChild<QLineEdit *>(field) == title() ? m_form->setTitleText(longer)
                                                         : m_form->setAddressText(longer);
        QCOMPARE(edit->text(), longer);
        // Puts the cursor at the end without selecting, so that Z would be added and would not
        // replace the text.
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_Z);
        QCOMPARE(edit->text(), longer);
        QTest::keyClick(edit, Qt::Key_Backspace);
        // The title held 120 characters, 40 over the limit; one Backspace leaves 119, which is
        // still over it and is not cut further.
        QCOMPARE(edit->text().size(), limit + 39);
    }

    // Pasted or inserted text longer than the limit is cut there, as typing stops there.
    void longInsertIsCut_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("limit");
        QTest::newRow("title") << "EditClassName" << 80;
        QTest::newRow("address") << "URLEdit" << 160;
    }
    void longInsertIsCut()
    {
        QFETCH(QString, field);
        QFETCH(int, limit);
        showForm();
        auto *edit = m_form->findChild<QLineEdit *>(field);
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("ab"));
        edit->setCursorPosition(1);
        // With a limit of 80 and "ab" in the field there is room for 78 more. Of the 80 characters
        // inserted after the "a", 78 stay and the "b" is kept, so the cursor ends at 1 + 78 = 79.
        edit->insert(QString(limit, QLatin1Char('x')));
        QCOMPARE(edit->text(), QLatin1Char('a') + QString(limit - 2, QLatin1Char('x')) + QLatin1Char('b'));
        QCOMPARE(edit->cursorPosition(), limit - 1);
        // A character outside the BMP is not split by the cut.
        edit->clear();
        // One such character takes two UTF-16 units in a QString, so a cut by units could leave
        // half of one.
        const QString smile = QStringLiteral("\U0001F600");
        QString many;
        for (int i = 0; i < limit + 3; ++i)
            many += smile;
        edit->insert(many);
        // The limit counts characters and not units: for the title, 83 are inserted and 80 stay,
        // which is 160 units.
        QCOMPARE(edit->text(), many.left(limit * 2));
    }

    // Every showing puts the dialog at the same place, centred on the screen.
    void placedTheSameEachTime()
    {
        showForm();
        const QRect first = m_form->frameGeometry();
        m_form->hide();
        showForm();
        // Both later showings are compared with the first, so a shift that adds up from one
        // showing to the next would be seen.
        QCOMPARE(m_form->frameGeometry(), first);
        m_form->hide();
        showForm();
        QCOMPARE(m_form->frameGeometry(), first);
        const QPoint centre = m_form->screen()->availableGeometry().center();
        // Two points of tolerance in all, as centring a frame of odd or even size rounds by a
        // point in each direction.
        QVERIFY2((m_form->frameGeometry().center() - centre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2")
                                .arg(m_form->frameGeometry().center().x())
                                .arg(m_form->frameGeometry().center().y())));
    }

    void normalisation_data()
    {
        QTest::addColumn<QString>("titleIn");
        QTest::addColumn<QString>("addressIn");
        QTest::addColumn<QString>("typeIn");
        QTest::addColumn<QString>("commentsIn");
        QTest::addColumn<QString>("titleOut");
        QTest::addColumn<QString>("addressOut");
        QTest::addColumn<QString>("typeOut");
        QTest::addColumn<QStringList>("commentsOut");
        // Empty fields come back as a single space and the empty comments as one line with a
        // space; an empty type becomes Http.
        QTest::newRow("all empty") << ""
                                   << ""
                                   << ""
                                   << ""
                                   << " "
                                   << " "
                                   << "Http" << QStringList{" "};
        QTest::newRow("only a title") << "T"
                                      << ""
                                      << "Ftp"
                                      << ""
                                      << "T"
                                      << " "
                                      << "Ftp" << QStringList{" "};
        // The schemes http, ftp and gopher are taken off whatever their case, and the type chosen
        // in the list stays as it is even if the scheme says otherwise, as the ftp and gopher rows
        // show.
        QTest::newRow("HTTP mixed case") << "T"
                                         << "hTtP://abc"
                                         << "Http"
                                         << "c"
                                         << "T"
                                         << "abc"
                                         << "Http" << QStringList{"c"};
        QTest::newRow("HTTP upper case") << "T"
                                         << "HTTP://abc"
                                         << "Http"
                                         << "c"
                                         << "T"
                                         << "abc"
                                         << "Http" << QStringList{"c"};
        QTest::newRow("ftp") << "T"
                             << "ftp://abc"
                             << "Http"
                             << "c"
                             << "T"
                             << "abc"
                             << "Http" << QStringList{"c"};
        QTest::newRow("gopher") << "T"
                                << "Gopher://abc"
                                << "Http"
                                << "c"
                                << "T"
                                << "abc"
                                << "Http" << QStringList{"c"};
        // https and mailto stay in the address, unlike the three schemes above.
        QTest::newRow("https kept") << "T"
                                    << "https://abc"
                                    << "Http"
                                    << "c"
                                    << "T"
                                    << "https://abc"
                                    << "Http" << QStringList{"c"};
        QTest::newRow("mailto kept") << "T"
                                     << "mailto:a@b"
                                     << "Email"
                                     << "c"
                                     << "T"
                                     << "mailto:a@b"
                                     << "Email" << QStringList{"c"};
        QTest::newRow("space inside scheme") << "T"
                                             << "h ttp://abc"
                                             << "Http"
                                             << "c"
                                             << "T"
                                             << "/abc"
                                             << "Http" << QStringList{"c"};
        // The address ends up empty here and not as a space: the space is for a field that was
        // empty to begin with.
        QTest::newRow("scheme alone") << "T"
                                      << "http://"
                                      << "Http"
                                      << "c"
                                      << "T"
                                      << ""
                                      << "Http" << QStringList{"c"};
        // This row and the next fix the order of the steps. Here http goes first and then the ftp
        // behind it; in the next row ftp goes and the http that then stands in front is kept,
        // because its turn is over.
        QTest::newRow("two schemes") << "T"
                                     << "http://ftp://abc"
                                     << "Http"
                                     << "c"
                                     << "T"
                                     << "abc"
                                     << "Http" << QStringList{"c"};
        QTest::newRow("ftp then http kept") << "T"
                                            << "ftp://http://abc"
                                            << "Http"
                                            << "c"
                                            << "T"
                                            << "http://abc"
                                            << "Http" << QStringList{"c"};
        // Accept leaves this form alone. It is taken off when the focus leaves the address field,
        // as colonLessSchemeOnLeavingTheAddress() checks.
        QTest::newRow("colon-less kept on Accept") << "T"
                                                   << "http//abc"
                                                   << "Http"
                                                   << "c"
                                                   << "T"
                                                   << "http//abc"
                                                   << "Http" << QStringList{"c"};
        // An empty line between two others stays empty; it is not dropped or turned into a space.
        QTest::newRow("comment lines") << "T"
                                       << "a"
                                       << "Telnet"
                                       << "one\n\nthree"
                                       << "T"
                                       << "a"
                                       << "Telnet" << QStringList{"one", "", "three"};
    }
    void normalisation()
    {
        QFETCH(QString, titleIn);
        QFETCH(QString, addressIn);
        QFETCH(QString, typeIn);
        QFETCH(QString, commentsIn);
        m_form->setTitleText(titleIn);
        m_form->setAddressText(addressIn);
        m_form->setTypeText(typeIn);
        // Splitting an empty string would give one empty line, so the empty case passes a list
        // without lines instead.
        m_form->setCommentLines(commentsIn.isEmpty() ? QStringList() : commentsIn.split(QLatin1Char('\n')));
        // The form was not shown, so no field loses the focus and what is compared below is the
        // work of Accept alone.
        button("OKBtn")->click();
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
        // QTEST compares with the column of that name in the current row, so the names here must
        // match those in normalisation_data().
        QTEST(m_form->titleText(), "titleOut");
        QTEST(m_form->addressText(), "addressOut");
        QTEST(m_form->typeText(), "typeOut");
        QTEST(m_form->commentLines(), "commentsOut");
    }

    void colonLessSchemeOnLeavingTheAddress()
    {
        showForm();
        address()->setFocus();
        QTest::keyClicks(address(), QStringLiteral("Http//abc"));
        // Tab moves the focus to the type, and it is this leaving of the field that removes
        // "Http//", in spite of the capital letter.
        QTest::keyClick(address(), Qt::Key_Tab);
        QCOMPARE(m_form->addressText(), QStringLiteral("abc"));
        // With the full scheme, leaving the field changes nothing.
        address()->setFocus();
        address()->setText(QStringLiteral("http://abc"));
        QTest::keyClick(address(), Qt::Key_Tab);
        QCOMPARE(m_form->addressText(), QStringLiteral("http://abc"));
    }

    void tagsAreSplitAtCommas_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("tags");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("blank") << " , ,," << QStringList{};
        // Blanks around a tag are trimmed, and a part with nothing left, as in this row, gives no
        // tag.
        QTest::newRow("one") << "dev" << QStringList{"dev"};
        QTest::newRow("trimmed") << "  dev ,  read later " << QStringList{"dev", "read later"};
        // The first of two equal tags keeps its place. Equal means the same case too, as the next
        // row shows.
        QTest::newRow("repeat left out") << "a, b, a" << QStringList{"a", "b"};
        QTest::newRow("case kept") << "Dev, dev" << QStringList{"Dev", "dev"};
    }
    void tagsAreSplitAtCommas()
    {
        QFETCH(QString, text);
        // A static function, so the splitting is tested without the fields of the form.
        QTEST(TListForm::splitTags(text), "tags");
    }

    void tagsFieldKnowsWhetherItChanged()
    {
        // The second tag contains a comma, so splitting the shown text would not give back the
        // same list. The form must still report no change as long as nobody has typed.
        m_form->setTags({QStringLiteral("b"), QStringLiteral("a,b")});
        QCOMPARE(tagsField()->text(), QStringLiteral("b, a,b"));
        QVERIFY(!m_form->tagsChanged());
        showForm();
        tagsField()->setFocus();
        tagsField()->end(false);
        QTest::keyClicks(tagsField(), QStringLiteral(", c"));
        QVERIFY(m_form->tagsChanged());
        // The text is now "b, a,b, c", which splits into b, a, b and c; the second b is left out
        // as a repeat. The old tag with the comma does not survive an edit.
        QCOMPARE(m_form->tags(), (QStringList{"b", "a", "c"}));
        // Typed back to what it was: no change.
        QTest::keyClick(tagsField(), Qt::Key_Backspace);
        QTest::keyClick(tagsField(), Qt::Key_Backspace);
        QTest::keyClick(tagsField(), Qt::Key_Backspace);
        QVERIFY(!m_form->tagsChanged());
        // Setting the tags also sets what later changes are measured against, so an empty field
        // right after this is not a change.
        m_form->setTags({});
        QVERIFY(!m_form->tagsChanged());
    }

    void tagsCompleteTheTagBeingTyped()
    {
        m_form->setTagChoices({QStringLiteral("reading"), QStringLiteral("Recipes"), QStringLiteral("dev")});
        m_form->setTags({});
        showForm();
        tagsField()->setFocus();
        // Only the part after the last comma is completed: "re" finds reading and Recipes,
        // whatever their case, and dev does not match.
        QTest::keyClicks(tagsField(), QStringLiteral("dev, re"));
        QCompleter *completer = tagsField()->completer();
        QVERIFY(completer);
        QCOMPARE(completer->completionCount(), 2);
        // Moves to the second match, Recipes. The text it yields below replaces the whole field,
        // so it must include the earlier tags, and it takes the case of the choice.
        QVERIFY(completer->setCurrentRow(1));
        // The tags before the one being typed stay.
        QCOMPARE(completer->pathFromIndex(completer->currentIndex()), QStringLiteral("dev, Recipes"));
    }

    void timesAreShownInTheUsersLocale()
    {
        // The default locale belongs to the whole process and would change later tests too, so it
        // is kept here and put back below.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const qint64 added = QDateTime(QDate(2024, 3, 9), QTime(14, 5)).toMSecsSinceEpoch();
        // Zero stands for a time that is not known and is shown as a dash. The third time is
        // 86,400,000 milliseconds, one day, after the first: 10 March.
        m_form->setTimes(added, 0, added + 86'400'000);
        const QString expected =
            QLocale().toString(QDateTime(QDate(2024, 3, 9), QTime(14, 5)), QLocale::ShortFormat);
        // Put back before the comparisons, because one that fails returns from the test at once.
        // The labels keep the text they were given under the German locale.
        QLocale::setDefault(before);
        QCOMPARE(shown("AddedValue"), expected);
        // The expected text comes from the same locale, so this makes sure that the German order
        // of day and month was really used.
        QVERIFY2(shown("AddedValue").contains(QStringLiteral("09.03.")), qPrintable(shown("AddedValue")));
        QCOMPARE(shown("ChangedValue"), QStringLiteral("\u2014"));
        QVERIFY(shown("OpenedValue").contains(QStringLiteral("10.03.")));
        QCOMPARE(shown("AddedLabel"), QStringLiteral("Added"));
        QCOMPARE(shown("OpenedLabel"), QStringLiteral("Last Opened"));
        // The link's line: a dash before any check, then what the history calls the link.
        QCOMPARE(shown("LinkLabel"), QStringLiteral("Link"));
        // An empty history stands for a link that has not been checked yet.
        m_form->setCheck({});
        QCOMPARE(shown("LinkValue"), QStringLiteral("\u2014"));
        const qint64 day = 86'400'000;
        // The check was made a day after added, but the line must name added itself, the time
        // since which the link fails.
        const CheckHistory failing{added + day, CheckHistory::Outcome::Failed, 4, 404, added, 2};
        m_form->setCheck(failing);
        QCOMPARE(shown("LinkValue"),
                 QStringLiteral("Dead since %1 (Not found)").arg(TListForm::timeText(added)));
        // The same history reads "Failing" under these limits, where setCheck() showed it as
        // "Dead": the wording depends on the limits given and not on the history alone.
        QCOMPARE(TListForm::checkText(failing, {3, day}),
                 QStringLiteral("Failing since %1 (Not found)").arg(TListForm::timeText(added)));
        // A link that moved is not failing, so the line names the time of the check.
        QCOMPARE(TListForm::checkText({added, CheckHistory::Outcome::Moved, 2, 200, 0, 0}, {}),
                 QStringLiteral("Moved, checked %1").arg(TListForm::timeText(added)));
    }

    // Neither Cancel nor a new showing clears the fields, so code that reuses the form for another
    // item has to set them itself.
    void fieldsKeepTheirContents()
    {
        m_form->setTitleText(QStringLiteral("T"));
        m_form->setTypeText(QStringLiteral("Ftp"));
        button("CancelBtn")->click();
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
        showForm();
        QCOMPARE(m_form->titleText(), QStringLiteral("T"));
        QCOMPARE(m_form->typeText(), QStringLiteral("Ftp"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TstListForm)
#include "tst_listform.moc"
