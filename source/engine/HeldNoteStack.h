#pragma once

#include <array>
#include <cstddef>

namespace qv
{
/** The keys held in the glide modes, oldest first, each key at most once. The storage is fixed,
    so pushing, removing and clearing never allocate or free: the audio thread owns it. */
class HeldNoteStack
{
public:
    /** Puts a key on top; a key already held moves there. */
    void push (int note) noexcept
    {
        remove (note);
        if (count < capacity)
            notes[(std::size_t) count++] = note;
    }

    /** Forgets a key; keys above it move down one place. */
    void remove (int note) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            if (notes[(std::size_t) i] != note)
                continue;
            for (int k = i + 1; k < count; ++k)
                notes[(std::size_t) k - 1] = notes[(std::size_t) k];
            --count;
            return;
        }
    }

    void clear() noexcept { count = 0; }
    bool isEmpty() const noexcept { return count == 0; }

    /** The newest key; only while not empty. */
    int top() const noexcept { return notes[(std::size_t) count - 1]; }

private:
    // Every value a MIDI data byte can carry, each held once: a push never finds the stack full.
    static constexpr int capacity = 256;
    std::array<int, capacity> notes {};
    int count = 0;
};
} // namespace qv
