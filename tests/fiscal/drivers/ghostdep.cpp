// A library that is not a driver; another test library depends on it, and it is kept where the
// loader does not look.
extern "C" __attribute__((visibility("default"))) int orvoGhostValue()
{
    return 42;
}
