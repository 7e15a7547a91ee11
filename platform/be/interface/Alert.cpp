/*
 * Builds a modal alert window, with wrapped text, an optional icon and up to three buttons, and
 * hands the index of the chosen button back to the caller of Go. The constructor stores text and
 * labels, then LayOut measures them and builds the view tree. Go shows the window and blocks while
 * the window's own thread handles input: a click travels as a message from the button to
 * MessageReceived, Enter arrives in KeyDown, and both end in Choose. The result crosses threads in
 * a Choice that Go and the alert share, because the alert may be deleted before Go has read it.
 */
#include <Alert.h>

#include <Control.h>
#include <Message.h>
#include <Screen.h>
#include <View.h>

#include "Backend.h"

#include <math.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

enum { kMsgButtonPressed = '_ABP' };

// Layout, in pixels.
const float kMinimumWidth = 310;
const float kMargin = 10;
const float kStripeWidth = 30;
const float kIconLeft = 18;
const float kIconTop = 12;
const float kIconSize = 32;
const float kTextLeftWithIcon = kIconLeft + kIconSize + 12;
const float kButtonSpacing = 10;
const float kButtonMinimumWidth = 75;
const float kButtonPadding = 20;
const float kButtonExtraHeight = 10;
const float kGapAboveButtons = 15;

const rgb_color kStripe = {192, 192, 192, 255};
const rgb_color kButtonFace = {236, 236, 236, 255};
const rgb_color kButtonPressed = {176, 176, 176, 255};
const rgb_color kButtonBorder = {96, 96, 96, 255};
const rgb_color kWhite = {255, 255, 255, 255};

// Height of one text line, rounded up to a whole pixel. AlertText::Draw uses the same formula, so
// the text height reserved in LayOut matches what is drawn.
float line_height()
{
    font_height height;
    be_plain_font->GetHeight(&height);
    return ceilf(height.ascent + height.descent + height.leading);
}

// Breaks text into lines no wider than width, at spaces and at line breaks.
std::vector<std::string> wrap_text(const char* text, float width)
{
    std::vector<std::string> lines;
    std::string line;
    std::string word;
    // Moves the collected word onto the current line, or starts a new line with it if the joined
    // text would be too wide. A word that is too wide by itself is not split and overruns the
    // width. An empty word is ignored, so a run of spaces counts as one.
    auto flush_word = [&] {
        if (word.empty())
            return;
        std::string candidate = line.empty() ? word : line + " " + word;
        if (!line.empty() && be_plain_font->StringWidth(candidate.c_str()) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        word.clear();
    };
    for (const char* c = text; *c != '\0'; c++) {
        if (*c == ' ') {
            flush_word();
        } else if (*c == '\n') {
            // The word before the break still belongs to the old line, so it is flushed first. The
            // line is pushed even when empty: "a\n\nb" gives "a", "" and "b".
            flush_word();
            lines.push_back(line);
            line.clear();
        } else {
            word += *c;
        }
    }
    // The last word has no space after it to flush it. Empty text still yields one empty line,
    // while a single trailing line break adds none.
    flush_word();
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}

// The panel behind everything: a stripe down the left and the alert's icon.
class AlertBackground : public BView {
public:
    AlertBackground(BRect frame, alert_type type)
        : BView(frame, "background", B_FOLLOW_ALL, B_WILL_DRAW), type(type)
    {
        SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    }

    void Draw(BRect) override
    {
        if (type == B_EMPTY_ALERT)
            return;
        SetHighColor(kStripe);
        FillRect(BRect(0, 0, kStripeWidth - 1, Bounds().bottom));
        // BRect edges lie inside the rectangle, hence the - 1: the icon covers x 18 to 49, which
        // is 32 pixels.
        BRect icon(kIconLeft, kIconTop, kIconLeft + kIconSize - 1, kIconTop + kIconSize - 1);
        SetHighColor(IconColor());
        FillRect(icon);
        SetHighColor(kButtonBorder);
        StrokeRect(icon);
        BFont font(be_bold_font);
        font.SetSize(24);
        SetFont(&font);
        const char* mark = IconMark();
        font_height height;
        font.GetHeight(&height);
        float x = icon.left + floorf((kIconSize - font.StringWidth(mark)) / 2);
        // DrawString wants the baseline, so the ascent is added to the centred top. With ascent 22
        // and descent 6 the spare 4 pixels are halved, giving 12 + 2 + 22 = 36.
        float y = icon.top + floorf((kIconSize - height.ascent - height.descent) / 2) +
            ceilf(height.ascent);
        SetHighColor(kWhite);
        DrawString(mark, BPoint(x, y));
    }

private:
    rgb_color IconColor() const
    {
        switch (type) {
        case B_IDEA_ALERT:
            return rgb_color{226, 178, 0, 255};
        case B_WARNING_ALERT:
            return rgb_color{230, 120, 0, 255};
        case B_STOP_ALERT:
            return rgb_color{200, 30, 30, 255};
        default:
            return rgb_color{40, 90, 200, 255};
        }
    }

    const char* IconMark() const
    {
        switch (type) {
        case B_IDEA_ALERT:
            return "?";
        case B_WARNING_ALERT:
            return "!";
        case B_STOP_ALERT:
            return "X";
        default:
            return "i";
        }
    }

    alert_type type;
};

class AlertText : public BView {
public:
    AlertText(BRect frame, std::vector<std::string> lines)
        : BView(frame, "text", B_FOLLOW_ALL, B_WILL_DRAW), lines(std::move(lines))
    {
        // Leaves the background's pixels in place behind the text.
        SetViewColor(B_TRANSPARENT_COLOR);
        SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
    }

    void Draw(BRect) override
    {
        font_height height;
        GetFontHeight(&height);
        float line = ceilf(height.ascent + height.descent + height.leading);
        for (size_t i = 0; i < lines.size(); i++)
            DrawString(lines[i].c_str(), BPoint(0, ceilf(height.ascent) + i * line));
    }

private:
    std::vector<std::string> lines;
};

class AlertButton : public BControl {
public:
    AlertButton(BRect frame, const char* label, int32 index, bool isDefault)
        : BControl(frame, "button", label, NULL, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM,
              B_WILL_DRAW | B_NAVIGABLE),
          index(index), isDefault(isDefault), pressed(false)
    {
    }

    void Draw(BRect) override
    {
        BRect bounds = Bounds();
        SetHighColor(pressed ? kButtonPressed : kButtonFace);
        FillRect(bounds);
        SetHighColor(kButtonBorder);
        StrokeRect(bounds);
        if (isDefault)
            StrokeRect(bounds.InsetByCopy(1, 1));
        font_height height;
        GetFontHeight(&height);
        // Width() is right - left, one less than the pixel count, hence the + 1. A 75 pixel button
        // with a 40 pixel label starts it at floor(35 / 2) = 17.
        float x = floorf((bounds.Width() + 1 - StringWidth(Label())) / 2);
        float y = floorf((bounds.Height() + 1 - (height.ascent + height.descent)) / 2) +
            ceilf(height.ascent);
        SetHighColor(ui_color(B_CONTROL_TEXT_COLOR));
        DrawString(Label(), BPoint(x, y));
    }

    void MouseDown(BPoint) override
    {
        // A disabled button never becomes pressed, so the matching MouseUp does nothing.
        pressed = IsEnabled();
        Invalidate();
    }

    void MouseUp(BPoint where) override
    {
        if (!pressed)
            return;
        pressed = false;
        Invalidate();
        // Releasing outside the button cancels the press; the redraw has already been requested by
        // then.
        if (!Bounds().Contains(where) || Window() == NULL)
            return;
        BMessage message(kMsgButtonPressed);
        message.AddInt32("which", index);
        // Posted rather than handled here, so the window makes the choice in MessageReceived
        // instead of quitting from inside this view's mouse hook.
        Window()->PostMessage(&message);
    }

private:
    int32 index;
    bool isDefault;
    bool pressed;
};

// The button pressed, handed from the alert's thread to the one waiting in Go.
struct Choice {
    std::mutex mutex;
    std::condition_variable made;
    bool done = false;
    int32 index = -1;

    // Records the first choice and ignores later ones, so the -1 from the alert's destructor
    // cannot replace a button already chosen.
    void Make(int32 which)
    {
        {
            std::lock_guard<std::mutex> guard(mutex);
            if (done)
                return;
            done = true;
            index = which;
        }
        made.notify_all();
        // A main thread inside Go sleeps in MainThread::Wait and not on this condition variable,
        // so it needs its own wake-up.
        BPrivate::MainThread::Wake();
    }

    bool IsMade()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return done;
    }

    int32 Wait()
    {
        std::unique_lock<std::mutex> guard(mutex);
        // The predicate covers a choice made before the wait begins: it then returns at once.
        made.wait(guard, [this] { return done; });
        return index;
    }
};

} // namespace

struct BAlert::Private {
    std::string text;
    std::vector<std::string> labels;
    alert_type type;
    // Shared with Go, whose copy keeps the mutex and the result alive after this struct is
    // deleted.
    std::shared_ptr<Choice> choice = std::make_shared<Choice>();
};

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
    const char* button2, button_width width, alert_type type)
    : BWindow(BRect(0, 0, kMinimumWidth - 1, 99), title, B_MODAL_WINDOW,
          B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE),
      alertData(new Private)
{
    alertData->text = text != NULL ? text : "";
    alertData->type = type;
    for (const char* label : {button0, button1, button2}) {
        // The first NULL ends the list: a button0 and button2 with a NULL button1 give one button.
        if (label == NULL)
            break;
        alertData->labels.push_back(label);
    }
    // Needs the text, type and labels filled in above; it also replaces the provisional window
    // size.
    LayOut(width);
}

BAlert::~BAlert()
{
    // Gone without a choice: whoever waits in Go learns it with -1.
    alertData->choice->Make(-1);
    delete alertData;
}

// Works in dependency order: button widths set the window width, that sets where the text wraps,
// and the number of lines sets the height.
void BAlert::LayOut(button_width width)
{
    const std::vector<std::string>& labels = alertData->labels;
    float line = line_height();
    float buttonHeight = line + kButtonExtraHeight;
    float widest = 0;
    for (const std::string& label : labels)
        widest = fmaxf(widest, ceilf(be_plain_font->StringWidth(label.c_str())));
    std::vector<float> widths;
    float buttonsWidth = 0;
    for (const std::string& label : labels) {
        float labelWidth = width == B_WIDTH_FROM_WIDEST
            ? widest
            : ceilf(be_plain_font->StringWidth(label.c_str()));
        float buttonWidth = labelWidth + kButtonPadding;
        // B_WIDTH_FROM_LABEL lets a button be narrower than the minimum. In the other modes a 40
        // pixel label gives 40 + 20 = 60, raised to 75.
        if (width != B_WIDTH_FROM_LABEL)
            buttonWidth = fmaxf(buttonWidth, kButtonMinimumWidth);
        widths.push_back(buttonWidth);
        buttonsWidth += buttonWidth + (widths.size() > 1 ? kButtonSpacing : 0);
    }
    float textLeft = alertData->type == B_EMPTY_ALERT ? kMargin : kTextLeftWithIcon;
    // Three 75 pixel buttons need 225 + 20 of spacing; with an icon that makes 62 + 245 + 10 =
    // 317, which exceeds the minimum of 310.
    float windowWidth =
        fmaxf(kMinimumWidth, fmaxf(textLeft, kStripeWidth) + buttonsWidth + kMargin);
    std::vector<std::string> lines =
        wrap_text(alertData->text.c_str(), windowWidth - textLeft - kMargin);
    float textHeight = lines.size() * line;
    // Short text beside an icon still gets the icon's 32 pixels of height.
    float contentHeight = fmaxf(textHeight, alertData->type == B_EMPTY_ALERT ? 0 : kIconSize);
    float windowHeight = kMargin + contentHeight + kGapAboveButtons + buttonHeight + kMargin;
    ResizeTo(windowWidth - 1, windowHeight - 1);

    BView* background = new AlertBackground(Bounds(), alertData->type);
    background->AddChild(
        new AlertText(BRect(textLeft, kMargin, windowWidth - kMargin - 1, kMargin + textHeight - 1),
            lines));
    // The last button, the default one, stands at the right.
    float right = windowWidth - kMargin - 1;
    // Placed from right to left, while i stays the index in the constructor's order, which is what
    // Go returns.
    for (int32 i = (int32)labels.size() - 1; i >= 0; i--) {
        BRect frame(right - widths[i] + 1, windowHeight - kMargin - buttonHeight, right,
            windowHeight - kMargin - 1);
        background->AddChild(
            new AlertButton(frame, labels[i].c_str(), i, i == (int32)labels.size() - 1));
        // For a button spanning 225 to 299 the next right edge is 225 - 10 - 1 = 214, leaving 10
        // free pixels between them.
        right = frame.left - kButtonSpacing - 1;
    }
    AddChild(background);
}

int32 BAlert::Go()
{
    // Copied before Show, since the alert and alertData may be gone at any time afterwards.
    // Nothing below Show may touch a member.
    std::shared_ptr<Choice> choice = alertData->choice;
    BScreen screen(this);
    if (screen.IsValid()) {
        BRect area = screen.Frame();
        // Centred across, with a third of the spare height above. On an 800 pixel wide screen a
        // 310 pixel alert starts at (799 - 309) / 2 = 245.
        MoveTo(floorf(area.left + (area.Width() - Frame().Width()) / 2),
            floorf(area.top + (area.Height() - Frame().Height()) / 3));
    }
    Show();
    // From here on the alert belongs to its own thread, which deletes it after the choice.
    if (!BPrivate::MainThread::IsCurrent())
        return choice->Wait();
    for (;;) {
        // The main thread keeps running tasks posted to it while it waits for the choice. A
        // wake-up that arrives between the check and Wait is remembered in the queue, so it is not
        // lost.
        BPrivate::MainThread::RunPending();
        if (choice->IsMade())
            break;
        BPrivate::MainThread::Wait();
    }
    return choice->Wait();
}

int32 BAlert::CountButtons() const
{
    return (int32)alertData->labels.size();
}

const char* BAlert::ButtonLabel(int32 index) const
{
    // An index out of range gives NULL. Otherwise the string belongs to the alert and must not be
    // used after it is deleted.
    if (index < 0 || index >= CountButtons())
        return NULL;
    return alertData->labels[index].c_str();
}

const char* BAlert::Text() const
{
    return alertData->text.c_str();
}

alert_type BAlert::AlertType() const
{
    return alertData->type;
}

void BAlert::KeyDown(const char* bytes)
{
    // Enter picks the last button, the one drawn as the default; an alert without buttons ignores
    // it.
    if (bytes[0] == B_ENTER && CountButtons() > 0)
        Choose(CountButtons() - 1);
}

// A close request from the window manager counts as the default button.
bool BAlert::QuitRequested()
{
    // Without buttons this records -1, the same result as an alert that goes away unanswered.
    alertData->choice->Make(CountButtons() - 1);
    return true;
}

void BAlert::MessageReceived(BMessage* message)
{
    int32 which;
    // A button message lacking its "which" field is passed on to BWindow like a foreign one.
    if (message->what == kMsgButtonPressed && message->FindInt32("which", &which) == B_OK) {
        Choose(which);
        return;
    }
    BWindow::MessageReceived(message);
}

void BAlert::Choose(int32 index)
{
    // Must come before Quit, which destroys the window: the destructor would otherwise record -1
    // first.
    alertData->choice->Make(index);
    Quit();
}
