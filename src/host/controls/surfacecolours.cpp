// RichTextBox's text colours: runs of the colour indicator, and the colour that typing inserts.
#include "host/controls/richtextbox.h"
#include "host/controls/surfaceinternals.h"

namespace host {

using surface::kColourIndicator;

int RichTextBox::colourIndicatorValue(std::uint32_t color) const
{
    return int(SC_INDICVALUEBIT | (color & SC_INDICVALUEMASK));
}

std::uint32_t RichTextBox::colourAt(std::int64_t bytePos) const
{
    return std::uint32_t(sci(SCI_INDICATORVALUEAT, kColourIndicator, bytePos)) & SC_INDICVALUEMASK;
}

// The colour of text at [pos, after) by its neighbours: the character
// before, at the start the character after, in an empty text the last
// typing colour.
std::uint32_t RichTextBox::colourNextTo(std::int64_t pos, std::int64_t after) const
{
    if (pos > 0)
        return colourAt(pos - 1);
    if (after < sci(SCI_GETLENGTH))
        return colourAt(after);
    return typingColor_;
}

// What typing would insert now: the explicit colour while the caret has not
// moved, else the colour next to where the text goes.
std::uint32_t RichTextBox::typingColour() const
{
    const long start = sci(SCI_GETSELECTIONSTART);
    const long end = sci(SCI_GETSELECTIONEND);
    if (start == end && hasExplicitColor_ && sci(SCI_GETCURRENTPOS) == explicitCaret_)
        return typingColor_;
    hasExplicitColor_ = false;
    typingColor_ = colourNextTo(start, start == end ? start : end);
    return typingColor_;
}

void RichTextBox::paintRange(std::int64_t bytePos, std::int64_t byteLen, std::uint32_t color)
{
    if (byteLen <= 0)
        return;
    sci(SCI_SETINDICATORCURRENT, kColourIndicator);
    if (color == 0) {
        // Black is the style's own colour: no run at all.
        sci(SCI_INDICATORCLEARRANGE, bytePos, byteLen);
    } else {
        sci(SCI_SETINDICATORVALUE, colourIndicatorValue(color));
        sci(SCI_INDICATORFILLRANGE, bytePos, byteLen);
    }
}

HostError RichTextBox::SelColor(std::uint32_t *color) const
{
    const long start = sci(SCI_GETSELECTIONSTART);
    const long end = sci(SCI_GETSELECTIONEND);
    if (start == end) {
        *color = typingColour();
        return {};
    }
    const std::uint32_t first = colourAt(start);
    long pos = start;
    while (true) {
        const long runEnd = sci(SCI_INDICATOREND, kColourIndicator, pos);
        if (runEnd <= pos || runEnd >= end)
            break;
        if (colourAt(runEnd) != first)
            return HostError::standard(ErrInvalidUseOfNull);
        pos = runEnd;
    }
    *color = first;
    return {};
}

HostError RichTextBox::SetSelColor(std::uint32_t color)
{
    if (color > 0xFFFFFF)
        return HostError::standard(ErrInvalidPropertyValue);
    const long start = sci(SCI_GETSELECTIONSTART);
    const long end = sci(SCI_GETSELECTIONEND);
    if (start == end) {
        hasExplicitColor_ = true;
        explicitCaret_ = sci(SCI_GETCURRENTPOS);
        typingColor_ = color;
    } else {
        paintRange(start, end - start, color);
    }
    return {};
}

HostError RichTextBox::SetSelColor(const QString &text)
{
    const auto v = toLong(text);
    if (!v)
        return toSingle(text) ? HostError::standard(ErrInvalidPropertyValue)
                              : HostError::standard(ErrTypeMismatch); // a number, but far out of range
    if (*v < 0 || *v > 0xFFFFFF)
        return HostError::standard(ErrInvalidPropertyValue);
    return SetSelColor(std::uint32_t(*v));
}

// An explicit colour ends once the caret leaves where it was set.
void RichTextBox::onCaretMoved()
{
    if (hasExplicitColor_ && sci(SCI_GETCURRENTPOS) != explicitCaret_)
        hasExplicitColor_ = false;
}

} // namespace host
