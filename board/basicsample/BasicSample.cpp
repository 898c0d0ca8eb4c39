/*
 * Registers a plain GObject subclass named BasicSample the first time its type is asked for, makes
 * instances of it, and has its run operation write a fixed greeting straight to the standard
 * output descriptor. basic_sample_get_type guards registration with g_once_init_enter, so every
 * caller, on any thread, gets one id; run_sample creates one object, runs it, releases it and
 * returns 0.
 */
#include "BasicSample.h"

#include <cerrno>
#include <unistd.h>

namespace
{

gpointer basic_sample_parent_class = nullptr;

void basic_sample_class_init(gpointer klass, gpointer /*classData*/)
{
    // Filled once, when the class is first initialised.
    basic_sample_parent_class = g_type_class_peek_parent(klass);
}

void basic_sample_init(GTypeInstance* /*instance*/, gpointer /*klass*/) { }

// write may take fewer bytes than asked, so this loops on the rest; it retries after EINTR and
// stops silently on any other error, leaving the output short.
void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

} // namespace

extern "C" {

GType basic_sample_get_type(void)
{
    static gsize typeId = 0;
    // Only one caller gets true and registers; the others wait until g_once_init_leave publishes
    // the id.
    if (g_once_init_enter(&typeId)) {
        GTypeInfo info {};
        info.class_size = sizeof(BasicSampleClass);
        info.base_init = nullptr;
        info.base_finalize = nullptr;
        info.class_init = basic_sample_class_init;
        info.class_finalize = nullptr;
        info.class_data = nullptr;
        info.instance_size = sizeof(BasicSample);
        info.n_preallocs = 0;
        info.instance_init = basic_sample_init;
        info.value_table = nullptr;
        GType registered = g_type_register_static(G_TYPE_OBJECT, "BasicSample", &info, GTypeFlags(0));
        g_once_init_leave(&typeId, registered);
    }
    return typeId;
}

BasicSample* basic_sample_new(void)
{
    return static_cast<BasicSample*>(g_object_new(BASIC_SAMPLE_TYPE, nullptr));
}

void basic_sample_run(BasicSample* self)
{
    if (self == nullptr) {
        // Logs at critical level in g_return_if_fail's format, which the tests match exactly.
        g_return_if_fail_warning(nullptr, "basic_sample_run", "self != NULL");
        return;
    }
    static const char kGreeting[] = "Hello World\n";
    // sizeof minus 1 leaves out the terminating NUL, so 12 bytes are written.
    writeAll(STDOUT_FILENO, kGreeting, sizeof kGreeting - 1);
}

int run_sample(void)
{
    BasicSample* sample = basic_sample_new();
    basic_sample_run(sample);
    if (sample != nullptr)
        g_object_unref(sample);
    return 0;
}

} // extern "C"
