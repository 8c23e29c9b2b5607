#pragma once
// Answers kept for the last few widths asked about. A layout asks a wrapping text's height for
// the same few widths again and again while it settles, and each answer lays the whole text out;
// a label keeps its answers here and clears them when its text, font or style changes.
#include <array>
#include <cstddef>
#include <utility>

namespace DesignKit {

template <typename T, std::size_t N = 6>
class WidthMemo {
public:
    // The answer kept for `width`, or null.
    const T* find(int width) const {
        for (const Entry& entry : m_entries)
            if (entry.width == width)
                return &entry.value;
        return nullptr;
    }
    // Keeps `value` for `width` in place of the oldest answer, and returns it.
    const T& remember(int width, T value) {
        Entry& slot = m_entries[m_next];
        m_next = (m_next + 1) % N;
        slot = {width, std::move(value)};
        return slot.value;
    }
    void clear() { m_entries = {}; }

private:
    struct Entry {
        int width = -1;
        T value{};
    };
    std::array<Entry, N> m_entries{};
    std::size_t m_next = 0;
};

} // namespace DesignKit
