// The kit's side of the display: display lists, and the toolkit module, which is loaded the
// first time a window, the pointer, the screen or a font needs it.
#include "Backend.h"

#include <dlfcn.h>
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

namespace BPrivate {

int ToPixel(float coordinate)
{
    return (int)floorf(coordinate);
}

// #pragma mark - the toolkit module

namespace {

struct ModuleLoad {
    Toolkit* toolkit = NULL;
    std::string error;
};

// The module's place: BE_TOOLKIT_MODULE below the folder that this library was loaded from.
std::string module_path()
{
    Dl_info info;
    if (dladdr((void*)&Toolkit::Get, &info) == 0 || info.dli_fname == NULL)
        return BE_TOOLKIT_MODULE;
    std::string library = info.dli_fname;
    size_t slash = library.rfind('/');
    std::string folder = slash == std::string::npos ? "." : library.substr(0, slash);
    return folder + "/" + BE_TOOLKIT_MODULE;
}

ModuleLoad* load_module()
{
    ModuleLoad* load = new ModuleLoad;
    std::string path = module_path();
    // Stays loaded to the end: the toolkit keeps state and handlers of its own.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == NULL) {
        const char* reason = dlerror();
        load->error = reason != NULL ? reason : path + ": cannot be loaded";
        return load;
    }
    toolkit_entry entry = (toolkit_entry)dlsym(handle, BE_TOOLKIT_ENTRY);
    if (entry == NULL) {
        load->error = path + ": no entry " BE_TOOLKIT_ENTRY;
        return load;
    }
    load->toolkit = entry(kToolkitInterface);
    if (load->toolkit == NULL)
        load->error = path + ": built for another version of the interface kit";
    return load;
}

const ModuleLoad& module_load()
{
    // Lives to the end of the program, like the module.
    static const ModuleLoad* load = load_module();
    return *load;
}

} // namespace

Toolkit* Toolkit::Get()
{
    return module_load().toolkit;
}

const char* Toolkit::LoadError()
{
    return module_load().error.c_str();
}

// #pragma mark - display

bool Display::IsAvailable()
{
    Toolkit* toolkit = Toolkit::Get();
    return toolkit != NULL && toolkit->DisplayAvailable();
}

void Display::Require(const char* what)
{
    Toolkit* toolkit = Toolkit::Get();
    if (toolkit == NULL) {
        fprintf(stderr, "%s: cannot %s: the toolkit module cannot be loaded: %s\n",
            program_invocation_short_name, what, Toolkit::LoadError());
        fflush(stderr);
        exit(1);
    }
    if (toolkit->DisplayAvailable())
        return;
    const char* name = getenv("DISPLAY");
    if (name == NULL || name[0] == '\0') {
        fprintf(stderr, "%s: cannot %s: no X display (DISPLAY is not set)\n",
            program_invocation_short_name, what);
    } else {
        fprintf(stderr, "%s: cannot %s: the X display \"%s\" cannot be opened\n",
            program_invocation_short_name, what, name);
    }
    fflush(stderr);
    exit(1);
}

bool Display::QueryPointer(BPoint* where, uint32* buttons)
{
    Toolkit* toolkit = Toolkit::Get();
    return toolkit != NULL && toolkit->QueryPointer(where, buttons);
}

bool Display::QueryScreen(int32 index, BRect* frame)
{
    Toolkit* toolkit = Toolkit::Get();
    return toolkit != NULL && toolkit->QueryScreen(index, frame);
}

// #pragma mark - display lists

void DisplayList::PushClip(BRect rect)
{
    commands.push_back({DrawCommand::kPushClip, rect.left, rect.top, rect.right, rect.bottom,
        {0, 0, 0, 0}, std::string(), FontKey()});
}

void DisplayList::PopClip()
{
    commands.push_back({DrawCommand::kPopClip, 0, 0, 0, 0, {0, 0, 0, 0}, std::string(), FontKey()});
}

void DisplayList::FillRect(BRect rect, rgb_color color)
{
    commands.push_back({DrawCommand::kFillRect, rect.left, rect.top, rect.right, rect.bottom, color,
        std::string(), FontKey()});
}

void DisplayList::StrokeRect(BRect rect, rgb_color color)
{
    commands.push_back({DrawCommand::kStrokeRect, rect.left, rect.top, rect.right, rect.bottom,
        color, std::string(), FontKey()});
}

void DisplayList::StrokeLine(BPoint from, BPoint to, rgb_color color)
{
    commands.push_back(
        {DrawCommand::kLine, from.x, from.y, to.x, to.y, color, std::string(), FontKey()});
}

void DisplayList::DrawText(const char* text, BPoint baseline, const BFont& font, rgb_color color)
{
    commands.push_back({DrawCommand::kText, baseline.x, baseline.y, 0, 0, color, std::string(text),
        ResolveFont(font)});
}

} // namespace BPrivate
