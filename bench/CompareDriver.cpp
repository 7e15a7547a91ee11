// The in-process half of bench/compare: decodes and encodes the benchmark icons with the
// project (the Quorven translator through the roster, on memory streams) and with each peer
// library it was built with (ImageMagick through Magick++, gdk-pixbuf), timing bursts that
// the script asks for one at a time, so that the script can interleave them with its own
// Pillow bursts on the same processor.
//
// Commands, one a line on the standard input; one answer line each:
//   peers                     -> "peers NAME..."
//   cases                     -> "cases NAME..." (decode/dD/S, encode/INPUT/S, png/INPUT/S)
//   write CASE PATH           -> "ok": the case's input (an icon, or B_RGBA32 pixels)
//   run PEER CASE COUNT       -> "ok SECONDS" for COUNT conversions, or "fail WHY"
#include <DataIO.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include "BenchImages.h"
#include "PNG.h"
#include "Quorven.h"

#ifdef HAVE_MAGICK
#include <Magick++.h>
#endif
#ifdef HAVE_GDK_PIXBUF
#include <gdk-pixbuf/gdk-pixbuf.h>
#endif

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bench::Bytes;

const uint32 kIconType = 'ICO ';

// An icon read into a bitmap, a bitmap written as a one-image icon, or a bitmap written as
// the 8-bit RGBA PNG that an icon's large images are stored as.
enum class Kind { kDecode, kEncode, kPng };

struct Case {
    std::string name;
    Kind kind;
    int side;
    Bytes input; // the icon, or the bitmap's B_RGBA32 pixels
};

std::vector<Case> make_cases()
{
    std::vector<Case> cases;
    for (int side : {16, 32, 48, 255}) {
        for (int depth : {1, 4, 8, 16, 24, 32}) {
            cases.push_back({"decode/d" + std::to_string(depth) + "/" + std::to_string(side),
                Kind::kDecode, side, bench::icon_file(depth, side)});
        }
    }
    for (int side : {16, 32, 48}) {
        for (bench::Input input : bench::all_inputs()) {
            cases.push_back(
                {std::string("encode/") + bench::input_name(input) + "/" + std::to_string(side),
                    Kind::kEncode, side, bench::bitmap_pixels(input, side)});
        }
    }
    for (int side : {64, 128, 256}) {
        for (bench::Input input : {bench::Input::kPicture, bench::Input::kAlpha}) {
            cases.push_back(
                {std::string("png/") + bench::input_name(input) + "/" + std::to_string(side),
                    Kind::kPng, side, bench::bitmap_pixels(input, side)});
        }
    }
    return cases;
}

// Reads the monotonic clock, so a change to the system's time of day during a burst cannot distort
// the difference of two readings.
double now()
{
    timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return (double)time.tv_sec + (double)time.tv_nsec * 1e-9;
}

// One library's way of converting a case; Prepare does everything that is not the
// conversion itself, outside the timed loop.
class Peer {
public:
    // Driver owns the peers through pointers to this base class, so the destructor must be virtual
    // for Pixbuf's cleanup to run.
    virtual ~Peer() {}
    virtual const char* Name() const = 0;
    // Must run before Convert for the same case, because Convert uses the state left here. On
    // failure it returns false, and Run sends why back to the script.
    virtual bool Prepare(const Case& c, std::string& why) = 0;
    // One conversion; false when it fails.
    virtual bool Convert(const Case& c) = 0;
};

class Project : public Peer {
public:
    Project() { roster.AddTranslator(make_nth_translator(0, 0, 0)); }
    const char* Name() const override { return "quorven"; }

    bool Prepare(const Case& c, std::string& why) override
    {
        if (c.kind == Kind::kPng) {
            if (Convert(c))
                return true;
            why = "not encoded";
            return false;
        }
        input = c.kind == Kind::kDecode ? c.input : with_stream_header(c);
        BMemoryIO source(input.data(), input.size());
        if (roster.Identify(&source, NULL, &info) != B_OK) {
            why = "not identified";
            return false;
        }
        return true;
    }

    // A PNG entry is what the icon set's writer makes of a large image: the codec's PNG of
    // the pixels in memory, always 8-bit RGBA.
    bool Convert(const Case& c) override
    {
        BMallocIO target;
        if (c.kind == Kind::kPng) {
            return PNG::encode_rgba32_pixels(c.input.data(), (uint32)c.side, (uint32)c.side,
                (uint32)c.side * 4, target, PNG::kEncodeRGBA)
                .IsOk();
        }
        BMemoryIO source(input.data(), input.size());
        return roster.Translate(&source, &info, NULL, &target,
                   c.kind == Kind::kDecode ? (uint32)B_TRANSLATOR_BITMAP : kIconType) == B_OK;
    }

private:
    static Bytes with_stream_header(const Case& c)
    {
        Bytes stream = bench::bitmap_stream_header(c.side, c.side);
        stream.insert(stream.end(), c.input.begin(), c.input.end());
        return stream;
    }

    BTranslatorRoster roster;
    translator_info info;
    Bytes input;
};

#ifdef HAVE_MAGICK
class ImageMagick : public Peer {
public:
    const char* Name() const override { return "imagemagick"; }

    bool Prepare(const Case& c, std::string& why) override
    {
        try {
            if (c.kind == Kind::kDecode) {
                blob = Magick::Blob(c.input.data(), c.input.size());
            } else {
                image = Magick::Image();
                image.read((size_t)c.side, (size_t)c.side, "BGRA", Magick::CharPixel,
                    c.input.data());
            }
            return Convert(c);
        } catch (const std::exception& error) {
            why = error.what();
            return false;
        }
    }

    bool Convert(const Case& c) override
    {
        try {
            if (c.kind == Kind::kDecode) {
                Magick::Image decoded;
                decoded.magick("ICO");
                decoded.read(blob);
                return decoded.columns() == (size_t)c.side;
            }
            Magick::Blob out;
            image.magick(c.kind == Kind::kPng ? "PNG32" : "ICO");
            image.write(&out);
            return out.length() > 0;
        } catch (const std::exception&) {
            return false;
        }
    }

private:
    Magick::Blob blob;
    Magick::Image image;
};
#endif

#ifdef HAVE_GDK_PIXBUF
class Pixbuf : public Peer {
public:
    ~Pixbuf() override { drop(); }
    const char* Name() const override { return "gdk-pixbuf"; }

    bool Prepare(const Case& c, std::string& why) override
    {
        drop();
        if (c.kind != Kind::kDecode) {
            // gdk-pixbuf keeps red, green, blue, alpha.
            rgba = c.input;
            for (size_t i = 0; i + 3 < rgba.size(); i += 4)
                std::swap(rgba[i], rgba[i + 2]);
            pixbuf = gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, c.side,
                c.side, c.side * 4, NULL, NULL);
        }
        if (!Convert(c)) {
            why = "conversion failed";
            return false;
        }
        return true;
    }

    bool Convert(const Case& c) override
    {
        GError* error = NULL;
        if (c.kind != Kind::kDecode) {
            gchar* buffer = NULL;
            gsize size = 0;
            gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size,
                c.kind == Kind::kPng ? "png" : "ico", &error, NULL);
            g_free(buffer);
            return finish(saved, error);
        }
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("ico", &error);
        if (loader == NULL)
            return finish(FALSE, error);
        gboolean ok = gdk_pixbuf_loader_write(loader, c.input.data(), c.input.size(), &error);
        ok = gdk_pixbuf_loader_close(loader, ok ? &error : NULL) && ok;
        ok = ok && gdk_pixbuf_loader_get_pixbuf(loader) != NULL;
        g_object_unref(loader);
        return finish(ok, error);
    }

private:
    // Common exit of Convert: frees the error, if one was set, so that repeated failures do not
    // leak, and passes the result on.
    static bool finish(gboolean ok, GError* error)
    {
        if (error != NULL)
            g_error_free(error);
        return ok;
    }

    void drop()
    {
        if (pixbuf != NULL)
            g_object_unref(pixbuf);
        pixbuf = NULL;
    }

    GdkPixbuf* pixbuf = NULL;
    Bytes rgba;
};
#endif

class Driver {
public:
    Driver() : cases(make_cases())
    {
        peers.emplace_back(new Project());
#ifdef HAVE_MAGICK
        peers.emplace_back(new ImageMagick());
#endif
#ifdef HAVE_GDK_PIXBUF
        peers.emplace_back(new Pixbuf());
#endif
    }

    // Missing words leave the names empty and the count 0, which Write and Run turn into a "fail"
    // answer. Words are split at white space, so a path must not contain any.
    std::string Answer(const std::string& line)
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "peers") {
            std::string answer = "peers";
            for (auto& peer : peers)
                answer += std::string(" ") + peer->Name();
            return answer;
        }
        if (command == "cases") {
            std::string answer = "cases";
            for (const Case& c : cases)
                answer += " " + c.name;
            return answer;
        }
        std::string first, second;
        words >> first >> second;
        if (command == "write")
            return Write(first, second);
        long count = 0;
        words >> count;
        if (command == "run")
            return Run(first, second, count);
        return "fail unknown command";
    }

private:
    const Case* FindCase(const std::string& name) const
    {
        for (const Case& c : cases) {
            if (c.name == name)
                return &c;
        }
        return NULL;
    }

    Peer* FindPeer(const std::string& name) const
    {
        for (auto& peer : peers) {
            if (name == peer->Name())
                return peer.get();
        }
        return NULL;
    }

    std::string Write(const std::string& caseName, const std::string& path)
    {
        const Case* c = FindCase(caseName);
        // The file is opened only once the case is known, so a wrong case name creates no empty
        // file.
        FILE* file = c != NULL ? fopen(path.c_str(), "wb") : NULL;
        if (file == NULL)
            return "fail cannot write";
        bool written = fwrite(c->input.data(), 1, c->input.size(), file) == c->input.size();
        // fclose comes first in the condition so that it runs even after a short write. It also
        // flushes buffered data, so a full disk may only show up here.
        written = fclose(file) == 0 && written;
        return written ? "ok" : "fail cannot write";
    }

    std::string Run(const std::string& peerName, const std::string& caseName, long count)
    {
        Peer* peer = FindPeer(peerName);
        const Case* c = FindCase(caseName);
        if (peer == NULL || c == NULL || count <= 0)
            return "fail no such peer or case";
        std::string key = peerName + " " + caseName;
        // Consecutive bursts of one peer and case reuse the prepared state. One key serves all
        // peers, so switching to another peer and back prepares again, still before the clock
        // starts.
        if (prepared != key) {
            std::string why;
            if (!peer->Prepare(*c, why))
                return "fail " + why;
            prepared = key;
        }
        double start = now();
        for (long i = 0; i < count; i++) {
            if (!peer->Convert(*c))
                return "fail conversion failed";
        }
        char answer[64];
        // The time covers the whole burst, so the script has to divide by COUNT to get the time of
        // one conversion.
        snprintf(answer, sizeof(answer), "ok %.9f", now() - start);
        return answer;
    }

    std::vector<Case> cases;
    std::vector<std::unique_ptr<Peer>> peers;
    std::string prepared; // which peer and case Prepare last ran for
};

} // namespace

int main(int, char** argv)
{
    // The settings file plays no part in a conversion; keep the user's out of it.
    setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
#ifdef HAVE_MAGICK
    // Has to come before the Driver is built, because its ImageMagick peer holds Magick++ objects
    // as members.
    Magick::InitializeMagick(argv[0]);
    // One processor is measured: no helper threads.
    Magick::ResourceLimits::thread(1);
#else
    (void)argv;
#endif
    Driver driver;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "quit")
            break;
        // std::endl flushes each answer. Without that, a script waiting at the other end of a pipe
        // could wait for ever.
        std::cout << driver.Answer(line) << std::endl;
    }
    return 0;
}
