/*
 * Each function parses the file afresh with the icon codec: the first copies out a list of images,
 * the second decodes one by its directory entry. No codec state lives between them, so a caller
 * using both must seek back to the file's start.
 */
#include "EmbeddedIcon.h"

#include "IconSet.h"

namespace embedded {

status_t read_icon(BPositionIO& file, Icon& icon)
{
    icon = Icon();
    ICO::IconSet set;
    Codec::Result<> read = set.Read(file);
    icon.problem = read.IsOk() ? set.Problem().Reason() : read.Reason();
    icon.fileType = set.FileType();
    if (!read.IsOk())
        return read.Status();
    for (int32 i = 0; i < set.CountImages(); i++) {
        const ICO::SetImage& image = set.ImageAt(i);
        icon.images.push_back(Image{image.directoryIndex, image.width, image.height, image.depth,
            image.encoding == ICO::kPNGImage ? (uint32)'PNG ' : (uint32)'BMP ', image.dataSize});
    }
    icon.preferred = set.CountImages() > 0 ? set.PreferredImage() : -1;
    return B_OK;
}

status_t icon_image_to_bits(BPositionIO& file, uint16 directoryIndex, BPositionIO& target,
    std::string& problem)
{
    ICO::IconSet set;
    Codec::Result<> read = set.Read(file);
    if (!read.IsOk()) {
        problem = read.Reason();
        // The caller asks for an image of a supposed icon file, so a missing header counts as bad
        // data.
        return read.Status() == B_NO_TRANSLATOR ? B_BAD_DATA : read.Status();
    }
    for (int32 i = 0; i < set.CountImages(); i++) {
        // Entries left out shift the positions: without entry 0, entry 1 is ImageAt(0), so the
        // match is by directoryIndex.
        if (set.ImageAt(i).directoryIndex == directoryIndex) {
            Codec::Result<> decoded = set.DecodeImage(i, target);
            problem = decoded.Reason();
            return decoded.Status();
        }
    }
    problem = "its image " + std::to_string(directoryIndex) + " cannot be read";
    return B_BAD_DATA;
}

} // namespace embedded
