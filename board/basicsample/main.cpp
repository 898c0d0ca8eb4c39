// basicsample: registers the BasicSample object type, creates one object,
// runs it and releases it. Arguments are ignored.

#include "BasicSample.h"

int main()
{
    // A no-op on current GLib; the board's older GLib needs it.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    g_type_init();
    G_GNUC_END_IGNORE_DEPRECATIONS
    return run_sample();
}
