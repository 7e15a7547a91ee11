#include "EmbeddedIcon.h"

#include "ICOSet.h"

namespace embedded {

status_t read_icon(BPositionIO& file, Icon& icon)
{
    icon = Icon();
    ICO::IconSet set;
    status_t status = set.Read(file);
    icon.problem = set.Problem();
    icon.fileType = set.FileType();
    if (status != B_OK)
        return status;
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
    off_t start = file.Position();
    ICO::IconSet set;
    status_t status = set.Read(file);
    if (status != B_OK) {
        problem = set.Problem();
        return status == B_NO_TRANSLATOR ? B_BAD_DATA : status;
    }
    for (int32 i = 0; i < set.CountImages(); i++) {
        if (set.ImageAt(i).directoryIndex == directoryIndex) {
            file.Seek(start, SEEK_SET);
            return ICO::convert_set_image_to_bits(file, set, i, target);
        }
    }
    problem = "its image " + std::to_string(directoryIndex) + " cannot be read";
    return B_BAD_DATA;
}

} // namespace embedded
