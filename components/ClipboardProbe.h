// ClipboardProbe: whether the program that holds the clipboard answers, asked with a time limit.
#pragma once

#include <QByteArray>

#include <chrono>
#include <functional>

class ClipboardProbe
{
public:
    enum class Answer {
        Answers, // the owner answered, or there is no other owner to wait for
        Silent,  // the owner did not answer in time
        Unknown, // no X display to ask (another platform): Qt's own reading applies
    };

    // Asks the owner of the X display's CLIPBOARD for its formats on a connection of our own, so a
    // frozen owner costs at most timeout instead of Qt's wait per format. display is as $DISPLAY
    // gives it (empty: $DISPLAY itself).
    static Answer askX11(const QByteArray &display, std::chrono::milliseconds timeout);

    // Whether pasting may read the clipboard now: false only when the owner is known not to answer.
    // On X11 it asks (see askX11) unless this program holds the clipboard. Tests replace the question.
    static bool ownerAnswers();
    static void setQuestionForTests(std::function<bool()> question);

    static constexpr std::chrono::milliseconds Timeout{1500};
};
