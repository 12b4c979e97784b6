// TreeDisposal: one worker thread, started with the first tree handed over and stopped at exit.
#include "TreeDisposal.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

std::atomic<bool> inBackground = true;
std::atomic<bool> stopped = false; // the disposer is gone (a tree handed over later is freed at once)

class Disposer
{
public:
    void add(std::unique_ptr<NotebookNode> tree)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(tree));
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
        }
        m_wake.notify_one();
    }

    void waitIdle()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    }

    // At exit: frees what is left and ends the thread; true when the caller may delete the disposer.
    // A process that is ending leaves a tree still being freed to the system, as it does the rest.
    bool stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (!m_thread.joinable())
            return true;
        if (NotebookNode::isEndingProcess()) {
            m_thread.detach();
            return false;
        }
        m_thread.join();
        return true;
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            std::unique_ptr<NotebookNode> tree = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
            lock.unlock();
            tree.reset();
            lock.lock();
            m_busy = false;
            if (m_queue.empty())
                m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::unique_ptr<NotebookNode>> m_queue;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};

// The disposer lives on the heap: a thread detached at exit may still use it after the statics are gone.
struct Holder
{
    Disposer *disposer = new Disposer;
    ~Holder()
    {
        stopped.store(true);
        if (disposer->stop())
            delete disposer;
    }
};

Disposer &disposer()
{
    static Holder holder;
    return *holder.disposer;
}

} // namespace

namespace TreeDisposal {

void dispose(std::unique_ptr<NotebookNode> tree)
{
    if (!tree)
        return;
    if (!inBackground.load(std::memory_order_relaxed) || NotebookNode::isEndingProcess() || stopped.load()) {
        tree.reset();
        return;
    }
    disposer().add(std::move(tree));
}

void waitIdle()
{
    if (!stopped.load())
        disposer().waitIdle();
}

void setInBackground(bool on)
{
    inBackground.store(on, std::memory_order_relaxed);
}

} // namespace TreeDisposal
