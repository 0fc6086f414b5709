#pragma once

#include "library/LibraryXml.h"

namespace qv
{
/** The bytes of library.xml as a store last read or wrote them, while its tree holds exactly what
    they say. Another instance's change leaves most of a large file as it was, so a store's next
    change reads only the children between the unchanged beginning and the unchanged end and keeps
    the rest of its tree; and a change of a few children writes only those anew, copying the others'
    bytes. Belongs to one store and is guarded by its lock. */
class LibraryImage : private juce::ValueTree::Listener
{
public:
    enum class Refresh
    {
        unchanged, // the bytes are the image's: the tree is the file already
        updated,   // the tree now holds what the bytes say
        notOurs    // the bytes are not of the form the store writes: read them with JUCE's parser
    };

    ~LibraryImage() override;

    /** Brings the tree to what the file's bytes say, reusing the children whose bytes did not change. */
    Refresh refresh (std::string fileBytes, juce::ValueTree& tree);

    /** Notes, while it exists, which children of the tree a change touches. */
    class ScopedWatch
    {
    public:
        ScopedWatch (LibraryImage& image, juce::ValueTree& tree);
        ~ScopedWatch();

        ScopedWatch (const ScopedWatch&) = delete;
        ScopedWatch& operator= (const ScopedWatch&) = delete;

    private:
        LibraryImage& image;
        juce::ValueTree& tree;
    };

    /** The bytes that still say what parts of the tree hold: those of the children that no change
        under a watch touched since the image was taken, when they were the writer's own. */
    libraryxml::Unchanged unchangedFor (const juce::ValueTree& tree) const;

    /** Takes the bytes that were just written for the tree. */
    void take (std::string writtenBytes, libraryxml::Layout writtenLayout, const juce::ValueTree& tree);

    /** The tree was changed or replaced without the image: the next refresh reads the whole file. */
    void forget();

    /** The size of the bytes last read or written; 0 after forget. */
    size_t size() const noexcept { return bytes.size(); }

private:
    Refresh readWhole (std::string fileBytes, juce::ValueTree& tree);
    bool readChanged (std::string& fileBytes, juce::ValueTree& tree);
    void replaceChildren (juce::ValueTree& tree, size_t first, size_t last, const std::vector<juce::ValueTree>& middle);
    void keep (std::string fileBytes, libraryxml::Layout fileLayout, const juce::ValueTree& tree, bool writersOwn);
    static bool isWritersOwn (const std::string& fileBytes, const std::vector<juce::ValueTree>& read,
                              const std::vector<size_t>& starts, size_t end);

    void noteChangeBelow (const juce::ValueTree& node);
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    std::string bytes;
    libraryxml::Layout layout;
    std::vector<juce::ValueTree> children; // the tree's children, in the order the bytes hold them
    bool valid = false;
    bool writersOwn = false; // the bytes are exactly what the writer gives for the tree

    // What changes under a watch touched since the image was taken.
    juce::ValueTree watched;
    std::vector<juce::ValueTree> touched;
    bool rootTouched = false;
};
} // namespace qv
