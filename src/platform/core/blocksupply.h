// Large blocks made ready ahead on a thread of their own.
#pragma once

#include <cstddef>
#include <memory>

namespace platform {

// Blocks of one size (from AllocateLargeBlock) whose pages a thread of their own faults in
// ahead of use, so that the system's clearing of fresh memory is done beside a long run of
// appends instead of in it. At most a few blocks are kept ready; destroying the supply stops
// the thread, waits for it and frees the blocks nobody took.
class LargeBlockSupply
{
public:
    // Starts the thread; nullptr where the system gives no thread (the caller then allocates
    // as usual).
    static std::unique_ptr<LargeBlockSupply> start(std::size_t bytes);
    ~LargeBlockSupply();
    LargeBlockSupply(const LargeBlockSupply &) = delete;
    LargeBlockSupply &operator=(const LargeBlockSupply &) = delete;

    // A block of the supply's size, to be freed with FreeLargeBlock: a ready one when there
    // is, otherwise one allocated here (std::bad_alloc when there is no memory).
    void *take();
    std::size_t blockBytes() const { return m_bytes; }

private:
    struct State;
    explicit LargeBlockSupply(std::size_t bytes);
    std::size_t m_bytes;
    std::unique_ptr<State> m_state;
};

} // namespace platform
