#include "library/LibraryImage.h"

#include <algorithm>
#include <cstring>

namespace qv
{
namespace
{
/** Up to this many children are found or moved one at a time, each at the cost of a pass over the
    children; more are dealt with in one pass for all. */
constexpr size_t fewChildren = 64;

/** How many bytes a and b have in common from their start, eight at a time where they agree. */
size_t commonPrefix (const char* a, const char* b, size_t length) noexcept
{
    size_t i = 0;
    for (; i + 8 <= length; i += 8)
    {
        juce::uint64 x, y;
        std::memcpy (&x, a + i, 8);
        std::memcpy (&y, b + i, 8);
        if (x != y)
            break;
    }
    while (i < length && a[i] == b[i])
        ++i;
    return i;
}

/** How many bytes a and b have in common back from their ends, at most length. */
size_t commonSuffix (const char* aEnd, const char* bEnd, size_t length) noexcept
{
    size_t i = 0;
    for (; i + 8 <= length; i += 8)
    {
        juce::uint64 x, y;
        std::memcpy (&x, aEnd - i - 8, 8);
        std::memcpy (&y, bEnd - i - 8, 8);
        if (x != y)
            break;
    }
    while (i < length && aEnd[-1 - (std::ptrdiff_t) i] == bEnd[-1 - (std::ptrdiff_t) i])
        ++i;
    return i;
}

std::vector<juce::ValueTree> childrenOf (const juce::ValueTree& tree)
{
    std::vector<juce::ValueTree> list;
    list.reserve ((size_t) tree.getNumChildren());
    for (const auto& child : tree)
        list.push_back (child);
    return list;
}
} // namespace

LibraryImage::~LibraryImage()
{
    jassert (! watched.isValid());
}

LibraryImage::Refresh LibraryImage::refresh (std::string fileBytes, juce::ValueTree& tree)
{
    if (valid && fileBytes == bytes)
        return Refresh::unchanged;
    if (valid && readChanged (fileBytes, tree))
        return Refresh::updated;
    return readWhole (std::move (fileBytes), tree);
}

void LibraryImage::take (std::string writtenBytes, libraryxml::Layout writtenLayout, const juce::ValueTree& tree)
{
    keep (std::move (writtenBytes), std::move (writtenLayout), tree, true);
}

void LibraryImage::forget()
{
    bytes = {};
    layout = {};
    children.clear();
    valid = writersOwn = false;
    touched.clear();
    rootTouched = false;
}

void LibraryImage::keep (std::string fileBytes, libraryxml::Layout fileLayout, const juce::ValueTree& tree, bool own)
{
    bytes = std::move (fileBytes);
    layout = std::move (fileLayout);
    children = childrenOf (tree);
    valid = true;
    writersOwn = own;
    touched.clear();
    rootTouched = false;
}

// Another program may have written the file in a form the reader takes too: its bytes are kept for
// copying only when they are exactly what the writer gives.
LibraryImage::Refresh LibraryImage::readWhole (std::string fileBytes, juce::ValueTree& tree)
{
    libraryxml::Layout newLayout;
    auto parsed = libraryxml::read (fileBytes.data(), fileBytes.size(), newLayout);
    if (! parsed.has_value() || parsed->getType() != tree.getType())
    {
        forget();
        return Refresh::notOurs;
    }

    tree = *parsed;
    std::string written;
    written.reserve (fileBytes.size());
    libraryxml::Layout writtenLayout;
    const bool own = libraryxml::write (tree, written, writtenLayout) && written == fileBytes;
    keep (std::move (fileBytes), std::move (newLayout), tree, own);
    return Refresh::updated;
}

// The children wholly inside the unchanged beginning, and those wholly inside the unchanged end,
// read as they did before; only the bytes between are read, and they must be whole children.
bool LibraryImage::readChanged (std::string& fileBytes, juce::ValueTree& tree)
{
    const auto& starts = layout.childStarts;
    const auto count = starts.size();
    if (count == 0 || children.size() != count || tree.getNumChildren() != (int) count)
        return false;

    const auto common = std::min (bytes.size(), fileBytes.size());
    const auto prefix = commonPrefix (bytes.data(), fileBytes.data(), common);
    const auto suffix = commonSuffix (bytes.data() + bytes.size(), fileBytes.data() + fileBytes.size(), common - prefix);
    const auto unchangedFrom = bytes.size() - suffix;
    if (prefix < starts.front() || layout.tailStart < unchangedFrom)
        return false;

    // Children [0, first) end inside the beginning; children [last, count) start inside the end.
    auto first = (size_t) (std::upper_bound (starts.begin(), starts.end(), prefix) - starts.begin()) - 1;
    if (first + 1 == count && layout.tailStart <= prefix)
        first = count;
    const auto last = (size_t) (std::lower_bound (starts.begin() + (std::ptrdiff_t) first, starts.end(), unchangedFrom)
                                - starts.begin());

    const auto shift = (std::ptrdiff_t) fileBytes.size() - (std::ptrdiff_t) bytes.size();
    const auto begin = first < count ? starts[first] : layout.tailStart;
    const auto end = (size_t) ((std::ptrdiff_t) (last < count ? starts[last] : layout.tailStart) + shift);

    std::vector<size_t> middleStarts;
    const auto middle = libraryxml::readChildren (fileBytes.data(), fileBytes.size(), begin, end, middleStarts);
    if (! middle.has_value())
        return false;

    libraryxml::Layout newLayout;
    newLayout.childStarts.assign (starts.begin(), starts.begin() + (std::ptrdiff_t) first);
    newLayout.childStarts.insert (newLayout.childStarts.end(), middleStarts.begin(), middleStarts.end());
    for (size_t i = last; i < count; ++i)
        newLayout.childStarts.push_back ((size_t) ((std::ptrdiff_t) starts[i] + shift));
    newLayout.tailStart = (size_t) ((std::ptrdiff_t) layout.tailStart + shift);

    const bool own = writersOwn && isWritersOwn (fileBytes, *middle, middleStarts, end);
    replaceChildren (tree, first, last, *middle);
    keep (std::move (fileBytes), std::move (newLayout), tree, own);
    return true;
}

// A few children are replaced where they are; many at once by rebuilding the list, since each
// removal or insertion in the middle moves all the children after it.
void LibraryImage::replaceChildren (juce::ValueTree& tree, size_t first, size_t last,
                                    const std::vector<juce::ValueTree>& middle)
{
    if ((last - first) + middle.size() <= fewChildren)
    {
        for (auto i = last; i > first; --i)
            tree.removeChild ((int) i - 1, nullptr);
        for (size_t i = 0; i < middle.size(); ++i)
            tree.addChild (middle[i], (int) (first + i), nullptr);
        return;
    }

    std::vector<juce::ValueTree> list (children.begin(), children.begin() + (std::ptrdiff_t) first);
    list.insert (list.end(), middle.begin(), middle.end());
    list.insert (list.end(), children.begin() + (std::ptrdiff_t) last, children.end());
    tree.removeAllChildren (nullptr);
    for (const auto& child : list)
        tree.appendChild (child, nullptr);
}

// Children that another instance wrote are in the writer's bytes when writing them again gives
// those very bytes.
bool LibraryImage::isWritersOwn (const std::string& fileBytes, const std::vector<juce::ValueTree>& read,
                                 const std::vector<size_t>& starts, size_t end)
{
    std::string written;
    for (size_t i = 0; i < read.size(); ++i)
    {
        const auto childEnd = i + 1 < starts.size() ? starts[i + 1] : end;
        if (! libraryxml::writeChild (read[i], written) || written.size() != childEnd - starts[i]
            || std::memcmp (written.data(), fileBytes.data() + starts[i], written.size()) != 0)
            return false;
    }
    return true;
}

libraryxml::Unchanged LibraryImage::unchangedFor (const juce::ValueTree& tree) const
{
    libraryxml::Unchanged unchanged;
    if (! valid || ! writersOwn || rootTouched || touched.size() > fewChildren || layout.childStarts.empty())
        return unchanged;

    const auto count = (size_t) tree.getNumChildren();
    std::vector<bool> changed (count, false);
    for (const auto& child : touched)
        if (const auto index = tree.indexOf (child); index >= 0)
            changed[(size_t) index] = true;

    // Children keep their order; some of the image's may be gone, and new ones are touched.
    unchanged.children.resize (count);
    size_t j = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (changed[i])
            continue;
        const auto child = tree.getChild ((int) i);
        while (j < children.size() && children[j] != child)
            ++j;
        if (j == children.size())
            return {};
        unchanged.children[i] = std::string_view (bytes.data() + layout.childStarts[j],
                                                  layout.childEnd (j) - layout.childStarts[j]);
        ++j;
    }
    unchanged.start = std::string_view (bytes.data(), layout.childStarts.front());
    return unchanged;
}

//==============================================================================
LibraryImage::ScopedWatch::ScopedWatch (LibraryImage& i, juce::ValueTree& t) : image (i), tree (t)
{
    image.watched = tree;
    tree.addListener (&image);
}

LibraryImage::ScopedWatch::~ScopedWatch()
{
    tree.removeListener (&image);
    image.watched = {};
}

void LibraryImage::noteChangeBelow (const juce::ValueTree& node)
{
    if (node == watched)
    {
        rootTouched = true;
        return;
    }

    auto child = node;
    for (auto parent = child.getParent(); parent.isValid() && parent != watched; parent = child.getParent())
        child = parent;
    // A change sets several properties of one child one after another.
    if (touched.empty() || touched.back() != child)
        touched.push_back (child);
}

void LibraryImage::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier&)
{
    noteChangeBelow (node);
}

// Children added to or removed from the root itself are found by the order the children keep.
void LibraryImage::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    noteChangeBelow (parent == watched ? child : parent);
}

void LibraryImage::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    if (parent != watched)
        noteChangeBelow (parent);
}

void LibraryImage::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    noteChangeBelow (parent);
}

void LibraryImage::valueTreeRedirected (juce::ValueTree&)
{
    rootTouched = true;
}
} // namespace qv
