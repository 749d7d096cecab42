namespace host {

// The X11 and Wayland clipboards have no lock: another program can delay an
// answer, never refuse the opening.
bool clipboardOpens()
{
    return true;
}

} // namespace host
