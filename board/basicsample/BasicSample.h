// BasicSample: the smallest GObject type, whose run operation greets.
#pragma once

#include <glib-object.h>

G_BEGIN_DECLS

struct BasicSample {
    GObject parent;
    gpointer reserved; // kept for the instance layout; nothing uses it
};

struct BasicSampleClass {
    GObjectClass parent_class;
};

GType basic_sample_get_type(void);
BasicSample* basic_sample_new(void);
void basic_sample_run(BasicSample* self);
int run_sample(void);

G_END_DECLS

#define BASIC_SAMPLE_TYPE (basic_sample_get_type())
