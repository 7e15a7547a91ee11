// What --image and --sizes ask of the translators, as the extension fields of files of
// several images.
#ifndef TRANSLATE_IMAGE_REQUEST_H
#define TRANSLATE_IMAGE_REQUEST_H

#include <SupportDefs.h>

#include <string>
#include <vector>

class BMessage;

struct ImageRequest {
    int32 image = -1;         // --image: the image to read; -1 when not given
    std::vector<int32> sizes; // --sizes: the sizes of the images to write

    // The extension fields for the translators.
    void AddTo(BMessage& message) const;
};

// The number of images that identification reported in message: 1 for a file that no
// translator reports a count of.
int32 reported_image_count(const BMessage& message);

// Whether --image asks for an image beyond count, and what the error line says of it:
// "there is no image 9: it holds 4 images, counted from 0".
bool lacks_image(const ImageRequest& request, int32 count);
std::string lacking_image_text(const ImageRequest& request, int32 count);

// Reads "16,32,48,256" into sizes; false for anything but sizes of 1 to 256 separated by
// commas.
bool parse_sizes(const std::string& text, std::vector<int32>& sizes);

#endif
