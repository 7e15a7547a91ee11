// What --image, --group, --sizes and --hotspot ask of the translators, as the extension fields
// of files of several images.
#ifndef TRANSLATE_IMAGE_REQUEST_H
#define TRANSLATE_IMAGE_REQUEST_H

#include <SupportDefs.h>

#include <string>
#include <vector>

class BMessage;
struct ImageReport;

struct ImageRequest {
    int32 image = -1;       // --image N: the image to read; -1 when not given
    bool allImages = false; // --image all: every image, each into its own file
    int32 width = 0;        // --image WxH: the deepest image of that size; 0 when not given
    int32 height = 0;
    int32 group = -1;         // --group: the group to read; -1 when not given
    std::vector<int32> sizes; // --sizes: the sizes of the images to write
    bool hotspotGiven = false;
    int32 hotspotX = 0; // --hotspot: a cursor's, in the source's pixels
    int32 hotspotY = 0;

    bool NamesSize() const { return width > 0; }
    // Whether the request asks for more than the file as it is, which a copy cannot give.
    bool AsksForMore() const;
    // The extension fields for the translators. A hotspot goes with the sizes field (the
    // default sizes when none are asked for), so that a cursor is remade with it too.
    void AddTo(BMessage& message) const;
};

// The number of images that identification reported in message: 1 for a file that no
// translator reports a count of.
int32 reported_image_count(const BMessage& message);

// Settles --image WxH and checks --image N and --group N against what identification
// reported: on success request names an image by its index (or none). Else words says why
// and the status is B_BAD_INDEX: "there is no image 9: it holds 4 images, counted from 0",
// "has no 24x24 image: its sizes are 16x16, 32x32", "there is no group 2: ...".
status_t settle_request(ImageRequest& request, const ImageReport& report, std::string& words);

// Reads "16,32,48,256" into sizes; false for anything but sizes of 1 to 256 separated by
// commas.
bool parse_sizes(const std::string& text, std::vector<int32>& sizes);
// Reads a value of --image: a number, "all", or a size such as "32x32"; false for others.
bool parse_image(const std::string& text, ImageRequest& request);
// Reads "X,Y" of two whole numbers from 0 to 65535.
bool parse_hotspot(const std::string& text, int32& x, int32& y);

#endif
