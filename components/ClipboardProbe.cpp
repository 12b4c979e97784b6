// ClipboardProbe: one ConvertSelection of TARGETS on a private X connection, waited for with poll.
#include "ClipboardProbe.h"

#include <QClipboard>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <poll.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Finds out whether the program that owns the clipboard still responds. ownerAnswers puts the
// question, askX11 opens a connection of its own, checks that there is an owner and asks it for
// TARGETS, and notified waits for the reply until the deadline. A function stored here replaces
// the whole probe while it is set.
std::function<bool()> &questionForTests()
{
    static std::function<bool()> question;
    return question;
}

// The 0 asks the server to create a missing atom, so XCB_ATOM_NONE means that the request failed.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t selectionOwner(xcb_connection_t *c, xcb_atom_t selection)
{
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
    return reply ? reply->owner : xcb_window_t(XCB_NONE);
}

// Waits until the owner's SelectionNotify arrives on c or the deadline passes.
bool notified(xcb_connection_t *c, std::chrono::steady_clock::time_point deadline)
{
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        // The queue is emptied before poll, since xcb may have read the event already and the
        // descriptor would then stay quiet.
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            // The mask drops the bit that marks an event sent by another client: 159 & 127 is 31,
            // SelectionNotify. A refusal arrives as the same event and counts as an answer.
            const bool done = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
            std::free(event);
            if (done)
                return true;
        }
        if (xcb_connection_has_error(c))
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        fd.revents = 0;
        if (poll(&fd, 1, int(left.count())) < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

ClipboardProbe::Answer ClipboardProbe::askX11(const QByteArray &display, std::chrono::milliseconds timeout)
{
    // Counted from before the connection, so with 300 ms and 100 ms of setup notified has 200 ms
    // left.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber), &xcb_disconnect);
    xcb_connection_t *c = connection.get();
    if (xcb_connection_has_error(c))
        return Answer::Unknown;
    const xcb_atom_t clipboard = atom(c, "CLIPBOARD");
    const xcb_atom_t targets = atom(c, "TARGETS");
    const xcb_atom_t property = atom(c, "LINQUARY_CLIPBOARD_PROBE");
    if (clipboard == XCB_ATOM_NONE || targets == XCB_ATOM_NONE || property == XCB_ATOM_NONE)
        return Answer::Unknown;
    if (selectionOwner(c, clipboard) == XCB_NONE)
        return Answer::Answers; // an empty clipboard answers at once

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return Answer::Unknown;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_convert_selection(c, window, clipboard, targets, property, XCB_CURRENT_TIME);
    // xcb buffers requests; unflushed, the owner would not be asked and the wait would run out.
    xcb_flush(c);
    const bool answered = notified(c, deadline);
    xcb_destroy_window(c, window);
    return answered ? Answer::Answers : Answer::Silent;
}

bool ClipboardProbe::ownerAnswers()
{
    if (questionForTests())
        return questionForTests()();
    // Asked from the GUI thread, a selection of our own would go unanswered, because the thread
    // sits in poll and handles no events.
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        QGuiApplication::clipboard()->ownsClipboard())
        return true;
    // Unknown counts as answering; only a silent owner gives false.
    return askX11(qgetenv("DISPLAY"), Timeout) != Answer::Silent;
}

// An empty function brings the real probe back.
void ClipboardProbe::setQuestionForTests(std::function<bool()> question)
{
    questionForTests() = std::move(question);
}
