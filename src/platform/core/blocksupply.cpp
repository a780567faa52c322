// Large blocks made ready ahead on a thread of their own.
#include "platform/core/blocksupply.h"

#include "platform/core/largepages.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <sys/mman.h>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// Two blocks ready: the taker never waits, and at most 4 MiB lie unused at the end of a run.
constexpr std::size_t kBlocksMadeAhead = 2;

// Fresh pages are faulted in by writing them; one write per 4 KiB where the system cannot be
// asked to do it at once. The contents stay zero.
void faultInBlock(void *block, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    if (madvise(block, bytes, MADV_POPULATE_WRITE) == 0)
        return;
#endif
    auto *p = static_cast<volatile char *>(block);
    for (std::size_t at = 0; at < bytes; at += 4096)
        p[at] = 0;
}

} // namespace

struct LargeBlockSupply::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<void *> ready;
    bool stop = false;
    std::thread thread;
};

LargeBlockSupply::LargeBlockSupply(std::size_t bytes) : m_bytes(bytes), m_state(std::make_unique<State>()) {}

std::unique_ptr<LargeBlockSupply> LargeBlockSupply::start(std::size_t bytes)
{
    std::unique_ptr<LargeBlockSupply> supply;
    try {
        supply.reset(new LargeBlockSupply(bytes));
        State &s = *supply->m_state;
        s.thread = std::thread([&s, bytes] {
            std::unique_lock lock(s.mutex);
            for (;;) {
                s.wake.wait(lock, [&s] { return s.stop || s.ready.size() < kBlocksMadeAhead; });
                if (s.stop)
                    return;
                lock.unlock();
                void *block = nullptr;
                try {
                    block = AllocateLargeBlock(bytes);
                    faultInBlock(block, bytes);
                } catch (const std::bad_alloc &) {
                    // No memory to spare: the taker allocates (and is told) itself.
                }
                lock.lock();
                if (!block)
                    return;
                try {
                    s.ready.push_back(block);
                } catch (const std::bad_alloc &) {
                    FreeLargeBlock(block, bytes);
                    return;
                }
            }
        });
    } catch (const std::system_error &) {
        return nullptr;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return supply;
}

LargeBlockSupply::~LargeBlockSupply()
{
    State &s = *m_state;
    {
        const std::lock_guard lock(s.mutex);
        s.stop = true;
    }
    s.wake.notify_all();
    if (s.thread.joinable())
        s.thread.join();
    for (void *block : s.ready)
        FreeLargeBlock(block, m_bytes);
}

void *LargeBlockSupply::take()
{
    {
        const std::lock_guard lock(m_state->mutex);
        if (!m_state->ready.empty()) {
            void *block = m_state->ready.front();
            m_state->ready.pop_front();
            m_state->wake.notify_one();
            return block;
        }
    }
    return AllocateLargeBlock(m_bytes);
}

} // namespace platform
